/*
 * Checks the message banner, the progress overlay and the no-network strip on a clock moved by
 * hand, so each slide, delay and removal is tested at a chosen moment. Banner and overlay tests
 * reach shared state: message() posts through the singleton and drains the main queue, and
 * banner() then reads back the current view, or null once it is removed. The strip tests need no
 * app window; they use a plain widget and a ToastHolder, which takes the strip out when told to.
 * Times within a test add up, since every advance continues from the one before.
 */
#include "net/NoInternetConnectionView.h"
#include "state/Singleton.h"
#include "widgets/ActivityIndicator.h"
#include "util/TextHelpers.h"
#include "widgets/ErrorView.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>

using namespace drovel;

namespace {
// A shown phone window that the state object uses as the app window.
struct AppWindow {
    // Belongs to the test's local AppWindow, while the singleton is only handed its address. The
    // window therefore goes when the test ends.
    kit::Window window;
    AppWindow()
    {
        window.setRootViewController(new kit::ViewController);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
    }
};

// Looked up again on each call, because the singleton's pointer changes when a banner is removed
// or a new one is built.
ErrorView *banner()
{
    return Singleton::shared().errorMessageView;
}

// Where the banner's top edge is on screen.
int bannerTop()
{
    // Gives -1 when there is no banner, a value no position check here expects, so a missing
    // banner fails the comparison instead of crashing.
    return banner() ? banner()->geometry().top() : -1;
}

int bannerHeight()
{
    return banner() ? kit::View::frame(banner()).height() : -1;
}

// Drains the main queue before returning, so the banner can be examined at once and the clock
// starts from a banner already built.
void message(const QString &text, ERROR_TYPE kind = ERROR_TYPE::error)
{
    Singleton::shared().showErrorMessage(text, kind);
    kit::Dispatch::drainMain();
}
} // namespace

// The banner is in place at 0.3 s, still there at 3.2 s, leaving at 3.3 s and gone by 3.8 s. The
// three seconds thus count from the end of the slide-in, not from the message.
TEST(MessageBanner, SlidesInStaysThreeSecondsAndGoes)
{
    AppWindow app;
    message(QStringLiteral("Saved"), ERROR_TYPE::success);
    ASSERT_TRUE(banner());
    EXPECT_EQ(kit::View::frame(banner()).topLeft(), QPoint(0, 812)) << "built just below the root view";
    EXPECT_EQ(kit::View::frame(banner()).width(), 375);
    // One line of the message font measures more than 14 points: the banner fits it with 30 to spare.
    const int h = bannerHeight();
    // The text gets 375 - 57 = 318 points of width. The 30 is added before rounding up, so a text
    // 17.2 points high would give a banner of 48.
    EXPECT_EQ(h, int(std::ceil(textBoundingRect(QStringLiteral("Saved"), ErrorView::messageFont(), 375 - 57).height() + 30)));
    EXPECT_EQ(banner()->parentWidget(), app.window.widget());
    EXPECT_EQ(banner()->errorMessage->text(), QStringLiteral("Saved"));
    EXPECT_EQ(banner()->errorMessage->textFormat(), Qt::PlainText) << "the platform's words are never markup";
    EXPECT_EQ(kit::View::backgroundColor(banner()), colors::successBannerColor());

    kit::Clock::advance(0.3);
    EXPECT_EQ(bannerTop(), 812 - h) << "its bottom edge on the root view's bottom";
    kit::Clock::advance(2.9);
    EXPECT_EQ(bannerTop(), 812 - h);
    kit::Clock::advance(0.1);
    EXPECT_EQ(bannerTop(), 812) << "slid out after 3 s";
    // The position already reads 812 when the slide-out starts, but the banner object lives on
    // until the slide is over.
    ASSERT_TRUE(banner());
    kit::Clock::advance(0.5);
    EXPECT_FALSE(banner()) << "removed once the slide-out ends";

    message(QStringLiteral("Again"));
    ASSERT_TRUE(banner());
    EXPECT_EQ(kit::View::frame(banner()).top(), 812) << "a later message builds a new banner";
}

