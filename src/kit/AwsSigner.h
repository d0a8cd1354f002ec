#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace kit {

// AWS Signature Version 4: the signing used by object storage and the face-comparison service.
class AwsSigner {
public:
    struct Credentials {
        QString accessKeyId;
        QString secretKey;
    };
    struct Request {
        QByteArray method;             // "PUT"
        QString host;                  // "bucket.s3.amazonaws.com" or "127.0.0.1:8080"
        QString path;                  // decoded path, "/bucket/key"
        QList<QPair<QString, QString>> query; // decoded
        QList<QPair<QByteArray, QByteArray>> headers; // besides host; names any case
        QByteArray payloadHash;        // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
    };

    // The value of the Authorization header for the request at the given time.
    static QByteArray authorization(const Request &request, const Credentials &credentials, const QString &region,
                                    const QString &service, const QDateTime &when);
    // The pieces, exposed so a server can verify a request the same way.
    static QByteArray canonicalRequest(const Request &request, QByteArray *signedHeaders = nullptr);
    static QByteArray signature(const Request &request, const QString &secretKey, const QString &region,
                                const QString &service, const QDateTime &when);
    static QByteArray amzDate(const QDateTime &when);   // 20130524T000000Z
    static QByteArray hexSha256(const QByteArray &data);
    // Percent-encodes every byte but the unreserved ones; "/" too unless keepSlash.
    static QByteArray uriEncode(const QString &text, bool keepSlash);
};

} // namespace kit
