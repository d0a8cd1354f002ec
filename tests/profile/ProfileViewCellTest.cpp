/*
 * Loads a profile row cell from its nib for each test, configures it as one row or another, and
 * compares what it shows, which edits it accepts and what it passes on. Editing runs from the text
 * view through the cell, which applies the limits of the row, to the delegate, played here by a
 * recording screen. The tag of the text view tells the screen which row is meant, so it has to be
 * set before editing starts. The email and plan rows take their values from the agent held in the
 * shared Singleton, which the tests fill first.
 */
#include "profile/ProfileViewCell.h"

#include "profile/ProfileViewCellDelegate.h"
#include "profile/ProfileViewController.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// The screen's side of the row, recorded.
struct FakeScreen : ProfileViewCellDelegate {
    // Answers the question whether editing may begin; false plays a screen that opens a picker
    // instead of the keyboard.
    bool allowBegin = true;
    QList<int> beganRows;
    QStringList typed;
    int returns = 0;
    QList<QPair<int, QString>> checked;

    bool profileCellShouldBeginEditing(ProfileTextView &view) override
    {
        // The tag is noted before the answer is given, so a refused start is listed as well.
        beganRows << view.tag();
        return allowBegin;
    }
    void profileCellTextDidChange(ProfileTextView &view) override { typed << view.text(); }
    void profileCellReturnTapped(ProfileTextView &) override { ++returns; }
    bool checkEditedField(int row, const QString &text) override
    {
        // Each finished edit is kept with its row and accepted, so nothing here stands in the way
        // of editing ending.
        checked << qMakePair(row, text);
        return true;
    }
};

class ProfileViewCellTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A new cell for each test, so colours, messages and tags of one test cannot leak into the
        // next.
        cell.reset(kit::Nib::loadFirst<ProfileViewCell>(ProfileViewCell::nibName));
        ASSERT_TRUE(cell);
        cell->delegate = &screen;
        cell->resize(375, 80);
    }

    // The row ready for typing, as the screen configures it in edit mode.
    ProfileTextView &editing(int tag, const std::function<void(ProfileViewCell &)> &configure)
    {
        // Ends an edit a previous call may have left open, so that becomeFirstResponder below
        // starts a new one under the new tag. A test can therefore call this helper several times
        // on the same cell.
        cell->textView->resignFirstResponder();
        cell->textView->setTag(tag);
        configure(*cell);
        // The helper returns a reference, and gtest's ASSERT macros work only in functions
        // returning void, hence EXPECT.
        EXPECT_TRUE(cell->textView->becomeFirstResponder());
        return *cell->textView;
    }

    // Declared before the cell, which keeps a pointer to it, and so destroyed after it.
    FakeScreen screen;
    std::unique_ptr<ProfileViewCell> cell;
};

// What a configured row shows.
struct Shown {
    QString value;
    QString message; // empty: hidden
    QColor underline;
    bool placeholder;
    bool editable;
};

