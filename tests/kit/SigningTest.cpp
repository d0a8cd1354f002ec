#include "kit/cloud/AwsSigner.h"
#include "kit/cloud/UrlSigner.h"

#include <gtest/gtest.h>

// Published examples of both signing schemes.
TEST(AwsSigner, MatchesThePublishedGetObjectExample)
{
    kit::AwsSigner::Request r;
    r.method = "GET";
    r.host = "examplebucket.s3.amazonaws.com";
    r.path = "/test.txt";
    r.payloadHash = kit::AwsSigner::hexSha256("");
    r.headers = {{"Range", "bytes=0-9"}, {"x-amz-content-sha256", r.payloadHash}, {"x-amz-date", "20130524T000000Z"}};
    const QDateTime when(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC);
    const QByteArray auth = kit::AwsSigner::authorization(
        r, {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"}, "us-east-1", "s3", when);
    EXPECT_EQ(auth,
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
              "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

// Canonical requests worked out by hand from the Signature Version 4 rules.
namespace {
const QByteArray kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

QByteArray canonicalPath(const QString &service, const QString &path)
{
    kit::AwsSigner::Request r;
    r.method = "GET";
    r.host = "example.amazonaws.com";
    r.path = path;
    r.payloadHash = kEmptyHash;
    return kit::AwsSigner::canonicalRequest(r, service).split('\n').value(1);
}
} // namespace

TEST(AwsSigner, OtherServicesSignTheNormalisedPathEncodedTwiceS3ThePathAsSent)
{
    kit::AwsSigner::Request r;
    r.method = "GET";
    r.host = "abc.execute-api.us-east-1.amazonaws.com";
    r.path = "/prod/items/a b";
    r.payloadHash = kEmptyHash;
    EXPECT_EQ(kit::AwsSigner::canonicalRequest(r, "execute-api"),
              "GET\n/prod/items/a%2520b\n\nhost:abc.execute-api.us-east-1.amazonaws.com\n\nhost\n" + kEmptyHash);

    const struct {
        const char *service;
        QString path;
        QByteArray expected;
    } cases[] = {
        {"execute-api", "/prod//items/./x/../a b/", "/prod/items/a%2520b/"},
        {"execute-api", "/../a/50%", "/a/50%2525"},
        {"execute-api", "/a/b/..", "/a"},
        {"execute-api", "/./", "/"},
        {"execute-api", "", "/"},
        {"rekognition", QString::fromUtf8("/caf\u00e9~"), "/caf%25C3%25A9~"},
        {"s3", "/prod/items/a b", "/prod/items/a%20b"},
        {"s3", "/b//./x/../k", "/b//./x/../k"},
        {"s3", "", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(canonicalPath(c.service, c.path), c.expected) << c.service << " " << c.path.toStdString();
}

TEST(AwsSigner, HeadersOfOneNameMakeOneLineAndRepeatedQueryKeysAllStay)
{
    kit::AwsSigner::Request r;
    r.method = "GET";
    r.host = "example.amazonaws.com";
    r.path = "/";
    r.query = {{"b", ""}, {"a", "2"}, {"c d", "e/f"}, {"a", "1"}};
    r.headers = {{"X-Amz-Meta-A", "  one   two  "},
                 {"My-Header", "a\t\t b"},
                 {"x-amz-meta-a", "\tthree"},
                 {"x-amz-date", "20150830T123600Z"}};
    r.payloadHash = kEmptyHash;
    QByteArray signedHeaders;
    EXPECT_EQ(kit::AwsSigner::canonicalRequest(r, "service", &signedHeaders),
              "GET\n/\na=1&a=2&b=&c%20d=e%2Ff\n"
              "host:example.amazonaws.com\nmy-header:a b\nx-amz-date:20150830T123600Z\nx-amz-meta-a:one two,three\n\n"
              "host;my-header;x-amz-date;x-amz-meta-a\n" + kEmptyHash);
    EXPECT_EQ(signedHeaders, "host;my-header;x-amz-date;x-amz-meta-a");
}

TEST(AwsSigner, APutWithContentTypeAndAcl)
{
    const QByteArray bodyHash = kit::AwsSigner::hexSha256("jpeg bytes");
    kit::AwsSigner::Request r;
    r.method = "PUT";
    r.host = "127.0.0.1:9000";
    r.path = "/drovel/task images/p 1.jpg";
    r.headers = {{"x-amz-content-sha256", bodyHash},
                 {"x-amz-date", "20240501T120000Z"},
                 {"Content-Type", "image/jpeg"},
                 {"x-amz-acl", "public-read"}};
    r.payloadHash = bodyHash;
    EXPECT_EQ(kit::AwsSigner::canonicalRequest(r, "s3"),
              "PUT\n/drovel/task%20images/p%201.jpg\n\n"
              "content-type:image/jpeg\nhost:127.0.0.1:9000\nx-amz-acl:public-read\nx-amz-content-sha256:" + bodyHash
                  + "\nx-amz-date:20240501T120000Z\n\n"
                    "content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date\n" + bodyHash);
}

TEST(AwsSigner, EncodesKeysWithQuotesAndSpaces)
{
    EXPECT_EQ(kit::AwsSigner::uriEncode(QStringLiteral("/drovel/task_images\"abcd2023-07-03 14:05:09731-photo.jpg"), true),
              "/drovel/task_images%22abcd2023-07-03%2014%3A05%3A09731-photo.jpg");
    EXPECT_EQ(kit::AwsSigner::uriEncode(QStringLiteral("a/b~"), false), "a%2Fb~");
}

TEST(UrlSigner, MatchesThePublishedExampleAndRefusesBadKeys)
{
    const QString url = QStringLiteral("https://maps.googleapis.com/maps/api/geocode/json?address=New+York&client=clientID");
    EXPECT_EQ(kit::UrlSigner::signature(url, QStringLiteral("vNIXE0xscrmjlyV-12Nj_BvUPaw=")),
              QStringLiteral("chaRF2hTJKOScPr-RQCEhZbSzIE="));
    EXPECT_EQ(kit::UrlSigner::sign(url, QStringLiteral("vNIXE0xscrmjlyV-12Nj_BvUPaw=")),
              url + QStringLiteral("&signature=chaRF2hTJKOScPr-RQCEhZbSzIE="));
    EXPECT_FALSE(kit::UrlSigner::sign(url, QStringLiteral("")));
    EXPECT_FALSE(kit::UrlSigner::sign(url, QStringLiteral("not base64 !!")));
    EXPECT_FALSE(kit::UrlSigner::sign(QStringLiteral("::not a url"), QStringLiteral("vNIXE0xscrmjlyV-12Nj_BvUPaw=")));
}
