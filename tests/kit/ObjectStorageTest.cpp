#include "kit/Dispatch.h"
#include "kit/ObjectStorage.h"

#include <QAbstractHttpServer>
#include <QEventLoop>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// A bucket that checks each PUT's signature the way the real service does, and keeps the objects.
class VerifyingBucket : public QAbstractHttpServer {
public:
    QString secret = QStringLiteral("test-secret");
    QMap<QString, QByteArray> objects;
    QMap<QString, QByteArray> contentTypes;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        auto responder = makeResponder(request, socket);
        const QByteArray auth = request.value("authorization");
        const QByteArray signedList = auth.mid(auth.indexOf("SignedHeaders=") + 14).split(',').first();
        kit::AwsSigner::Request r;
        r.method = "PUT";
        r.host = QString::fromLatin1(request.value("host"));
        r.path = request.url().path(QUrl::FullyDecoded);
        r.payloadHash = kit::AwsSigner::hexSha256(request.body());
        for (const QByteArray &name : signedList.split(';'))
            if (name != "host")
                r.headers.append({name, request.value(name)});
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(request.value("x-amz-date")), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        const QByteArray expected = kit::AwsSigner::signature(r, secret, QStringLiteral("us-east-1"), QStringLiteral("s3"), QDateTime(when.date(), when.time(), Qt::UTC));
        if (!auth.endsWith("Signature=" + expected) || request.value("x-amz-content-sha256") != r.payloadHash) {
            responder.write(QHttpServerResponder::StatusCode::Forbidden);
            return true;
        }
        objects.insert(r.path, request.body());
        contentTypes.insert(r.path, request.value("content-type"));
        responder.write(QHttpServerResponder::StatusCode::Ok);
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

std::pair<bool, QString> put(kit::ObjectStorage &storage, const kit::ObjectStorage::PutRequest &request)
{
    QEventLoop loop;
    std::pair<bool, QString> result{false, QStringLiteral("no answer")};
    int calls = 0;
    storage.putObject(request, [&](bool ok, const QString &error) {
        result = {ok, error};
        ++calls;
        loop.quit();
    });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    kit::Dispatch::drainMain();
    EXPECT_EQ(calls, 1);
    return result;
}
} // namespace

TEST(ObjectStorage, SignedPutIsAcceptedAndAWrongSecretRefused)
{
    VerifyingBucket bucket;
    const quint16 port = bucket.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    kit::ObjectStorage::Configuration config;
    config.endpoint = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    config.credentials = {QStringLiteral("AKIDTEST"), QStringLiteral("test-secret")};
    kit::ObjectStorage storage(config);

    const QString key = QStringLiteral("task_images\"abcd2023-07-03 14:05:09731-photo.jpg");
    kit::ObjectStorage::PutRequest request{QStringLiteral("drovel"), key, QByteArray("jpeg bytes"),
                                           QStringLiteral("image/jpeg"), {}, QStringLiteral("public-read")};
    const auto [ok, error] = put(storage, request);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(bucket.objects.value("/drovel/" + key), "jpeg bytes");
    EXPECT_EQ(bucket.contentTypes.value("/drovel/" + key), "image/jpeg");
    EXPECT_EQ(storage.objectUrl("drovel", key).toString(QUrl::FullyEncoded),
              config.endpoint.toString() + "/drovel/task_images%22abcd2023-07-03%2014%3A05%3A09731-photo.jpg");

    config.credentials.secretKey = QStringLiteral("wrong");
    kit::ObjectStorage wrong(config);
    EXPECT_FALSE(put(wrong, request).first);
}

TEST(ObjectStorage, InvalidEndpointFailsOnce)
{
    kit::ObjectStorage::Configuration config;
    config.endpoint = QUrl(QStringLiteral("not a url"));
    kit::ObjectStorage storage(config);
    EXPECT_FALSE(put(storage, {QStringLiteral("drovel"), QStringLiteral("k"), "x", {}, {}, {}}).first);
}
