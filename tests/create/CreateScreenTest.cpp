// The create-task screen against the stand-in: what it sends and what each answer leaves.
#include "PlatformSim.h"

#include "create/AddDeliveryPoint.h"
#include "create/CreateNewOrder.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionEpoch.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Drives the real create screen inside a navigation stack while a simulated platform answers its
// requests. SetUp starts the server, signs an agent in with one listed pickup and pushes the
// screen; the tests then tap or call its actions and look at the recorded requests, the shown
// messages and the shared list of points. That list lives in Singleton, so the screen, the point
// form and the tests all see the same one. Results arrive through the main queue, which is why
// steps are followed by drainMain or a waitUntil that drains as it polls.
class CreateScreen : public testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be running before its base URL can be handed to ServerSettings.
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        signInWithAPoint();
        // Messages for the agent are collected here instead of being displayed, so tests can check
        // what was said.
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        kit::Reachability::shared().force(true);
        // Without animations, pushes and dismissals do not have to be waited out.
        kit::Animation::setEnabled(false);
        window = std::make_unique<kit::Window>();
        home = new kit::ViewController;
        stack = new kit::NavigationController(home);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        // The storyboard hands back a general controller; the cast gives null if the identifier
        // leads to another class, and the assert below stops the test there.
        screen = qobject_cast<CreateNewOrder *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(CreateNewOrder::identifier));
        ASSERT_TRUE(screen);
        stack->pushViewController(screen, false);
        kit::Dispatch::drainMain();
    }
    // A signed-in agent who may create tasks, with one pickup listed.
    static void signInWithAPoint()
    {
        // This also runs in the middle of a test, after a session end has emptied the token and
        // the list, so it sets up the epoch, token, agent and point afresh.
        SessionEpoch::begin();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->fleetId = 77;
        // The map key repeats the action_type of the entry it holds.
        agent->fleetActions.insert(1, std::make_shared<FleetActions>(
                                          QJsonObject{{"action_type", 1}, {"create_unassigned_task", true}}));
        Singleton::shared().fleetDetails = agent;
        auto pickup = std::make_shared<CreateTaskModel>();
        pickup->has_pickup = 1;
        pickup->name = QStringLiteral("Carlton Books");
        Singleton::shared().createTaskArray = {pickup};
    }
    void TearDown() override
    {
        // The screens go first, and the drain runs what their removal left queued, before the
        // shared list they work on is emptied.
        window.reset();
        kit::Dispatch::drainMain();
        Singleton::shared().createTaskArray.clear();
        // An empty optional lifts the forced reachability, so it does not leak into later tests.
        kit::Reachability::shared().force(std::nullopt);
        kit::Animation::setEnabled(true);
        kit::UserDefaults::standard().remove(keys::layoutType);
    }
    sim::PlatformSim sim;
    QStringList messages;
    std::unique_ptr<kit::Window> window;
    kit::ViewController *home = nullptr;
    kit::NavigationController *stack = nullptr;
    // The navigation stack holds the screen; a QPointer turns null if the screen is deleted when
    // it is popped.
    QPointer<CreateNewOrder> screen;
};

// A point of the screen's view on neither the list nor a button.
QPoint besideTheList(CreateNewOrder &screen)
{
    // Probes the view on a 10 pixel grid starting at (5, 5) and returns the first free point, so
    // the test does not depend on the exact layout.
    QWidget *view = screen.view();
    for (int y = 5; y < view->height(); y += 10)
        for (int x = 5; x < view->width(); x += 10) {
            const QWidget *hit = view->childAt(x, y);
            bool taken = false;
            // childAt returns the deepest widget, such as a label inside a row, so the parents are
            // walked up to the view to learn whether the hit lies in the list or a button. A null
            // hit is bare view and counts as free.
            for (const QWidget *w = hit; w && w != view; w = w->parentWidget())
                taken = taken || w == screen.taskListTableView || qobject_cast<const QAbstractButton *>(w);
            if (!taken)
                return {x, y};
        }
    // This failure does not stop the caller, and mouseClick takes the null point returned below as
    // the centre of the widget.
    ADD_FAILURE() << "no free point beside the list";
    return {};
}

