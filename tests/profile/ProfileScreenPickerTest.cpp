/*
 * Checks how a team or tags are chosen on the profile screen in edit mode. Asking either row's
 * field to begin editing is refused and presents a list picker instead. The tests then call
 * didSelectItem themselves, standing in for the picker's answer. A choice goes into the screen's
 * updatedUserDetails and the row's text, while the session record keeps its value. Keyboard
 * following stops while the picker is up and resumes when the answer arrives, even an empty one.
 */
#include "ProfileScreenFixture.h"

#include "util/DefaultsKeys.h"
#include "widgets/TemplateController.h"

#include "kit/ui/Keyboard.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

using namespace drovel;
using namespace drovel::test;

namespace {

class ProfileScreenPicker : public ProfileScreenFixture {
protected:
    void SetUp() override
    {
        ProfileScreenFixture::SetUp();
        open();
        enterEditMode();
    }
    TemplateController *picker() const { return qobject_cast<TemplateController *>(screen->presentedViewController()); }
    QString team() const
    {
        return screen->updatedUserDetails.teams ? screen->updatedUserDetails.teams->teamName.value_or(QString()) : QString();
    }
    // Whether the screen follows the keyboard now.
    bool followsKeyboard()
    {
        // Posts a keyboard 200 high with zero duration and sees whether the bottom constraint
        // moved. The hide notification goes out only after the comparison, so the next call starts
        // with the keyboard down.
        const double before = screen->tableBottomConstraint;
        kit::NotificationCenter::defaultCenter().post(
            kit::Keyboard::willShowNotification,
            {{kit::Keyboard::frameEndKey, QRectF(0, 500, 375, 200)}, {kit::Keyboard::durationKey, 0.0}});
        const bool follows = screen->tableBottomConstraint != before;
        kit::NotificationCenter::defaultCenter().post(kit::Keyboard::willHideNotification);
        return follows;
    }
};

TEST_F(ProfileScreenPicker, TeamAndTagsRowsOpenTheListPickerNotTheKeyboard)
{
    for (const auto &[row, items, title] : {std::tuple{3, QStringList{"North", "Docklands"}, QString("Team")},
                                            std::tuple{4, QStringList{"Bike", "Fragile"}, QString("Tags")}}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(field(row).becomeFirstResponder());
        EXPECT_FALSE(field(row).isEditing());
        settle();
        TemplateController *list = picker();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(screen->drowDownWithSearch, list);
        EXPECT_EQ(list->itemArray, items);
        EXPECT_EQ(list->placeholderValue, title);
        // The tag carries the row number, which is what didSelectItem takes as its second argument
        // to tell team (3) from tags (4).
        EXPECT_EQ(list->tag, row);
        EXPECT_EQ(list->delegate(), static_cast<TemplateControllerDelegate *>(screen.data()));
        EXPECT_EQ(list->modalPresentationStyle(), kit::ModalPresentationStyle::overCurrentContext);
        EXPECT_FALSE(followsKeyboard());
        screen->dismiss(false);
        settle();
        // An empty text with the third argument true is an answer without a choice. It must still
        // clear drowDownWithSearch and resume keyboard following.
        screen->didSelectItem(QString(), row, true, 0, 0);
        EXPECT_TRUE(followsKeyboard());
        EXPECT_FALSE(screen->drowDownWithSearch);
    }
    // Nothing chosen changes nothing.
    EXPECT_EQ(team(), "North");
    EXPECT_EQ(screen->updatedUserDetails.tags, "Bike");
}

TEST_F(ProfileScreenPicker, AChoiceGoesIntoTheCopyAndItsRow)
{
    ASSERT_FALSE(field(3).becomeFirstResponder());
    settle();
    ASSERT_NE(picker(), nullptr);
    screen->dismiss(false);
    settle();
    screen->didSelectItem("Docklands", 3, false, 0, 1);
    EXPECT_EQ(team(), "Docklands");
    EXPECT_EQ(field(3).text(), "Docklands");
    screen->didSelectItem("Fragile", 4, false, 0, 1);
    EXPECT_EQ(screen->updatedUserDetails.tags, "Fragile");
    EXPECT_EQ(field(4).text(), "Fragile");
    // The session's record keeps its team until a save.
    EXPECT_EQ(Singleton::shared().fleetDetails->teams->teamName, "North");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ProfileScreenPicker, AnEmptyListShowsNoDataFound)
{
    // The session holds this same agent object, so emptying its list here reaches the screen that
    // is already open.
    agent->tagsArray = QStringList();
    EXPECT_FALSE(screen->profileCellShouldBeginEditing(field(4)));
    settle();
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(messages, QStringList{"No data found"});
    EXPECT_TRUE(followsKeyboard());
}

TEST_F(ProfileScreenPicker, OfflineWithoutCachingKeepsTheOldTeam)
{
    kit::Reachability::shared().force(false);
    // The order matters: the refused choice runs first, while the copy still holds North. With
    // caching 1 first, the copy would already be Docklands and the North case would fail.
    for (const auto &[caching, expected] : {std::pair{0, QString("North")}, std::pair{1, QString("Docklands")}}) {
        SCOPED_TRACE(caching);
        messages.clear();
        kit::UserDefaults::standard().setInteger(keys::appCaching, caching);
        screen->didSelectItem("Docklands", 3, false, 0, 1);
        EXPECT_EQ(team(), expected);
        EXPECT_EQ(field(3).text(), expected);
        EXPECT_EQ(messages.isEmpty(), caching == 1);
        if (caching == 0) {
            EXPECT_EQ(messages, QStringList{"Unable to connect with the server. Check your internet connection and try again."});
        }
        EXPECT_TRUE(followsKeyboard());
    }
}

} // namespace
