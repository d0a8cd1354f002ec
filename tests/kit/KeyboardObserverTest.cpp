/*
 * Shows and hides the keyboard and counts which notifications reach an observer. Handlers are kept
 * per observing object, so observing again replaces the earlier ones, and an empty handler leaves
 * that side unheard.
 */
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/ViewController.h"

#include "support/TestEnvironment.h"

#include <QRectF>
#include <gtest/gtest.h>

using namespace kit;

// A screen follows the keyboard once however often it starts following, and not at all once it stops.
TEST(KeyboardObserver, AScreenHearsEachChangeOnceUntilItStops)
{
    QObject screen;
    int shows = 0;
    int hides = 0;
    QRectF frame;
    const auto follow = [&] {
        Keyboard::observe(&screen, [&](const Notification &n) { ++shows, frame = Keyboard::endFrame(n); },
                          [&](const Notification &) { ++hides; });
    };
    follow();
    follow();
    Keyboard::show(200);
    Keyboard::hide();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(frame.height(), 200);

    // A screen may follow the showing only.
    Keyboard::observe(&screen, [&](const Notification &) { ++shows; }, {});
    Keyboard::show(200);
    Keyboard::hide();
    // Two shows, not three, and still one hide: observing anew dropped both earlier handlers, the
    // one for hiding included.
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(hides, 1);

    Keyboard::stopObserving(&screen);
    Keyboard::show(200);
    Keyboard::hide();
    EXPECT_EQ(shows, 2);
    // The center is shared, so zero also means that no handler was left behind by the repeated
    // calls.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(Keyboard::willShowNotification), 0);
}

TEST(KeyboardObserver, AScreenOffScreenDoesNotMove)
{
    auto *screen = new ViewController;
    int shows = 0;
    Keyboard::observeWhileVisible(screen, [&](const Notification &) { ++shows; }, {});
    Keyboard::show(200);
    EXPECT_EQ(shows, 0);
    // Hidden again first, so that the show after the window appears is a new change.
    Keyboard::hide();
    Window window;
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    Keyboard::show(200);
    EXPECT_EQ(shows, 1);
    Keyboard::hide();
}
