/*
 * Taps the side menu's support row against the simulated platform and takes apart the mailto link
 * that comes out. Each check sets the stored push, the platform's reply or the connection, then
 * calls sendSupportMail, whose result carries the recipient in its path and the subject and body
 * in its query. The list of opened links is shared and keeps growing, so the helper tells a new
 * link from an old one by the list's size.
 */
#include "HomeMenuTest.h"

#include "util/DefaultsKeys.h"

#include "kit/ui/Application.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>
#include <QUrlQuery>

using namespace drovel;
using namespace drovel::test;

namespace {

class HomeMenuMail : public HomeMenuFixture {
protected:
    // The support row tapped, its reply handled; the link the mail application was handed.
    QUrl sendSupportMail()
    {
        // Both counts are taken before the tap because one test taps several times: an earlier
        // request must not end the wait, nor an earlier link pass for this tap's.
        const qsizetype before = sim.requests("get_support_email").size();
        const qsizetype opened = kit::Application::openedURLs().size();
        home->openMenuRow(16);
        // A request is awaited unless the connection is forced offline; comparing with an optional
        // that holds false lets both an unset override and a forced true wait.
        if (kit::Reachability::shared().forced() != std::optional<bool>(false)) {
            EXPECT_TRUE(waitForRequest("get_support_email", before + 1));
        }
        settle();
        const QList<QUrl> urls = kit::Application::openedURLs();
        return urls.size() > opened ? urls.last() : QUrl();
    }
    static void replyWithEmail(sim::PlatformSim &sim, const QJsonValue &email)
    {
        sim.setReply("get_support_email", sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"email", email}}}}));
    }
};

// Text from the platform and from a push goes into the mail's subject and body only: encoded, it
// cannot add a recipient or a header, and nothing under a key naming a secret is quoted.
TEST_F(HomeMenuMail, PayloadTextStaysInsideTheBodyAndSecretsStayOut)
{
    // The keys naming secrets sit at two depths and in different letter case, and the note holds
    // both an ampersand and a line break, the characters that could end a query value or start a
    // header.
    kit::UserDefaults::standard().setDictionary(
        keys::notificationData,
        QVariantMap{{"flag", 3},
                    {"access_token", "tok-123"},
                    {"Password", "pw-456"},
                    {"note", "hi&to=evil@example.com&bcc=spy@example.com\r\nCc: spy@example.com"},
                    {"nested", QVariantMap{{"client_secret", "sec-789"}, {"job_id", 42}}}});
    const QUrl link = sendSupportMail();
    ASSERT_TRUE(link.isValid());

    const QJsonObject sent = lastParameters("get_support_email");
    EXPECT_EQ(sent.value("access_token").toString(), sim::PlatformSim::defaultAccessToken);
    EXPECT_EQ(sent.value("fleet_id").toInteger(), 77);

    EXPECT_EQ(link.scheme(), "mailto");
    EXPECT_EQ(link.path(), "help@platform-sim.test") << "the platform's address";
    const QUrlQuery query(link);
    QStringList keys;
    for (const auto &item : query.queryItems())
        keys << item.first;
    // QUrlQuery splits on unencoded ampersands, so a note left raw would show up here as the extra
    // keys "to" and "bcc".
    EXPECT_EQ(keys, (QStringList{"subject", "body"})) << "no recipient or header slipped in";
    EXPECT_FALSE(link.toEncoded().contains("&to=")) << link.toEncoded().toStdString();
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Support Request");

    const QString body = query.queryItemValue("body", QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith("Agent ID: 77\n iOS App Version: ")) << body.toStdString();
    EXPECT_TRUE(body.contains("\n Current Location: "));
    // The marker is ten characters long, so the JSON text starts at json + 10.
    const qsizetype json = body.indexOf("\n\n json \n ");
    ASSERT_GE(json, 0);
    const QJsonObject quoted = QJsonDocument::fromJson(body.mid(json + 10).toUtf8()).object();
    EXPECT_EQ(quoted.value("note").toString(), "hi&to=evil@example.com&bcc=spy@example.com\r\nCc: spy@example.com");
    EXPECT_EQ(quoted.value("flag").toInt(), 3);
    // Comparing the whole nested object shows that the secret's key is gone as well as its value,
    // while its neighbour job_id stays.
    EXPECT_EQ(quoted.value("nested").toObject(), (QJsonObject{{"job_id", 42}}));
    for (const char *secret : {"tok-123", "pw-456", "sec-789"})
        EXPECT_FALSE(body.contains(secret)) << secret;
    EXPECT_FALSE(home->menuView.isNull()) << "the menu waits";
    settle(0.4);
    EXPECT_TRUE(home->menuView.isNull());
}

TEST_F(HomeMenuMail, WithoutAUsableAddressTheMailGoesToTheBuiltInOne)
{
    // A usable address goes first, so the fallbacks below also show that an address from an
    // earlier reply is not reused.
    replyWithEmail(sim, QStringLiteral("help@platform-sim.test"));
    const QString platform = sendSupportMail().path();
    EXPECT_EQ(platform, "help@platform-sim.test");

    // In a mailto link a comma separates recipients and a question mark starts the headers, so
    // both count as unusable although they begin with a good address.
    const QList<QPair<QString, QJsonValue>> unusable{
        {"no email", QJsonValue()},
        {"a number", 12},
        {"a second recipient", "help@platform-sim.test,spy@example.com"},
        {"a header", "help@platform-sim.test?cc=spy@example.com"},
        {"no domain", "help"},
    };
    for (const auto &[what, email] : unusable) {
        SCOPED_TRACE(what.toStdString());
        replyWithEmail(sim, email);
        const QUrl link = sendSupportMail();
        EXPECT_EQ(link.path(), "support@drovel.app");
        EXPECT_TRUE(QUrlQuery(link).queryItemValue("body", QUrl::FullyDecoded).endsWith("\n\n json \n nil"))
            << "no push stored";
    }
    sim.setFailure("get_support_email", sim::Failure::htmlBody);
    EXPECT_EQ(sendSupportMail().path(), "support@drovel.app") << "not JSON";
    kit::Reachability::shared().force(false);
    EXPECT_EQ(sendSupportMail().path(), "support@drovel.app") << "offline";
}

} // namespace
