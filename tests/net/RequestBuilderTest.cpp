/*
 * Exercises sendJSONRequest and percentEncodedPath against a simulated server that records what
 * arrives and plays back a chosen reply or failure. A test sets the reply for a path, sends, waits
 * on an Outcome, and then reads the recorded request, the completion's arguments and the last
 * analytics event. The wait has to come first, because the completion runs on the session's
 * thread. Time-outs follow kit::Clock, which a test moves by hand.
 */
#include "support/NetTest.h"

#include "net/RequestBuilder.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>
#include <mutex>

using namespace drovel;
using drovel::sim::Failure;
using drovel::sim::SimReply;
using drovel::test::Outcome;
using drovel::test::waitUntil;

namespace {

// TEST_F needs a fixture class named like the suite, so this one adds nothing to test::SimTest.
class RequestBuilder : public test::SimTest {};

// The whole map is compared, so an event that carried a second key beside "API" would fail too.
QVariantMap apiParameter(const QString &path)
{
    return {{QStringLiteral("API"), path}};
}

} // namespace

TEST(RequestBuilderPath, EncodesWhatAQueryDoesNotAllow)
{
    // The delimiters ?, & and = pass unchanged, so a path may bring a finished query along; values
    // inside it must be encoded beforehand. A percent sign is itself encoded, so a second pass
    // changes the text: "a b" gives a%20b, and that would give a%2520b. Other characters go out as
    // their UTF-8 bytes, é as C3 A9.
    const QList<QPair<QString, QString>> cases = {
        {"fleet_logout", "fleet_logout"},
        {"fleet/agentWallet", "fleet/agentWallet"},
        {"a b", "a%20b"},
        {"50%", "50%25"},
        {"x?a=1&b=2+3;c=@:/,*'()!$", "x?a=1&b=2+3;c=@:/,*'()!$"},
        {"q\"#<>[]{}\\^`|", "q%22%23%3C%3E%5B%5D%7B%7D%5C%5E%60%7C"},
        {QString::fromUtf8("caf\u00e9"), "caf%C3%A9"},
    };
    for (const auto &[path, encoded] : cases)
        EXPECT_EQ(percentEncodedPath(path), encoded) << path.toStdString();
}

TEST_F(RequestBuilder, PostCarriesCompactJsonAndTheFourHeaders)
{
    // Set before sending, since the accept-language header checked below takes its value from this
    // setting.
    kit::UserDefaults::standard().setString(QStringLiteral("locale"), QStringLiteral("fr"));
    Outcome out;
    const QJsonObject parameters = withToken({{"reason", "done"}});
    sendJSONRequest(QStringLiteral("fleet_logout"), parameters, QStringLiteral("POST"), out.completion());
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.calls, 1);
    EXPECT_FALSE(out.onMain) << "the builder's completion runs on the session's thread";
    EXPECT_TRUE(out.success);
    EXPECT_EQ(out.reply.value("status").toInt(), 200);

    const auto requests = sim.requests(QStringLiteral("fleet_logout"));
    ASSERT_EQ(requests.size(), 1);
    const auto &r = requests.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/fleet_logout");
    // QJsonObject keeps its keys sorted, so the same parameters serialise to the same bytes and
    // can be compared exactly.
    EXPECT_EQ(r.body, QJsonDocument(parameters).toJson(QJsonDocument::Compact));
    EXPECT_EQ(r.header("version"), "v2");
    EXPECT_EQ(r.header("accept-language"), "fr");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(kit::Analytics::events().last().name, "API_SUCCESS");
    EXPECT_EQ(kit::Analytics::events().last().parameters, apiParameter("fleet_logout"));
    EXPECT_EQ(kit::CrashReports::events().last().name, "API_SUCCESS");
}

TEST_F(RequestBuilder, OtherMethodsCarryNoBodyAndNoHeaders)
{
    // The method is matched by case: "post" is not "POST" and goes out bare like a GET.
    for (const QString method : {"GET", "get", "post"}) {
        sim.clearRequests();
        Outcome out;
        sendJSONRequest(QStringLiteral("ostrel/get_languages"), withToken(), method, out.completion());
        ASSERT_TRUE(out.wait()) << method.toStdString();
        const auto r = sim.requests().value(0);
        EXPECT_TRUE(r.body.isEmpty()) << method.toStdString();
        for (const char *field : {"version", "Content-Type", "Accept"})
            EXPECT_FALSE(r.hasHeader(field)) << method.toStdString() << " " << field;
        // The field may be there with another value, so the check rules out "en" and not the
        // header itself.
        EXPECT_NE(r.header("accept-language"), "en") << "the app's language goes with a POST only";
    }
}

