#pragma once
#include "support/NetTest.h"

#include "profile/SettingViewCell.h"
#include "profile/SettingViewController.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include <QJsonArray>
#include <QStringList>

namespace drovel::test {

// A signed-in agent who drives a car, has the short tone and two rights to exercise; the stand-in
// as the platform; a navigation stack of two screens under the settings screen, as the side menu
// leaves it.
class SettingFixture : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        setAgent({});
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE type) {
            messages << message;
            messageTypes << type;
        });
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        stack->pushViewController(new kit::ViewController, false);
        Singleton::shared().appWindow = &window;
    }
    void TearDown() override
    {
        Singleton::setMessagePresenter(&MessageBanner::show);
        SimTest::TearDown();
    }

    // The agent record, with these keys over the fixture's.
    static void setAgent(const QJsonObject &changes)
    {
        QJsonObject agent{{"fleet_id", 4242},
                          {"name", "Dana Reyes"},
                          {"transport_type", "1"},
                          {"noti_tone", "ping.caf"},
                          {"fleet_rights", QJsonArray{QJsonObject{{"right_text", "Access my data"}, {"right_type", 1}},
                                                      QJsonObject{{"right_text", "Delete my data"}, {"right_type", 2}}}}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            agent.insert(it.key(), it.value());
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(agent);
    }

    // Pushes the screen and, unless told not to, waits for its language list.
    SettingViewController *open(bool waitForLanguages = true)
    {
        auto *screen = qobject_cast<SettingViewController *>(
            kit::Storyboard("Home").instantiateViewController("SettingViewController"));
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        stack->pushViewController(screen, false);
        if (waitForLanguages) {
            EXPECT_TRUE(waitUntil([&] { return screen->errorMessageForLanguage == "You have no supported language"; }, 5000));
            settle();
        }
        return screen;
    }

    static SettingViewCell *cell(SettingViewController *screen, int section, int row)
    {
        screen->tabelView->scrollToRow({section, row}, kit::TableView::ScrollPosition::middle);
        return qobject_cast<SettingViewCell *>(screen->tabelView->cellForRow({section, row}));
    }
    // What the row's value shows: the button's title, "on"/"off" for a switch, "spinner", or "".
    static QString shown(SettingViewController *screen, int section, int row)
    {
        SettingViewCell *c = cell(screen, section, row);
        if (!c)
            return "no cell";
        if (c->activityIndicator->isVisibleTo(c))
            return c->settingButton->isVisibleTo(c) ? "spinner and button" : "spinner";
        if (c->settingSwitch->isVisibleTo(c))
            return c->settingSwitch->isChecked() ? "on" : "off";
        return c->settingButton->isVisibleTo(c) ? c->settingButton->text() : "";
    }

    static void settle(double seconds = 0)
    {
        kit::Dispatch::drainMain();
        if (seconds > 0)
            kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }

    // The parameters of the events logged under the name, oldest first.
    static QList<QVariantMap> analytics(const QString &name)
    {
        QList<QVariantMap> found;
        for (const auto &e : kit::Analytics::events())
            if (e.name == name)
                found << e.parameters;
        return found;
    }
    static QList<QVariantMap> crashReports(const QString &name)
    {
        QList<QVariantMap> found;
        for (const auto &e : kit::CrashReports::events())
            if (e.name == name)
                found << e.parameters;
        return found;
    }

    QStringList messages;
    QList<ERROR_TYPE> messageTypes;
    kit::Window window;
    kit::NavigationController *stack = new kit::NavigationController;
};

} // namespace drovel::test
