#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace kit {

// AWS Signature Version 4: the signing used by object storage and the face-comparison service.
// The canonical path follows the service: S3 signs the path as sent, encoded once; every other
// service signs it normalised ("." and ".." resolved, repeated slashes merged) with each segment
// encoded twice. Headers of one name, in any case, become one line with their values joined by
// commas; values are trimmed and their runs of white space made one space.
class AwsSigner {
public:
    struct Credentials {
        QString accessKeyId;
        QString secretKey;
    };
    struct Request {
        QByteArray method;             // "PUT"
        QString host;                  // "bucket.s3.amazonaws.com" or "127.0.0.1:8080"
        QString path;                  // decoded path, "/bucket/key"; the service decides how it is signed
        QList<QPair<QString, QString>> query; // decoded
        QList<QPair<QByteArray, QByteArray>> headers; // besides host; names any case
        QByteArray payloadHash;        // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
    };

    // The value of the Authorization header for the request at the given time.
    static QByteArray authorization(const Request &request, const Credentials &credentials, const QString &region,
                                    const QString &service, const QDateTime &when);
    // The pieces, exposed so a server can verify a request the same way.
    static QByteArray canonicalRequest(const Request &request, const QString &service,
                                       QByteArray *signedHeaders = nullptr);
    static QByteArray signature(const Request &request, const QString &secretKey, const QString &region,
                                const QString &service, const QDateTime &when);
    static QByteArray amzDate(const QDateTime &when);   // 20130524T000000Z
    static QByteArray hexSha256(const QByteArray &data);
    // Percent-encodes every byte but the unreserved ones; "/" too unless keepSlash.
    static QByteArray uriEncode(const QString &text, bool keepSlash);
};

} // namespace kit
