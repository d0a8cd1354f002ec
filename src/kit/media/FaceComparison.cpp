/*
 * Sends two images to the face-comparison service as one signed JSON request and turns the reply
 * into a Result. compareFaces checks the endpoint, builds and signs the body, and hands it to the
 * injected transport or, without one, to sendOwn. Both report through the same Answer, which hops
 * to the main thread before readReply parses the body. Status 0 stands for no answer. The
 * callbacks hold no pointer to the FaceComparison, so an answer can still be delivered after it is
 * destroyed.
 */
#include "kit/media/FaceComparison.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/ReplyStatus.h"
#include "kit/core/Logging.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace kit {
namespace {

// compareFaces signs the host and path but sets no query, so an endpoint with a query, a fragment
// or user info is refused here.
bool isUsableEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // QHostAddress parses literal addresses and looks up no names: a host name other than
    // localhost gives a null address, so plain http to it is refused.
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()));
}

// "com.amazonaws.rekognition#InvalidParameterException" names the error by its last part.
QString errorType(const QJsonObject &reply)
{
    QString type = reply.value(QLatin1String("__type")).toString();
    // Without a '#' the type stays whole; a missing "__type" gives an empty string, which
    // readReply takes as no type.
    if (const qsizetype hash = type.lastIndexOf(QLatin1Char('#')); hash >= 0)
        type = type.mid(hash + 1);
    return type;
}

QString errorMessage(const QJsonObject &reply)
{
    // The first spelling that holds a string wins; a value of another kind is passed over.
    for (const char *key : {"message", "Message"})
        if (const QJsonValue value = reply.value(QLatin1String(key)); value.isString())
            return value.toString();
    return {};
}

} // namespace

FaceComparison::FaceComparison(Configuration configuration, Transport transport)
    : m_config(std::move(configuration)), m_transport(std::move(transport))
{
    // The network manager exists only when no transport was given, which is the one case where
    // sendOwn runs.
    if (!m_transport)
        m_manager = std::make_unique<QNetworkAccessManager>();
}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
FaceComparison::~FaceComparison() = default;

QByteArray FaceComparison::requestBody(const Request &request)
{
    QJsonObject body{
        {QStringLiteral("SourceImage"), QJsonObject{{QStringLiteral("Bytes"), QString::fromLatin1(request.sourceImage.toBase64())}}},
        {QStringLiteral("TargetImage"), QJsonObject{{QStringLiteral("Bytes"), QString::fromLatin1(request.targetImage.toBase64())}}},
    };
    // An unset threshold leaves the key out altogether rather than sending 0, which would be a
    // real threshold.
    if (request.similarityThreshold)
        body.insert(QStringLiteral("SimilarityThreshold"), *request.similarityThreshold);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

FaceComparison::Result FaceComparison::readReply(int httpStatus, const QByteArray &body)
{
    Result result;
    result.httpStatus = httpStatus;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject reply = document.object();
    // The status is judged before the parse error, so an error page that is not JSON still reports
    // its status: with no type or message to read, a 503 gives "answered 503".
    if (httpStatus < 200 || httpStatus >= 300) {
        const QString type = errorType(reply);
        const QString message = errorMessage(reply);
        if (type.isEmpty() && message.isEmpty())
            result.error = QStringLiteral("The face comparison service answered %1.").arg(httpStatus);
        else
            result.error = type.isEmpty() ? message : message.isEmpty() ? type : type + QStringLiteral(": ") + message;
        return result;
    }
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        result.error = QStringLiteral("The face comparison reply could not be read.");
        return result;
    }
    for (const QJsonValue &entry : reply.value(QLatin1String("FaceMatches")).toArray()) {
        const QJsonValue similarity = entry.toObject().value(QLatin1String("Similarity"));
        // A missing similarity stays nullopt, so it cannot be mistaken for a score of 0.
        result.faceMatches.append({similarity.isDouble() ? std::optional<double>(similarity.toDouble()) : std::nullopt});
    }
    result.unmatchedFaces = int(reply.value(QLatin1String("UnmatchedFaces")).toArray().size());
    result.ok = true;
    return result;
}

