#pragma once
#include "kit/AwsSigner.h"

#include <QByteArray>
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

    explicit ObjectStorage(Configuration configuration);
    ~ObjectStorage();

    const Configuration &configuration() const { return m_config; }
    // The address of an object: endpoint, bucket and key as path components, percent-encoded.
    QUrl objectUrl(const QString &bucket, const QString &key) const;
    // A bucket or key that is "." or ".." is refused before anything is sent.
    void putObject(const PutRequest &request, Completion completion);

private:
    Configuration m_config;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace kit
