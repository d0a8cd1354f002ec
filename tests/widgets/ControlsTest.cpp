/*
 * Checks the small controls one by one and then a navigation bar, banner and overlay together on
 * one screen. Each test builds its own widget, drives it through clicks, triggered actions,
 * touches or direct calls, and reads the result from the widget, a recording delegate or the
 * clipboard. Animations and long presses move on by advancing kit::Clock, so a test has to advance
 * it before reading a settled value. The clipboard, the menu controller, Singleton and
 * ActivityIndicator are shared objects rather than parts of one widget.
 */
#include "state/Singleton.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"
#include "widgets/ErrorView.h"
#include "widgets/HamburgerButton.h"
#include "widgets/KeyboardToolbar.h"
#include "widgets/navigationBar.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/MenuController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
struct BackCounter : NavigationDelegate {
    int backs = 0;
    void backAction() override { ++backs; }
};
} // namespace

// Loads the bar from its nib and checks the styling it has before a screen changes it. The back
// and hamburger buttons both end in backAction(), so the counter goes from 1 to 2 over the two
// clicks.
TEST(NavigationBar, LoadsStyledAndSendsBothLeadingButtonsToTheDelegate)
{
    std::unique_ptr<navigationBar> bar(kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar")));
    ASSERT_TRUE(bar);
    EXPECT_EQ(kit::View::backgroundColor(bar.get())->alpha(), 0);
    EXPECT_EQ(bar->titleLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(bar->titleLabel->font().weight(), QFont::DemiBold);
    EXPECT_EQ(bar->titleLabel->font().pixelSize(), 16);
    EXPECT_EQ(bar->editButton->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(bar->editButton->font().weight(), QFont::Light);
    EXPECT_EQ(kit::View::tintColor(bar->backButton), QColor(Qt::black));
    EXPECT_FALSE(bar->backButton->icon().isNull()) << "back_btn from the bundle";
    ASSERT_TRUE(bar->blurEffectView);
    EXPECT_NE(bar->blurEffectView->parentWidget(), bar.get()) << "made, not added";
    EXPECT_EQ(bar->height(), int(constants::navigationBarHeight()));

    BackCounter delegate;
    bar->delegate = &delegate;
    bar->backButton->click();
    EXPECT_EQ(delegate.backs, 1);
    bar->hamburgerButton->click();
    EXPECT_EQ(delegate.backs, 2);
    // Also keeps the bar from holding a dangling pointer: delegate is declared after bar and so is
    // destroyed first.
    bar->delegate = nullptr;
    bar->backButton->click(); // no delegate: nothing happens
}

// The button starts out showing the menu. After each change the clock moves 0.4 seconds so that
// the strokes are read at rest, not halfway.
TEST(HamburgerButton, MorphsToAnArrowAndBackAndIgnoresTheSameValue)
{
    HamburgerButton button;
    EXPECT_EQ(button.sizeHint(), QSize(18, 16));
    EXPECT_TRUE(button.showsMenu());
    button.setShowsMenu(true);
    kit::Clock::advance(0.4);
    EXPECT_EQ(button.top().rotation, 0) << "assigning the current value changes nothing";

    button.setShowsMenu(false);
    kit::Clock::advance(0.4);
    // That is 225 degrees for the top stroke, while the middle one turns 180.
    EXPECT_NEAR(button.top().rotation, 5 * M_PI / 4, 1e-9);
    // The outer strokes trade sides: the top one ends 5.75 below the middle line at 21, and the
    // bottom one ends 5.75 above it at 15.25. At rest they sit 5 above and 5 below.
    EXPECT_EQ(button.top().position, QPointF(21.5, 26.75));
    EXPECT_EQ(button.top().strokeStart, 0.3);
    EXPECT_NEAR(button.middle().rotation, M_PI, 1e-9);
    EXPECT_EQ(button.middle().strokeEnd, 0.85);
    EXPECT_EQ(button.bottom().position, QPointF(21.5, 15.25));
    button.setShowsMenu(false);
    kit::Clock::advance(0.4);
    EXPECT_NEAR(button.top().rotation, 5 * M_PI / 4, 1e-9) << "no further turn";

    button.setShowsMenu(true);
    kit::Clock::advance(0.4);
    // Going back has to undo the turn to 0 and restore each line to its full length, from 0 to 1.
    for (const auto *stroke : {&button.top(), &button.middle(), &button.bottom()}) {
        EXPECT_NEAR(stroke->rotation, 0, 1e-9);
        EXPECT_EQ(stroke->strokeStart, 0);
        EXPECT_EQ(stroke->strokeEnd, 1);
    }
    EXPECT_EQ(button.top().position, QPointF(21.5, 16));
    EXPECT_EQ(button.middle().position, QPointF(21.5, 21));
    EXPECT_EQ(button.bottom().position, QPointF(21.5, 26));
    button.setColor(Qt::black);
    EXPECT_EQ(button.color(), QColor(Qt::black));
}

namespace {
// Keeps the widgets handed over, not just a count, so a test can tell which input the toolbar
// passed on.
struct Form : KeyboardDelegate {
    int done = 0;
    QList<QWidget *> next, previous;
    void doneTapped() override { ++done; }
    void moveToNextField(QWidget *current) override { next.append(current); }
    void moveToPreviousField(QWidget *current) override { previous.append(current); }
};

// The match is exact, so the spaces around the arrows are part of the text to look for. Returns
// nullptr when no action has that text.
QAction *action(KeyboardToolbar &bar, const QString &text)
{
    for (QAction *a : bar.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}
} // namespace

TEST(KeyboardToolbar, HandsTapsToTheFormWithTheInputLastEdited)
{
    KeyboardToolbar bar;
    Form form;
    bar.keyboardDelegate = &form;
    bar.setupButtons();
    QStringList order;
    for (QAction *a : bar.actions())
        order.append(a->text());
    // The empty string is the spacer, which is an action of the toolbar like the others.
    EXPECT_EQ(order, (QStringList{" < ", " > ", "", "Done"})) << "the spacer pushes Done to the trailing edge";
    EXPECT_EQ(action(bar, QStringLiteral(" < "))->font().pixelSize(), 20);

    // With no current input, both arrows leave the form alone instead of passing it a null widget.
    action(bar, QStringLiteral(" > "))->trigger();
    action(bar, QStringLiteral(" < "))->trigger();
    EXPECT_TRUE(form.next.isEmpty() && form.previous.isEmpty()) << "nothing edited yet";

    QLineEdit a, b;
    bar.currentTextField = &a;
    // The later assignment wins, so both arrows should report b. Comparing with a list of one also
    // shows that each tap is passed on once.
    bar.currentTextField = &b;
    action(bar, QStringLiteral(" > "))->trigger();
    action(bar, QStringLiteral(" < "))->trigger();
    action(bar, QStringLiteral("Done"))->trigger();
    EXPECT_EQ(form.next, QList<QWidget *>{&b});
    EXPECT_EQ(form.previous, QList<QWidget *>{&b});
    EXPECT_EQ(form.done, 1);
}

// The cut is at the last hash, so "A#B#C" gives "C". Without a hash the whole text is copied, and
// a hash at the very end gives an empty string.
TEST(CopyableLabel, CopiesTheTextAfterTheLastHash)
{
    const std::pair<QString, QString> cases[] = {
        {"Order #1042", "1042"}, {"A#B#C", "C"}, {"Harbour Road 12", "Harbour Road 12"}, {"Ref#", ""}};
    for (const auto &[shown, copied] : cases) {
        CopyableLabel label(shown);
        // A known value goes in first; otherwise the empty result for "Ref#" could not be told
        // from a copy that never happened.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        label.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), copied) << shown.toStdString();
    }
    CopyableLabel label;
    EXPECT_TRUE(label.canPerformAction(QStringLiteral("copy:")));
    EXPECT_FALSE(label.canPerformAction(QStringLiteral("paste:")));
    EXPECT_FALSE(label.canPerformAction(QStringLiteral("cut:")));
}

TEST(CopyableLabel, LongPressOpensTheMenuOnceWhereItBegan)
{
    CopyableLabel label(QStringLiteral("Order #7"));
    label.resize(200, 30);
    auto &menu = kit::MenuController::shared();
    kit::Touch::press(&label, QPoint(10, 10));
    // Holding still for half a second is what turns the press into a long press; the moves after
    // it must not open the menu again.
    kit::Clock::advance(0.5);
    kit::Touch::move(&label, QPoint(12, 11));
    kit::Touch::move(&label, QPoint(14, 12));
    kit::Touch::release(&label, QPoint(14, 12));
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.timesShown(), 1);
    // A one-pixel rectangle at the point of the press, not at (14, 12) where the finger was
    // lifted.
    EXPECT_EQ(menu.targetRect(), QRect(10, 10, 1, 1));
    EXPECT_EQ(menu.items(), QStringList{"Copy"});
    // Copying also closes the menu, and "Order #7" leaves "7" on the clipboard.
    label.copy();
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("7"));
}

TEST(Screens, ScreenshotOfTheBarWithABannerAndTheOverlay)
{
    kit::Window window;
    auto *screen = new kit::ViewController;
    window.setRootViewController(screen);
    kit::View::setBackgroundColor(screen->view(), QColor(236, 240, 244));
    window.makeKeyAndVisible();
    Singleton::shared().appWindow = &window;

    auto *bar = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    // The screen's view becomes the bar's parent and deletes it, so the raw pointer needs no
    // delete here.
    bar->setParent(screen->view());
    kit::View::setBackgroundColor(bar, QColor(34, 50, 72));
    bar->titleLabel->setText(QStringLiteral("TODAY'S TASKS"));
    bar->editButton->setText(QStringLiteral("Edit"));
    bar->editButton->show();
    kit::View::setTemplateImage(bar->backButton, Singleton::shared().imageFromBundle(QStringLiteral("back_btn")), Qt::white);
    bar->show();

    Singleton::shared().showErrorMessage(QStringLiteral("Task accepted"), ERROR_TYPE::success);
    // Held in a named local so that it lives through the grab; an unnamed result would be
    // destroyed at the end of this statement.
    const ActivityIndicator::Hold overlay = ActivityIndicator::hold();
    kit::Dispatch::drainMain();
    kit::Clock::advance(0.3);
    ASSERT_TRUE(ActivityIndicator::shared().isShowing());

    const QImage shot = kit::Screenshot::grab(&window);
    // DROVEL_SCREENSHOTS keeps the picture for a person to look at; else it goes with the test's home.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : drovel::test::testHome();
    const QString path = dir + QStringLiteral("/navigation-banner-overlay.png");
    ASSERT_TRUE(kit::Screenshot::save(shot, path)) << path.toStdString();
    // The dimmed bar colour shows through the overlay at the top; the banner's green at the bottom.
    const QColor top = shot.pixelColor(3, 50);
    // The bar was painted with blue 72, so a lower value means that the overlay has darkened it.
    EXPECT_LT(top.blue(), 72);
    const QColor bottom = shot.pixelColor(3, shot.height() - 10);
    // Compares two channels rather than an exact colour, because the overlay changes the banner's
    // values too.
    EXPECT_GT(bottom.green(), bottom.red());
}
