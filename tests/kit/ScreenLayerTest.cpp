/*
 * Checks the kit's screen layer from the outside: screens presented, pushed and replaced in
 * windows, lists, gestures, scene lookup, links and screenshots. Small fake controllers and data
 * sources record what the kit calls on them, and the tests compare those records with an expected
 * order. Time is simulated: animated transitions, alerts, delayed performs and long presses move
 * on when a test advances the Clock, while unanimated calls finish before they return. Dismissed
 * screens and replaced roots are released by deferred deletion, so a test sends the posted
 * DeferredDelete events before it checks that a QPointer has gone null.
 */
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/ui/CollectionView.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/core/RunLoop.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace kit;

namespace {
// Writes each appearance callback into a shared log as "<name>.<event>".
class LoggingController : public ViewController {
public:
    // The log is borrowed and must outlive the controller. Tests declare it before the window, so
    // it is destroyed after the window and the root the window owns.
    LoggingController(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}

protected:
    void viewWillAppear(bool) override { m_log->append(m_name + QStringLiteral(".willAppear")); }
    void viewDidAppear(bool) override { m_log->append(m_name + QStringLiteral(".didAppear")); }
    void viewWillDisappear(bool) override { m_log->append(m_name + QStringLiteral(".willDisappear")); }
    void viewDidDisappear(bool) override { m_log->append(m_name + QStringLiteral(".didDisappear")); }

private:
    QString m_name;
    QStringList *m_log;
};

// Asks the agent something as soon as its view exists, as a home screen asks for location access.
class PresentingOnLoad : public ViewController {
public:
    // A QPointer, so it reads null rather than dangling once the alert has been deleted.
    QPointer<AlertController> alert;

protected:
    // Runs when the view is first made, which can be before the surrounding navigation stack has
    // been placed in a window. The alert is stored before it is presented, so a test can name it
    // as the expected top screen.
    void viewDidLoad() override
    {
        alert = new AlertController(QStringLiteral("Title"), QStringLiteral("Message"));
        present(alert, false);
    }
};

// Tells the agent something as it goes, through the window's top screen, which is still itself.
class PresentingOnLeave : public ViewController {
protected:
    // The check on the top screen limits the alert to the moment when this controller is still in
    // front in the key window. With no key window, or with another screen on top, it leaves
    // quietly.
    void viewWillDisappear(bool) override
    {
        if (Window *w = Window::keyWindow(); w && w->topViewController() == this)
            present(new AlertController(QStringLiteral("Leaving"), QStringLiteral("Message")), false);
    }
};

// Holds a window for the length of a test. The window takes over a root that has no parent, so
// tests pass a bare new and do not delete it themselves.
struct ShownWindow {
    Window window;
    ShownWindow(ViewController *root)
    {
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
};
} // namespace

TEST(ScreenLayer, PresentAndDismissRunCallbacksInOrderOnTheClock)
{
    QStringList log;
    auto *a = new LoggingController(QStringLiteral("A"), &log);
    // Showing the root involves no animation, so both of its appearance callbacks are in the log
    // as soon as the constructor returns.
    ShownWindow shown(a);
    ASSERT_EQ(log, (QStringList{"A.willAppear", "A.didAppear"}));
    log.clear();

    QPointer<ViewController> b = new LoggingController(QStringLiteral("B"), &log);
    // An animated presentation runs only the two "will" callbacks at once. The "did" callbacks and
    // then the completion wait until the clock has covered the whole transition, with the old
    // screen reported gone before the new one is reported shown.
    a->present(b, true, [&log] { log.append(QStringLiteral("presented")); });
    EXPECT_EQ(log, (QStringList{"A.willDisappear", "B.willAppear"}));
    Clock::advance(ViewController::transitionDuration);
    EXPECT_EQ(log, (QStringList{"A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "presented"}));
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    EXPECT_EQ(shown.window.topViewController(), b);

    // A second presentation while one is up does nothing.
    bool secondRan = false;
    // The refused call drops its completion as well, so a caller cannot count on the completion to
    // learn that nothing was shown.
    a->present(new ViewController, false, [&] { secondRan = true; });
    EXPECT_FALSE(secondRan);

    log.clear();
    // Without animation all four callbacks and the completion run inside the call. The order
    // mirrors the presentation: the leaving screen is told first in each half, and the completion
    // comes last.
    b->dismiss(false, [&log] { log.append(QStringLiteral("dismissed")); });
    EXPECT_EQ(log, (QStringList{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear", "dismissed"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_TRUE(a->view()->isVisible());
    // No event loop runs here, so deferred deletions stay queued until they are asked for by type.
    // Without this line the controller would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull()) << "a dismissed controller is released";

    // Nothing presented: the completion still runs.
    bool ran = false;
    // Runs at once even though animation is asked for, because there is no transition to wait on.
    a->dismiss(true, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(ScreenLayer, AControllerThatClosesItselfGoesWithWhatItPresents)
{
    // Who closes itself, and whether something is up over it: what stays presented on the root.
    struct Case {
        const char *name;
        bool screenPresented; // the screen is presented over the root, or is the root itself
        bool alertOver;       // an alert is up over the screen
    };
    // In the first case the chain is root, screen, alert, and closing the screen takes the alert
    // too, leaving the root bare. In the last case the screen is the root, so nothing presents it:
    // only the alert goes and the root stays alive.
    for (const Case c : {Case{"presented, an alert over it", true, true}, Case{"presented, nothing over it", true, false},
                         Case{"the root, an alert over it", false, true}}) {
        SCOPED_TRACE(c.name);
        QPointer<ViewController> root = new ViewController;
        ShownWindow shown(root);
        // Starts as an alias of the root, which is what the case with no presented screen needs;
        // otherwise it is replaced by a screen of its own.
        QPointer<ViewController> screen = root;
        if (c.screenPresented) {
            screen = new ViewController;
            root->present(screen, false);
        }
        QPointer<ViewController> alert;
        if (c.alertOver) {
            alert = new AlertController(QString(), QStringLiteral("Over the screen"));
            screen->present(alert, false);
        }
        bool ran = false;
        // Differs from dismiss when something is presented over the caller: dismiss would close
        // only that, while this closes the caller along with it.
        screen->dismissItself(false, [&ran] { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Holds in the middle case too, where no alert was made and the pointer was null from the
        // start.
        EXPECT_TRUE(alert.isNull());
        // The screen is released exactly when it was presented. As the root it belongs to the
        // window and must survive closing itself.
        EXPECT_EQ(screen.isNull(), c.screenPresented);
        EXPECT_FALSE(root.isNull());
    }
    // Where the screen means what it presents, dismiss still closes only that.
    QPointer<ViewController> root = new ViewController;
    ShownWindow shown(root);
    QPointer<ViewController> screen = new ViewController;
    root->present(screen, false);
    screen->present(new AlertController(QString(), QStringLiteral("Over the screen")), false);
    // The same chain of root, screen and alert as in the first case, but here only the alert
    // closes and the root goes on presenting the screen.
    screen->dismiss(false);
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST(ScreenLayer, OverContextPresentationLeavesThePresenterShowing)
{
    QStringList log;
    auto *a = new LoggingController(QStringLiteral("A"), &log);
    ShownWindow shown(a);
    log.clear();
    auto *b = new LoggingController(QStringLiteral("B"), &log);
    // Must be set before presenting, since the style decides where the view is placed and whether
    // the presenter is told that it disappears.
    b->setModalPresentationStyle(ModalPresentationStyle::overCurrentContext);
    a->present(b, false);
    // The presenter stays in view, so it gets no disappearance callbacks and only the new screen
    // logs anything.
    EXPECT_EQ(log, (QStringList{"B.willAppear", "B.didAppear"}));
    EXPECT_TRUE(a->view()->isVisible());
    // The new view becomes a child of the presenter's view, so its geometry is in the presenter's
    // coordinates and filling it means matching its rect, which starts at 0,0.
    EXPECT_EQ(b->view()->parentWidget(), a->view());
    EXPECT_EQ(b->view()->geometry(), a->view()->rect());
}

// Whatever order screens are placed, presented and replaced in, a tap in the middle of the window
// lands on the top screen, and nothing of a replaced root stays over its successor.
TEST(ScreenLayer, ATapLandsOnTheTopScreenWhateverOrderScreensCameIn)
{
    // Each road gets a fresh window that is neither key nor visible, because the moment it is
    // shown is part of the order being varied. The controller returned is compared with the
    // window's own answer and then with a real hit test.
    struct Road {
        const char *name;
        // Builds the screens and returns the one that must be on top.
        std::function<ViewController *(Window &)> build;
    };
    // The added widget covers the whole view and is raised over its siblings, so it would catch
    // the tap if a presented screen kept its place only by having been added last.
    const auto content = [](ViewController *c) {
        // Content a screen adds after it has presented, as a list's placeholder is.
        auto *late = new QWidget(c->view());
        late->setGeometry(c->view()->rect());
        late->show();
        late->raise();
    };
    const QList<Road> roads{
        {"presented as the screen loads, before its stack is placed",
         [&](Window &window) {
             auto *home = new PresentingOnLoad;
             window.setRootViewController(new NavigationController(home));
             window.makeKeyAndVisible();
             content(home);
             // Can be read only now: the alert is made when the home screen's view loads, not when
             // the controller is constructed.
             return home->alert.data();
         }},
        {"presented by the old root as it disappears",
         [&](Window &window) {
             window.setRootViewController(new PresentingOnLeave);
             window.makeKeyAndVisible();
             auto *home = new ViewController;
             // Replacing the root makes the old one disappear, and it presents an alert in the
             // middle of the exchange. That alert belongs to the outgoing root and must not end up
             // over the new one.
             window.setRootViewController(new NavigationController(home));
             return home;
         }},
        {"presented by a replaced root",
         [&](Window &window) {
             auto *old = new NavigationController(new ViewController);
             window.setRootViewController(old);
             window.makeKeyAndVisible();
             auto *home = new ViewController;
             window.setRootViewController(new NavigationController(home));
             // The old root is still alive here although it has been replaced, since its deletion
             // waits for the posted events sent after the road is built. A presentation it makes
             // in that gap must not cover the new screen.
             old->present(new AlertController(QStringLiteral("Late"), QStringLiteral("From the old root")), false);
             return home;
         }},
        {"presented from an inner screen's own context, then the root replaced",
         [&](Window &window) {
             auto *inner = new ViewController;
             window.setRootViewController(new NavigationController(inner));
             window.makeKeyAndVisible();
             auto *sheet = new ViewController;
             sheet->setModalPresentationStyle(ModalPresentationStyle::overCurrentContext);
             inner->present(sheet, false);
             // Puts a second, ordinary presentation on top of one that lives in the inner screen's
             // own context, so two levels have to leave with the old root.
             sheet->present(new ViewController, false);
             auto *home = new ViewController;
             window.setRootViewController(new NavigationController(home));
             return home;
         }},
        {"presented over a screen's own context, then the screen adds content",
         [&](Window &window) {
             auto *screen = new ViewController;
             window.setRootViewController(new NavigationController(screen));
             window.makeKeyAndVisible();
             auto *sheet = new ViewController;
             sheet->setModalPresentationStyle(ModalPresentationStyle::overCurrentContext);
             screen->present(sheet, false);
             content(screen);
             return sheet;
         }},
        {"presented over a screen's own context, then the screen raises what it had",
         [&](Window &window) {
             auto *screen = new ViewController;
             window.setRootViewController(new NavigationController(screen));
             window.makeKeyAndVisible();
             // Made before the sheet, so at first it lies below. Raising it later adds no child to
             // the view and only changes the stacking order, unlike the road above where a new
             // widget arrives.
             auto *panel = new QWidget(screen->view());
             panel->setGeometry(screen->view()->rect());
             panel->show();
             auto *sheet = new ViewController;
             sheet->setModalPresentationStyle(ModalPresentationStyle::overCurrentContext);
             screen->present(sheet, false);
             panel->raise();
             return sheet;
         }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        Window window;
        window.widget()->resize(360, 640);
        ViewController *top = road.build(window);
        // Lets replaced roots really go before the hit test, so what is measured is the settled
        // window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.topViewController(), top);
        // For a 360 by 640 window the centre is 179,319. childAt returns the deepest visible child
        // there, or null if there is none.
        QWidget *hit = window.widget()->childAt(window.widget()->rect().center());
        // A hit on the top view itself or on anything inside it counts. A null hit fails both
        // halves, and the message then says "nothing".
        EXPECT_TRUE(hit == top->view() || top->view()->isAncestorOf(hit))
            << "the tap lands on " << (hit ? hit->metaObject()->className() : "nothing");
    }
}

// The window owns a root nobody else does, and lets it go (its stack and presentations with it)
// once another replaces it; a root with an owner of its own is shown and given back, never taken.
TEST(ScreenLayer, AReplacedRootGoesUnlessItHasAnOwnerOfItsOwn)
{
    Window window;
    window.makeKeyAndVisible();
    QObject keeper;
    // Giving it a parent is what marks this root as owned elsewhere. The other roots in this test
    // have none.
    const QPointer<ViewController> kept = new ViewController(&keeper);
    auto *inner = new ViewController;
    const QPointer<NavigationController> owned = new NavigationController(inner);
    const QPointer<ViewController> pushed = inner;
    window.setRootViewController(owned);
    const QPointer<ViewController> alert = new AlertController(QStringLiteral("Up"), QStringLiteral("Over the stack"));
    inner->present(alert, false);
    // Ownership is taken through the QObject parent, so an unowned root becomes a child of the
    // window as soon as it is set.
    EXPECT_EQ(owned->parent(), &window);

    // The stack goes, and with it both the screen inside it and the alert that screen presented.
    // The new root keeps its own parent.
    window.setRootViewController(kept);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(owned);
    EXPECT_FALSE(pushed);
    EXPECT_FALSE(alert);
    EXPECT_EQ(window.topViewController(), kept.data());
    EXPECT_EQ(kept->parent(), &keeper);

    window.setRootViewController(new ViewController);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(kept);
    // A replaced root with an owner is only hidden, so the same controller can be set again and
    // shows as before.
    EXPECT_FALSE(kept->view()->isVisible());
    window.setRootViewController(kept);
    EXPECT_TRUE(kept->view()->isVisible());
}

TEST(ScreenLayer, NavigationStackPushPopAndSet)
{
    QStringList log;
    auto *root = new LoggingController(QStringLiteral("R"), &log);
    auto *nav = new NavigationController(root);
    ShownWindow shown(nav);
    log.clear();

    auto *second = new LoggingController(QStringLiteral("S"), &log);
    bool pushed = false;
    // As with an animated presentation, the completion waits for the clock, and the screen being
    // covered hears of each half before the new one does.
    nav->pushViewController(second, true, [&] { pushed = true; });
    EXPECT_FALSE(pushed);
    Clock::advance(ViewController::transitionDuration);
    EXPECT_TRUE(pushed);
    EXPECT_EQ(log, (QStringList{"R.willDisappear", "S.willAppear", "R.didDisappear", "S.didAppear"}));
    EXPECT_EQ(nav->topViewController(), second);
    EXPECT_EQ(second->navigationController(), nav);
    EXPECT_EQ(shown.window.topViewController(), second);

    auto *third = new ViewController;
    nav->pushViewController(third, false);
    EXPECT_EQ(nav->viewControllers().size(), 3);
    // Returns the removed screens from the bottom of the stack up, here second and then third. The
    // root is not among them.
    const auto popped = nav->popToRootViewController(false);
    EXPECT_EQ(popped, (QList<ViewController *>{second, third}));
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController *>{root}));
    EXPECT_EQ(nav->popViewController(false), nullptr) << "the root stays";

    auto *x = new ViewController, *y = new ViewController;
    // Swaps the whole stack, the old root included. The last controller in the list becomes the
    // top and is the only one of the two in view.
    nav->setViewControllers({x, y}, false);
    EXPECT_EQ(nav->viewControllers(), (QList<ViewController *>{x, y}));
    EXPECT_TRUE(y->view()->isVisible());
    EXPECT_FALSE(x->view()->isVisible());
    EXPECT_EQ(nav->popViewController(false), y);
    EXPECT_EQ(nav->topViewController(), x);
}

TEST(ScreenLayer, APushWithNoStackReleasesTheScreen)
{
    ViewController alone;
    QPointer<ViewController> next(new ViewController);
    // A refused push deletes the screen at once, not by deferred deletion: the pointer is null
    // without any events being sent. After a false result the caller must not touch the screen.
    EXPECT_FALSE(alone.pushOnStack(next, false));
    EXPECT_FALSE(next) << "nothing would own it";

    auto *root = new ViewController;
    auto *nav = new NavigationController(root);
    ShownWindow shown(nav);
    QPointer<ViewController> pushed(new ViewController);
    // Called on a screen inside the stack, which finds its navigation controller by itself; the
    // result tells the caller that the stack took the screen.
    EXPECT_TRUE(root->pushOnStack(pushed, false));
    EXPECT_EQ(nav->topViewController(), pushed.data());
}

TEST(ScreenLayer, TopAndVisibleControllerSearchesDifferInOrder)
{
    auto *tabs = new TabBarController;
    auto *first = new ViewController, *second = new ViewController;
    tabs->setViewControllers({first, second});
    ShownWindow shown(tabs);
    auto *presented = new ViewController;
    // Presented by the tab controller itself, so two paths lead down from the root. The top search
    // follows the presentation, while the visible search goes into the selected tab first and
    // stops at its screen.
    tabs->present(presented, false);
    EXPECT_EQ(shown.window.topViewController(), presented);
    EXPECT_EQ(shown.window.visibleViewController(), first) << "containers come before presented controllers";

    Window empty;
    EXPECT_EQ(empty.topViewController(), nullptr);
    EXPECT_EQ(empty.visibleViewController(), nullptr);
    EXPECT_EQ(Window::getVisibleViewControllerFrom(nullptr), nullptr);

    auto *nav = new NavigationController;
    Window withEmptyNav;
    withEmptyNav.setRootViewController(nav);
    // An empty stack has no top screen, and the container is not offered in its place.
    EXPECT_EQ(withEmptyNav.topViewController(), nullptr);
}

TEST(ScreenLayer, AlertActionDismissesThenRunsItsHandler)
{
    auto *root = new ViewController;
    ShownWindow shown(root);
    auto *alert = new AlertController(QStringLiteral("Title"), QStringLiteral("Message"));
    QStringList ran;
    alert->addAction(AlertAction(QStringLiteral("OK"), AlertAction::Style::normal,
                                 [&](const AlertAction &a) { ran.append(a.title()); }));
    alert->addAction(AlertAction(QStringLiteral("Cancel"), AlertAction::Style::cancel));
    alert->addTextField([](QLineEdit *f) { f->setPlaceholderText(QStringLiteral("code")); });
    root->present(alert, true);
    // Time enough for the alert to finish appearing before it is looked up and tapped.
    Clock::advance(0.3);
    ASSERT_EQ(AlertController::presentedAlert(), alert);
    EXPECT_EQ(alert->textFields().size(), 1);
    EXPECT_EQ(alert->actionTitles(), (QStringList{"OK", "Cancel"}));
    EXPECT_TRUE(root->view()->isVisible()) << "an alert leaves the screen below in view";

    // An unknown title is refused without using up the alert's one action, so the tap on OK below
    // still counts.
    EXPECT_FALSE(alert->triggerAction(QStringLiteral("Nope")));
    // A tap on the real button goes the same way.
    QPushButton *ok = nullptr;
    // Finds the button by its text, to go through the same click a user makes rather than calling
    // triggerAction.
    for (auto *b : alert->view()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("OK"))
            ok = b;
    ASSERT_TRUE(ok);
    ok->click();
    EXPECT_TRUE(ran.isEmpty()) << "the handler waits for the dismissal";
    // The tap on OK has claimed the alert even though it is still on its way out, so a second
    // choice in that time is refused and only one handler can run.
    EXPECT_FALSE(alert->triggerAction(QStringLiteral("Cancel"))) << "one action per alert";
    Clock::advance(0.3);
    EXPECT_EQ(ran, QStringList{"OK"});
    EXPECT_EQ(AlertController::presentedAlert(), nullptr);
}

TEST(ScreenLayer, AnimationAndDelayedPerformsRunOnTheKitClock)
{
    QStringList steps;
    // A duration of 0.3 after a delay of 0.1: the changes run at 0.1 and the completion at 0.4.
    // Nothing runs at the call itself.
    animate(0.3, 0.1, [&] { steps.append(QStringLiteral("changes")); },
            [&](bool finished) { steps.append(finished ? QStringLiteral("done") : QStringLiteral("cut")); });
    EXPECT_TRUE(steps.isEmpty());
    Clock::advance(0.1);
    EXPECT_EQ(steps, QStringList{"changes"});
    Clock::advance(0.3);
    EXPECT_EQ(steps, (QStringList{"changes", "done"}));

    Animation::setEnabled(false);
    steps.clear();
    // With animations off, even a five second animation runs its changes and its completion, in
    // that order, before returning.
    animate(5, [&] { steps.append(QStringLiteral("now")); }, [&](bool) { steps.append(QStringLiteral("end")); });
    EXPECT_EQ(steps, (QStringList{"now", "end"}));
    // Changes made without animating leave them as they found them, off or on.
    for (const bool was : {false, true}) {
        Animation::setEnabled(was);
        // Starts as true so that the check below fails if the block is never run, not only if
        // animations were left on inside it.
        bool during = true;
        Animation::performWithoutAnimation([&] { during = Animation::enabled(); });
        EXPECT_FALSE(during);
        EXPECT_EQ(Animation::enabled(), was);
    }
    Animation::setEnabled(false);

    QObject target;
    int fired = 0;
    // Delayed performs keep to the clock although animations are off. The first is due at 3 and
    // the second at 4, so advancing by 3 runs just one; the other is cancelled with a second to go
    // and stays silent at 8.
    RunLoop::perform(&target, 3, [&] { ++fired; });
    RunLoop::perform(&target, 4, [&] { ++fired; });
    EXPECT_EQ(RunLoop::pendingPerforms(&target), 2);
    Clock::advance(3);
    EXPECT_EQ(fired, 1);
    RunLoop::cancelPerforms(&target);
    Clock::advance(5);
    EXPECT_EQ(fired, 1);
    {
        // Destroyed at the end of this block, before its perform is due, so the target's lifetime
        // alone is enough to cancel it.
        QObject gone;
        RunLoop::perform(&gone, 1, [&] { ++fired; });
    }
    Clock::advance(2);
    EXPECT_EQ(fired, 1) << "a perform on a destroyed target does not run";
}

namespace {
// The sections list is the data behind the table. Tests change it first and then tell the table,
// which reads the counts and cells back from here; built counts the cells made, to show how much a
// call rebuilds.
struct Rows : TableViewDataSource, TableViewDelegate {
    QList<QStringList> sections{{"a", "b", "c"}, {"d"}};
    QList<IndexPath> selected;
    int built = 0;
    int numberOfSections(TableView &) override { return int(sections.size()); }
    int numberOfRows(TableView &, int s) override { return int(sections[s].size()); }
    QWidget *cellForRow(TableView &, const IndexPath &p) override
    {
        ++built;
        return new QLabel(sections[p.section][p.row]);
    }
    QWidget *viewForHeader(TableView &, int s) override { return s == 0 ? new QLabel(QStringLiteral("Head")) : nullptr; }
    // The second section has no header view and answers -1, which takes up no room: its first row
    // starts right after the three rows of the first, at 30 + 3 * 44 = 162.
    double heightForHeader(TableView &, int s) override { return s == 0 ? 30 : -1; }
    void didSelectRow(TableView &, const IndexPath &p) override { selected.append(p); }
};

QString textAt(TableView &t, IndexPath p)
{
    // The cast gives null both for a row without a cell and for a cell that is not a label, and
    // either reads as an empty string.
    auto *l = qobject_cast<QLabel *>(t.anyCellAt(p));
    return l ? l->text() : QString();
}
} // namespace

TEST(ScreenLayer, TableReloadsInsertsDeletesAndSelects)
{
    Rows rows;
    TableView table;
    table.resize(375, 300);
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.reloadData();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRows(0), 3);
    EXPECT_EQ(table.rectFor({0, 0}), QRect(0, 30, 375, 44)) << "rows start under the header";
    EXPECT_EQ(table.rectFor({1, 0}).top(), 30 + 3 * 44);

    // A tap on a row selects it and tells the delegate.
    Touch::tap(table.contentView(), table.rectFor({0, 1}).center());
    EXPECT_EQ(rows.selected, (QList<IndexPath>{IndexPath{0, 1}}));
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(table.anyCellAt({0, 1})->property(ItemListView::selectedProperty).toBool());

    // The data changes before the table is told. The row selected at 1 is pushed down to 2, and
    // the selection has to move with it.
    rows.sections[0].prepend(QStringLiteral("new"));
    table.insertRows({{0, 0}});
    EXPECT_EQ(textAt(table, {0, 0}), QStringLiteral("new"));
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{0, 2})) << "the selection follows its row";

    // The list is now new, a, b, c, so index 2 is the selected row itself. Deleting it clears the
    // selection rather than handing it to a neighbour.
    rows.sections[0].removeAt(2);
    table.deleteRows({{0, 2}});
    EXPECT_FALSE(table.indexPathForSelectedRow());
    EXPECT_EQ(table.numberOfRows(0), 3);

    rows.sections[1][0] = QStringLiteral("changed");
    const int before = rows.built;
    table.reloadRows({{1, 0}});
    EXPECT_EQ(rows.built, before + 1) << "only the row is rebuilt";
    EXPECT_EQ(textAt(table, {1, 0}), QStringLiteral("changed"));

    // A count that does not add up shows the data source rather than failing.
    rows.sections[1].append(QStringLiteral("x"));
    rows.sections[1].append(QStringLiteral("y"));
    // Two rows were added but only one is announced. The table ends up with the three the data
    // source reports, not the two that the announced insert would give.
    table.insertRows({{1, 1}});
    EXPECT_EQ(table.numberOfRows(1), 3);

    rows.sections.clear();
    table.reloadData();
    EXPECT_EQ(table.numberOfSections(), 0);
    // Paths that point at nothing are ignored: with no sections left, neither scrolling nor
    // selecting has any effect.
    table.scrollToRow({0, 0}, ItemListView::ScrollPosition::top);
    table.selectRow({3, 3});
    EXPECT_FALSE(table.indexPathForSelectedRow());
}

TEST(ScreenLayer, TableScrollsToRowsAndRefreshesOnPull)
{
    Rows rows;
    rows.sections = {QStringList()};
    for (int i = 0; i < 40; ++i)
        rows.sections[0].append(QString::number(i));
    TableView table;
    table.resize(375, 200);
    table.setDataSource(&rows);
    table.reloadData();
    table.show();
    EXPECT_TRUE(table.cellForRow({0, 0}));
    // cellForRow answers only for rows in view, so row 30, far below the 200 pixel high table,
    // gives null until it is scrolled to.
    EXPECT_FALSE(table.cellForRow({0, 30})) << "off screen";
    table.scrollToRow({0, 30}, ItemListView::ScrollPosition::top);
    EXPECT_TRUE(table.cellForRow({0, 30}));
    EXPECT_FALSE(table.cellForRow({0, 0}));
    // Back to the top first, because the pull below drags down from the start of the list.
    table.scrollToRow({0, 0}, ItemListView::ScrollPosition::top);

    int refreshes = 0;
    table.setRefreshControl(new RefreshControl([&] { ++refreshes; }));
    Touch::press(table.viewport(), QPoint(100, 10));
    Touch::move(table.viewport(), QPoint(100, 40));
    // The finger ends 80 pixels below where it pressed, far enough to count as a pull, and the
    // whole drag asks for one refresh.
    Touch::move(table.viewport(), QPoint(100, 90));
    Touch::release(table.viewport(), QPoint(100, 90));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(table.refreshControl()->isRefreshing());
    table.refreshControl()->pull();
    EXPECT_EQ(refreshes, 1) << "no second refresh while one runs";
    // The control goes on refreshing until it is told that the work is over; it does not stop when
    // the callback returns.
    table.refreshControl()->endRefreshing();
    EXPECT_FALSE(table.refreshControl()->isRefreshing());
}

namespace {
struct Items : CollectionViewDataSource, CollectionViewDelegate {
    int count = 5;
    // Starts at a path no item can have, so a match below can only come from the delegate being
    // called.
    IndexPath last{-1, -1};
    int numberOfItems(CollectionView &, int) override { return count; }
    QWidget *cellForItem(CollectionView &, const IndexPath &) override { return new QWidget; }
    void didSelectItem(CollectionView &, const IndexPath &p) override { last = p; }
};
} // namespace

TEST(ScreenLayer, CollectionFlowsItemsIntoLines)
{
    Items items;
    CollectionView collection;
    collection.resize(200, 400);
    collection.itemSize = QSize(90, 60);
    // 10 between items on a line and 5 between lines. Two items need 90 + 10 + 90 = 190 of the 200
    // available; a third would need 290, so it starts a new line at 60 + 5 = 65.
    collection.setSpacing(10, 5);
    collection.setDataSource(&items);
    collection.setDelegate(&items);
    collection.reloadData();
    EXPECT_EQ(collection.rectFor({0, 0}), QRect(0, 0, 90, 60));
    EXPECT_EQ(collection.rectFor({0, 1}), QRect(100, 0, 90, 60));
    EXPECT_EQ(collection.rectFor({0, 2}), QRect(0, 65, 90, 60));
    // The last of the five items, alone on the third line.
    collection.tapItem({0, 4});
    EXPECT_EQ(items.last, (IndexPath{0, 4}));
    items.count = 0;
    collection.reloadData();
    EXPECT_EQ(collection.numberOfItems(0), 0);
}

// A recogniser that lets touches through and puts the keyboard away (the screens' background tap)
// acts before the input under the finger takes the touch, so a tapped input is the one being edited;
// a tap beside it still ends the editing.
TEST(ScreenLayer, AnInputTappedThroughABackgroundTapKeepsTheKeyboard)
{
    QWidget view;
    view.resize(200, 300);
    auto *line = new QLineEdit(&view);
    line->setGeometry(10, 10, 150, 30);
    auto *text = new QTextEdit(&view);
    text->setGeometry(10, 60, 150, 80);
    auto *button = new QPushButton(QStringLiteral("b"), &view);
    button->setGeometry(10, 160, 50, 30);
    view.show();
    // Clears whatever has the focus at the moment of the tap. Run after the input had taken the
    // click, it would take the focus away from the input just tapped.
    auto *tap = new TapGestureRecognizer(&view, [&view](GestureRecognizer &) {
        if (QWidget *focused = view.window()->focusWidget())
            focused->clearFocus();
    });
    tap->setCancelsTouchesInView(false);
    const auto touch = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };
    for (QWidget *input : {static_cast<QWidget *>(line), static_cast<QWidget *>(text)}) {
        // A text edit receives its mouse events on its viewport, while the focus belongs to the
        // edit itself; hence the click goes to one and the check is made on the other.
        touch(input == text ? text->viewport() : input);
        EXPECT_EQ(view.focusWidget(), input) << input->metaObject()->className();
        // The centre of the view is 99,149, between the text edit, which ends at 139, and the
        // button, which starts at 160, so the click lands on bare background.
        touch(&view);
        EXPECT_EQ(view.focusWidget(), nullptr) << "a tap beside it ends the editing";
    }
}

TEST(ScreenLayer, GesturesRecogniseTapsLongPressesAndSwipes)
{
    QWidget view;
    view.resize(200, 200);
    auto *button = new QPushButton(QStringLiteral("b"), &view);
    button->setGeometry(0, 0, 50, 50);
    int taps = 0, clicks = 0, swipes = 0;
    QList<GestureRecognizer::State> longStates;
    auto *tap = new TapGestureRecognizer(&view, [&](GestureRecognizer &) { ++taps; });
    new LongPressGestureRecognizer(&view, [&](GestureRecognizer &g) { longStates.append(g.state()); });
    new SwipeGestureRecognizer(&view, SwipeGestureRecognizer::Direction::left, [&](GestureRecognizer &) { ++swipes; });
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    Touch::tap(&view, QPoint(150, 150));
    EXPECT_EQ(taps, 1);
    // The button lies inside the view that has the recogniser. By default the button keeps the
    // touch to itself, so the tap count stays where it was.
    Touch::tap(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(taps, 1) << "a button under the tap takes it";
    tap->setCancelsTouchesInView(false);
    Touch::tap(button);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(taps, 2) << "letting touches through, both see the tap";

    Touch::press(&view, QPoint(100, 100));
    // Holding still for half a second is enough for the long press to begin; the release then ends
    // it, giving exactly two states.
    Clock::advance(0.5);
    Touch::release(&view, QPoint(100, 100));
    EXPECT_EQ(longStates, (QList<GestureRecognizer::State>{GestureRecognizer::State::began, GestureRecognizer::State::ended}));

    // Moves 80 pixels to the left with no time passing on the clock, which counts as one swipe in
    // the recogniser's direction.
    Touch::press(&view, QPoint(180, 100));
    Touch::move(&view, QPoint(100, 100));
    Touch::release(&view, QPoint(100, 100));
    EXPECT_EQ(swipes, 1);
}

TEST(ScreenLayer, StoryboardMakesRegisteredScenesOnly)
{
    // The registry is shared by all boards, so the scene is taken out again at the end and does
    // not carry over into other tests.
    Storyboard::registerScene(QStringLiteral("Test"), QStringLiteral("Plain"), [] { return new ViewController; });
    Storyboard board(QStringLiteral("Test"));
    // The caller owns the new controller, hence the unique_ptr. The factory sets no identifier;
    // the storyboard fills it in from the name it was asked for.
    std::unique_ptr<ViewController> made(board.instantiateViewController(QStringLiteral("Plain")));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->storyboardIdentifier(), QStringLiteral("Plain"));
    EXPECT_EQ(board.instantiateViewController(QStringLiteral("Missing")), nullptr);
    EXPECT_EQ(Storyboard(QStringLiteral("Nowhere")).instantiateViewController(QStringLiteral("Plain")), nullptr);
    Storyboard::unregisterScene(QStringLiteral("Test"), QStringLiteral("Plain"));
    // A board made before the scene was removed no longer has it, so boards look scenes up when
    // asked and keep no copy.
    EXPECT_FALSE(board.hasScene(QStringLiteral("Plain")));
}

TEST(ScreenLayer, LinksAreRecordedAndScreensGrabbed)
{
    EXPECT_TRUE(Application::openURL(QUrl(QStringLiteral("tel://5551234"))));
    EXPECT_FALSE(Application::canOpenURL(QUrl(QStringLiteral("waze://?ll=1,2"))));
    EXPECT_FALSE(Application::openURL(QUrl(QStringLiteral("waze://?ll=1,2"))));
    Application::setSchemeInstalled(QStringLiteral("waze"), true);
    EXPECT_TRUE(Application::openURL(QUrl(QStringLiteral("waze://?ll=1,2"))));
    // Counts the phone link and the link opened once its scheme was installed. The refused attempt
    // in between leaves no record, and the count relies on the list being empty when the test
    // starts.
    EXPECT_EQ(Application::openedURLs().size(), 2);

    auto *root = new ViewController;
    ShownWindow shown(root);
    const QImage shot = Screenshot::grab(&shown.window);
    // The image is in device pixels, so it is divided by the pixel ratio to compare with the
    // window's default size: at a ratio of 2 it would be 750 by 1624.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(375, 812));
    EXPECT_TRUE(Screenshot::save(shot, drovel::test::testHome() + QStringLiteral("/shots/window.png")));
}