TEST_F(RequestBuilder, JudgesTheBodyAloneNeverTheHttpStatus)
{
    struct Case {
        SimReply reply;
        bool success;
    };
    // What counts is whether the body is a JSON object. HTTP 500 with {"status":200} succeeds,
    // while HTTP 200 with an array, a bare number, HTML or nothing fails. The status inside the
    // object is not judged at this level either: 404 there still gives true.
    const QList<Case> cases = {
        {{404, R"({"status":404,"message":"x"})"}, true},
        {{500, R"({"status":200})"}, true},
        {{200, "[1,2]"}, false},
        {{200, "42"}, false},
        {{200, "<html><body>oops</body></html>", "text/html"}, false},
        {{200, ""}, false},
    };
    for (const Case &c : cases) {
        sim.setReply(QStringLiteral("fleet_logout"), c.reply);
        Outcome out;
        sendJSONRequest(QStringLiteral("fleet_logout"), withToken(), QStringLiteral("POST"), out.completion());
        ASSERT_TRUE(out.wait()) << c.reply.body.toStdString();
        EXPECT_EQ(out.success, c.success) << c.reply.body.toStdString();
        if (!c.success) {
            EXPECT_TRUE(out.reply.isEmpty());
        }
        EXPECT_EQ(kit::Analytics::events().last().name, c.success ? "API_SUCCESS" : "API_FAILURE");
    }
}

TEST_F(RequestBuilder, AnErrorPageIsLoggedByLengthTypeAndAShortCleanPrefix)
{
    // The completion runs on the session's thread, so the lines arrive there.
    static std::mutex mutex;
    // Static, because qInstallMessageHandler takes a plain function pointer and a lambda converts
    // to one only without captures.
    static QStringList lines;
    // Statics outlive the test body, so lines from an earlier run in the same process would spoil
    // the count.
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        std::lock_guard lock(mutex);
        lines << m;
    });
    // The line breaks, the escape character and the right-to-left override must not reach the log,
    // and the tail lies beyond the part that is quoted.
    const QByteArray page = "<html>\r\n<body>\x1b[2J\u202e" + QByteArray(100, 'x') + "SECRET-TAIL</body></html>";
    sim.setReply(QStringLiteral("fleet_logout"), {200, page, "text/html; charset=utf-8"});
    Outcome out;
    sendJSONRequest(QStringLiteral("fleet_logout"), withToken(), QStringLiteral("POST"), out.completion());
    // Kept in a variable so that the old handler is back before ASSERT_TRUE can leave the
    // function.
    const bool answered = out.wait();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(out.success);

    std::lock_guard lock(mutex);
    // Of the page's start 15 characters survive the cleaning, <html><body>[2J, and 49 of the 100 x
    // follow: 64 in all. The byte count in the message is still that of the whole page.
    const QString prefix = QStringLiteral("<html><body>[2J") + QString(49, QLatin1Char('x'));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Error could not parse JSON (")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("): %1 bytes of text/html; charset=utf-8, starting '%2'")
                                           .arg(page.size())
                                           .arg(prefix)))
        << lines.first().toStdString();
    EXPECT_FALSE(lines.first().contains(QStringLiteral("SECRET-TAIL")));
}

TEST_F(RequestBuilder, DroppedConnectionsAndErrorPagesGiveFalse)
{
    for (const Failure failure : {Failure::dropConnection, Failure::serverError}) {
        sim.setFailure(QStringLiteral("fleet_logout"), failure);
        Outcome out;
        sendJSONRequest(QStringLiteral("fleet_logout"), withToken(), QStringLiteral("POST"), out.completion());
        ASSERT_TRUE(out.wait());
        EXPECT_FALSE(out.success);
        EXPECT_TRUE(out.reply.isEmpty());
        EXPECT_EQ(kit::Analytics::events().last().name, "API_FAILURE");
    }
}

TEST_F(RequestBuilder, AnIdleTransferFailsAfterTwentySecondsOnTheClock)
{
    // The sim is given the path with its plain space, while the analytics event at the end names
    // it encoded, as fleet%20logout.
    sim.setFailure(QStringLiteral("fleet logout"), Failure::timeout);
    Outcome out;
    sendJSONRequest(QStringLiteral("fleet logout"), withToken(), QStringLiteral("POST"), out.completion());
    // The clock may move only once the sim holds the request; moved earlier, the time would pass
    // before the transfer began to wait.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    kit::Dispatch::drainMain();

    // 19.9 seconds leave the transfer waiting, and the 0.1 added below brings it to exactly 20,
    // where it fails.
    kit::Clock::advance(19.9);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(waitUntil([&] { return out.calls > 0; }, 200)) << "still within the time-out";

    kit::Clock::advance(0.1);
    ASSERT_TRUE(out.wait());
    EXPECT_FALSE(out.success);
    EXPECT_TRUE(out.reply.isEmpty());
    EXPECT_EQ(kit::Analytics::events().last().name, "API_FAILURE");
    EXPECT_EQ(kit::Analytics::events().last().parameters, apiParameter("fleet%20logout"));
}

// A plain TEST without the SimTest fixture. With no selected server there is no address to send
// to, yet the completion must still run once, or a caller would wait for ever.
TEST(RequestBuilderBase, NoBaseAddressMeansNothingIsSent)
{
    kit::UserDefaults::standard().remove(QStringLiteral("selectedServer"));
    Outcome out;
    sendJSONRequest(QStringLiteral("fleet_logout"), {}, QStringLiteral("POST"), out.completion());
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.calls, 1);
    EXPECT_FALSE(out.success);
    EXPECT_TRUE(out.reply.isEmpty());
}