// Runs each configure method in view and edit mode on one cell and compares value, message,
// colours, placeholder, lock and gap with a table.
TEST_F(ProfileViewCellTest, ChecksAndColoursOfEachRow)
{
    const QColor rest = ProfileViewCell::underlineAtRest;
    const QColor invalid = ProfileViewCell::underlineInvalid;
    const QString tooShort = passwordTooShortText();
    struct Case {
        const char *what;
        std::function<void(ProfileViewCell &)> configure;
        Shown shown;
    };
    const QString phoneMessage = enterAValidText() + " " + phoneNumberText();
    // Several cases sit on either side of a limit: 7 phone digits are refused and 8 accepted, 5
    // password characters are refused and 6 accepted. Surrounding blanks do not count: "  5550123
    // \n" has 11 characters, still fails as 7 digits, and is shown unchanged. An empty retyped
    // password passes only while the new one is empty too. A taken name gets the message red for
    // its underline, not the colour of invalid input.
    const Case cases[] = {
        {"name, view mode, empty", [](auto &c) { c.configureNameRow(false, "", true); }, {"-", "", rest, false, false}},
        {"name, empty", [](auto &c) { c.configureNameRow(true, "", true); },
         {"", enterNameText(), invalid, true, true}},
        {"name, given", [](auto &c) { c.configureNameRow(true, "Mia Chen", true); }, {"Mia Chen", "", rest, false, true}},
        {"name, taken", [](auto &c) { c.configureNameRow(true, "Mia", false); },
         {"Mia", nameTakenText(), ProfileViewCell::messageRed, false, true}},
        {"phone, view mode, empty", [](auto &c) { c.configurePhoneRow(false, ""); }, {"-", "", rest, false, false}},
        {"phone, empty", [](auto &c) { c.configurePhoneRow(true, ""); }, {"", "", rest, true, true}},
        {"phone, 7 digits", [](auto &c) { c.configurePhoneRow(true, "5550123"); },
         {"5550123", phoneMessage, invalid, false, true}},
        {"phone, 7 digits in blanks", [](auto &c) { c.configurePhoneRow(true, "  5550123 \n"); },
         {"  5550123 \n", phoneMessage, invalid, false, true}},
        {"phone, 8 digits", [](auto &c) { c.configurePhoneRow(true, "55501234"); }, {"55501234", "", rest, false, true}},
        {"old password, view mode", [](auto &c) { c.configureOldPasswordRow(false, ""); },
         {"******", "", rest, false, false}},
        {"old password, empty", [](auto &c) { c.configureOldPasswordRow(true, ""); }, {"", "", rest, true, true}},
        {"old password, 5", [](auto &c) { c.configureOldPasswordRow(true, "abcde"); },
         {"*****", tooShort, invalid, false, true}},
        {"old password, 6", [](auto &c) { c.configureOldPasswordRow(true, "abcdef"); },
         {"******", "", rest, false, true}},
        {"new password, empty", [](auto &c) { c.configureNewPasswordRow(true, "", "abcdef"); },
         {"", "", rest, true, true}},
        {"new password, 3", [](auto &c) { c.configureNewPasswordRow(true, "abc", ""); },
         {"***", tooShort, invalid, false, true}},
        {"new password, same as old", [](auto &c) { c.configureNewPasswordRow(true, "abcdef", "abcdef"); },
         {"******", samePasswordText(), invalid, false, true}},
        {"new password, differs", [](auto &c) { c.configureNewPasswordRow(true, "abcdeg", "abcdef"); },
         {"******", "", rest, false, true}},
        {"retyped, both empty", [](auto &c) { c.configureRetypePasswordRow(true, "", ""); }, {"", "", rest, true, true}},
        {"retyped, equal", [](auto &c) { c.configureRetypePasswordRow(true, "abcdef", "abcdef"); },
         {"******", "", rest, false, true}},
        {"retyped, empty against new", [](auto &c) { c.configureRetypePasswordRow(true, "", "abcdef"); },
         {"", diffPasswordText(), invalid, false, true}},
        {"retyped, differs", [](auto &c) { c.configureRetypePasswordRow(true, "abcdeg", "abcdef"); },
         {"******", diffPasswordText(), invalid, false, true}},
        {"team", [](auto &c) { c.configureListRow(true, "North", teamText()); }, {"North", "", rest, false, true}},
        {"tags, view mode", [](auto &c) { c.configureListRow(false, "", tagsText()); }, {"", "", rest, false, false}},
    };
    for (const auto &c : cases) {
        // One cell for every case, as reuse does: each configure sets all it touches.
        c.configure(*cell);
        // The displayed text is compared, not the stored one, so password rows appear as stars.
        EXPECT_EQ(cell->textView->displayText(), c.shown.value) << c.what;
        EXPECT_EQ(cell->labelBelowTextField->isHidden(), c.shown.message.isEmpty()) << c.what;
        // The text matters only while the label is visible; a hidden label may keep an old one.
        if (!c.shown.message.isEmpty())
            EXPECT_EQ(cell->labelBelowTextField->text(), c.shown.message) << c.what;
        // The gap below the value is open exactly when a message is shown, otherwise the row would
        // keep an empty strip.
        EXPECT_EQ(cell->bottomConstraint, c.shown.message.isEmpty() ? 0 : 20) << c.what;
        EXPECT_EQ(cell->underlineColor(), c.shown.underline) << c.what;
        EXPECT_EQ(cell->isPlaceholderShown(), c.shown.placeholder) << c.what;
        EXPECT_EQ(cell->textView->isEditable(), c.shown.editable) << c.what;
        // The lock is the opposite of editable, and the two must change together.
        EXPECT_EQ(cell->isLockShown(), !c.shown.editable) << c.what;
        EXPECT_EQ(cell->valueColor(), c.shown.editable ? ProfileViewCell::editableText : ProfileViewCell::readOnlyText)
            << c.what;
        EXPECT_EQ(cell->leftImage->templateTint(), cell->valueColor()) << c.what;
    }
}

