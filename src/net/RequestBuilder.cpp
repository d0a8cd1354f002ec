/*
 * Turns a path and parameters into a platform request, sends it through the shared NSURLSession
 * and reduces the reply to a success flag and a JSON object. sendJSONRequest escapes the path and
 * passes on to sendEncodedJSONRequest, which has platformRequest build the request and
 * parseAPIReply judge the answer. Success means that the body parsed as a JSON object; the HTTP
 * status is not consulted. Whether no request could be built or a reply came back, one logAPIEvent
 * comes before the completion.
 */
#include "net/RequestBuilder.h"
#include "net/RequestParts.h"
#include "util/HttpMethods.h"
#include "net/Logging.h"

#include "util/DefaultsKeys.h"
#include "util/Localization.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

namespace drovel {

using requests::logUnreadableBody;
using requests::platformRequest;

namespace {

// Query values stay out of the analytics and crash events: "/tasks?id=7" is logged as "/tasks".
QString withoutQuery(const QString &path)
{
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    return q < 0 ? path : path.left(q);
}

constexpr qsizetype kLoggedPrefixLength = 64;

// The body's first characters, fit for one console line.
QString loggedPrefix(const QByteArray &body, const QString &invalidText)
{
    // Converting the decoder's result to QString is what runs it, so hasError() says something
    // only after that line.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return invalidText;
    QString out;
    for (const QChar c : text) {
        // Counts the UTF-16 units kept, not those read: ten control characters followed by 100
        // letters still give 64 letters.
        if (out.size() == kLoggedPrefixLength)
            break;
        // Control, format (bidirectional overrides) and line separator characters could forge or
        // hide log lines.
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            continue;
        default:
            out += c;
        }
    }
    // The cap can split a surrogate pair: after 63 letters, an emoji's first half is the 64th unit
    // and is dropped, leaving 63.
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

} // namespace

void requests::logUnreadableBody(const QString &why, const QByteArray &body, const QString &invalidText,
                                 const QByteArray &contentType)
{
    const QString type = contentType.isEmpty() ? QStringLiteral("no content type")
                                               : QString::fromLatin1(contentType.left(kLoggedPrefixLength))
                                                     .remove(QRegularExpression(QStringLiteral("[^ -~]")));
    // The content type and the prefix go in through one arg() call, so a "%4" inside the content
    // type is printed as it is and not replaced by the body's text.
    qCWarning(lcNet).noquote() << QStringLiteral("Error could not parse JSON (%1): %2 bytes of %3, starting '%4'")
                                .arg(why)
                                .arg(body.size())
                                .arg(type, loggedPrefix(body, invalidText));
}

std::optional<URLRequest> requests::platformRequest(const QString &encodedPath, const QJsonObject &parameters,
                                                    const QString &method)
{
    const auto url = platformURL(encodedPath);
    if (!url)
        return std::nullopt;
    URLRequest request;
    request.url = *url;
    request.method = method.toUtf8();
    request.timeoutInterval = 20;
    request.deadlineInterval = 60;
    // Parameters travel only in a POST body; with another method they are dropped, so such values
    // have to be in the path already.
    if (method == http::post)
        setJSONBody(request, parameters);
    return request;
}

// Keeps "/" and "?" so that a path may carry its query, but escapes "%": "/a b?x=1" becomes
// "/a%20b?x=1", while "%20" becomes "%2520". Text that is already encoded must therefore go to
// sendEncodedJSONRequest.
QString percentEncodedPath(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "!$&'()*+,;=:@/?"));
}

std::optional<QUrl> platformURL(const QString &pathText)
{
    const auto base = kit::UserDefaults::standard().string(keys::selectedServer);
    if (!base || base->isEmpty())
        return std::nullopt;
    // Joined as plain text, so the slash between base and path must come from one of them. Strict
    // mode rejects a raw blank instead of repairing it, which is why the path must arrive encoded.
    const QUrl url(*base + pathText, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void logAPIEvent(bool success, const QString &path)
{
    const QString name = success ? QStringLiteral("API_SUCCESS") : QStringLiteral("API_FAILURE");
    const QVariantMap parameters{{QStringLiteral("API"), withoutQuery(path)}};
    kit::Analytics::logEvent(name, parameters);
    kit::CrashReports::logCustomEvent(name, parameters);
}

std::optional<QJsonObject> replyObjectFromBody(const QByteArray &body, const QString &invalidText,
                                               const QByteArray &contentType)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (doc.isNull()) {
        logUnreadableBody(error.errorString(), body, invalidText, contentType);
        return std::nullopt;
    }
    // An array parses without error but is refused here; "{}" passes as an empty object.
    if (!doc.isObject()) {
        logUnreadableBody(QStringLiteral("not an object"), body, invalidText, contentType);
        return std::nullopt;
    }
    return doc.object();
}

void sendJSONRequest(const QString &path, const QJsonObject &parameters, const QString &method,
                     ReplyCompletion completion)
{
    sendEncodedJSONRequest(percentEncodedPath(path), parameters, method, std::move(completion));
}

void sendEncodedJSONRequest(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                            ReplyCompletion completion)
{
    auto request = platformRequest(encodedPath, parameters, method);
    if (!request) {
        NSURLSession::shared().perform([encodedPath, completion = std::move(completion)] {
            logAPIEvent(false, encodedPath);
            completion(false, {});
        });
        // completion has been moved into the lambda above, and request is empty: going on would
        // use both.
        return;
    }
    NSURLSession::shared().dataTask(std::move(*request),
                                    [encodedPath, completion = std::move(completion)](const DataTaskResult &r) {
                                        parseAPIReply(r.data, r.response, r.error, encodedPath, completion);
                                    });
}

// Overrides whatever method the request had. Empty parameters still send "{}", not an empty body.
void setJSONBody(URLRequest &request, const QJsonObject &parameters)
{
    request.method = "POST";
    request.body = QJsonDocument(parameters).toJson(QJsonDocument::Compact);
    request.setValue("v2", "version");
    request.setValue(currentLanguageCode().toUtf8(), "accept-language");
    request.setValue("application/json", "Content-Type");
    request.setValue("application/json", "Accept");
}

void parseAPIReply(const std::optional<QByteArray> &body, const std::optional<URLResponse> &response,
                   const std::optional<QString> &, const QString &path, const ReplyCompletion &completion)
{
    if (!body || !response) {
        logAPIEvent(false, path);
        completion(false, {});
        return;
    }
    const auto object = replyObjectFromBody(*body, QString(), response->contentType);
    logAPIEvent(object.has_value(), path);
    // A failure and a "{}" reply both hand over an empty object, so only the flag tells them
    // apart.
    completion(object.has_value(), object.value_or(QJsonObject()));
}

} // namespace drovel