TEST(MessageBanner, ColoursSizesAndKeyboard)
{
    AppWindow app;
    EXPECT_EQ(ErrorView::backgroundColorFor(ERROR_TYPE::error), QColor::fromRgbF(226 / 255.f, 87 / 255.f, 76 / 255.f));
    // Compared with a tolerance because QColor keeps alpha as an integer, which cannot hold 0.9
    // exactly.
    EXPECT_NEAR(ErrorView::backgroundColorFor(ERROR_TYPE::message).alphaF(), 0.9, 0.001);
    // The 7 is cast in rather than named, and must come out with the message colour.
    EXPECT_EQ(ErrorView::backgroundColorFor(ERROR_TYPE(7)), colors::messageBannerColor());

    // Set before the message, since the banner's resting place depends on it. With a banner 90
    // points high the top would be 812 - 90 - 291 = 431 and the bottom 521, where the keyboard
    // begins.
    Singleton::shared().keyboardSize = QSizeF(375, 291);
    const QString longText = QStringLiteral("A rather long message that cannot fit on one line of the banner and so wraps "
                                            "onto several lines, which makes the banner taller than it was.");
    message(longText);
    kit::Clock::advance(0.3);
    const int h = bannerHeight();
    EXPECT_EQ(h, int(std::ceil(textBoundingRect(longText, ErrorView::messageFont(), 375 - 57).height() + 30)));
    EXPECT_GT(h, 70);
    EXPECT_EQ(bannerTop(), 812 - h - 291) << "it ends just above the keyboard";

    // Sends the banner down by the keyboard's 291 points, to the place it would have with no
    // keyboard.
    Singleton::shared().moveErrorMessageWithKeyboard(true);
    kit::Clock::advance(0.1);
    EXPECT_EQ(bannerTop(), 812 - h) << "starts after 0.1 s";
    kit::Clock::advance(0.5);
    EXPECT_EQ(bannerTop(), 812 - h);

    // Cleared by hand to leave the next call without a banner. The view itself is still a child of
    // the window and is destroyed with it.
    Singleton::shared().errorMessageView = nullptr;
    Singleton::shared().moveErrorMessageWithKeyboard(true); // no banner: nothing happens
}

TEST(MessageBanner, SecondMessageKeepsTheFirstHideTime)
{
    AppWindow app;
    message(QStringLiteral("One"));
    kit::Clock::advance(2.0);
    message(QStringLiteral("Two"));
    QPointer<ErrorView> first = banner();
    EXPECT_EQ(first->errorMessage->text(), QStringLiteral("Two"));
    kit::Clock::advance(1.3);
    EXPECT_EQ(bannerTop(), 812) << "3.3 s after the first message it slides out";
    kit::Clock::advance(0.5);
    EXPECT_FALSE(banner());
    // Goes well past 5.3 s, when a hide timed from the second message would fall due, to show that
    // nothing brings a banner back.
    kit::Clock::advance(5);
    EXPECT_FALSE(banner());
}

TEST(MessageBanner, TapHidesAtOnceAndNoLateTimerStrikes)
{
    AppWindow app;
    message(QStringLiteral("Tap me"));
    kit::Clock::advance(0.3);
    kit::Touch::tap(banner());
    kit::Clock::advance(0.5);
    EXPECT_FALSE(banner());
    message(QStringLiteral("Newer"));
    // The second message comes at 0.8 s, so this stops at 4.0 s. That is past 3.3 s, when the
    // tapped banner would have hidden itself, and just short of the new banner's own time at 4.1
    // s.
    kit::Clock::advance(0.3 + 2.9);
    EXPECT_TRUE(banner()) << "the tapped banner's auto-hide is gone with it";
    EXPECT_EQ(bannerTop(), 812 - bannerHeight());
}

TEST(MessageBanner, MessageDuringSlideOutIsShown)
{
    AppWindow app;
    message(QStringLiteral("First"));
    // The slide-out runs from 3.3 s to 3.8 s, so 3.5 s falls in the middle of it. The next check,
    // at 3.8 s, is the moment at which the old slide would have removed the banner.
    kit::Clock::advance(3.3 + 0.2);
    message(QStringLiteral("While leaving"));
    kit::Clock::advance(0.3);
    ASSERT_TRUE(banner()) << "the message is not lost with the leaving banner";
    EXPECT_EQ(banner()->errorMessage->text(), QStringLiteral("While leaving"));
    EXPECT_EQ(bannerTop(), 812 - bannerHeight());
    kit::Clock::advance(3.0 + 0.5);
    EXPECT_FALSE(banner());
}