TEST_F(ProfileViewCellTest, CaptionsPlaceholdersAndIcons)
{
    cell->configureNameRow(true, "", true);
    EXPECT_EQ(cell->placeHolderLabel->text(), enterText() + " " + nameText());
    EXPECT_EQ(cell->cellLabel->text(), nameText());
    EXPECT_FALSE(cell->leftImage->image().isNull());
    // The return key moves on to the next field from the name, but finishes at the retyped
    // password further down.
    EXPECT_EQ(cell->textView->returnKeyType(), Qt::EnterKeyNext);

    // The given text has eight characters and the row shows six stars, so not even the length of a
    // password can be read in view mode.
    cell->configureOldPasswordRow(false, "anything");
    EXPECT_EQ(cell->cellLabel->text(), passwordHintText());
    EXPECT_EQ(cell->textView->text(), "******") << "view mode shows nothing of the password";
    cell->configureOldPasswordRow(true, "pw");
    EXPECT_EQ(cell->cellLabel->text(), oldPasswordText());
    EXPECT_TRUE(cell->textView->isSecureTextEntry());

    cell->configureRetypePasswordRow(true, "", "");
    EXPECT_EQ(cell->textView->returnKeyType(), Qt::EnterKeyDone);

    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->email = QStringLiteral("mia@example.org");
    // The email row takes no argument and reads the agent from here, so this has to be set before
    // it is configured.
    Singleton::shared().fleetDetails = agent;
    cell->configureEmailRow();
    EXPECT_EQ(cell->textView->text(), "mia@example.org");
    EXPECT_FALSE(cell->textView->isEditable());
    EXPECT_FALSE(cell->textView->isSecureTextEntry()) << "a reused password cell is plain again";
    // An empty pointer is the state without an agent; the row must cope with it and show an empty
    // value.
    Singleton::shared().fleetDetails = std::shared_ptr<FleetInfoDetails>();
    cell->configureEmailRow();
    EXPECT_EQ(cell->textView->text(), "") << "no agent, no address, no failure";
}

TEST_F(ProfileViewCellTest, SubscriptionRows)
{
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->subscriptionPlanName = QStringLiteral("Gold");
    // -1 stands for no limit and is shown as "Unlimited"; 25 further down is shown as the plain
    // number.
    agent->numberOfTasksInSubscriptedPlan = -1;
    agent->callTaskAs = QStringLiteral("Delivery");
    Singleton::shared().fleetDetails = agent;

    cell->configurePlanRow(SubscriptionPlanFields::planName);
    EXPECT_EQ(cell->textView->text(), "Gold");
    // An invalid colour means no tint at all, unlike the description row, whose icon takes the
    // read-only colour.
    EXPECT_FALSE(cell->leftImage->templateTint().isValid()) << "the plan icon keeps its colours";
    EXPECT_TRUE(cell->isLockShown());

    cell->configurePlanRow(SubscriptionPlanFields::numberOfTasks);
    // The agent's own word for a task goes into the caption in lower case: "Delivery" becomes
    // "delivery(s)".
    EXPECT_EQ(cell->cellLabel->text(), maxNumberOfText() + " delivery(s)");
    EXPECT_EQ(cell->textView->text(), "Unlimited");
    // The Singleton shares this object, so a changed field shows at the next configure without
    // storing the agent again.
    agent->numberOfTasksInSubscriptedPlan = 25;
    // With no word of its own, the caption falls back to the general word for a task, also in
    // lower case.
    agent->callTaskAs.clear();
    cell->configurePlanRow(SubscriptionPlanFields::numberOfTasks);
    EXPECT_EQ(cell->textView->text(), "25");
    EXPECT_EQ(cell->cellLabel->text(), maxNumberOfText() + " " + taskText().toLower() + "(s)");

    cell->configurePlanRow(SubscriptionPlanFields::planDescription);
    EXPECT_EQ(cell->cellLabel->text(), descriptionText());
    EXPECT_EQ(cell->leftImage->templateTint(), ProfileViewCell::readOnlyText);

    struct Dates { QString start, end, shown; };
    // Two different days give a range, and two times on the same day give that day once. Identical
    // start and end strings come back raw, unformatted. An unreadable end leaves the dash with
    // nothing behind it, and two unreadable dates give an empty value.
    const Dates dates[] = {
        {"2026-01-05T10:00:00.000Z", "2026-02-05T10:00:00.000Z", "05 Jan 2026 - 05 Feb 2026"},
        {"2026-01-05T10:00:00.000Z", "2026-01-05T10:00:00.000Z", "2026-01-05T10:00:00.000Z"},
        {"2026-01-05T10:00:00.000Z", "soon", "05 Jan 2026 - "},
        {"2026-01-05T10:00:00.000Z", "2026-01-05T18:00:00.000Z", "05 Jan 2026"},
        {"never", "soon", ""},
    };
    for (const auto &d : dates) {
        agent->startDateOfSubscriptionPlan = d.start;
        agent->endDateOfSubscriptionPlan = d.end;
        cell->configurePlanRow(SubscriptionPlanFields::validityOfPlan);
        EXPECT_EQ(cell->textView->text(), d.shown) << d.start.toStdString() << " " << d.end.toStdString();
    }
}

