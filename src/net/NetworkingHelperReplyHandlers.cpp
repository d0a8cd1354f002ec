/*
 * Turns the outcome of a request (a success flag, the reply's JSON and the values the request was
 * made with) into the reply a completion receives. The upload and detail handlers answer a failed
 * request themselves and pass the rest to judge, which compares the reply's status with the
 * handler's accepted ones and sends either the accepted or the refused reply. The search and
 * geocode handlers parse raw bytes instead and need only a top-level object. Both roads end in
 * answer, which runs the completion on the main thread.
 */
#include "net/NetworkingHelper.h"
#include "util/ReplyKeys.h"

#include "net/Completion.h"
#include "util/Texts.h"
#include "util/JsonRead.h"

#include <QJsonDocument>

namespace drovel {
namespace {

const QString kCustomField = QStringLiteral("CustomField");
const QString kIndex = QStringLiteral("Index");
const QString kImagePath = QStringLiteral("imagePath");
const QString kJobId = QStringLiteral("jobId");
const QString kCollectionIndex = QStringLiteral("collectionIndex");

// Which status a refusal reports.
enum class Refusal {
    always201,   // every refused status
    knownOrZero, // 101 and 201 as they are, anything else 0
    ownOrZero,   // the reply's own status, 0 without one
};

// Every handler answers here. The requests hand the handlers completions already guarded by their
// context, so a handler's own work on the main thread happens whoever is still listening.
void answer(const ReplyCompletion &completion, bool success, const QJsonObject &reply,
            std::function<void()> before = {})
{
    // before and the completion run in one main-thread block, in that order, so the completion
    // already sees what before changed, such as a shortened image list. Everything is captured by
    // value, as the block may outlive the handler's locals.
    kit::Dispatch::main([completion, success, reply, before = std::move(before)] {
        if (before)
            before();
        completion(success, reply);
    });
}

// Takes the object by value, so the caller's keys stay as they were and one set can serve several
// replies. Calls nest: with(with(passed, status, 999), message, text) is passed plus two keys. A
// key already present is overwritten.
QJsonObject with(QJsonObject keys, const QString &key, const QJsonValue &value)
{
    keys.insert(key, value);
    return keys;
}

// The road every judged handler shares. A refusal gets the handler's keys with "status" and
// "message" (the reply's text, else the fallback). beforeRefusal, when given, runs on the main
// thread just before the refusal is answered.
void judge(const QJsonObject &reply, std::initializer_list<qint64> accepted, const ReplyCompletion &completion,
           const QJsonObject &acceptedReply, const QJsonObject &refusedKeys, Refusal refusal,
           const QString &fallback, std::function<void()> beforeRefusal = {})
{
    // Stays empty when the reply has no usable status. An empty status matches no accepted value,
    // so such a reply is refused.
    const auto status = json::wholeNumber(reply, replyKey::status);
    if (status && std::find(accepted.begin(), accepted.end(), *status) != accepted.end()) {
        // beforeRefusal is dropped on this path, so a caller may pass it before the verdict is
        // known.
        answer(completion, true, acceptedReply);
        return;
    }
    // A refused 404 is reported as 201 by always201, 0 by knownOrZero and 404 by ownOrZero. A
    // refused 101 becomes 201, 101 and 101. Without a status the results are 201, 0 and 0.
    qint64 reported = 0;
    if (refusal == Refusal::always201)
        reported = 201;
    else if (refusal == Refusal::ownOrZero)
        reported = status.value_or(0);
    else if (status == 101 || status == 201)
        reported = *status;
    // Status 101 without a message gets the access token text in place of the fallback. That can
    // only happen for handlers that accept 200 alone, since the others accept 101.
    const QString message = json::text(reply, replyKey::message)
                                .value_or(status == 101 ? invalidAccessTokenText() : fallback);
    // insert replaces, so the status and message set here win over keys of the same name in
    // refusedKeys.
    QJsonObject refused = refusedKeys;
    refused.insert(replyKey::status, reported);
    refused.insert(replyKey::message, message);
    answer(completion, false, refused, std::move(beforeRefusal));
}

// Gives nothing both for an absent body and for bytes that don't parse as JSON, so callers have
// one failure case to handle. A top-level array does come through.
std::optional<QJsonDocument> readJson(const std::optional<QByteArray> &body)
{
    if (!body)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*body);
    if (doc.isNull())
        return std::nullopt;
    return doc;
}

// The search's and the geocode's reply: its top-level object, or a failure with nothing.
void answerMapServiceReply(const std::optional<QByteArray> &body, const ReplyCompletion &completion)
{
    const auto doc = readJson(body);
    // A body of [1,2] parses but is no object, so it is answered like a missing body: failure with
    // an empty reply.
    const bool isObject = doc && doc->isObject();
    // The indicator goes off on both outcomes and before the completion runs. A completion that
    // starts another request and turns it on again is therefore not undone by this one.
    answer(completion, isObject, isObject ? doc->object() : QJsonObject(),
           [] { setNetworkActivityIndicator(false); });
}

} // namespace

