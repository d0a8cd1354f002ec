#include "net/RequestBuilder.h"
#include "net/MainThreadRequests.h"
#include "util/HttpMethods.h"
#include "net/Logging.h"
#include "net/RequestRegistry.h"

#include "util/DefaultsKeys.h"
#include "util/JsonView.h"
#include "util/Localization.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace drovel {
namespace {

QString withoutQuery(const QString &path)
{
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    return q < 0 ? path : path.left(q);
}

constexpr qsizetype kLoggedPrefixLength = 64;

// A reply this large leaves its parsed tree in many small blocks: once freed, the allocator keeps
// the pages for later unless asked to hand them back.
constexpr qsizetype kLargeReplyBytes = 4 * 1024 * 1024;

// After the answers queued so far (the reply's among them) have run and let go of the reply.
void giveBackMemoryLater()
{
#ifdef __GLIBC__
    kit::Dispatch::main([] { ::malloc_trim(0); });
#endif
}

// The body's first characters, fit for one console line.
QString loggedPrefix(const QByteArray &body, const QString &invalidText)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        return invalidText;
    QString out;
    for (const QChar c : text) {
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
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

void logUnreadableBody(const QString &why, const QByteArray &body, const QString &invalidText,
                       const QByteArray &contentType)
{
    const QString type = contentType.isEmpty() ? QStringLiteral("no content type")
                                               : QString::fromLatin1(contentType.left(kLoggedPrefixLength))
                                                     .remove(QRegularExpression(QStringLiteral("[^ -~]")));
    qCWarning(lcNet).noquote() << QStringLiteral("Error could not parse JSON (%1): %2 bytes of %3, starting '%4'")
                                .arg(why)
                                .arg(body.size())
                                .arg(type, loggedPrefix(body, invalidText));
}

// A body this large is read on a worker: the main thread only sends and answers.
constexpr qsizetype kReadOffMainBytes = 256 * 1024;

// Runs fn on Qt's global pool, where it passes its answer on to the main thread; the request
// counts as running until then.
void readOffMain(std::function<void()> fn)
{
    RequestRegistry::shared().holdAnswer();
    QThreadPool::globalInstance()->start([fn = std::move(fn)] {
        fn();
        RequestRegistry::shared().releaseAnswer();
    });
}

// The platform's request for the path, or absent when no base address is stored.
std::optional<URLRequest> platformRequest(const QString &encodedPath, const QJsonObject &parameters,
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
    if (method == http::post)
        setJSONBody(request, parameters);
    return request;
}

} // namespace

QString percentEncodedPath(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "!$&'()*+,;=:@/?"));
}

std::optional<QUrl> platformURL(const QString &pathText)
{
    const auto base = kit::UserDefaults::standard().string(keys::selectedServer);
    if (!base || base->isEmpty())
        return std::nullopt;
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
        return;
    }
    NSURLSession::shared().dataTask(std::move(*request),
                                    [encodedPath, completion = std::move(completion)](const DataTaskResult &r) {
                                        parseAPIReply(r.data, r.response, r.error, encodedPath, completion);
                                        if (r.data && r.data->size() >= kLargeReplyBytes)
                                            giveBackMemoryLater();
                                    });
}

void sendEncodedJSONRequestOnMain(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                                  ReplyCompletion completion)
{
    auto request = platformRequest(encodedPath, parameters, method);
    if (!request) {
        kit::Dispatch::main([encodedPath, completion = std::move(completion)] {
            logAPIEvent(false, encodedPath);
            completion(false, {});
        });
        return;
    }
    mainThreadDataTask(std::move(*request), [encodedPath, completion = std::move(completion)](const DataTaskResult &r) {
        if (!r.data || r.data->size() < kReadOffMainBytes) {
            parseAPIReply(r.data, r.response, r.error, encodedPath, completion);
            return;
        }
        readOffMain([r, encodedPath, completion] {
            const bool large = r.data->size() >= kLargeReplyBytes;
            auto answer = std::make_shared<std::pair<bool, QJsonObject>>();
            parseAPIReply(r.data, r.response, r.error, encodedPath, [answer](bool success, const QJsonObject &reply) {
                *answer = {success, reply};
            });
            kit::Dispatch::main([answer, completion, large] {
                completion(answer->first, answer->second);
                answer->second = QJsonObject();
                if (large)
                    giveBackMemoryLater();
            });
        });
    });
}

