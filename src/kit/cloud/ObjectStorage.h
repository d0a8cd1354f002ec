#pragma once
#include "kit/cloud/AwsSigner.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kit {

// Object storage over the S3 REST interface: PutObject signed with Signature Version 4, path-style
// addressing ("endpoint/bucket/key") so a local endpoint works as well as the real service.
class ObjectStorage {
public:
    struct Configuration {
        QUrl endpoint = QUrl(QStringLiteral("https://s3.amazonaws.com"));
        QString region = QStringLiteral("us-east-1");
        AwsSigner::Credentials credentials;
    };
    struct PutRequest {
        QString bucket;
        QString key;
        QByteArray body;
        QString contentType;
        QString contentDisposition; // empty: not sent
        QString acl;                // "public-read"; empty: not sent
    };
    // (success, error description); called exactly once, on the main thread.
    using Completion = std::function<void(bool, const QString &)>;
    // How a signed request travels: sent with its verb and body, then `answered` is called exactly
    // once, on any thread, with the HTTP status, or 0 and the reason when no answer came. Without
    // one, the storage sends through a network manager of its own, on the thread that made it.
    using Answer = std::function<void(int httpStatus, const QString &error)>;
    using Transport = std::function<void(const QNetworkRequest &request, const QByteArray &verb,
                                         const QByteArray &body, Answer answered)>;

    explicit ObjectStorage(Configuration configuration, Transport transport = {});
    ~ObjectStorage();

    const Configuration &configuration() const { return m_config; }
    // The address of an object: endpoint, bucket and key as path components, percent-encoded.
    QUrl objectUrl(const QString &bucket, const QString &key) const;
    // A bucket or key that is "." or ".." is refused before anything is sent.
    void putObject(const PutRequest &request, Completion completion);

private:
    void sendOwn(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body, Answer answered);

    Configuration m_config;
    Transport m_transport;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace kit