void FaceComparison::compareFaces(const Request &request, const AwsSigner::Credentials &credentials,
                                  Completion completion, QObject *context)
{
    // A null guard alone could mean either no context or a destroyed one; this flag tells them
    // apart, and only the second drops the completion.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    // The copies of finish share this one completion, so using it through one copy empties it for
    // the others.
    auto done = std::make_shared<Completion>(std::move(completion));
    auto finish = [done, guard, hasContext](const Result &result) {
        if (!*done || (hasContext && !guard))
            return;
        // Taken out and cleared before the call, so a second answer, even one arriving from inside
        // the completion, finds nothing to run.
        auto fn = std::move(*done);
        *done = nullptr;
        fn(result);
    };
    QUrl url = m_config.endpoint;
    if (!isUsableEndpoint(url)) {
        // Even this early failure is queued, which keeps the promise that the completion runs
        // after compareFaces has returned.
        Dispatch::main([finish] {
            Result failed;
            failed.error = QStringLiteral("The face comparison address is not valid.");
            finish(failed);
        });
        return;
    }
    // An empty path is made "/" before signing, so the signed path and the requested one agree.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));

    const QByteArray body = requestBody(request);
    // One timestamp serves both the x-amz-date header and the authorization; two clock readings
    // could differ and spoil the signature.
    const QDateTime now = Clock::now();
    AwsSigner::Request sign;
    sign.method = "POST";
    // port() is -1 when the URL names none, so the host is signed bare; localhost with port 8080
    // is signed as "localhost:8080".
    sign.host = url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
    sign.path = url.path(QUrl::FullyDecoded);
    // The hash covers the very bytes sent below, so the body must not be rebuilt or changed after
    // this point.
    sign.payloadHash = AwsSigner::hexSha256(body);
    sign.headers = {{"content-type", contentType},
                    {"x-amz-content-sha256", sign.payloadHash},
                    {"x-amz-date", AwsSigner::amzDate(now)},
                    {"x-amz-target", target}};

    // The headers are copied from the signed list, so a header added there is both signed and
    // sent.
    QNetworkRequest http(url);
    for (const auto &[name, value] : sign.headers)
        http.setRawHeader(name, value);
    http.setRawHeader("Authorization", AwsSigner::authorization(sign, credentials, m_config.region,
                                                                QString::fromLatin1(service), now));
    // In milliseconds: a transfer that stalls for one minute is aborted and then comes back as a
    // failed answer.
    http.setTransferTimeout(60'000);
    // A transport may answer on any thread, so the values are captured by copy and handled on the
    // main thread.
    const Answer answered = [finish](int status, const QByteArray &replyBody, const QString &error) {
        Dispatch::main([finish, status, replyBody, error] {
            if (status == 0) {
                Result failed;
                failed.error = error.isEmpty() ? QStringLiteral("The face comparison service did not answer.") : error;
                finish(failed);
                return;
            }
            const Result result = readReply(status, replyBody);
            if (!result.ok)
                qCWarning(lcKit) << "face comparison failed:" << result.error;
            finish(result);
        });
    };
    if (m_transport)
        m_transport(http, body, answered);
    else
        sendOwn(http, body, answered);
}

void FaceComparison::sendOwn(const QNetworkRequest &request, const QByteArray &body, Answer answered)
{
    QNetworkReply *reply = m_manager->post(request, body);
    // Work in flight until its answer is handed on: whoever waits for the app to come to rest waits
    // for the service too, though its request is not the platform's.
    auto counted = std::make_shared<std::shared_ptr<void>>(WorkInFlight::token());
    // A reply still out when the comparison is destroyed goes with its manager without finishing:
    // it answers as one that never came, so the caller still hears once.
    auto finished = std::make_shared<bool>(false);
    // Connected without a context object, so it still runs while the reply is being torn down.
    // After a normal finish the flag is set and no second answer is given; resetting the token
    // again does nothing.
    QObject::connect(reply, &QObject::destroyed, [answered, finished, counted] {
        if (!*finished)
            answered(0, QByteArray(), QStringLiteral("The face comparison was cancelled."));
        counted->reset();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answered, finished, counted] {
        *finished = true;
        // Deletion is deferred, so the reply can still be read below.
        reply->deleteLater();
        // A transfer that broke off, whatever part of an answer came, answers as none (0).
        const std::optional<int> status = answeredStatus(*reply);
        answered(status.value_or(0), status ? reply->readAll() : QByteArray(), reply->errorString());
        counted->reset();
    });
}

} // namespace kit