namespace {
// The reply's "data" as a head keeps it: of an object only the named members, an array empty (its
// items are what a head reader never needs).
QJsonValue keptData(const QJsonValue &data, const QStringList &dataKeys)
{
    if (data.isArray())
        return QJsonArray();
    if (!data.isObject())
        return data;
    const QJsonObject whole = data.toObject();
    QJsonObject kept;
    for (const QString &key : dataKeys)
        if (whole.contains(key))
            kept.insert(key, whole.value(key));
    return kept;
}

QJsonValue keptData(const json::View &data, const QStringList &dataKeys)
{
    if (data.isArray())
        return QJsonArray();
    if (!data.isObject())
        return data.toJsonValue();
    const json::ObjectView whole = data.toObject();
    QJsonObject kept;
    for (const QString &key : dataKeys) {
        const QByteArray name = key.toUtf8();
        const json::View value = whole.value(std::string_view(name.constData(), size_t(name.size())));
        if (!value.isUndefined())
            kept.insert(key, value.toJsonValue());
    }
    return kept;
}

// The members in the caller's head: "data" left out, or kept as keptData when dataKeys is given.
QJsonObject headOf(const json::ObjectView &root, const QString &data, const std::optional<QStringList> &dataKeys)
{
    QJsonObject head;
    // In order, so a key given twice keeps its last value.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != "data")
            head.insert(QString::fromUtf8(it.key().data(), qsizetype(it.key().size())), it.value().toJsonValue());
        else if (dataKeys)
            head.insert(data, keptData(it.value(), *dataKeys));
    }
    return head;
}

// The top-level members as headOf keeps them, read in place.
std::optional<QJsonObject> headFromBody(const QByteArray &body, const QString &invalidText, const QByteArray &contentType,
                                        const std::optional<QStringList> &dataKeys)
{
    const QString data = QStringLiteral("data");
    // Parted when "data" holds the items, each item checked alone: nothing the size of the body is
    // built beside it.
    json::ReplyParts parts(body);
    if (parts.isSplit() && parts.readItems([](const json::View &) {}))
        return headOf(parts.head(), data, dataKeys);
    const json::Document document(body);
    if (!document.isRead()) {
        // simdjson refused bytes QJsonDocument may still take: it decides.
        auto object = replyObjectFromBody(body, invalidText, contentType);
        if (object && object->contains(data)) {
            if (dataKeys)
                object->insert(data, keptData(object->value(data), *dataKeys));
            else
                object->remove(data);
        }
        return object;
    }
    if (!document.root().isObject()) {
        logUnreadableBody(QStringLiteral("not an object"), body, invalidText, contentType);
        return std::nullopt;
    }
    return headOf(document.root().toObject(), data, dataKeys);
}
} // namespace

std::optional<QJsonObject> replyHeadFromBody(const QByteArray &body, const QByteArray &contentType)
{
    return headFromBody(body, QString(), contentType, std::nullopt);
}

std::optional<QJsonObject> replyHeadFromBody(const QByteArray &body, const QStringList &dataKeys,
                                             const QString &invalidText, const QByteArray &contentType)
{
    return headFromBody(body, invalidText, contentType, dataKeys);
}

void giveBackMemoryAfter(qsizetype bodyBytes)
{
    if (bodyBytes >= kLargeReplyBytes)
        giveBackMemoryLater();
}

void sendEncodedBodyRequestOnMain(const QString &encodedPath, const QJsonObject &parameters, const QString &method,
                                  BodyCompletion completion)
{
    auto request = platformRequest(encodedPath, parameters, method);
    if (!request) {
        kit::Dispatch::main([encodedPath, completion = std::move(completion)] {
            logAPIEvent(false, encodedPath);
            completion(false, {}, {});
        });
        return;
    }
    mainThreadDataTask(std::move(*request), [encodedPath, completion = std::move(completion)](const DataTaskResult &r) {
        if (!r.data || !r.response) {
            logAPIEvent(false, encodedPath);
            completion(false, {}, {});
            return;
        }
        readOffMain([r, encodedPath, completion] {
            auto head = std::make_shared<std::optional<QJsonObject>>(replyHeadFromBody(*r.data, r.response->contentType));
#ifdef __GLIBC__
            // The check's buffers, freed in this thread's arena, go back before the caller reads
            // the bytes again: otherwise both reads would count towards the peak.
            if (r.data->size() >= kLargeReplyBytes)
                ::malloc_trim(0);
#endif
            logAPIEvent(head->has_value(), encodedPath);
            kit::Dispatch::main([head, body = *r.data, completion] {
                if (*head)
                    completion(true, **head, body);
                else
                    completion(false, {}, {});
                if (body.size() >= kLargeReplyBytes)
                    giveBackMemoryLater();
            });
        });
    });
}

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
    completion(object.has_value(), object.value_or(QJsonObject()));
}

} // namespace drovel
