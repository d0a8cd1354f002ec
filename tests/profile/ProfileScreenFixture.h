#pragma once
#include "support/TestEnvironment.h"

#include "entry/ServerChoice.h"
#include "profile/ProfileHeaderView.h"
#include "profile/ProfileTextView.h"
#include "profile/ProfileViewCell.h"
#include "profile/ProfileViewController.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonArray>
#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace drovel::test {

// A signed-in agent with a team and tags to choose from, the profile pushed on the key window's
// stack, and the message banner recorded. Tests change the agent before opening the screen.
class ProfileScreenFixture : public testing::Test {
protected:
    void SetUp() override
    {
        agent = std::make_shared<FleetInfoDetails>(QJsonObject{
            {"fleet_id", 4242},
            {"name", "Dana Reyes"},
            {"phone", "+61 400 123 456"},
            {"email", "dana.reyes@example.com"},
            {"teams", QJsonArray{QJsonObject{{"team_id", 7}, {"team_name", "North"}}}},
            {"tags", "Bike"},
        });
        agent->showTeams = 1;
        agent->showTags = 1;
        agent->teamsArray = QStringList{"North", "Docklands"};
        agent->tagsArray = QStringList{"Bike", "Fragile"};
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        stack = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
    }
    void TearDown() override { Singleton::setMessagePresenter(&MessageBanner::show); }

    // The screen made by its identifier, as the home screen makes it, and pushed.
    ProfileViewController *open()
    {
        Singleton::shared().fleetDetails = std::shared_ptr<const FleetInfoDetails>(agent);
        screen = qobject_cast<ProfileViewController *>(
            kit::Storyboard(ProfileViewController::storyboardName).instantiateViewController(ProfileViewController::identifier));
        EXPECT_NE(screen, nullptr);
        stack->pushViewController(screen, false);
        settle();
        return screen;
    }
    // The profile section's cell of the row, scrolled into view as the agent would.
    ProfileViewCell *cell(int row) const
    {
        screen->tableView->scrollToRow({0, row}, kit::TableView::ScrollPosition::none);
        return qobject_cast<ProfileViewCell *>(screen->tableView->cellForRow({0, row}));
    }
    ProfileTextView &field(int row) const
    {
        ProfileViewCell *c = cell(row);
        EXPECT_NE(c, nullptr) << "row " << row;
        return *c->textView;
    }
    void enterEditMode()
    {
        screen->editButtonAction();
        settle(0.5);
    }
    static void settle(double seconds = 0)
    {
        kit::Dispatch::drainMain();
        if (seconds > 0)
            kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }
    // The rights of the profile's action type.
    void setProfileRights(bool update, bool updateProfilePic)
    {
        auto rights = std::make_shared<FleetActions>(QJsonObject{{"action_type", 2}});
        rights->update = update;
        rights->updateProfilePic = updateProfilePic;
        agent->fleetActions.insert(2, rights);
    }

    std::shared_ptr<FleetInfoDetails> agent;
    kit::Window window;
    QPointer<kit::NavigationController> stack;
    QPointer<ProfileViewController> screen;
    QStringList messages;
};

} // namespace drovel::test
