#include "kit/AwsSigner.h"
#include "kit/UrlSigner.h"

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