// A failed request is answered with a message alone, without a status, while a refusal carries the
// platform's own status or 0.
void NetworkingHelper::onLocationUploadReply(bool success, const QJsonObject &reply, const QString &locations,
                                             const ReplyCompletion &completion)
{
    if (!success) {
        answer(completion, false, {{replyKey::message, somethingWrongText()}});
        return;
    }
    // A missing data key becomes an explicit null. value() would give Undefined, and inserting
    // that leaves the key out of a QJsonObject, so the receiver could not count on finding it.
    const QJsonValue data = reply.contains(replyKey::data) ? reply.value(replyKey::data)
                                                                   : QJsonValue(QJsonValue::Null);
    const QJsonObject accepted{{replyKey::data, data},
                               {replyKey::status, json::wholeNumber(reply, replyKey::status).value_or(0)},
                               {QStringLiteral("location"), locations}};
    judge(reply, {200, 101}, completion, accepted, {}, Refusal::ownOrZero, somethingWrongText());
}

void NetworkingHelper::onTaskDetailAddReply(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                            const QString &text, const QString &timeStamp, const QString &type,
                                            const QString &imagePath, qint64 jobId)
{
    // These values go back with all three outcomes (failed, accepted, refused), so the receiver
    // can match the answer to its entry.
    const QJsonObject passed{{QStringLiteral("text"), text}, {QStringLiteral("timeStamp"), timeStamp},
                             {QStringLiteral("type"), type}, {kImagePath, imagePath}, {kJobId, jobId}};
    // 999 marks a request that failed before there was a reply to judge. A judged refusal reports
    // 201 instead, whatever status the platform gave.
    if (!success) {
        answer(completion, false, with(with(passed, replyKey::status, 999), replyKey::message, somethingWrongText()));
        return;
    }
    // 101 counts as accepted, so the completion gets success with the whole reply under
    // responseData and has to read the status in there to tell 101 from 200.
    judge(reply, {200, 101}, completion, with(passed, QStringLiteral("responseData"), reply), passed,
          Refusal::always201, somethingWrongText());
}

void NetworkingHelper::onTaskDetailDeleteReply(bool success, const QJsonObject &reply,
                                               const ReplyCompletion &completion, const QString &imagePath,
                                               qint64 jobId)
{
    // Works like the add handler, except that a failed request reports 0 instead of 999 and the
    // accepted reply sits under response.
    const QJsonObject passed{{kImagePath, imagePath}, {kJobId, jobId}};
    if (!success) {
        answer(completion, false, with(with(passed, replyKey::status, 0), replyKey::message, somethingWrongText()));
        return;
    }
    judge(reply, {200, 101}, completion, with(passed, QStringLiteral("response"), reply), passed,
          Refusal::always201, somethingWrongText());
}

