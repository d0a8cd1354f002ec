/*
 * Sends face comparisons out as signed requests and checks both the request and the result handed
 * back. The end-to-end tests share FaceService, which starts a simulated platform, points a
 * FaceComparison at it and turns the asynchronous call into a waiting one. They set a similarity
 * or a canned reply, compare, and then read the recorded requests. Two tests pass FaceComparison
 * their own sender instead, so nothing goes over the network. Results arrive after the call has
 * returned, so a test has to wait or drain the main queue before it looks at them.
 */
#include "PlatformSim.h"
#include "SimServices.h"
#include "support/ConsoleCapture.h"
#include "support/TestEnvironment.h"

#include "kit/core/Dispatch.h"
#include "kit/media/FaceComparison.h"
#include "state/ServerSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <optional>

using drovel::sim::PlatformSim;
using drovel::sim::SimFaceCompare;
using drovel::test::ConsoleCapture;
using drovel::test::waitUntil;
using kit::FaceComparison;

namespace {
// The byte 0xff never occurs in valid UTF-8, so these images would not survive being sent as plain
// text. The two tails differ, so swapping source and target would show up too.
const QByteArray kSource = QByteArray("\xff\xd8\xff\xe0") + " profile picture";
const QByteArray kTarget = QByteArray("\xff\xd8\xff\xe0") + " selfie";

// The service on the stand-in, and one comparison at a time.
struct FaceService {
    PlatformSim sim;
    // Held by pointer because it can be built only once the service's address is known, and so
    // that a test can destroy it in mid-request.
    std::unique_ptr<FaceComparison> comparison;
    kit::AwsSigner::Credentials credentials{SimFaceCompare::accessKeyId, SimFaceCompare::secretKey};

    // The endpoint is the simulator's base URL plus the service path, so the simulator is started
    // before the address is read.
    FaceService()
    {
        EXPECT_TRUE(sim.start());
        comparison = std::make_unique<FaceComparison>(
            FaceComparison::Configuration{QUrl(sim.baseUrl() + QStringLiteral("rekognition")), QStringLiteral("us-east-1")});
    }
    // Runs one comparison and waits for its result. The flag returned is set right after
    // compareFaces comes back, so a completion that ran inside the call would leave
    // answeredAfterReturn false.
    FaceComparison::Result compare(std::optional<double> threshold = std::nullopt)
    {
        std::optional<FaceComparison::Result> result;
        int calls = 0;
        bool returned = false;
        bool answeredAfterReturn = false;
        comparison->compareFaces({kSource, kTarget, threshold}, credentials, [&](const FaceComparison::Result &r) {
            result = r;
            ++calls;
            answeredAfterReturn = returned;
        });
        returned = true;
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(answeredAfterReturn);
        return result.value_or(FaceComparison::Result{});
    }
};
} // namespace

TEST(FaceComparison, SignedRequestIsAnsweredWithTheMatchesSimilarities)
{
    FaceService service;
    service.sim.services().faceCompare().setSimilarity(93.25);
    const auto matched = service.compare();
    ASSERT_TRUE(matched.ok) << matched.error.toStdString();
    ASSERT_EQ(matched.faceMatches.size(), 1);
    EXPECT_DOUBLE_EQ(matched.faceMatches.first().similarity.value_or(-1), 93.25);
    EXPECT_EQ(matched.unmatchedFaces, 0);

    // What went out: the operation, its content type and the two images as base64, no threshold.
    const auto sent = service.sim.requests(QStringLiteral("rekognition")).last();
    EXPECT_EQ(sent.header("X-Amz-Target"), "RekognitionService.CompareFaces");
    EXPECT_EQ(sent.header("Content-Type"), "application/x-amz-json-1.1");
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(QByteArray::fromBase64(body["SourceImage"]["Bytes"].toString().toLatin1()), kSource);
    EXPECT_EQ(QByteArray::fromBase64(body["TargetImage"]["Bytes"].toString().toLatin1()), kTarget);
    // An unset threshold leaves the key out altogether instead of sending a null or a zero.
    EXPECT_FALSE(body.contains("SimilarityThreshold"));
    // The AWS Signature Version 4 credential scope: the region from the configuration, the service
    // name and the fixed ending.
    EXPECT_TRUE(sent.header("Authorization").contains("/us-east-1/rekognition/aws4_request"));

    // Below the requested threshold the face is unmatched: a success with no matches.
    const auto below = service.compare(95.0);
    // The service still finds 93.25, which is under the 95 asked for, so the face moves from
    // faceMatches to the unmatched count.
    ASSERT_TRUE(below.ok);
    EXPECT_TRUE(below.faceMatches.isEmpty());
    EXPECT_EQ(below.unmatchedFaces, 1);
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(service.sim.requests(QStringLiteral("rekognition")).last().body)
                         .object()["SimilarityThreshold"].toDouble(), 95.0);

    service.sim.services().faceCompare().setSimilarity(std::nullopt);
    const auto none = service.compare();
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.faceMatches.isEmpty());
}

