/*
 * Types, selects, pastes and cuts in a shown text view, then compares the text it keeps, the text
 * it displays and what it asked its delegate. The fixture installs the recorder and starts editing
 * before each test, because the view takes no edits outside editing. An edit goes to
 * shouldChangeText first and to textViewDidChange only once accepted, while setText from the
 * program skips the question. Later steps in a test build on the text and cursor that earlier ones
 * left.
 */
#include "profile/ProfileTextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// Records what the view asks; refuses edits the test names.
struct Recorder : ProfileTextViewDelegate {
    bool allowBegin = true;
    // Left empty it accepts each change, so a test sets it only to refuse something.
    std::function<bool(const ProfileTextChange &)> allowChange;
    QList<ProfileTextChange> asked;
    int changed = 0;
    int ended = 0;

    bool textViewShouldBeginEditing(ProfileTextView &) override { return allowBegin; }
    bool shouldChangeText(ProfileTextView &, const ProfileTextChange &change) override
    {
        // Stored before the answer is worked out, so refused changes are in the list too.
        asked << change;
        return !allowChange || allowChange(change);
    }
    void textViewDidChange(ProfileTextView &) override { ++changed; }
    bool textViewShouldEndEditing(ProfileTextView &) override
    {
        ++ended;
        return true;
    }
};

class ProfileTextViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.setDelegate(&recorder);
        view.resize(240, 30);
        view.show();
        // A fatal failure here makes gtest skip the test body, which would otherwise type into a
        // view that is not editing.
        ASSERT_TRUE(view.becomeFirstResponder());
    }

    void type(const QString &text) { QTest::keyClicks(&view, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&view, k, m); }

    // Declared before the view so that it is destroyed after it: the view was given its address.
    Recorder recorder;
    ProfileTextView view;
};

TEST_F(ProfileTextViewTest, PasswordKeepsExactlyWhatWasTypedThroughEveryKindOfEdit)
{
    view.setSecureTextEntry(true);
    type(QStringLiteral("secret12"));
    EXPECT_EQ(view.text(), "secret12");
    EXPECT_EQ(view.displayText(), "********");

    // Several characters deleted from the end, one by one and as a selection.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(view.text(), "secret");
    // The arguments are start and length: 2 and 3 cover "cre" in "secret", which leaves "set".
    view.setSelection(2, 3);
    key(Qt::Key_Delete);
    EXPECT_EQ(view.text(), "set");

    // An edit in the middle: the cursor moved between characters it cannot see.
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    type(QStringLiteral("X"));
    EXPECT_EQ(view.text(), "sXet");

    // A paste over a selection, and one at the cursor.
    QGuiApplication::clipboard()->setText(QStringLiteral("p*ss"));
    // Positions 1 and 2 of "sXet" hold "Xe", so the paste gives "s", "p*ss", "t". The star in the
    // pasted text is a real character and must not be mixed up with the mask.
    view.setSelection(1, 2);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.text(), "sp*sst");
    EXPECT_EQ(view.displayText(), "******");
    view.setCursorPosition(view.text().size());
    EXPECT_TRUE(view.paste());
    EXPECT_EQ(view.text(), "sp*sstp*ss");

    // Select all and retype.
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("new"));
    EXPECT_EQ(view.text(), "new");
    EXPECT_EQ(view.displayText(), "***");
}

TEST_F(ProfileTextViewTest, PasswordNeverLeavesTheView)
{
    view.setSecureTextEntry(true);
    type(QStringLiteral("hunter2"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(view.text(), "hunter2") << "cut does not delete what it may not copy";
    EXPECT_TRUE(view.inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
    EXPECT_TRUE(view.inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhHiddenText);

    // Leaving password mode shows the text again (the view-mode row).
    view.setSecureTextEntry(false);
    EXPECT_EQ(view.displayText(), "hunter2");
}

TEST_F(ProfileTextViewTest, OneStarPerCharacterAsPeopleSeeThem)
{
    view.setSecureTextEntry(true);
    // An emoji with a skin tone and an "e" with a combining accent: two characters, six code units.
    const QString typed = QStringLiteral("\U0001F44D\U0001F3FDe\u0301");
    view.insertText(typed);
    EXPECT_EQ(view.displayText(), "**");
    EXPECT_EQ(ProfileTextView::characterCount(typed), 2);
    // One key press takes the "e" and its accent together, two code units, so no lone accent is
    // left behind.
    key(Qt::Key_Backspace);
    EXPECT_EQ(view.text(), QStringLiteral("\U0001F44D\U0001F3FD")) << "a whole character goes";
}

TEST_F(ProfileTextViewTest, EveryEditIsAskedFirstAndARefusedOneChangesNothing)
{
    view.setText(QStringLiteral("abcd"));
    view.setSelection(1, 2);
    recorder.allowChange = [](const ProfileTextChange &c) { return c.replacement != QLatin1String("!"); };
    EXPECT_FALSE(view.insertText(QStringLiteral("!")));
    EXPECT_EQ(view.text(), "abcd");
    EXPECT_EQ(recorder.changed, 0);
    ASSERT_EQ(recorder.asked.size(), 1);
    EXPECT_EQ(recorder.asked[0].start, 1);
    EXPECT_EQ(recorder.asked[0].length, 2);
    // The request carries the whole text as it would be after the edit, so a delegate can judge it
    // without applying the change itself.
    EXPECT_EQ(recorder.asked[0].result, "a!d");

    EXPECT_TRUE(view.insertText(QStringLiteral("XY")));
    EXPECT_EQ(view.text(), "aXYd");
    // The cursor lands behind the inserted text: start 1 plus two characters.
    EXPECT_EQ(view.cursorPosition(), 3);
    EXPECT_EQ(recorder.changed, 1);

    // The return key is an edit like any other: the delegate decides whether it is a new line.
    recorder.allowChange = [](const ProfileTextChange &c) { return c.replacement != QLatin1String("\n"); };
    key(Qt::Key_Return);
    EXPECT_EQ(view.text(), "aXYd");
    EXPECT_EQ(recorder.asked.last().replacement, "\n");

    // Setting the text from the program asks no one.
    const auto askedBefore = recorder.asked.size();
    view.setText(QStringLiteral("zz"));
    EXPECT_EQ(recorder.asked.size(), askedBefore);
}

TEST_F(ProfileTextViewTest, EditingStartsOnlyWhenEditableAndAllowed)
{
    view.resignFirstResponder();
    EXPECT_EQ(recorder.ended, 1);
    EXPECT_FALSE(view.insertText(QStringLiteral("a"))) << "no edits outside editing";

    recorder.allowBegin = false;
    EXPECT_FALSE(view.becomeFirstResponder());
    recorder.allowBegin = true;
    view.setEditable(false);
    EXPECT_FALSE(view.becomeFirstResponder());
    // With no focus policy, a click or the Tab key cannot give the view focus either.
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);

    view.setEditable(true);
    EXPECT_TRUE(view.becomeFirstResponder());
    view.setEditable(false);
    EXPECT_FALSE(view.isEditing()) << "a view made read-only ends its editing";
    // One end came from the resign at the top, one from setEditable(false); the refused starts add
    // none.
    EXPECT_EQ(recorder.ended, 2);
}

TEST_F(ProfileTextViewTest, PlaceholderLiesOverTheValue)
{
    QLabel *placeholder = view.placeholderLabel();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->parentWidget(), &view);
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_TRUE(placeholder->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(placeholder->geometry(), view.rect());
}

} // namespace
