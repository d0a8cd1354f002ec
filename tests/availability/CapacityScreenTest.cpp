// The capacity card: its numbers as the platform sends them, kept for the next visit, and the
// replies that change nothing.
#include "PlatformSim.h"

#include "availability/CapactiyManagementViewController.h"
#include "model/AvailabilityDay.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "support/TestEnvironment.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Runs the capacity screen against a simulated platform: SetUp points the server settings at it
// and signs in, open() builds the screen and waits for its answer to be handled, and shown() reads
// the two labels. The record in Singleton::shared().capacityDataModel outlives a screen, so later
// open() calls in one test start from the numbers that earlier ones left, and SetUp and TearDown
// clear it between tests.
class Capacity : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // Messages go to a list instead of a banner. The lambda holds this fixture, so TearDown
        // has to put the banner back before the fixture is destroyed.
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        Singleton::shared().capacityDataModel.reset();
    }
    void TearDown() override
    {
        sim.stop();
        Singleton::setMessagePresenter(&MessageBanner::show);
        Singleton::shared().capacityDataModel.reset();
    }
    // Opens the screen and waits for its request to be answered.
    std::unique_ptr<CapactiyManagementViewController> open()
    {
        std::unique_ptr<CapactiyManagementViewController> screen(qobject_cast<CapactiyManagementViewController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(CapactiyManagementViewController::identifier)));
        // Taken before view(), which triggers the request. Comparing with the earlier count lets
        // open() be called several times in one test.
        const auto before = sim.requests(path).size();
        screen->view();
        waitUntil([&] { return sim.requests(path).size() > before; });
        // The condition is never true, so this runs for its full 250. A received request does not
        // mean a handled reply, and some replies change nothing that could be waited for.
        waitUntil(
            [] {
                kit::Dispatch::drainMain();
                return false;
            },
            250);
        return screen;
    }
    void reply(const QJsonObject &body) { sim.setReply(path, sim::SimReply::json(body)); }
    static QPair<QString, QString> shown(const CapactiyManagementViewController &s)
    {
        return {s.totalCapacityValue->text(), s.avaliavleCapacityValue->text()};
    }

    const QString path = QStringLiteral("get_fleet_capacity");
    sim::PlatformSim sim;
    QStringList messages;
};

TEST_F(Capacity, ValuesAsThePlatformSendsThem)
{
    struct Case {
        QJsonValue total, available;
        QPair<QString, QString> shows;
    };
    // Numbers lose their fraction (15.7 gives 15) and true counts as 1, but a text must be a whole
    // number: "15.7" gives 0 while "-2" is accepted. A missing value gives 0.
    for (const Case &c : QList<Case>{{"15", 3, {"15", "3"}},
                                     {15.7, true, {"15", "1"}},
                                     {"15.7", "-2", {"0", "-2"}},
                                     {20, QJsonValue(QJsonValue::Undefined), {"20", "0"}}}) {
        QJsonObject record{{"total_capacity", c.total}};
        if (!c.available.isUndefined())
            record.insert("available_capacity", c.available);
        // The plain string ahead of the record has to be passed over, not read as a record.
        reply({{"status", 200}, {"message", "ok"}, {"data", QJsonArray{"skipped", record}}});
        const auto screen = open();
        EXPECT_EQ(shown(*screen), c.shows);
    }
    // Two records: the second wins.
    reply({{"status", 200}, {"data", QJsonArray{QJsonObject{{"total_capacity", 1}}, QJsonObject{{"total_capacity", 2}}}}});
    // shown() returns copies of the texts, so the temporary screen may go at the end of the
    // statement.
    EXPECT_EQ(shown(*open()).first, "2");
}

TEST_F(Capacity, FirstVisitShowsZerosAndFailuresKeepTheNumbers)
{
    sim.setFailure(QStringLiteral("*"), sim::Failure::timeout);
    std::unique_ptr<CapactiyManagementViewController> first(qobject_cast<CapactiyManagementViewController *>(
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(CapactiyManagementViewController::identifier)));
    first->view();
    EXPECT_EQ(shown(*first), qMakePair(QStringLiteral("0"), QStringLiteral("0")));
    first.reset();
    sim.setFailure(QStringLiteral("*"), std::nullopt);

    // No reply is set here, so 40 and 12 are the simulator's own numbers and the baseline for the
    // cases below.
    EXPECT_EQ(shown(*open()), qMakePair(QStringLiteral("40"), QStringLiteral("12")));
    struct Case {
        QJsonObject reply;
        QString message;
    };
    // A 200 without a record is silent. Another status shows its own message, or the general one
    // when it has none.
    for (const Case &c : QList<Case>{{{{"status", 200}, {"message", "ok"}, {"data", QJsonArray{}}}, ""},
                                     {{{"status", 200}, {"message", "ok"}, {"data", QJsonObject{}}}, ""},
                                     {{{"status", 201}, {"message", "Not now"}}, "Not now"},
                                     {{{"status", 201}}, "Unable to process the request. Please try again"}}) {
        messages.clear();
        reply(c.reply);
        EXPECT_EQ(shown(*open()), qMakePair(QStringLiteral("40"), QStringLiteral("12")));
        // value(0) of an empty list is an empty string, so "" here means that nothing was shown.
        EXPECT_EQ(messages.value(0), c.message);
    }
    sim.clearReply(path);
    sim.setFailure(path, sim::Failure::htmlBody);
    messages.clear();
    EXPECT_EQ(shown(*open()).first, "40");
    EXPECT_EQ(messages.value(0), "Unable to process the request. Please try again");

    // The numbers do not outlive the session.
    Auxillary::clearUserSession(Auxillary::SessionEnd::expired);
    EXPECT_FALSE(Singleton::shared().capacityDataModel);
    EXPECT_TRUE(Singleton::shared().availabilityData.isEmpty());
}

} // namespace
} // namespace drovel::test
