// Saving the profile's edits against the stand-in: what is sent, what reaches the session record
// (only on 200), and the screen after each answer.
#include "ProfileSaveFixture.h"

#include "SimProfile.h"

#include "state/AssignedTeamDetails.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/ui/ImageView.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"

#include "profile/ProfileHeaderView.h"
#include "widgets/navigationBar.h"
#include "support/HeldReply.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

using namespace drovel;

namespace {

class ProfileSave : public test::ProfileSaveFixture {
protected:
    // Puts the screen into edit mode before each test. The analytics log is cleared last, so
    // loggedDone() sees what the test itself caused and not the events of opening the screen.
    void SetUp() override
    {
        ProfileSaveFixture::SetUp();
        screen->isEditEnabled = true;
        screen->setEditMode(true);
        settle(1);
        kit::Analytics::clear();
    }
    // Writes straight into the screen's editable copy, the one doneEditing compares with the
    // session. The default team is the session's own, so edit(name) changes the name alone.
    void edit(const QString &name, const QString &team = QStringLiteral("North"))
    {
        screen->updatedUserDetails.name = name;
        screen->updatedUserDetails.teams->teamName = team;
    }
    // Returns after the reply has been handled, so the screen and the session can be checked right
    // away. It counts requests since the last clearing.
    bool saved() { return waitForRequest("edit_profile_information2"); }
    bool loggedDone() const
    {
        for (const auto &event : kit::Analytics::events())
            if (event.name == "Hamburger_Profile_Done_Editing")
                return true;
        return false;
    }
};

TEST_F(ProfileSave, WithoutChangesSaveOnlyLeavesEditMode)
{
    // The copy is still equal to the session, so the screen returns to view mode without a request
    // and without the analytics event that goes with a real save.
    screen->doneEditing();
    settle(1);
    EXPECT_FALSE(screen->isEditEnabled);
    EXPECT_TRUE(sim.requests("edit_profile_information2").isEmpty());
    EXPECT_FALSE(loggedDone());
}

TEST_F(ProfileSave, A200PutsTheEditsIntoTheSessionAndReturnsToViewMode)
{
    // Kept to show that the save stores another record: this pointer must still say "North"
    // afterwards.
    const auto before = session();
    edit("  Ana  María Lopez ", "South");
    screen->updatedUserDetails.oldPassword = "old-secret";
    screen->updatedUserDetails.newPassword = "new-secret";
    screen->updatedUserDetails.retypePassword = "new-secret";
    sim::SimProfile::of(sim).setNewAccessToken("rotated-token");
    screen->doneEditing();
    ASSERT_TRUE(saved());

    const QJsonObject sent = sim.requests("edit_profile_information2").last().parameters;
    EXPECT_EQ(sent.value("first_name").toString(), "Ana");
    EXPECT_EQ(sent.value("last_name").toString(), "María Lopez");
    EXPECT_EQ(sent.value("team").toString(), "South");
    EXPECT_EQ(sent.value("new_password").toString(), "new-secret");
    EXPECT_TRUE(loggedDone());

    // Only the outer spaces are dropped: the doubled space inside stays in the session's name,
    // although the last name was sent as "María Lopez".
    EXPECT_EQ(session()->name, "Ana  María Lopez");
    EXPECT_EQ(session()->teams->teamName, "South");
    EXPECT_EQ(before->teams->teamName, "North");
    EXPECT_EQ(SessionSecrets::accessToken(), "rotated-token");
    EXPECT_FALSE(screen->isEditEnabled);
    EXPECT_EQ(screen->doneButton->text(), "Save");
    // The password buffers are emptied once saved.
    EXPECT_TRUE(screen->updatedUserDetails.oldPassword.isEmpty());
    EXPECT_TRUE(screen->updatedUserDetails.newPassword.isEmpty());
    EXPECT_TRUE(screen->updatedUserDetails.retypePassword.isEmpty());
}

// The agent's record is the session's: edits the platform took after the profile had gone are
// kept, the rotated token with them.
TEST_F(ProfileSave, EditsTakenAfterTheProfileHasGoneAreKept)
{
    edit("Ana Ruiz", "South");
    sim::SimProfile::of(sim).setNewAccessToken("rotated-token");
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "edit_profile_information2", [&] { screen->doneEditing(); }, [&] { stack->popViewController(false); },
        screen));
    // While the reply is held the session must be unchanged; the edits are not written ahead of
    // the answer.
    ASSERT_EQ(session()->teams->teamName, "North");
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(test::waitUntil([&] {
        // The handling of the reply is queued for the main thread, so the queue has to be run
        // within the wait for the team to change.
        kit::Dispatch::drainMain();
        return session()->teams->teamName == "South";
    }));
    EXPECT_EQ(session()->name, "Ana Ruiz");
    EXPECT_EQ(SessionSecrets::accessToken(), "rotated-token");
}

