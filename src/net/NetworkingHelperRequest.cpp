/*
 * Sends a JSON request and reduces what comes back to a few reply shapes before the caller's
 * completion sees it. sendRequest ties the completion to its context, answers with status 0 when
 * there is no network, builds the target and picks a sending path by the calling thread. Both
 * paths meet in handleResponse, which sorts replies by status. Offline requests and unusable
 * replies both end up with status 0, which is what failedBeforePlatform looks for.
 */
#include "net/NetworkingHelper.h"
#include "util/ReplyKeys.h"
#include "util/HttpMethods.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/MainThreadRequests.h"
#include "net/RequestParts.h"
#include "util/Texts.h"
#include "util/JsonRead.h"

#include <QJsonDocument>
#include <QStringList>
#include <QUrl>

namespace drovel {

using requests::failureReply;
using requests::requestTarget;

namespace {

QString queryValueText(const QJsonValue &value)
{
    // Arrays and objects travel as compact JSON text, so a list of 1 and 2 becomes the value [1,2]
    // before it is encoded.
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return json::stringFromAny(value);
}

} // namespace

QJsonObject requests::failureReply(qint64 status, const QString &message)
{
    return {{replyKey::status, status}, {replyKey::message, message}};
}

QString NetworkingHelper::queryString(const QJsonObject &parameters)
{
    // Each key and value is encoded as a query component, so a "&", "=", "+" or "#" typed into a
    // value stays inside that value.
    QStringList pairs;
    // QJsonObject iterates in key order, so equal parameters give equal text: b = "x&y" and a =
    // "1" become a=1&b=x%26y. Percent encoding leaves only ASCII, so fromLatin1 loses nothing.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '='
                                     + QUrl::toPercentEncoding(queryValueText(it.value())));
    return pairs.join(QLatin1Char('&'));
}

QString requests::requestTarget(const QString &path, const QJsonObject &parameters, const QString &method)
{
    QString target = percentEncodedPath(path);
    // Only GET puts its parameters in the address. For other methods the target is the path alone,
    // and sendRequest hands the parameters on beside it.
    if (method == http::get && !parameters.isEmpty())
        target += QLatin1Char('?') + NetworkingHelper::queryString(parameters);
    return target;
}

void NetworkingHelper::sendRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                                   ReplyCompletion completion, Ask context)
{
    // Made before any branch, so the offline answer and both sending paths share one recipient.
    const CompletionContext recipient(context);
    if (!IJReachability::isConnectedToNetwork()) {
        answerOnMain(recipient, [completion = std::move(completion)] {
            completion(false, failureReply(0, serverUnreachableText()));
        });
        return;
    }
    const QString target = requestTarget(path, parameters, method);
    if (kit::Dispatch::isMainThread()) {
        // Sent and answered here, after this call has returned: no hop to the session's thread.
        sendEncodedJSONRequestOnMain(target, parameters, method,
                                     [recipient, completion = std::move(completion)](bool success, const QJsonObject &reply) {
                                         handleResponse(success, reply, guarded(recipient, completion));
                                     });
        return;
    }
    sendEncodedJSONRequest(target, parameters, method,
                           [recipient, completion = std::move(completion)](bool success, const QJsonObject &reply) {
                               // Judging the reply and calling the completion both move to the
                               // main thread. The reply is copied into the block, since the
                               // reference is good only during this callback.
                               kit::Dispatch::main([recipient, completion, success, reply] {
                                   handleResponse(success, reply, guarded(recipient, completion));
                               });
                           });
}

// Meant for a reply already shaped by handleResponse or by the offline branch of sendRequest, as
// both write status 0 when no usable status came back.
bool NetworkingHelper::failedBeforePlatform(const QJsonObject &judged)
{
    const std::optional<qint64> status = json::wholeNumber(judged, replyKey::status);
    return !status || *status == 0;
}

void NetworkingHelper::handleResponse(bool success, const QJsonObject &reply, const ReplyCompletion &completion)
{
    // A failed request and a reply without a status are treated alike from here on.
    const auto status = success ? json::wholeNumber(reply, replyKey::status) : std::nullopt;
    if (!status) {
        completion(false, failureReply(0, somethingWrongText()));
        return;
    }
    // These two statuses pass the reply on whole. The branches below build a new one and drop the
    // keys they don't name.
    if (*status == 200 || *status == 210) {
        completion(true, reply);
        return;
    }
    const auto message = json::text(reply, replyKey::message);
    // 101 is delivered as a success, so the completion must check the status before it relies on
    // data. Data that can't be read as an object is replaced by an empty one.
    if (*status == 101) {
        completion(true, {{replyKey::data, json::object(reply, replyKey::data).value_or(QJsonObject())},
                          {replyKey::status, 101},
                          {replyKey::message, message.value_or(invalidAccessTokenText())}});
        return;
    }
    // A 404 without a message gives false, status 404 and the general text.
    completion(false, failureReply(*status, message.value_or(somethingWrongText())));
}

} // namespace drovel