TEST_F(ProfileViewCellTest, LengthLimitsCountTheTextAfterTheEdit)
{
    // Exactly at the limit for a name, so that the first extra character is already too much.
    const QString thirty(30, QLatin1Char('n'));
    ProfileTextView &name = editing(ProfileViewCell::nameRow, [&](auto &c) { c.configureNameRow(true, thirty, true); });
    EXPECT_FALSE(name.insertText(QStringLiteral("x"))) << "a 31st character";
    // Three characters go and three come: 30 - 3 + 3 = 30, still within the limit. Counting the
    // text before the edit would wrongly refuse this.
    name.setSelection(10, 3);
    EXPECT_TRUE(name.insertText(QStringLiteral("xyz"))) << "a selection overtyped at the limit";
    EXPECT_EQ(name.text().size(), 30);
    // One character goes and two come, 30 - 1 + 2 = 31, so the edit is refused and the text stays.
    name.setSelection(0, 1);
    EXPECT_FALSE(name.insertText(QStringLiteral("ab"))) << "one over after the edit";
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    // The six characters of "pasted" replace six, so a paste follows the same sum as typing.
    name.setSelection(0, 6);
    EXPECT_TRUE(name.paste()) << "a paste over as much as it brings";
    name.setCursorPosition(30);
    EXPECT_TRUE(name.deleteBackward()) << "deleting is always allowed";
    EXPECT_EQ(name.text().size(), 29);

    ProfileTextView &phone = editing(ProfileViewCell::phoneRow, [](auto &c) { c.configurePhoneRow(true, "+44 20 7946 0958"); });
    EXPECT_EQ(phone.text().size(), 16);
    EXPECT_FALSE(phone.insertText(QStringLiteral("1"))) << "a 17th character";
    // Covers "+44", so three characters replace three and the number stays at its limit of 16.
    phone.setSelection(0, 3);
    EXPECT_TRUE(phone.insertText(QStringLiteral("+33")));
    EXPECT_EQ(phone.text(), "+33 20 7946 0958");

    // Characters as people see them: an accented name of 30 letters is 30, whatever its code units.
    const QString accented = QString(QStringLiteral("e\u0301")).repeated(29);
    // The name starts with 29 accented letters, 58 code units. One more makes 30 characters and is
    // accepted; the plain "e" after it would be the 31st. A limit on code units would have refused
    // both.
    ProfileTextView &wide = editing(ProfileViewCell::nameRow, [&](auto &c) { c.configureNameRow(true, accented, true); });
    EXPECT_TRUE(wide.insertText(QStringLiteral("e\u0301")));
    EXPECT_FALSE(wide.insertText(QStringLiteral("e")));
}