TEST_F(ProfileSave, AnyOtherAnswerKeepsEditModeTheEditsAndTheSession)
{
    struct Case {
        sim::SimReply reply;
        QStringList banner;
    };
    // Only the status inside the reply counts: 201 is a refusal and shows its own message. A
    // status without a message, and a page that is not JSON although it came with HTTP 200, both
    // get the general text.
    const QList<Case> cases{
        {sim::SimReply::json({{"status", 201}, {"message", "Phone already in use"}}), {"Phone already in use"}},
        {sim::SimReply::json({{"status", 500}}), {somethingWrongTryAgainText()}},
        {sim::SimReply{200, "<html>busy</html>", "text/html"}, {somethingWrongTryAgainText()}},
    };
    for (const Case &c : cases) {
        messages.clear();
        // Without this, saved() would be satisfied by the request of the previous case and return
        // too early.
        sim.clearRequests();
        sim.setReply("edit_profile_information2", c.reply);
        edit("Ana Lopez Ruiz");
        screen->doneEditing();
        ASSERT_TRUE(saved());
        EXPECT_EQ(messages, c.banner);
        EXPECT_TRUE(screen->isEditEnabled);
        EXPECT_EQ(screen->updatedUserDetails.name, "Ana Lopez Ruiz");
        EXPECT_EQ(session()->name, "Ana Lopez");
        EXPECT_EQ(screen->doneButton->text(), "Save");
    }
}

TEST_F(ProfileSave, A101EndsTheSessionAndTheAlertTellsTheAgent)
{
    // A 101 goes further than the refusals above: the record and the token are both dropped, and
    // the reply's text appears in an alert.
    sim.setReply("edit_profile_information2", sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    edit("Ana Lopez Ruiz");
    screen->doneEditing();
    ASSERT_TRUE(saved());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "Session expired");
    EXPECT_FALSE(session());
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
    ASSERT_TRUE(tap("OK"));
    // The session was already gone before the tap, and confirming the alert must not bring it
    // back.
    EXPECT_FALSE(session());
}

TEST_F(ProfileSave, OfflineNothingIsSentAndTheButtonComesBack)
{
    kit::Reachability::shared().force(false);
    edit("Ana Lopez Ruiz");
    screen->doneEditing();
    settle(1);
    EXPECT_TRUE(sim.requests("edit_profile_information2").isEmpty());
    // The missing network is told by the toast. The button has its text back and edit mode stays
    // on, so the agent can try again with the edits in place.
    EXPECT_TRUE(screen->internetToast);
    EXPECT_EQ(screen->doneButton->text(), "Save");
    EXPECT_TRUE(screen->isEditEnabled);
}

TEST_F(ProfileSave, APasswordBrokenRuleStopsTheSave)
{
    // The old password stays empty, so the length rule for the old password breaks although the
    // two new ones match. The save ends before a request is made.
    screen->updatedUserDetails.newPassword = "abcdef";
    screen->updatedUserDetails.retypePassword = "abcdef";
    screen->doneEditing();
    settle(1);
    EXPECT_FALSE(screen->isTextFieldValidate);
    EXPECT_TRUE(sim.requests("edit_profile_information2").isEmpty());
    EXPECT_TRUE(screen->isEditEnabled);
}

} // namespace

// The screen's own controls reach the flows: Save, the bar's log-out button and the camera badge.
TEST_F(ProfileSave, TheScreensControlsStartTheirFlows)
{
    edit("Ana Lopez Ruiz");
    // Clicks the real button instead of calling doneEditing, so a lost connection between the two
    // would show up here.
    screen->doneButton->click();
    EXPECT_TRUE(saved());

    screen->navigation->editButton->click();
    settle();
    ASSERT_TRUE(alert());
    EXPECT_TRUE(alert()->actionTitles().contains("Logout"));
    ASSERT_TRUE(tap("Cancel"));

    ASSERT_TRUE(screen->headerView);
    // The badge is clicked through a mouse event. It reacts because the fixture's agent has no
    // face photo that would lock the picture.
    QTest::mouseClick(screen->headerView->cameraImage.data(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), "Upload Image From");
    ASSERT_TRUE(tap("Cancel"));
}
