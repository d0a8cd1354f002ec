/*
 * Uploads objects with signed PUT requests. putObject() checks the names, builds the address with
 * objectUrl(), signs through AwsSigner and hands the request to the given transport or, without
 * one, to sendOwn(). Either way the outcome comes back through one Answer callback, which turns
 * the status into success or an error text and passes it to Dispatch::main. The signed host and
 * headers must be the ones sent, or the signature will not match.
 */
#include "kit/cloud/ObjectStorage.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/ReplyStatus.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kit {

ObjectStorage::ObjectStorage(Configuration configuration, Transport transport)
    : m_config(std::move(configuration)), m_transport(std::move(transport))
{
    if (!m_transport)
        m_manager = std::make_unique<QNetworkAccessManager>();
}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
ObjectStorage::~ObjectStorage() = default;

QUrl ObjectStorage::objectUrl(const QString &bucket, const QString &key) const
{
    QUrl url = m_config.endpoint;
    QString base = url.path(QUrl::FullyDecoded);
    // Without this an endpoint path "/base/" would give "/base//bucket/key".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QByteArray encoded = AwsSigner::uriEncode(base, true) + '/' + AwsSigner::uriEncode(bucket, false) + '/'
        + AwsSigner::uriEncode(key, false);
    url.setPath(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

void ObjectStorage::putObject(const PutRequest &request, Completion completion)
{
    // Shared because the lambdas that carry it are copied. The completion is moved out before it
    // runs, so a second report finds it empty and does nothing; a caller may also pass none.
    auto done = std::make_shared<Completion>(std::move(completion));
    auto finish = [done](bool ok, const QString &error) {
        if (*done) {
            auto fn = std::move(*done);
            *done = nullptr;
            fn(ok, error);
        }
    };
    // Qt drops dot segments from the address it sends, so such a name would aim the PUT elsewhere
    // (at the bucket) under a signature for the name.
    for (const QString &name : {request.bucket, request.key}) {
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            Dispatch::main([finish, name] {
                finish(false, QStringLiteral("The storage name \"%1\" cannot be used: it is a dot segment.").arg(name));
            });
            return;
        }
    }
    const QUrl url = objectUrl(request.bucket, request.key);
    if (!url.isValid() || url.host().isEmpty() || request.bucket.isEmpty() || request.key.isEmpty()) {
        Dispatch::main([finish] { finish(false, QStringLiteral("The storage address is not valid.")); });
        return;
    }

    // One reading of the clock serves both the date header and the signature, which must name the
    // same second.
    const QDateTime now = Clock::now();
    AwsSigner::Request sign;
    sign.method = "PUT";
    sign.host = url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
    // Decoded, because the signer encodes it: an encoded "%20" passed on would be signed as
    // "%2520".
    sign.path = url.path(QUrl::FullyDecoded);
    sign.payloadHash = AwsSigner::hexSha256(request.body);
    sign.headers = {{"x-amz-content-sha256", sign.payloadHash}, {"x-amz-date", AwsSigner::amzDate(now)}};
    if (!request.contentType.isEmpty())
        sign.headers.append({"content-type", request.contentType.toUtf8()});
    if (!request.contentDisposition.isEmpty())
        sign.headers.append({"content-disposition", request.contentDisposition.toUtf8()});
    if (!request.acl.isEmpty())
        sign.headers.append({"x-amz-acl", request.acl.toUtf8()});

    QNetworkRequest http(url);
    // Sent from the same list that was signed, so a header added there is covered by both.
    for (const auto &[name, value] : sign.headers)
        http.setRawHeader(name, value);
    http.setRawHeader("Authorization", AwsSigner::authorization(sign, m_config.credentials, m_config.region, QStringLiteral("s3"), now));
    http.setTransferTimeout(60'000);
    const Answer answered = [finish](int status, const QString &error) {
        Dispatch::main([finish, status, error] {
            if (status >= 200 && status < 300)
                finish(true, {});
            else if (status >= 300)
                finish(false, QStringLiteral("The storage service answered %1.").arg(status));
            else
                finish(false, error);
        });
    };
    if (m_transport)
        m_transport(http, "PUT", request.body, answered);
    else
        sendOwn(http, "PUT", request.body, answered);
}

void ObjectStorage::sendOwn(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
                            Answer answered)
{
    QNetworkReply *reply = m_manager->sendCustomRequest(request, verb, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answered] {
        // Deferred, since the reply is still emitting its signal here.
        reply->deleteLater();
        // A transfer that broke off, whatever part of an answer came, answers as none (0).
        answered(answeredStatus(*reply).value_or(0), reply->errorString());
    });
}

} // namespace kit
