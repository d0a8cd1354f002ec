/*
 * Checks the strip that warns of disabled notifications: a tap looks up the permission, may open
 * the settings page, and has the delegate remove the strip, while the close button removes it
 * straight away. The permission answer comes on another queue and is handed to the main thread, so
 * each test calls answerPermission() before it reads the outcome of a tap. The delegate owns the
 * strip and destroys it from inside the strip's own call.
 */
#include "widgets/TopWarningView.h"

#include "kit/ui/Application.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Nib.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace drovel;
using Permission = kit::Device::NotificationPermission;

namespace {
// The home screen's part: removes the strip, noting the thread it was told on.
struct Home : WarningViewDelegate {
    std::unique_ptr<TopWarningView> strip;
    int hides = 0;
    bool onMain = false;
    void hideTopWarning() override
    {
        ++hides;
        onMain = kit::Dispatch::isMainThread();
        // Destroys the strip while it is still calling this method, so the strip must not use its
        // own members after the call.
        strip.reset();
    }
};

void loadStrip(Home &home)
{
    home.strip.reset(kit::Nib::loadFirst<TopWarningView>(QStringLiteral("TopWarningView")));
    ASSERT_TRUE(home.strip);
    // The delegate is set before the strip is shown, so no click can come before it. Loading again
    // replaces the strip held so far.
    home.strip->delegate = &home;
    home.strip->show();
}

// The notification centre answers on its own queue; the strip's hop to the main thread then runs.
void answerPermission()
{
    // Waits until the centre has answered, since draining earlier would find nothing queued. The
    // second drain runs what the first may have queued in turn.
    kit::Device::waitForNotificationCenter();
    kit::Dispatch::drainMain();
    kit::Dispatch::drainMain();
}
} // namespace

TEST(TopWarningView, ATapChecksThePermissionAndOnlyAnAuthorisedOneSkipsTheSettingsPage)
{
    const std::pair<Permission, bool> cases[] = {{Permission::Authorized, false},
                                                 {Permission::Denied, true},
                                                 {Permission::Provisional, true},
                                                 {Permission::NotDetermined, true}};
    for (const auto &[permission, opensSettings] : cases) {
        kit::Device::setNotificationPermission(permission);
        // The list of opened addresses grows from case to case, so the part added after this count
        // is what gets compared.
        const auto openedBefore = kit::Application::openedURLs().size();
        Home home;
        loadStrip(home);
        // Sent to the window, not to a widget, so the normal lookup of the widget under the point
        // takes part in the test.
        QTest::mouseClick(home.strip->windowHandle(), Qt::LeftButton, {}, QPoint(home.strip->width() / 2, 10));
        answerPermission();
        EXPECT_EQ(home.hides, 1) << int(permission);
        EXPECT_TRUE(home.onMain) << "handed to the main thread before the strip is removed";
        const auto opened = kit::Application::openedURLs().mid(openedBefore);
        EXPECT_EQ(opened, opensSettings ? QList<QUrl>{QUrl(kit::Application::openSettingsURLString)} : QList<QUrl>{})
            << int(permission);
    }
}

TEST(TopWarningView, TheIconIsPartOfTheStripAndCloseOnlyRemovesIt)
{
    kit::Device::setNotificationPermission(Permission::Denied);
    Home home;
    loadStrip(home);
    EXPECT_EQ(home.strip->centreLabelView->text(), QStringLiteral("Notifications disabled, please click here to enable it"));
    EXPECT_EQ(home.strip->centreLabelView->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(home.strip->leftWarningButton->icon().isNull()) << "warningImage from the bundle";
    EXPECT_FALSE(home.strip->closeButton->icon().isNull());

    // The point is worked out before the click, since the strip is gone after it.
    const QPoint icon = home.strip->leftWarningButton->geometry().center();
    QTest::mouseClick(home.strip->windowHandle(), Qt::LeftButton, {}, icon);
    answerPermission();
    EXPECT_EQ(home.hides, 1);
    EXPECT_EQ(kit::Application::openedURLs().size(), 1);

    loadStrip(home);
    const QPoint close = home.strip->closeButton->geometry().center();
    QTest::mouseClick(home.strip->windowHandle(), Qt::LeftButton, {}, close);
    EXPECT_EQ(home.hides, 2) << "at once: no permission check";
    answerPermission();
    EXPECT_EQ(home.hides, 2);
    EXPECT_EQ(kit::Application::openedURLs().size(), 1) << "and no settings page";
}

TEST(TopWarningView, WithoutADelegateTheSettingsPageStillOpensAndAGoneStripHearsNothing)
{
    kit::Device::setNotificationPermission(Permission::Denied);
    auto strip = std::unique_ptr<TopWarningView>(kit::Nib::loadFirst<TopWarningView>(QStringLiteral("TopWarningView")));
    // Without a delegate nobody removes the strip, so both actions can be called on the same one.
    strip->moveToSettings();
    strip->closeButtonAction();
    answerPermission();
    EXPECT_EQ(kit::Application::openedURLs().size(), 1);

    Home home;
    loadStrip(home);
    home.strip->moveToSettings();
    // The permission is looked up asynchronously, so the delegate hears nothing until the main
    // queue is drained.
    EXPECT_EQ(home.hides, 0) << "never before the call returns";
    home.strip.reset(); // removed before the answer came
    answerPermission();
    EXPECT_EQ(home.hides, 0);
}