TEST_F(ProfileViewCellTest, NoLeadingBlankInAName)
{
    ProfileTextView &name = editing(ProfileViewCell::nameRow, [](auto &c) { c.configureNameRow(true, "", true); });
    EXPECT_FALSE(name.insertText(QStringLiteral(" ")));
    EXPECT_FALSE(name.insertText(QStringLiteral(" Mia")));
    EXPECT_TRUE(name.insertText(QStringLiteral("Mia")));
    EXPECT_TRUE(name.insertText(QStringLiteral(" "))) << "a blank after other characters";
    // Selects "Mia " as a whole, so the blank would become the first and only character of the
    // result. The same blank was accepted a step earlier, when it followed other characters.
    name.selectAll();
    EXPECT_FALSE(name.insertText(QStringLiteral(" "))) << "overtyping the whole name leaves it empty before";
    EXPECT_EQ(name.text(), "Mia ");

    ProfileTextView &phone = editing(ProfileViewCell::phoneRow, [](auto &c) { c.configurePhoneRow(true, ""); });
    EXPECT_TRUE(phone.insertText(QStringLiteral(" "))) << "only the name refuses it";
}

TEST_F(ProfileViewCellTest, EditingEventsReachTheScreen)
{
    ProfileTextView &view = editing(ProfileViewCell::newPasswordRow,
                                    [](auto &c) { c.configureNewPasswordRow(true, "", ""); });
    EXPECT_EQ(screen.beganRows, QList<int>{ProfileViewCell::newPasswordRow});
    EXPECT_EQ(cell->underlineColor(), ProfileViewCell::underlineEditing);
    EXPECT_TRUE(cell->isPlaceholderShown());

    QTest::keyClicks(&view, QStringLiteral("ab"));
    EXPECT_FALSE(cell->isPlaceholderShown());
    // The screen gets the real characters after each key, although the row displays only stars.
    EXPECT_EQ(screen.typed, (QStringList{"a", "ab"})) << "the screen reads the typed password";
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(screen.returns, 1);
    // The return key is reported to the screen and the edit itself is refused, so the value stays
    // on one line.
    EXPECT_EQ(view.text(), "ab") << "no new line";
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(cell->isPlaceholderShown());

    QTest::keyClicks(&view, QStringLiteral("xyz"));
    view.resignFirstResponder();
    // Only the resign just above is counted: the one inside the helper came before editing had
    // begun and reports nothing.
    ASSERT_EQ(screen.checked.size(), 1);
    EXPECT_EQ(screen.checked[0], qMakePair(int(ProfileViewCell::newPasswordRow), QStringLiteral("xyz")));
}

// The colour depends on the tag, since both cases use the same configure call, and it is set even
// though the screen refuses the start.
TEST_F(ProfileViewCellTest, BeginningToEditColoursTheUnderlineByRow)
{
    screen.allowBegin = false;
    struct Case { int tag; QColor underline; };
    for (const Case &c : {Case{ProfileViewCell::teamRow, ProfileViewCell::underlineAtRest},
                          Case{ProfileViewCell::tagsRow, ProfileViewCell::underlineEditing}}) {
        // The tag comes first, because it decides the colour once editing is asked for.
        cell->textView->setTag(c.tag);
        cell->configureListRow(true, "North", teamText());
        EXPECT_FALSE(cell->textView->becomeFirstResponder()) << "the screen opens its picker instead";
        EXPECT_EQ(cell->underlineColor(), c.underline) << c.tag;
    }

    // Without a screen nothing would keep the value: the row does not edit, and the rest still holds.
    cell->delegate = nullptr;
    cell->textView->setTag(ProfileViewCell::nameRow);
    cell->configureNameRow(true, "Mia", true);
    EXPECT_FALSE(cell->textView->becomeFirstResponder());
}

TEST_F(ProfileViewCellTest, AMessageOpensTheGapAndGrowsTheRow)
{
    cell->configurePhoneRow(true, "55501234");
    // The height without a message is taken as the base, so the comparison does not depend on
    // fonts or margins.
    const int plain = cell->heightForWidth(375);
    cell->showMessage(QStringLiteral("Checked"), ProfileViewCell::messageRed);
    EXPECT_EQ(cell->heightForWidth(375), plain + 20);
    EXPECT_EQ(cell->underlineColor(), ProfileViewCell::messageRed);
    cell->hideMessage();
    EXPECT_EQ(cell->heightForWidth(375), plain);

    // A long value wraps, and the row grows with it.
    cell->configureListRow(false, QString(200, QLatin1Char('w')).replace(10, 1, ' '), tagsText());
    EXPECT_GT(cell->heightForWidth(375), plain);
}

} // namespace