TEST(FaceComparison, FailuresCarryTheirReasonAndNeverCrash)
{
    FaceService service;
    // A wrong secret: the service refuses the signature.
    service.credentials.secretKey = QStringLiteral("not-the-secret");
    const auto refused = service.compare();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.httpStatus, 403);
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("InvalidSignatureException: "))) << refused.error.toStdString();
    service.credentials.secretKey = SimFaceCompare::secretKey;

    // A canned reply and a piece of text its error must contain. A 200 whose body is no JSON
    // object counts as unreadable, an HTML error page is reported by its status, and a service
    // error by the part of __type after the # sign, followed by its message.
    struct Case {
        const char *name;
        drovel::sim::SimReply reply;
        const char *error;
    };
    const Case cases[] = {
        {"truncated JSON", {200, R"({"FaceMatches":[{"Similar)", "application/x-amz-json-1.1"}, "could not be read"},
        {"not an object", {200, "[1,2]", "application/x-amz-json-1.1"}, "could not be read"},
        {"HTML error page", {502, "<html>Bad gateway</html>", "text/html"}, "answered 502"},
        {"service error", {400, R"({"__type":"com.amazonaws.rekognition#InvalidImageFormatException","message":"Bad image"})",
                           "application/x-amz-json-1.1"}, "InvalidImageFormatException: Bad image"},
    };
    for (const Case &c : cases) {
        service.sim.setReply(QStringLiteral("rekognition"), c.reply);
        const auto result = service.compare();
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << c.name << ": " << result.error.toStdString();
    }
    // Matches of odd shapes: one without a similarity stays in place, as an absent value.
    service.sim.setReply(QStringLiteral("rekognition"),
                         {200, R"({"FaceMatches":[{"Face":{}},{"Similarity":"high"},{"Similarity":91.5}],"UnmatchedFaces":7})",
                          "application/x-amz-json-1.1"});
    const auto odd = service.compare();
    ASSERT_TRUE(odd.ok);
    // Three entries in give three entries out, in order: the missing similarity and the text
    // "high" both become absent values, while 91.5 is read.
    ASSERT_EQ(odd.faceMatches.size(), 3);
    EXPECT_FALSE(odd.faceMatches[0].similarity.has_value());
    EXPECT_FALSE(odd.faceMatches[1].similarity.has_value());
    EXPECT_DOUBLE_EQ(odd.faceMatches[2].similarity.value_or(0), 91.5);
    // UnmatchedFaces is a number in this reply and not a list, so it counts as 0, not 7.
    EXPECT_EQ(odd.unmatchedFaces, 0);
}

TEST(FaceComparison, TheSecretGoesOnlyIntoTheSignature)
{
    ConsoleCapture console;
    FaceService service;
    EXPECT_TRUE(service.compare().ok);
    service.sim.setReply(QStringLiteral("rekognition"), {500, "{}", "application/x-amz-json-1.1"});
    EXPECT_FALSE(service.compare().ok);
    // The wrong secret contains the right one, so the search below for the right secret would also
    // find a leak of the wrong one.
    service.credentials.secretKey = QStringLiteral("wrong-secret-%1").arg(SimFaceCompare::secretKey);
    service.sim.clearReply(QStringLiteral("rekognition"));
    EXPECT_FALSE(service.compare().ok);

    for (const auto &request : service.sim.requests(QStringLiteral("rekognition"))) {
        for (const auto &[name, value] : request.headers)
            EXPECT_FALSE(value.contains(SimFaceCompare::secretKey.toUtf8())) << name.constData();
        EXPECT_FALSE(request.body.contains(SimFaceCompare::secretKey.toUtf8()));
        EXPECT_FALSE(request.target.contains(SimFaceCompare::secretKey.toUtf8()));
    }
    EXPECT_FALSE(console.saw(SimFaceCompare::secretKey));
    // Shows that the capture was listening: the failures did log something, so not finding the
    // secret carries weight.
    EXPECT_TRUE(console.saw(QStringLiteral("face comparison failed")));
}

