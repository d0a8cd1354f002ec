/*
 * Drives the profile screen in edit mode, from single field checks through typing and the return
 * key to the keyboard's effect on the table. Rows are addressed by number: 0 is the name, 1 the
 * phone, and 5, 6 and 7 the old, new and retyped passwords. Typed text passes through a row's text
 * view into the screen's own copy, updatedUserDetails, while the session record in the Singleton
 * must stay as it was. Most tests start in edit mode; the last one opens the screen in view mode
 * and switches by tapping.
 */
#include "ProfileScreenFixture.h"

#include "kit/core/Analytics.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace drovel;
using namespace drovel::test;

namespace {

class ProfileScreenEdit : public ProfileScreenFixture {
protected:
    void SetUp() override
    {
        ProfileScreenFixture::SetUp();
        // Set before open(), so that the screen is built from a record without teams.
        agent->showTeams = 0; // the password rows stay on screen
        open();
        enterEditMode();
    }
    // Types into the row as the keyboard would.
    void type(int row, const QString &text)
    {
        // A fatal assertion in here ends this helper and not the calling test, so a test goes on
        // after a failed type() with the failure recorded.
        ProfileTextView &f = field(row);
        if (!f.isEditing()) {
            ASSERT_TRUE(f.becomeFirstResponder()) << "row " << row;
        }
        ASSERT_TRUE(f.insertText(text)) << "row " << row;
    }
    // Gives an empty string when the row has no cell or its label is hidden. Visibility is asked
    // relative to the cell, so the answer does not depend on whether the window itself is shown.
    QString message(int row) const
    {
        ProfileViewCell *c = cell(row);
        return c && c->labelBelowTextField->isVisibleTo(c) ? c->labelBelowTextField->text() : QString();
    }
    // The event carries the field's name in a parameter whose key is the same as the event's own
    // name.
    static QStringList fieldEvents()
    {
        QStringList values;
        for (const auto &e : kit::Analytics::events())
            if (e.name == "Hamburger_Profile_editfields")
                values << e.parameters.value("Hamburger_Profile_editfields").toString();
        return values;
    }
};

TEST_F(ProfileScreenEdit, FieldChecksMarkTheRowAndAnswer)
{
    // The text goes to the check as an argument, while the three passwords are put into the copy
    // first, because a password check compares against them. " 4001234 " fails as its seven digits
    // do, so the spaces do not count towards the length; eight digits pass. An empty old or new
    // password is accepted, but an empty retyped one fails once a new password is there. Row 6
    // accepts "secret1" when the old password is empty.
    const struct {
        int row;
        const char *text;
        const char *oldPassword;
        const char *newPassword;
        const char *retyped;
        bool valid;
        const char *message;
    } cases[] = {
        {0, "  ", "", "", "", false, "Please enter name"},
        {0, "Dana", "", "", "", true, ""},
        {1, "4001234", "", "", "", false, "Please enter a valid Phone Number"},
        {1, " 4001234 ", "", "", "", false, "Please enter a valid Phone Number"},
        {1, "40012345", "", "", "", true, ""},
        {5, "12345", "12345", "", "", false, "Password must contain atleast 6 characters"},
        {5, "", "", "", "", true, ""},
        {5, "123456", "123456", "", "", true, ""},
        {6, "abc", "secret1", "abc", "", false, "Password must contain atleast 6 characters"},
        {6, "secret1", "secret1", "secret1", "", false, "New password should be different from current password"},
        {6, "secret2", "secret1", "secret2", "", true, ""},
        {6, "secret1", "", "secret1", "", true, ""},
        {6, "", "secret1", "", "", true, ""},
        {7, "secret3", "", "secret2", "secret3", false, "New password and confirm password does not match."},
        {7, "", "", "secret2", "", false, "New password and confirm password does not match."},
        {7, "secret2", "", "secret2", "secret2", true, ""},
        {2, "anything", "", "", "", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " '" << c.text << "'");
        screen->updatedUserDetails.oldPassword = c.oldPassword;
        screen->updatedUserDetails.newPassword = c.newPassword;
        screen->updatedUserDetails.retypePassword = c.retyped;
        // Starts at the opposite of the expected value, so a check that forgot to set the flag
        // would be caught. Row 2 has no rule, and its flag is not looked at.
        screen->isTextFieldValidate = !c.valid;
        EXPECT_EQ(screen->checkEditedField(c.row, c.text), c.valid);
        ProfileViewCell *row = cell(c.row);
        ASSERT_NE(row, nullptr);
        if (!c.valid) {
            EXPECT_EQ(row->underlineColor(), QColor(255, 0, 0));
        }
        // The red underline is expected as soon as the check returns; the message and the row's
        // extra space are read after the queued steps have run.
        settle();
        EXPECT_EQ(message(c.row), c.message);
        if (c.row != 2) {
            EXPECT_EQ(screen->isTextFieldValidate, c.valid);
        }
        EXPECT_EQ(row->bottomConstraint, c.valid ? 0 : 20);
    }
    // The name, the phone and the re-typed password are reported to the analytics service.
    EXPECT_EQ(fieldEvents().count("name"), 2);
    EXPECT_EQ(fieldEvents().count("phone"), 3);
    EXPECT_EQ(fieldEvents().count("password"), 3);
}

TEST_F(ProfileScreenEdit, AMarkedRowGrowsAndShrinksWithItsMessage)
{
    const double plain = screen->heightForRowAt({0, 1});
    screen->checkEditedField(1, "123");
    EXPECT_GT(screen->heightForRowAt({0, 1}), plain);
    // Asks the table itself and not just the screen's height method, which shows that the rows
    // were laid out again. The table's rectangle is in whole pixels, hence the cast.
    EXPECT_EQ(screen->tableView->rectFor({0, 1}).height(), int(screen->heightForRowAt({0, 1})));
    screen->checkEditedField(1, "0400123456");
    EXPECT_DOUBLE_EQ(screen->heightForRowAt({0, 1}), plain);

    // An empty name takes the keyboard back to its row.
    type(1, "9");
    screen->checkEditedField(0, "");
    settle();
    EXPECT_TRUE(field(0).isEditing());
    EXPECT_EQ(message(0), "Please enter name");
}

TEST_F(ProfileScreenEdit, TypingReachesTheCopyAndPasswordsKeepWhatWasTyped)
{
    // Spaces inside the text are kept, so the copy reads "Dana Reyes  Jo". The space at the end of
    // "Jo Park " below is dropped on the way into the copy.
    type(0, "  Jo");
    EXPECT_EQ(screen->updatedUserDetails.name, "Dana Reyes  Jo");
    field(0).selectAll();
    ASSERT_TRUE(field(0).insertText("Jo Park "));
    EXPECT_EQ(screen->updatedUserDetails.name, "Jo Park");
    field(1).setText(QString());
    type(1, " 0400 ");
    EXPECT_EQ(screen->updatedUserDetails.phone, "0400");

    // Three characters, then one deleted.
    type(6, "abc");
    EXPECT_EQ(screen->updatedUserDetails.newPassword, "abc");
    EXPECT_EQ(field(6).displayText(), "***");
    ASSERT_TRUE(field(6).deleteBackward());
    EXPECT_EQ(screen->updatedUserDetails.newPassword, "ab");

    // Several deleted at once, an edit in the middle and a paste keep exactly what was typed.
    ProfileTextView &old = field(5);
    ASSERT_TRUE(old.becomeFirstResponder());
    // The password contains a real asterisk, the character the display uses as its mask, so it
    // must not be mistaken for one. Deleting three characters from index 2 removes "cr*" and
    // leaves "s3t!".
    ASSERT_TRUE(old.insertText("s3cr*t!"));
    old.setSelection(2, 3);
    ASSERT_TRUE(old.deleteBackward());
    EXPECT_EQ(screen->updatedUserDetails.oldPassword, "s3t!");
    old.setCursorPosition(1);
    ASSERT_TRUE(old.insertText("X"));
    EXPECT_EQ(screen->updatedUserDetails.oldPassword, "sX3t!");
    QApplication::clipboard()->setText("p*ste");
    // The paste replaces the first two characters, "sX", with "p*ste". What remains of "sX3t!" is
    // "3t!", which makes eight characters in the copy and eight asterisks on the display.
    old.setSelection(0, 2);
    ASSERT_TRUE(old.paste());
    EXPECT_EQ(screen->updatedUserDetails.oldPassword, "p*ste3t!");
    EXPECT_EQ(old.displayText(), "********");
    EXPECT_EQ(old.text(), screen->updatedUserDetails.oldPassword);

    type(7, "ab");
    EXPECT_EQ(screen->updatedUserDetails.retypePassword, "ab");
    // Nothing of it reached the session record.
    EXPECT_TRUE(Singleton::shared().fleetDetails->oldPassword.isEmpty());
    EXPECT_EQ(Singleton::shared().fleetDetails->name, "Dana Reyes");
}

TEST_F(ProfileScreenEdit, ReturnKeyMovesThroughTheEditableRows)
{
    const struct {
        int from;
        int to; // -1: editing ends
    } chain[] = {{0, 1}, {1, 5}, {5, 6}, {6, 7}, {7, -1}};
    for (const auto &step : chain) {
        SCOPED_TRACE(testing::Message() << "from " << step.from);
        ProfileTextView &from = field(step.from);
        ASSERT_TRUE(from.becomeFirstResponder());
        if (step.to >= 0) {
            // The next row is on screen too.
            screen->tableView->scrollToRow({0, step.to}, kit::TableView::ScrollPosition::none);
        }
        screen->profileCellReturnTapped(from);
        settle();
        // Looks at every editable row, so a row that kept the keyboard beside the new one would
        // also fail. A row without a cell counts as not being edited.
        for (int row : {0, 1, 5, 6, 7}) {
            ProfileViewCell *c = qobject_cast<ProfileViewCell *>(screen->tableView->anyCellAt({0, row}));
            EXPECT_EQ(c && c->textView->isEditing(), row == step.to) << "row " << row;
        }
    }
    // The return key itself is never typed into a row.
    ASSERT_TRUE(field(0).becomeFirstResponder());
    // The line break acts as the return key: the text of row 0 stays free of it and the keyboard
    // moves on to row 1.
    field(0).insertText("\n");
    EXPECT_FALSE(field(0).text().contains('\n'));
    EXPECT_TRUE(field(1).isEditing());
}

TEST_F(ProfileScreenEdit, LeavingEditModeReloadsTheCopyFromTheSession)
{
    EXPECT_TRUE(screen->isEditEnabled);
    EXPECT_EQ(screen->headerView->headerLabel->text(), "EDIT ACCOUNT DETAILS");
    EXPECT_TRUE(screen->headerView->isEditButtonSelected());
    EXPECT_EQ(screen->doneButton->text(), "Save");
    EXPECT_EQ(kit::View::translation(screen->doneButton), QPointF());
    // In edit mode the table ends above the button and the footer, so the Save button covers no
    // row.
    EXPECT_DOUBLE_EQ(screen->tableBottomConstraint, screen->doneButton->height() + screen->footerHeight);
    EXPECT_TRUE(field(0).isEditable());
    EXPECT_FALSE(field(2).isEditable());
    // The picture is kept in the folder named by the environment variable when it is set, and
    // otherwise in the test's own home folder.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : testHome();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + "/profile-edit.png"));

    type(0, "x");
    type(6, "secret9");
    screen->editButtonAction();
    // Moves the clock on as well, so the button's slide is over before its position is read.
    settle(0.5);
    EXPECT_FALSE(screen->isEditEnabled);
    EXPECT_EQ(screen->updatedUserDetails.name, "Dana Reyes");
    EXPECT_TRUE(screen->updatedUserDetails.newPassword.isEmpty());
    EXPECT_EQ(field(0).text(), "Dana Reyes");
    EXPECT_FALSE(field(0).isEditable());
    EXPECT_EQ(screen->headerView->headerLabel->text(), "ACCOUNT DETAILS");
    EXPECT_FALSE(screen->headerView->isEditButtonSelected());
    EXPECT_DOUBLE_EQ(screen->tableBottomConstraint, screen->defaultTableBottomConstraint);
    // In view mode the button is moved down by about its own height or more, where in edit mode it
    // had no shift at all.
    EXPECT_GT(kit::View::translation(screen->doneButton).y(), screen->doneButton->height() - 1);
    const QList<kit::LoggedEvent> events = kit::Analytics::events();
    // Counts the entry into edit mode during SetUp together with the exit above.
    const auto toggles = std::count_if(events.cbegin(), events.cend(), [](const auto &e) { return e.name == "profile_edit"; });
    EXPECT_EQ(toggles, 2);

    // Back in edit mode the copy is fresh again.
    screen->editButtonAction();
    settle(0.5);
    EXPECT_EQ(field(0).text(), "Dana Reyes");
    EXPECT_TRUE(field(6).text().isEmpty());
}

TEST_F(ProfileScreenEdit, KeyboardMovesTheTableBottom)
{
    ASSERT_TRUE(field(7).becomeFirstResponder());
    ASSERT_TRUE(screen->currentRect);
    auto &center = kit::NotificationCenter::defaultCenter();
    // The keyboard is 300 high and the table's bottom goes to 330, which is 30 more than the
    // keyboard's height.
    center.post(kit::Keyboard::willShowNotification,
                {{kit::Keyboard::frameEndKey, QRectF(0, 400, 375, 300)}, {kit::Keyboard::durationKey, 0.25}});
    EXPECT_DOUBLE_EQ(screen->tableBottomConstraint, 330);
    EXPECT_FALSE(screen->currentRect->isEmpty());
    // The clock moves past the 0.25 seconds of the keyboard's animation. The row's rectangle is
    // held until then and emptied afterwards, which is why it is checked on both sides of this
    // step.
    settle(0.3);
    EXPECT_TRUE(screen->currentRect->isEmpty());
    center.post(kit::Keyboard::willHideNotification, {{kit::Keyboard::durationKey, 0.25}});
    EXPECT_DOUBLE_EQ(screen->tableBottomConstraint, screen->doneButton->height() + screen->footerHeight);

    // Once the screen has gone from view it no longer follows the keyboard.
    stack->pushViewController(new kit::ViewController, false);
    settle();
    // The same notification that gave 330 above must now leave the bottom alone, although the
    // screen is still on the stack beneath the new one.
    center.post(kit::Keyboard::willShowNotification,
                {{kit::Keyboard::frameEndKey, QRectF(0, 400, 375, 300)}, {kit::Keyboard::durationKey, 0.25}});
    EXPECT_DOUBLE_EQ(screen->tableBottomConstraint, screen->doneButton->height() + screen->footerHeight);
}

// The screen's background tap puts the keyboard away; a button the finger pressed is no input
// being edited, so the tap stays the button's: "Edit" turns editing on and off, "Save" saves.
using ProfileScreenTaps = ProfileScreenFixture;

TEST_F(ProfileScreenTaps, TheHeadersEditAndTheSaveBarTakeAFingersTap)
{
    // This fixture has no SetUp step that enters edit mode, so the screen opens in view mode and
    // the first tap has to turn editing on.
    open();
    QPointer<QPushButton> edit = screen->headerView ? screen->headerView->editButton : nullptr;
    ASSERT_TRUE(edit);
    // Sends a mouse press and release to the middle of the widget, since a direct click() would go
    // past the screen's background tap. The wait lets the change of mode finish before the next
    // tap.
    const auto tap = [](QWidget *w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle(0.5);
    };
    tap(edit);
    EXPECT_TRUE(screen->isEditEnabled);
    // Nothing changed: "Save" leaves editing, as "Edit" does when tapped again.
    tap(screen->doneButton);
    EXPECT_FALSE(screen->isEditEnabled);
    tap(edit);
    EXPECT_TRUE(screen->isEditEnabled);
    tap(edit);
    EXPECT_FALSE(screen->isEditEnabled);
}

} // namespace