// An accepted attachment hands the platform's reply on unchanged, without the label or the job.
// Those come back on failure and refusal only, under the same keys that onCustomFieldUploadReply
// uses.
void NetworkingHelper::onAttachmentFieldReply(bool success, const QJsonObject &reply,
                                              const ReplyCompletion &completion, const QString &label, qint64 jobId)
{
    const QJsonObject passed{{kCustomField, label}, {kIndex, QString()}, {kImagePath, QString()}, {kJobId, jobId}};
    if (!success) {
        answer(completion, false, with(with(passed, replyKey::status, 0), replyKey::message, somethingWrongTryAgainText()));
        return;
    }
    // Judged like the other uploads to the same path: a refused attachment is not a success.
    judge(reply, {200}, completion, reply, passed, Refusal::knownOrZero, somethingWrongTryAgainText());
}

void NetworkingHelper::onFileUploadResponse(bool success, const QJsonObject &reply, const ReplyCompletion &completion,
                                            const QString &imagePath)
{
    const QJsonObject passed{{kImagePath, imagePath}};
    if (!success) {
        answer(completion, false, with(with(passed, replyKey::status, 999), replyKey::message, somethingWrongText()));
        return;
    }
    // The status can be a fixed 200 because judge uses this object only when the reply's own
    // status is 200.
    const QJsonObject accepted{{replyKey::status, 200}, {QStringLiteral("json"), reply}, {kImagePath, imagePath}};
    judge(reply, {200}, completion, accepted, passed, Refusal::knownOrZero, somethingWrongText());
}

void NetworkingHelper::onCustomFieldUploadReply(bool success, const QJsonObject &reply,
                                                const ReplyCompletion &completion, const QString &label, int index,
                                                const QString &imagePath, qint64 jobId,
                                                std::function<void(const QString &path)> removeFromImageArray)
{
    const QJsonObject passed{{kCustomField, label}, {kIndex, index}, {kImagePath, imagePath}, {kJobId, jobId}};
    // A failed request leaves the image list alone: removeFromImageArray isn't called, and the
    // reply carries 999 without a message.
    if (!success) {
        answer(completion, false, with(passed, replyKey::status, 999));
        return;
    }
    // The image list is shared with the screens, so it changes on the main thread only.
    const auto status = json::wholeNumber(reply, replyKey::status);
    // Filled for any status but 101 and 201, a missing one included. A 404 removes the image and
    // reports 0, while a 201 keeps it and reports 201. For 200 it is filled too, but judge drops
    // it on acceptance.
    std::function<void()> beforeRefusal;
    if (status != 101 && status != 201 && removeFromImageArray)
        beforeRefusal = [removeFromImageArray, imagePath] { removeFromImageArray(imagePath); };
    judge(reply, {200}, completion, with(passed, QStringLiteral("json"), reply), passed, Refusal::knownOrZero,
          somethingWrongText(), std::move(beforeRefusal));
}

void NetworkingHelper::onCustomFieldUpdateReply(bool success, const QJsonObject &reply,
                                                const ReplyCompletion &completion, const QString &imagePath,
                                                int collectionIndex, qint64 jobId)
{
    // imagePath is left out of this set, so it comes back only with an accepted reply.
    const QJsonObject passed{{kCollectionIndex, collectionIndex}, {kJobId, jobId}};
    if (!success) {
        answer(completion, false, with(with(passed, replyKey::status, 999), replyKey::message, unableToConnectText()));
        return;
    }
    const QJsonObject accepted{{QStringLiteral("response"), reply},
                               {kImagePath, imagePath},
                               {kCollectionIndex, collectionIndex},
                               {kJobId, jobId}};
    judge(reply, {200, 101}, completion, accepted, passed, Refusal::knownOrZero, somethingWrongText());
}

void NetworkingHelper::onPlaceSearchReply(const std::optional<QByteArray> &body, const ReplyCompletion &completion)
{
    answerMapServiceReply(body, completion);
}

void NetworkingHelper::onGeocodeReply(const std::optional<QByteArray> &body, const ReplyCompletion &completion)
{
    answerMapServiceReply(body, completion);
}

} // namespace drovel
