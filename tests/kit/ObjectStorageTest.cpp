/*
 * Sends HTTP PUTs from ObjectStorage to servers on the local host and checks both what arrives and
 * what the caller is told. VerifyingBucket works the AWS Signature Version 4 out again from the
 * request it received and keeps the object if the two match. It uses the kit's own signer for
 * that, so another test rebuilds the signature with Qt's hash classes alone. RawHttpPeer sends
 * prepared bytes, for answers that break off or arrive damaged. Requests pass through put(), which
 * waits for the asynchronous answer and checks that it comes exactly once.
 */
#include "kit/core/Dispatch.h"
#include "kit/cloud/ObjectStorage.h"
#include "support/RawHttpPeer.h"

#include <QAbstractHttpServer>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QEventLoop>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// A bucket that checks each PUT's signature the way the real service does, and keeps the objects.
class VerifyingBucket : public QAbstractHttpServer {
public:
    // Has to equal the secret in configurationFor(), or the bucket answers 403 to requests signed
    // with that configuration.
    QString secret = QStringLiteral("test-secret");
    // Keyed by the decoded path with the bucket name in it, such as "/drovel/p 1.jpg".
    QMap<QString, QByteArray> objects;
    QMap<QString, QByteArray> contentTypes;
    int requests = 0;
    QByteArray lastAuthorization;
    QByteArray lastDate;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        auto responder = makeResponder(request, socket);
        ++requests;
        lastAuthorization = request.value("authorization");
        lastDate = request.value("x-amz-date");
        const QByteArray auth = request.value("authorization");
        // 14 is the length of "SignedHeaders="; the list runs from there to the next comma.
        const QByteArray signedList = auth.mid(auth.indexOf("SignedHeaders=") + 14).split(',').first();
        kit::AwsSigner::Request r;
        r.method = "PUT";
        r.host = QString::fromLatin1(request.value("host"));
        // The signer takes the plain path and encodes it itself. Given the encoded form, it would
        // turn "%20" into "%2520" and the signatures would differ.
        r.path = request.url().path(QUrl::FullyDecoded);
        // Taken from the bytes that arrived and compared below with the hash the client declared,
        // so a body changed on the way is refused.
        r.payloadHash = kit::AwsSigner::hexSha256(request.body());
        // The headers the client says it signed go in, with the values received. Host is left out
        // because r.host already holds it.
        for (const QByteArray &name : signedList.split(';'))
            if (name != "host")
                r.headers.append({name, request.value(name)});
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(request.value("x-amz-date")), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // The quoted Z in the format is matched as a plain letter, so the parsed value counts as
        // local time. Its date and time are put together again as UTC, without shifting the hours.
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
    // The base class requires it. handleRequest() returns true on both of its paths, so no request
    // is passed on to here.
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
    // Ends the wait after ten seconds, so an answer that does not come fails the call count
    // instead of hanging the run.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    // Gives a second, mistaken callback the chance to arrive before the calls are counted.
    kit::Dispatch::drainMain();
    EXPECT_EQ(calls, 1);
    return result;
}
// Storage on the local bucket, with the credentials it checks.
kit::ObjectStorage::Configuration configurationFor(quint16 port)
{
    kit::ObjectStorage::Configuration config;
    config.endpoint = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    config.credentials = {QStringLiteral("AKIDTEST"), QStringLiteral("test-secret")};
    return config;
}
} // namespace

TEST(ObjectStorage, SignedPutIsAcceptedAndAWrongSecretRefused)
{
    VerifyingBucket bucket;
    const quint16 port = bucket.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    auto config = configurationFor(port);
    kit::ObjectStorage storage(config);

    // The quote, the space and the colons must be percent-encoded in the URL, as %22, %20 and %3A
    // below, while the bucket must get the plain key back.
    const QString key = QStringLiteral("task_images\"abcd2023-07-03 14:05:09731-photo.jpg");
    kit::ObjectStorage::PutRequest request{QStringLiteral("drovel"), key, QByteArray("jpeg bytes"),
                                           QStringLiteral("image/jpeg"), {}, QStringLiteral("public-read")};
    const auto [ok, error] = put(storage, request);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(bucket.objects.value("/drovel/" + key), "jpeg bytes");
    EXPECT_EQ(bucket.contentTypes.value("/drovel/" + key), "image/jpeg");
    EXPECT_EQ(storage.objectUrl("drovel", key).toString(QUrl::FullyEncoded),
              config.endpoint.toString() + "/drovel/task_images%22abcd2023-07-03%2014%3A05%3A09731-photo.jpg");

    // Nothing but the client's secret changes, so the signature alone makes the bucket refuse.
    config.credentials.secretKey = QStringLiteral("wrong");
    kit::ObjectStorage wrong(config);
    EXPECT_FALSE(put(wrong, request).first);
}

TEST(ObjectStorage, InvalidEndpointFailsOnce)
{
    kit::ObjectStorage::Configuration config;
    config.endpoint = QUrl(QStringLiteral("not a url"));
    kit::ObjectStorage storage(config);
    // No server is needed. put() also counts the callbacks, so an error reported twice would show
    // here.
    EXPECT_FALSE(put(storage, {QStringLiteral("drovel"), QStringLiteral("k"), "x", {}, {}, {}}).first);
}