TEST_F(CreateScreen, ATapBesideListedPointsAsksBeforeThrowingThemAway)
{
    QTest::mouseClick(screen->view(), Qt::LeftButton, {}, besideTheList(*screen));
    kit::Dispatch::drainMain();
    auto *alert = qobject_cast<kit::AlertController *>(stack->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("Are you sure?"));
    // Asking alone must not touch the list; the alert is then dismissed without choosing an
    // answer.
    EXPECT_EQ(Singleton::shared().createTaskArray.size(), 1);
    stack->dismiss(false);
    kit::Dispatch::drainMain();

    // With nothing listed the tap closes at once.
    Singleton::shared().createTaskArray.clear();
    QTest::mouseClick(screen->view(), Qt::LeftButton, {}, besideTheList(*screen));
    kit::Dispatch::drainMain();
    EXPECT_FALSE(stack->presentedViewController());
    // Leaving the screen may take several turns of the main queue, so the queue is drained on each
    // poll.
    EXPECT_TRUE(waitUntil([&] {
        kit::Dispatch::drainMain();
        return stack->topViewController() == home;
    }));
}

TEST_F(CreateScreen, AppointmentAndFieldWorkforceLayoutsOpenTheFormAtOnce)
{
    for (const qint64 layout : {1, 2}) {
        SCOPED_TRACE(layout);
        // Back to the root first: this removes the screen pushed by SetUp, so each layout starts
        // from home.
        stack->popToRootViewController(false);
        kit::Dispatch::drainMain();
        Singleton::shared().createTaskArray.clear();
        // The layout has to be stored before the screen is created, as the screen acts on it while
        // opening.
        kit::UserDefaults::standard().setInteger(keys::layoutType, layout);
        QPointer<CreateNewOrder> opened =
            qobject_cast<CreateNewOrder *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(CreateNewOrder::identifier));
        ASSERT_TRUE(opened);
        stack->pushViewController(opened, false);
        kit::Dispatch::drainMain();
        ASSERT_TRUE(opened->navigation);
        EXPECT_TRUE(opened->navigation->isHidden());
        // The test pushed just the create screen, so a form on top of the stack was opened by that
        // screen itself.
        auto *form = qobject_cast<AddDeliveryPoint *>(stack->topViewController());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->indicationOfType, 0);
        // An index of -1 stands for a new point rather than one already in the list.
        EXPECT_EQ(form->selectedTaskIndex, -1);
        EXPECT_EQ(form->createTaskFieldArray.size(), 8) << "an end time";

        // Leaving the form with nothing listed leaves the create screen too.
        form->closeForm(QStringLiteral("Dismiss"));
        EXPECT_TRUE(waitUntil([&] {
            kit::Dispatch::drainMain();
            return stack->topViewController() == home;
        }));
    }
    kit::UserDefaults::standard().remove(keys::layoutType);
}

TEST_F(CreateScreen, SendingToOthersAsksForAutoAssignmentAndSuccessEmptiesTheList)
{
    // Guards the selection below: with two sections, index 1 is the last valid one.
    ASSERT_EQ(screen->sectionsOfNewTask.size(), 2);
    screen->didSelectRow(*screen->taskListTableView, {1, 1});
    screen->createTaskAction();
    // A second tap while the request travels sends nothing more.
    screen->createTaskAction();
    // The list is emptied on success, which makes it the sign that the reply has been handled.
    ASSERT_TRUE(waitUntil([&] {
        kit::Dispatch::drainMain();
        return Singleton::shared().createTaskArray.isEmpty();
    }));
    const QList<sim::RecordedRequest> sent = sim.requests(QStringLiteral("fleet_create_multiple_tasks"));
    // Exactly one recorded request shows that the second call was dropped.
    ASSERT_EQ(sent.size(), 1);
    // The flag comes from the row selected above; with no selection the key is left out, as the
    // refusal test checks.
    EXPECT_EQ(sent.first().parameters.value("auto_assign").toInt(), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("Successful")));
    EXPECT_EQ(kit::UserDefaults::standard().string(keys::hasArrived), QStringLiteral("0"));
}

