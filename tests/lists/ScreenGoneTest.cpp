// Replies that come after the offers pop-up or the filter sheet has gone: what the app owns still
// settles (the overlay, the session's template filter); the screen's drawing and its next steps do not.
#include "support/HeldReply.h"
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "lists/FilterViewController.h"
#include "lists/NewTasksController.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// Drains before and after moving the clock, so timers started by queued work can fire and what
// they queue is run as well.
void settleFor(double seconds)
{
    kit::Dispatch::drainMain();
    kit::Clock::advance(seconds);
    kit::Dispatch::drainMain();
}

// The overlay is one for the whole app: each case starts without it.
void overlayDown()
{
    // A second of simulated time lets a show or hide still pending from earlier steps run out.
    settleFor(1);
}

// One road to a held request. The path names the request whose answer is kept back, and the name
// becomes the test's suffix. The action is a plain function pointer, so the lambdas in the table
// must capture nothing.
struct OffersGoneCase {
    const char *name;
    const char *heldPath;
    // Gets the pop-up to the held request.
    void (*ask)(NewTasksController &popup);
};

// Runs the same close-while-waiting check for the three requests the pop-up makes. The replies set
// up here let an accepted offer go the whole way, from the list through the status change to the
// ride's details.
class OffersGone : public test::SimTest, public testing::WithParamInterface<OffersGoneCase> {
protected:
    void SetUp() override
    {
        test::SimTest::SetUp();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(QJsonObject{});
        Singleton::setMessagePresenter([](const QString &, ERROR_TYPE) {});
        nav = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
        // A ride for today, in the device's zone, so an accepted one goes on to open it.
        kit::TimeZones::setCurrentForTests(QStringLiteral("UTC"));
        kit::Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC));
        const QJsonObject ride{{"job_id", 62}, {"job_type", 0}, {"vertical", 1}, {"accept_button", 1},
                               {"job_pickup_datetime", "2026-12-14 09:00:00"}};
        sim.setReply(QStringLiteral("get_new_tasks"),
                     sim::SimReply::json({{"status", 200}, {"data", QJsonObject{{"new_tasks", QJsonArray{QJsonArray{ride}}}}}}));
        sim.setReply(QStringLiteral("view_task_via_id"),
                     sim::SimReply::json({{"status", 200}, {"data", QJsonArray{QJsonObject{{"job_id", 62}, {"vertical", 1}}}}}));
        // Comes last, so nothing started by the setup can be taken for the overlay of the case
        // itself.
        overlayDown();
    }
    void TearDown() override
    {
        kit::TimeZones::setCurrentForTests({});
        Singleton::setMessagePresenter(&MessageBanner::show);
        test::SimTest::TearDown();
    }

    // Building is kept apart from presenting because presenting already sends the list request,
    // and the loading case needs that to happen once the answer is being held.
    NewTasksController *make()
    {
        auto *popup = dynamic_cast<NewTasksController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("NewTasksController")));
        EXPECT_TRUE(popup);
        return popup;
    }
    void present(NewTasksController *popup)
    {
        nav->present(popup, false);
        settleFor(0.3);
    }

    kit::Window window;
    kit::NavigationController *nav = nullptr;
};

TEST_P(OffersGone, TheOverlayStillComesDown)
{
    const OffersGoneCase &c = GetParam();
    const bool loading = QString::fromLatin1(c.heldPath) == QStringLiteral("get_new_tasks");
    QPointer<NewTasksController> popup = make();
    ASSERT_TRUE(popup);
    // The other two cases need an offer to answer, so the list is loaded first and its overlay
    // allowed to go; otherwise the later check could see the wrong request's overlay.
    if (!loading) {
        present(popup);
        ASSERT_TRUE(test::waitUntil([&] {
            kit::Dispatch::drainMain();
            return !popup->newTaskListArray().isEmpty();
        }));
        overlayDown();
    }
    // The first lambda gets the request sent, the second closes the pop-up while the answer is
    // still held. The pointer handed over last is the screen that is closing.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, QString::fromLatin1(c.heldPath),
        [&] {
            if (loading)
                present(popup);
            c.ask(*popup);
        },
        [&] {
            popup->dismissAction();
            settleFor(1); // the closing slide, and the overlay's delayed show
        },
        popup.data()));
    // Without this the test could pass on an overlay that was never raised.
    ASSERT_TRUE(ActivityIndicator::shared().isShowing()) << "the request raised the overlay";
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(test::waitUntil([] {
        kit::Dispatch::drainMain();
        return !ActivityIndicator::shared().isShowing();
    })) << "the overlay is left up";
    // A delayed show could still bring the overlay back after the reply took it down, so it is
    // looked at again a second later.
    settleFor(1);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
}

// Loading needs no action, since presenting sends its request. Accepting passes through
// change_job_status, which is answered as usual, before it reaches the held view_task_via_id.
const OffersGoneCase offersGoneCases[] = {
    {"Loading", "get_new_tasks", [](NewTasksController &) {}},
    {"Answering", "change_job_status", [](NewTasksController &popup) { popup.declineAction(0); }},
    {"OpeningTheAcceptedRide", "view_task_via_id", [](NewTasksController &popup) { popup.acceptAction(0); }},
};
INSTANTIATE_TEST_SUITE_P(Roads, OffersGone, testing::ValuesIn(offersGoneCases),
                         [](const testing::TestParamInfo<OffersGoneCase> &info) { return std::string(info.param.name); });

class FilterSheetGone : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        test::signInAgent();
        root = new kit::ViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }

    kit::Window window;
    kit::ViewController *root = nullptr;
};

// The template filter is the session's: names answered after the sheet has gone still rebuild it,
// keeping the choice an earlier list had applied.
TEST_F(FilterSheetGone, TemplatesAnsweredAfterTheSheetHasGoneAreKept)
{
    Singleton &session = Singleton::shared();
    // The session starts with one applied template, the choice that has to survive the rebuild.
    session.templateDictionary = {std::make_shared<FilterStatus>(QStringLiteral("Groceries"), 0, true, true, 0)};
    QPointer<FilterViewController> sheet = qobject_cast<FilterViewController *>(
        kit::Storyboard(QStringLiteral("Main")).instantiateViewController(FilterViewController::identifier));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::closeWhileHeld(
        sim, QStringLiteral("get_templates"), [&] { root->present(sheet, false); },
        [&] {
            sheet->closeButtonAction();
            settleFor(1); // the closing slide
        },
        sheet.data()));
    // The held answer has changed nothing yet, so the growth to three further down must come from
    // the late reply.
    ASSERT_EQ(session.templateDictionary.size(), 1);
    sim.answerHeldAsRoutes();
    // The sheet is gone by now, so the wait looks at the session's list and drains the main queue
    // itself on each try.
    EXPECT_TRUE(test::waitUntil([&] {
        kit::Dispatch::drainMain();
        return session.templateDictionary.size() == 3;
    }));
    QStringList titles;
    QList<bool> applied;
    for (const auto &entry : session.templateDictionary) {
        titles << entry->title;
        // An entry without a selection state counts as not applied. Groceries keeps its earlier
        // true, while the two templates new to the session start unselected.
        applied << entry->isSelected.value_or(false);
    }
    EXPECT_EQ(titles, (QStringList{"Groceries", "Parcels", "Pharmacy"}));
    EXPECT_EQ(applied, (QList<bool>{true, false, false}));
}

} // namespace