TEST(MessageBanner, StaleBannerCannotRemoveTheCurrentOne)
{
    AppWindow app;
    message(QStringLiteral("Current"));
    // Never becomes the singleton's current banner, so removing it must leave the one on show in
    // place.
    auto *stale = new ErrorView;
    Singleton::shared().removeErrorView(stale);
    EXPECT_TRUE(banner());
    kit::Dispatch::drainMain();
}

// No AppWindow is made here. The banner is still built, without a parent, and its timers still
// remove it: 4 s is past the 3.8 s a banner lasts.
TEST(MessageBanner, WithoutAWindowNothingFails)
{
    message(QStringLiteral("Nobody sees this"));
    ASSERT_TRUE(banner());
    EXPECT_FALSE(banner()->parentWidget());
    kit::Clock::advance(4);
    EXPECT_FALSE(banner());
}

TEST(ProgressOverlay, ShowsAfterAMomentWhileAnyHoldLives)
{
    AppWindow app;
    auto &overlay = ActivityIndicator::shared();
    // Kept in an optional so that reset() can end the hold at a chosen point of the test.
    std::optional<ActivityIndicator::Hold> first = ActivityIndicator::hold();
    kit::Dispatch::drainMain();
    EXPECT_FALSE(overlay.isShowing());
    kit::Clock::advance(0.09);
    EXPECT_FALSE(overlay.isShowing()) << "not before 0.1 s";
    kit::Clock::advance(0.01);
    ASSERT_TRUE(overlay.isShowing());
    EXPECT_EQ(overlay.parentWidget(), app.window.widget());
    EXPECT_EQ(overlay.geometry(), QRect(0, 0, 375, 812));
    EXPECT_TRUE(overlay.activityIndicator()->isAnimating());
    EXPECT_EQ(overlay.activityIndicator()->geometry().center(), overlay.rect().center());
    EXPECT_EQ(app.window.widget()->childAt(20, 700), &overlay) << "touches stop at the overlay";

    // Another work's end does not lower this one's; a copy keeps what it was copied from.
    std::optional<ActivityIndicator::Hold> second = ActivityIndicator::hold();
    // Copied while the first hold is alive. Once first and second are reset, this copy alone must
    // keep the overlay up.
    std::optional<ActivityIndicator::Hold> copy = *first;
    first.reset();
    second.reset();
    kit::Dispatch::drainMain();
    kit::Clock::advance(0.2);
    EXPECT_TRUE(overlay.isShowing()) << "a copy still holds it";

    // The last copy may go on a worker: the overlay comes down on the main thread.
    std::thread([held = std::exchange(copy, std::nullopt)]() mutable { held.reset(); }).join();
    // The worker has ended by now, and the drain runs the lowering on this thread. std::exchange
    // emptied the optional here, so the worker's copy was the last one; a plain copy would have
    // left a hold behind.
    kit::Dispatch::drainMain();
    EXPECT_FALSE(overlay.isShowing());
    EXPECT_FALSE(overlay.parentWidget());

    // Taken and let go in one step, it never shows.
    (void)ActivityIndicator::hold();
    // The temporary hold died at the end of its own statement, before this drain, so the delayed
    // show finds nothing to show for.
    kit::Dispatch::drainMain();
    kit::Clock::advance(0.2);
    EXPECT_FALSE(overlay.isShowing());
    EXPECT_FALSE(ActivityIndicator::Hold()) << "a default hold holds nothing";
}

