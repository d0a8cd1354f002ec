/*
 * Sends an agent's changes to a task: custom field values, images and attachments, and added or
 * deleted task details. Each request captures the completion's context, assembles its parameters
 * and answers without sending when there is no network. Otherwise it posts JSON or a form and
 * passes the reply to its own handler, along with local values the handler puts back into the
 * answer. Fields inside a conditional field have their keys rearranged by applyConditionalKeys
 * first. The session token comes from the shared Singleton or from the caller.
 */
#include "net/NetworkingHelper.h"
#include "util/ReplyKeys.h"
#include "util/HttpMethods.h"
#include "net/Logging.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/MultipartUploads.h"
#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "state/AgentPosition.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/UploadStates.h"

#include "kit/core/UserDefaults.h"

#include <QJsonDocument>

namespace drovel {
namespace {

const QString kJobId = QStringLiteral("jobId");
const QString kImagePath = QStringLiteral("imagePath");
// The same word keys a field's value in a request and an entry of the conditional data, so
// changing the reply key changes the requests as well.
const QString kData = replyKey::data;
const QString kFieldLabel = QStringLiteral("custom_field_label");
const QString kChildLabel = QStringLiteral("child_label");
const QString kItemLabel = QStringLiteral("item_label");

enum class Transport { json, form };

// An answer the request gives without asking the platform.
void answerWithout(const CompletionContext &context, ReplyCompletion completion, const QJsonObject &reply)
{
    // Success is false in any case; the given reply says why. The completion is moved in, so the
    // calling method has to return right after.
    answerOnMain(context, [completion = std::move(completion), reply] { completion(false, reply); });
}

// Both keys are inserted even when there is no location to share, and their texts are then empty.
void addLocation(QJsonObject &parameters)
{
    const auto [latitude, longitude] = NetworkingHelper::requestLocationText();
    parameters.insert(QStringLiteral("lat"), latitude);
    parameters.insert(QStringLiteral("lng"), longitude);
}

// What every update of a field's value carries: the field, the job, the value, the session and
// where the agent is.
QJsonObject fieldUpdate(const QString &label, qint64 jobId, const QString &data, const QString &accessToken)
{
    // The token is a parameter because updateCustomFieldUpload gets it from its caller, while
    // updateCustomField reads it from the Singleton.
    QJsonObject p{{kFieldLabel, label},
                  {QStringLiteral("job_id"), jobId},
                  {kData, data},
                  {QStringLiteral("access_token"), accessToken}};
    addLocation(p);
    return p;
}

// The keys of a field that sits inside a conditional field. The JSON request carries the nested
// header's value as an object; a form can only carry it as JSON text, without the value itself.
void applyConditionalKeys(QJsonObject &p, const QString &label, const QString &data,
                          const NetworkingHelper::ConditionalData &n, Transport transport, bool honourIsCC,
                          bool logNested)
{
    // Without the parent's option there is nothing to place the field under.
    if (n.size() < 2 || !n.contains(kFieldLabel))
        return;
    const QString parent = n.value(kFieldLabel);
    // Only the part before the first comma is kept: "P,2" gives child_label "P". Without a comma
    // the whole text is used.
    const qsizetype comma = parent.indexOf(QLatin1Char(','));
    p.insert(kChildLabel, comma < 0 ? parent : parent.left(comma));
    // The field's own label moves to item_label, and custom_field_label takes the child_label of
    // the conditional data. For label "L" with custom_field_label "P,2" and child_label "C" in the
    // conditional data, the request holds custom_field_label "C", child_label "P" and item_label
    // "L".
    p.insert(kItemLabel, label);
    // Without a child_label the key has to go, because it still holds the field's own label, which
    // now sits in item_label.
    if (n.contains(kChildLabel))
        p.insert(kFieldLabel, n.value(kChildLabel));
    else
        p.remove(kFieldLabel);

    const QString nestedHeader = QStringLiteral("isNestedCondHeader");
    // The presence of this key, whatever its value, replaces or removes the item_label set above.
    // Only the value "0" also nests the data.
    if (n.contains(nestedHeader)) {
        if (n.contains(kItemLabel))
            p.insert(kItemLabel, n.value(kItemLabel));
        else
            p.remove(kItemLabel);
        // The field's label, just displaced from item_label, goes into the nested value together
        // with the conditional data's own data entry. With data "v", label "L" and entry "h", the
        // JSON request nests data "v", child_label "h" and item_label "L", while the form gets the
        // text of the last two.
        if (n.value(nestedHeader) == QLatin1String("0")) {
            if (transport == Transport::json)
                p.insert(kData, QJsonObject{{kData, data}, {kChildLabel, n.value(kData)}, {kItemLabel, label}});
            else
                p.insert(kData, NetworkingHelper::jsonStringFromStringDictionary(
                                    {{kChildLabel, n.value(kData)}, {kItemLabel, label}})
                                    .value_or(QString()));
        }
        if (logNested) {
            // Works on a copy, because p is what gets sent and the platform needs the token that
            // is taken out here.
            QJsonObject shown = p;
            shown.remove(QStringLiteral("access_token")); // a session secret stays off the console
            qCDebug(lcNet).noquote() << QStringLiteral("Sending Nested CC or CD Data --> \n ")
                                      + QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
        }
    }
    // Has to come last, since it removes keys that the steps above may have set.
    // custom_field_label keeps the value it got there. Only updateCustomField asks for this; the
    // form requests pass false.
    if (honourIsCC && n.value(QStringLiteral("isCC")) == QLatin1String("1")) {
        p.remove(kItemLabel);
        p.remove(kChildLabel);
    }
}

} // namespace

QString NetworkingHelper::coordinateText(double value)
{
    // The shortest text that reads back as the same double, so no digits are lost or made up.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 28 becomes 28.0 and 28.5 stays as it is. A text with an exponent, such as 1e-07, and nan or
    // inf, which both contain an n, are left alone because a trailing .0 would spoil them.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QPair<QString, QString> NetworkingHelper::requestLocationText()
{
    // The position is shared only under this one setting. Any other value gives two empty texts,
    // the same result as having no current position.
    if (kit::UserDefaults::standard().integer(keys::batteryUsage) != 3)
        return {};
    // The current fix wherever it lies: a fix south of the equator is as current as any other.
    const auto position = AgentPosition::now();
    if (!position)
        return {};
    return {coordinateText(position->latitude()), coordinateText(position->longitude())};
}

// Sends a field's value as JSON. imagePath and collectionIndex are not part of the request; they
// travel in the callback so that the handler can put them into its answer.
void NetworkingHelper::updateCustomField(const QString &label, qint64 jobId, const QString &data,
                                         const QString &status, const QString &imagePath, int collectionIndex,
                                         const ConditionalData &conditional, ReplyCompletion completion,
                                         Ask context)
{
    const CompletionContext recipient(context);
    QJsonObject p = fieldUpdate(label, jobId, data, Singleton::shared().getAccessToken());
    p.insert(replyKey::status, status);
    // Must follow fieldUpdate, because it moves and replaces the label and data keys set there.
    applyConditionalKeys(p, label, data, conditional, Transport::json, true, false);
    if (!IJReachability::isConnectedToNetwork()) {
        // 999 is also what the handler reports for a request that was sent and failed, so the
        // receiver can treat both the same way.
        answerWithout(recipient, std::move(completion),
                      {{replyKey::status, 999}, {replyKey::message, unableToConnectText()}, {kJobId, jobId}});
        return;
    }
    // The completion is guarded before it is captured, as the handler calls it without checking
    // whether its context is still there.
    sendJSONRequest(api::updateCustomFields, p, http::post,
                    [recipient, completion = guarded(recipient, std::move(completion)), imagePath, collectionIndex,
                     jobId](bool ok, const QJsonObject &reply) {
                        landOnMain(recipient, ok, reply); // its handler rewrites it
                        onCustomFieldUpdateReply(ok, reply, completion, imagePath, collectionIndex, jobId);
                    });
}

// Sends a field's value with its caption as a form. removeFromImageArray is passed through to the
// handler, which calls it when the reply is refused with a status other than 101 or 201. Offline
// or after a failed request it isn't called, so the image stays in the list.
void NetworkingHelper::updateCustomFieldUpload(const QString &accessToken, const QString &label, qint64 jobId,
                                               const QString &data, const QString &caption,
                                               const QString &customUrl, int index, const QString &imagePath,
                                               std::function<void(const QString &path)> removeFromImageArray,
                                               const ConditionalData &conditional, ReplyCompletion completion,
                                               Ask context)
{
    const CompletionContext recipient(context);
    QJsonObject p = fieldUpdate(label, jobId, data, accessToken);
    p.insert(QStringLiteral("caption"), caption);
    // An empty address leaves the key out altogether instead of sending it blank.
    if (!customUrl.isEmpty())
        p.insert(QStringLiteral("custom_url"), customUrl);
    // The two flags mean that isCC is ignored for this request and that nested data is logged.
    applyConditionalKeys(p, label, data, conditional, Transport::form, false, true);
    if (!IJReachability::isConnectedToNetwork()) {
        // Offline gives status 0 with a message, whereas a request that was sent and failed comes
        // back from the handler as 999 without one.
        answerWithout(recipient, std::move(completion),
                      {{replyKey::message, unableToConnectText()},
                       {QStringLiteral("CustomField"), label},
                       {QStringLiteral("Index"), index},
                       {kImagePath, imagePath},
                       {replyKey::status, 0},
                       {kJobId, jobId}});
        return;
    }
    // The form itself answers for no one: the handler must run to drop a refused image even when
    // the screen has gone.
    postFormData(api::updateCustomFields, p,
                 [recipient, completion = guarded(recipient, std::move(completion)), label, index, imagePath, jobId,
                  remove = std::move(removeFromImageArray)](bool ok, const QJsonObject &reply) {
                     landOnMain(recipient, ok, reply); // its handler rewrites it
                     onCustomFieldUploadReply(ok, reply, completion, label, index, imagePath, jobId, remove);
                 }, recipient.withoutScreen());
}

// Looks the field up by its position in the selected task and leaves the rest to the overload
// below. No task, no array or an index out of range, such as 3 in an array of 3, leaves the field
// null, which the overload answers as a failure.
void NetworkingHelper::updateCustomFieldAttachment(int fieldIndex, qint64 jobId, bool remove, const QString &address,
                                                   const ConditionalData &conditional, ReplyCompletion completion,
                                                   Ask context)
{
    const auto task = Singleton::shared().selectedTaskDetails;
    std::shared_ptr<CustomFields> field;
    if (task && task->customFieldArray && fieldIndex >= 0 && fieldIndex < task->customFieldArray->size())
        field = task->customFieldArray->at(fieldIndex);
    updateCustomFieldAttachment(field, jobId, remove, address, conditional, std::move(completion), context);
}

// Sets a field's attachment to an address or, with remove, takes it off. This is the one update
// here that sends no location, which is why it builds its parameters itself instead of through
// fieldUpdate.
void NetworkingHelper::updateCustomFieldAttachment(const std::shared_ptr<CustomFields> &field, qint64 jobId,
                                                   bool remove, const QString &address,
                                                   const ConditionalData &conditional, ReplyCompletion completion,
                                                   Ask context)
{
    const CompletionContext recipient(context);
    // One shape for both early failures, with the same keys the handler gives back when the
    // request fails. The label is a parameter because it can't be read before the null check on
    // the field.
    const auto failure = [jobId](const QString &label, const QString &message) {
        return QJsonObject{{replyKey::message, message},      {QStringLiteral("CustomField"), label},
                           {QStringLiteral("Index"), QString()}, {kImagePath, QString()},
                           {replyKey::status, 0},             {kJobId, jobId}};
    };
    if (!field) {
        answerWithout(recipient, std::move(completion), failure(QString(), somethingWrongTryAgainText()));
        return;
    }
    const QString label = field->label;
    QJsonObject p{{kFieldLabel, label},
                  {QStringLiteral("job_id"), jobId},
                  {QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    QString data;
    // A removal is marked by its status and names the first entry of addedAudioArray as its value;
    // with an empty array no value is set here. An attachment sends its address and no status.
    if (remove) {
        p.insert(replyKey::status, uploadState::removal);
        if (!field->addedAudioArray.isEmpty()) {
            data = field->addedAudioArray.first();
            p.insert(kData, data);
        }
    } else {
        p.insert(QStringLiteral("custom_url"), address);
    }
    // data is still empty here unless a removal filled it. That does no harm to nested data, since
    // the form variant is built from the conditional entry and the label alone.
    applyConditionalKeys(p, label, data, conditional, Transport::form, false, true);
    if (!IJReachability::isConnectedToNetwork()) {
        answerWithout(recipient, std::move(completion), failure(label, unableToConnectText()));
        return;
    }
    postFormData(api::updateCustomFields, p,
                 [recipient, completion = guarded(recipient, std::move(completion)), label, jobId](bool ok,
                                                                                       const QJsonObject &reply) {
                     landOnMain(recipient, ok, reply); // its handler rewrites it
                     onAttachmentFieldReply(ok, reply, completion, label, jobId);
                 }, recipient.withoutScreen());
}

// Adds a detail to a task. A non-empty fileAddress takes the place of the text in the request, but
// the answer gives back the original text: with text "note" and address "a/b" the platform gets
// "a/b" and the completion gets "note". timeStamp and imagePath aren't sent either, only returned.
void NetworkingHelper::addTaskDetails(const QString &accessToken, const QString &text, const QString &type,
                                      qint64 jobId, const QString &extraFields, const QString &timeStamp,
                                      const QString &imagePath, const QString &fileAddress,
                                      ReplyCompletion completion, Ask context)
{
    const CompletionContext recipient(context);
    QJsonObject p{{QStringLiteral("job_id"), jobId},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("text"), fileAddress.isEmpty() ? text : fileAddress},
                  {QStringLiteral("access_token"), accessToken},
                  {QStringLiteral("extra_fields"), extraFields}};
    addLocation(p);
    if (!IJReachability::isConnectedToNetwork()) {
        // Status 0 stands for offline here, while the handler reports 999 for a request that was
        // sent and failed.
        answerWithout(recipient, std::move(completion),
                      {{replyKey::status, 0},
                       {replyKey::message, unableToConnectText()},
                       {kImagePath, imagePath},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("timeStamp"), timeStamp},
                       {kJobId, jobId}});
        return;
    }
    postFormData(api::addTaskDetails, p,
                 [recipient, completion = guarded(recipient, std::move(completion)), text, timeStamp, type, imagePath,
                  jobId](bool ok, const QJsonObject &reply) {
                     landOnMain(recipient, ok, reply); // its handler rewrites it
                     onTaskDetailAddReply(ok, reply, completion, text, timeStamp, type, imagePath, jobId);
                 }, recipient.withoutScreen());
}

// Deletes a detail by its id. imagePath isn't sent; it comes back with jobId in the answer, and
// these two are what the receiver can match it by, as the id isn't among the returned values.
void NetworkingHelper::deleteTaskDetail(const QString &type, qint64 id, qint64 jobId, const QString &imagePath,
                                        ReplyCompletion completion, Ask context)
{
    const CompletionContext recipient(context);
    QJsonObject p{{QStringLiteral("id"), id},
                  {QStringLiteral("job_id"), jobId},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    addLocation(p);
    if (!IJReachability::isConnectedToNetwork()) {
        // Offline and failed requests both report 0 for a deletion, unlike for an added detail.
        answerWithout(recipient, std::move(completion),
                      {{kImagePath, imagePath}, {replyKey::status, 0}, {replyKey::message, unableToConnectText()}, {kJobId, jobId}});
        return;
    }
    sendJSONRequest(api::deleteTaskDetail, p, http::post,
                    [recipient, completion = guarded(recipient, std::move(completion)), imagePath,
                     jobId](bool ok, const QJsonObject &reply) {
                        landOnMain(recipient, ok, reply); // its handler rewrites it
                        onTaskDetailDeleteReply(ok, reply, completion, imagePath, jobId);
                    });
}

} // namespace drovel