TEST(ObjectStorage, APutIsSignedOverTheCanonicalRequestWorkedOutByHand)
{
    VerifyingBucket bucket;
    const quint16 port = bucket.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    auto config = configurationFor(port);
    kit::ObjectStorage storage(config);
    const auto [ok, error] = put(storage, {QStringLiteral("drovel"), QStringLiteral("p 1.jpg"), "jpeg bytes",
                                           QStringLiteral("image/jpeg"), {}, QStringLiteral("public-read")});
    ASSERT_TRUE(ok) << error.toStdString();

    // The time is part of the signature, so it is read back from what the client sent. Of
    // 20240514T091200Z the first eight characters are the day.
    const QByteArray date = bucket.lastDate;
    const QByteArray day = date.left(8);
    const QByteArray bodyHash = QCryptographicHash::hash("jpeg bytes", QCryptographicHash::Sha256).toHex();
    // Lower case and in alphabetical order, as the signature standard wants; the header lines
    // below follow the same order.
    const QByteArray signedHeaders = "content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date";
    // Method, path, query, headers, signed names and body hash. The query is empty, which gives
    // the blank line after the path; the later blank line ends the headers.
    const QByteArray canonical = "PUT\n/drovel/p%201.jpg\n\n"
                                 "content-type:image/jpeg\nhost:127.0.0.1:" + QByteArray::number(port)
        + "\nx-amz-acl:public-read\nx-amz-content-sha256:" + bodyHash + "\nx-amz-date:" + date + "\n\n"
        + signedHeaders + '\n' + bodyHash;
    const QByteArray scope = day + "/us-east-1/s3/aws4_request";
    const QByteArray toSign = "AWS4-HMAC-SHA256\n" + date + '\n' + scope + '\n'
        + QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex();
    auto hmac = [](const QByteArray &key, const QByteArray &data) {
        // Qt takes the message first and the key second, the reverse of this helper.
        return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
    };
    // Each result is the key for the next step, so the final key holds for one day, one region and
    // one service.
    const QByteArray key = hmac(hmac(hmac(hmac("AWS4test-secret", day), "us-east-1"), "s3"), "aws4_request");
    EXPECT_EQ(bucket.lastAuthorization, "AWS4-HMAC-SHA256 Credential=AKIDTEST/" + scope + ", SignedHeaders="
                                            + signedHeaders + ", Signature=" + hmac(key, toSign).toHex());
}

TEST(ObjectStorage, DotSegmentNamesAreRefusedBeforeSending)
{
    VerifyingBucket bucket;
    const quint16 port = bucket.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    auto config = configurationFor(port);
    kit::ObjectStorage storage(config);
    // In a URL path "." and ".." are steps, not names: "/drovel/.." comes to "/", which is no
    // object. Both the bucket name and the key are tried.
    const QList<QPair<QString, QString>> names = {{"drovel", "."}, {"drovel", ".."}, {"..", "k"}};
    for (const auto &[bucketName, key] : names) {
        const auto [ok, error] = put(storage, {bucketName, key, "x", {}, {}, {}});
        EXPECT_FALSE(ok) << key.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("dot segment"))) << error.toStdString();
    }
    EXPECT_EQ(bucket.requests, 0);
    EXPECT_TRUE(put(storage, {QStringLiteral("drovel"), QStringLiteral("..."), "x", {}, {}, {}}).first)
        << "three dots are an ordinary name";
}

// The storage's answer is its status alone: a transfer that broke off after the status line is no
// answer, whatever status it carried.
TEST(ObjectStorage, APutWhoseAnswerBrokeOffFails)
{
    using drovel::test::RawHttpPeer;
    const QByteArray gzipped = RawHttpPeer::gzip(QByteArray(4000, 'x'));
    QByteArray broken = gzipped;
    // XOR with a nonzero value is sure to change the byte but keeps the length, so Content-Length
    // is met and decompression has to notice the damage.
    broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x5a);
    struct Case {
        const char *name;
        QByteArray answer;
        bool ok;
    };
    // The four answers share status 200, so the status cannot tell them apart. The last one
    // promises 4000 bytes and sends 100.
    const Case cases[] = {
        {"whole", RawHttpPeer::head(200, {"Content-Length: 0"}), true},
        {"whole, compressed", RawHttpPeer::head(200, {"Content-Encoding: gzip", "Content-Length: " + QByteArray::number(gzipped.size())}) + gzipped, true},
        {"a broken compressed body", RawHttpPeer::head(200, {"Content-Encoding: gzip", "Content-Length: " + QByteArray::number(broken.size())}) + broken, false},
        {"cut short", RawHttpPeer::head(200, {"Content-Length: 4000"}) + QByteArray(100, 'x'), false},
    };
    for (const Case &c : cases) {
        RawHttpPeer peer;
        peer.answerWith(c.answer);
        kit::ObjectStorage storage(configurationFor(peer.serverPort()));
        const auto [ok, error] = put(storage, {QStringLiteral("drovel"), QStringLiteral("k"), "bytes", {}, {}, {}});
        EXPECT_EQ(ok, c.ok) << c.name << ": " << error.toStdString();
        // One request shows that a broken answer is reported as a failure and not quietly tried
        // again.
        EXPECT_EQ(peer.requests(), 1) << c.name;
    }
}