TEST_F(CreateScreen, ARefusalKeepsThePointsAndTheButton)
{
    // The refusal is given both as the HTTP status and as the status in the body.
    sim.setReply(QStringLiteral("fleet_create_multiple_tasks"),
                 sim::SimReply::json({{"status", 400}, {"message", QStringLiteral("Invalid points")}}, 400));
    screen->createTaskAction();
    ASSERT_TRUE(waitUntil([&] {
        kit::Dispatch::drainMain();
        // A refusal leaves the list as it was, so the message is the thing to wait for.
        return messages.contains(QStringLiteral("Invalid points"));
    }));
    EXPECT_EQ(messages.last(), QStringLiteral("Invalid points"));
    EXPECT_EQ(Singleton::shared().createTaskArray.size(), 1);
    EXPECT_FALSE(sim.requests(QStringLiteral("fleet_create_multiple_tasks")).first().parameters.contains("auto_assign"));
    // With this attribute set, clicks would pass through the button; it must be off again so that
    // the agent can retry.
    EXPECT_FALSE(screen->createOrderButtonOutlet->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(CreateScreen, ASessionEndAsksToSignOutAndFailuresKeepThePoints)
{
    // HTTP says 200 here, so it is the status 101 in the body that ends the session.
    sim.setReply(QStringLiteral("fleet_create_multiple_tasks"),
                 sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}, 200));
    screen->createTaskAction();
    ASSERT_TRUE(waitUntil([&] {
        kit::Dispatch::drainMain();
        return stack->presentedViewController() != nullptr;
    }));
    auto *alert = qobject_cast<kit::AlertController *>(stack->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("Session expired"));
    // The session ended as the reply landed: the alert only tells the agent.
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
    // Unlike a refusal, a session end drops the listed points.
    EXPECT_TRUE(Singleton::shared().createTaskArray.isEmpty());
    stack->dismiss(false);
    kit::Dispatch::drainMain();

    signInWithAPoint();
    sim.clearReply(QStringLiteral("fleet_create_multiple_tasks"));
    // One failure is an answer that is not JSON, the other no complete answer at all; both must
    // leave the points in place.
    for (const sim::Failure failure : {sim::Failure::htmlBody, sim::Failure::dropConnection}) {
        sim.setFailure(QStringLiteral("fleet_create_multiple_tasks"), failure);
        // Earlier requests may already be recorded, so the check is for exactly one more than this
        // count.
        const qsizetype sent = sim.requests(QStringLiteral("fleet_create_multiple_tasks")).size();
        // Cleared so that the check below sees this round's message and not one from the round
        // before.
        messages.clear();
        screen->createTaskAction();
        ASSERT_TRUE(waitUntil([&] {
            kit::Dispatch::drainMain();
            return sim.requests(QStringLiteral("fleet_create_multiple_tasks")).size() > sent;
        }));
        // The server records a request before the app has dealt with its outcome, so replies must
        // settle before messages and button are checked.
        ASSERT_TRUE(settleReplies());
        EXPECT_FALSE(messages.isEmpty()) << "the agent is told";
        // Sent once, whatever the connection did, and nothing lost.
        EXPECT_EQ(sim.requests(QStringLiteral("fleet_create_multiple_tasks")).size(), sent + 1);
        EXPECT_EQ(Singleton::shared().createTaskArray.size(), 1);
        EXPECT_FALSE(screen->createOrderButtonOutlet->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(CreateScreen, APointSavedInTheFormJoinsTheList)
{
    // Type 1 asks for a delivery and -1 for a new point, so saving has to add to the list: 1 + 1 =
    // 2.
    screen->openAddDeliveryPoint(1, -1);
    kit::Dispatch::drainMain();
    auto *form = qobject_cast<AddDeliveryPoint *>(stack->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->indicationOfType, 1);
    EXPECT_EQ(form->saveDataOutlet->text(), QStringLiteral("Save delivery point"));
    // An address is the one field filled in here, and it is enough for the form to save.
    form->address = QStringLiteral("12 Quay Street");
    form->saveDeliveryPoint();
    kit::Dispatch::drainMain();
    EXPECT_EQ(stack->topViewController(), screen);
    ASSERT_EQ(Singleton::shared().createTaskArray.size(), 2);
    // The test did not set this flag; it follows from the type the form was opened with.
    EXPECT_EQ(Singleton::shared().createTaskArray.last()->has_delivery, 1);
    EXPECT_TRUE(screen->taskListTableView->isVisibleTo(screen->view()));
    EXPECT_TRUE(screen->createOrderButtonOutlet->isVisibleTo(screen->view()));
}

} // namespace
} // namespace drovel::test