TEST(FaceComparison, OnlyHttpsOrLoopbackEndpointsAreUsed)
{
    // Each address breaks the rule in its own way: plain http to a host that is not loopback, ftp
    // although the host is loopback, https with a user name in it, and text that is no web
    // address.
    for (const char *address : {"http://example.com/", "ftp://127.0.0.1/", "https://user@example.com/", "not a url"}) {
        // This sender fails the test when it is reached, so the refusal has to come before
        // anything is sent.
        FaceComparison comparison({QUrl(QString::fromLatin1(address)), QStringLiteral("us-east-1")},
                                  [](const QNetworkRequest &, const QByteArray &, FaceComparison::Answer) {
                                      ADD_FAILURE() << "sent";
                                  });
        int calls = 0;
        QString error;
        comparison.compareFaces({kSource, kTarget, {}}, {QStringLiteral("id"), QStringLiteral("secret")},
                                [&](const FaceComparison::Result &r) {
                                    ++calls;
                                    error = r.error;
                                });
        // Even a refusal that needs no network is reported later through the main queue, so
        // callers see the same order as with a real answer.
        EXPECT_EQ(calls, 0);
        kit::Dispatch::drainMain();
        EXPECT_EQ(calls, 1) << address;
        EXPECT_FALSE(error.isEmpty());
    }
    // The setting the system reads follows the same rule for its override.
    using drovel::ServerSettings;
    EXPECT_EQ(ServerSettings::faceComparisonEndpoint(), QStringLiteral("https://rekognition.us-east-1.amazonaws.com"));
    EXPECT_FALSE(ServerSettings::setFaceComparisonLoopbackOverride(QStringLiteral("http://example.com/rekognition")));
    EXPECT_TRUE(ServerSettings::setFaceComparisonLoopbackOverride(QStringLiteral("http://127.0.0.1:9/rekognition")));
    EXPECT_EQ(ServerSettings::faceComparisonEndpoint(), QStringLiteral("http://127.0.0.1:9/rekognition"));
}

TEST(FaceComparison, AContextGoneBeforeTheAnswerDropsTheCompletion)
{
    FaceComparison::Answer pending;
    FaceComparison comparison({QUrl(QStringLiteral("http://127.0.0.1:9/rekognition")), QStringLiteral("us-east-1")},
                              [&](const QNetworkRequest &, const QByteArray &, FaceComparison::Answer answered) {
                                  pending = std::move(answered);
                              });
    int calls = 0;
    auto context = std::make_unique<QObject>();
    comparison.compareFaces({kSource, kTarget, {}}, {QStringLiteral("id"), QStringLiteral("secret")},
                            [&](const FaceComparison::Result &) { ++calls; }, context.get());
    ASSERT_TRUE(pending);
    context.reset();
    // The reply is a well-formed success, so zero calls can come only from the context being gone.
    pending(200, R"({"FaceMatches":[]})", {});
    kit::Dispatch::drainMain();
    EXPECT_EQ(calls, 0);
}

// A comparison out is work in flight until its answer has been handed on, answered or cut off:
// what waits for the app to come to rest waits for the service as well.
TEST(FaceComparison, AComparisonOutIsWorkInFlightUntilItsAnswerIsHandedOn)
{
    FaceService service;
    service.sim.services().faceCompare().setSimilarity(90.0);
    // The answered pass has to come first: the second one destroys the comparison, and a further
    // pass would call through an empty pointer.
    for (const bool answeredAtAll : {true, false}) {
        const int before = kit::WorkInFlight::count();
        int calls = 0;
        service.comparison->compareFaces({kSource, kTarget, {}}, service.credentials,
                                         [&](const FaceComparison::Result &) { ++calls; });
        EXPECT_GT(kit::WorkInFlight::count(), before) << answeredAtAll;
        if (!answeredAtAll)
            service.comparison.reset();
        // Destroying the comparison in mid-request still calls the completion once, and the count
        // then falls back to where it was.
        EXPECT_TRUE(waitUntil([&] { return calls == 1 && kit::WorkInFlight::count() == before; })) << answeredAtAll;
    }
}