namespace {
// A screen that takes the strip out of its view and forgets it; the strip itself lives on.
struct ToastHolder : NoInternetConnectionDelegate {
    // showIn fills this pointer and also reads it: while it is set, a further call opens no second
    // strip.
    QPointer<NoInternetConnectionView> internetToast;
    // Keeps removed strips alive until the holder goes, so a strip is not deleted in the middle of
    // its own call to the delegate.
    std::vector<std::unique_ptr<QWidget>> removed;
    int removals = 0;
    void removeInternetToast() override
    {
        // Counted before the null check, so a repeated removal shows up even when there is no
        // strip left.
        ++removals;
        if (!internetToast)
            return;
        // Detached first, so that the screen no longer owns the strip and the unique_ptr is its
        // only owner.
        internetToast->setParent(nullptr);
        removed.emplace_back(internetToast.data());
        internetToast = nullptr;
    }
};

QString toastText(ToastHolder &h)
{
    return h.internetToast ? h.internetToast->messageLabel->text() : QString();
}
} // namespace

TEST(NoNetworkStrip, OpensShowsTheOfflineTextAndCloses)
{
    QWidget screen;
    screen.resize(375, 812);
    ToastHolder holder;
    kit::UserDefaults::standard().setInteger(QStringLiteral("appCaching"), 1);
    NoInternetConnectionView::showIn(&screen, holder.internetToast, 90, false, &holder);
    ASSERT_TRUE(holder.internetToast);
    auto *first = holder.internetToast.data();
    NoInternetConnectionView::showIn(&screen, holder.internetToast, 90, false, &holder);
    EXPECT_EQ(holder.internetToast, first) << "no second strip while one is held";
    EXPECT_EQ(first->geometry(), QRect(0, 90, 375, 0));
    EXPECT_EQ(toastText(holder), QStringLiteral("No internet connection."));
    kit::Clock::advance(0.4);
    EXPECT_EQ(first->height(), 40);
    kit::Clock::advance(0.5 + 2.0);
    EXPECT_EQ(toastText(holder), QStringLiteral("You can still update the task in offline mode"));
    // The text step takes 0.5 s; the 4 s timer starts when it has ended.
    kit::Clock::advance(0.5 + 3.9);
    EXPECT_EQ(first->height(), 40);
    kit::Clock::advance(0.1);
    EXPECT_EQ(first->height(), 0);
    kit::Clock::advance(0.3);
    EXPECT_FALSE(holder.internetToast);
    EXPECT_EQ(holder.removals, 1);
}

TEST(NoNetworkStrip, SecondTextOnlyWhenCachingAllowsIt)
{
    // Either condition alone rules out the second text: the stored setting at 0, or the caller's
    // flag at true with the setting at 1.
    for (const auto &[caching, cachingOff] : {std::pair{0, false}, std::pair{1, true}}) {
        QWidget screen;
        screen.resize(375, 812);
        ToastHolder holder;
        kit::UserDefaults::standard().setInteger(QStringLiteral("appCaching"), caching);
        NoInternetConnectionView::showIn(&screen, holder.internetToast, 20, cachingOff, &holder);
        // Stops at 2.8 s, 0.1 s before the strip starts to close. It has left its holder by 3.2 s.
        kit::Clock::advance(0.4 + 0.5 + 1.9);
        EXPECT_EQ(holder.internetToast->height(), 40);
        kit::Clock::advance(0.1);
        EXPECT_EQ(toastText(holder), QStringLiteral("No internet connection."));
        kit::Clock::advance(0.3);
        EXPECT_FALSE(holder.internetToast) << "closes 2 s after the text step, caching " << caching;
    }
}

TEST(NoNetworkStrip, DismissedStripsOldTimerSparesTheNewStrip)
{
    QWidget screen;
    screen.resize(375, 812);
    ToastHolder holder;
    NoInternetConnectionView::showIn(&screen, holder.internetToast, 20, false, &holder);
    kit::Clock::advance(0.4 + 0.5);
    // Dismissed at 0.9 s. The closing takes 0.3 s, after which the holder has let go of the strip
    // and showIn can open another.
    holder.internetToast->dismissButton->click();
    kit::Clock::advance(0.3);
    EXPECT_FALSE(holder.internetToast);
    NoInternetConnectionView::showIn(&screen, holder.internetToast, 20, false, &holder);
    QPointer<NoInternetConnectionView> second = holder.internetToast;
    kit::Clock::advance(1.0);
    EXPECT_TRUE(second) << "the first strip's 2 s timer did not close the second";
    EXPECT_EQ(holder.removals, 1);
}
