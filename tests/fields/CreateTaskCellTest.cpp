// The input row of the point form and the payout form: what it lets through and where it sends a tap.
#include "fields/CreateTaskCell.h"

#include "fields/FieldTextView.h"

#include "kit/ui/Animation.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Writes each call down as a word with its numbers, so one comparison checks which call came, with
// what and in what order. "changed" with one number comes by tag, with two by section and row.
struct Owner : CreateTaskCellDelegate {
    QStringList heard;
    void createTaskTextChanged(FieldTextView *, int tag) override { heard << QStringLiteral("changed %1").arg(tag); }
    void textChangedAtIndex(FieldTextView *, int s, int r) override { heard << QStringLiteral("changed %1,%2").arg(s).arg(r); }
    void moveToNextField(FieldTextView *, int key) override { heard << QStringLiteral("next %1").arg(key); }
    void openTemplateList(FieldTextView *) override { heard << QStringLiteral("templates"); }
    void openAddressPicker(FieldTextView *) override { heard << QStringLiteral("address"); }
    void openDatePicker(int tag) override { heard << QStringLiteral("date %1").arg(tag); }
    void didBeginEditingField(int tag) override { heard << QStringLiteral("begin %1").arg(tag); }
    void didBeginEditingAtIndex(int s, int r) override { heard << QStringLiteral("begin %1,%2").arg(s).arg(r); }
    void restoredOldText(const QString &text, int, int) override { heard << QStringLiteral("restored ") + text; }
};

// Animations are off so that the placeholder is at its final place as soon as it is told to move.
// The switch is global, so TearDown turns it on again for the tests that follow.
class InputRow : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Animation::setEnabled(false);
        cell.delegate = &owner;
    }
    void TearDown() override { kit::Animation::setEnabled(true); }
    // Asks the filter about a change without making it. A position of -1 means the end of the
    // current text, and replaced is the number of characters taken out from that position on.
    bool accepts(int tag, const QString &current, const QString &replacement, int position = -1, int replaced = 0)
    {
        cell.textViewCell->tag = tag;
        cell.textViewCell->setPlainText(current);
        return cell.shouldChangeText(position < 0 ? int(current.size()) : position, replaced, replacement);
    }
    // Declared before the cell so that it is destroyed after it, and the cell's delegate stays
    // valid for the cell's whole life.
    Owner owner;
    CreateTaskCell cell;
};

TEST_F(InputRow, TheFilterByRow)
{
    // Row 1 holds 16 characters: 15 and one more fit, a 17th is refused. Putting "12" over the
    // first two leaves 16 - 2 + 2 = 16, which fits. The flag takes four UTF-16 units, so counting
    // units would give 19 and refuse it.
    const QString sixteen(16, QLatin1Char('5'));
    EXPECT_FALSE(accepts(0, "Leave at", "the <b>door</b>"));
    EXPECT_FALSE(accepts(0, "", "a\n>b"));
    EXPECT_TRUE(accepts(3, "", "<Ana>"));
    EXPECT_TRUE(accepts(1, sixteen.left(15), "5"));
    EXPECT_FALSE(accepts(1, sixteen, "5"));
    // Replacing a selection counts what it removes.
    EXPECT_TRUE(accepts(1, sixteen, "12", 0, 2));
    // Characters as a person sees them: a flag is one.
    EXPECT_TRUE(accepts(1, sixteen.left(15), QStringLiteral("\U0001F1E6\U0001F1F7")));
    // A first "0" only where numbers are restricted.
    cell.isRestrictNumnber = true;
    // The position decides, not the digit: "0" at the very start is refused, while "0" after "1"
    // makes "10" and goes in.
    EXPECT_FALSE(accepts(3, "", "0", 0));
    EXPECT_TRUE(accepts(3, "1", "0", 1));
    cell.isRestrictNumnber = false;
    // The return key moves on and never goes in.
    owner.heard.clear();
    // The refusal and the move are one call: the key handed to the owner is the row's tag plus
    // one, so row 2 asks for 3.
    EXPECT_FALSE(accepts(2, "a@b.c", "\n"));
    EXPECT_EQ(owner.heard, QStringList{"next 3"});
    // The payout form's SSN row holds four characters.
    cell.forCreateTask = false;
    // Outside the create form the type picks the rule: "123" and "4" make four characters and fit,
    // a fifth is refused.
    cell.typeForBankDetails = BankDetailsType::ssn;
    EXPECT_TRUE(accepts(40, "123", "4"));
    EXPECT_FALSE(accepts(40, "1234", "5"));
}

TEST_F(InputRow, TapsGoToTheOwnersPickers)
{
    struct Case {
        int tag;
        bool editTask;
        bool edits;
        QString heard;
    };
    // Rows that open a picker refuse the cursor, so editing and a picker never start together in
    // these cases. In edit mode row 7 does neither: no cursor and no call.
    for (const Case &c : QList<Case>{{4, false, false, "date 4"},
                                     {5, false, false, "date 5"},
                                     {6, false, false, "address"},
                                     {7, false, false, "templates"},
                                     {7, true, false, ""},
                                     {2, false, true, "begin 2"}}) {
        owner.heard.clear();
        cell.forEditTask = c.editTask;
        cell.textViewCell->tag = c.tag;
        // The question itself informs the owner, so this one call gives both the answer and the
        // entry in heard.
        EXPECT_EQ(cell.textViewShouldBeginEditing(), c.edits) << c.tag;
        EXPECT_EQ(owner.heard.join('|'), c.heard) << c.tag;
    }
    // The payout form: its purpose row and its bank row 2 open pickers.
    cell.forCreateTask = false;
    cell.typeForBankDetails = BankDetailsType::bankDetails;
    cell.textViewCell->tag = 12;
    EXPECT_FALSE(cell.textViewShouldBeginEditing());
    cell.textViewCell->tag = 11;
    EXPECT_TRUE(cell.textViewShouldBeginEditing());
    // The tag is still 11, which could be edited a moment ago: here the type alone turns the row
    // into a picker.
    cell.typeForBankDetails = BankDetailsType::documentPurpose;
    EXPECT_FALSE(cell.textViewShouldBeginEditing());
}

TEST_F(InputRow, ThePlaceholderFloatsWithTheTextAndTheMaskedNumberComesBack)
{
    cell.textViewCell->tag = 0;
    cell.resize(375, 70);
    cell.textViewCell->setPlainText(QString());
    // An empty field shows the long prompt at an offset above 0; text in it moves the label to
    // offset 0 and shortens it to the field's name.
    cell.animatePlaceholder(false);
    EXPECT_GT(cell.placeholderOffset(), 0);
    cell.textViewCell->typeText(QStringLiteral("Ring twice"));
    EXPECT_EQ(cell.placeholderOffset(), 0);
    EXPECT_EQ(cell.placeHolderLabel->text(), QStringLiteral("Description"));
    EXPECT_TRUE(owner.heard.contains("changed 0"));
    // The prompt is checked after the editing has ended with an empty field, which is when the
    // label has to be back.
    cell.textViewCell->clear();
    cell.textViewDidEndEditing();
    EXPECT_EQ(cell.placeHolderLabel->text(), QStringLiteral("Enter description"));

    // The payout form's stored number: emptied to type anew, put back when left empty.
    cell.forCreateTask = false;
    cell.typeForBankDetails = BankDetailsType::bankDetails;
    cell.textViewCell->tag = 10;
    cell.oldBankAccountNo = QStringLiteral("xxxxxx4321");
    cell.textViewCell->setPlainText(cell.oldBankAccountNo);
    // The handlers are called directly, so no focus is needed. Beginning empties the field only to
    // type anew; the stored number stays in oldBankAccountNo, from which the end of editing brings
    // it back.
    cell.textViewDidBeginEditing();
    EXPECT_TRUE(cell.textViewCell->toPlainText().isEmpty());
    // Cleared so that the last check proves the restore is the one thing the owner hears, with no
    // "changed" beside it.
    owner.heard.clear();
    cell.textViewDidEndEditing();
    EXPECT_EQ(cell.textViewCell->toPlainText(), cell.oldBankAccountNo);
    EXPECT_EQ(owner.heard, QStringList{"restored xxxxxx4321"});
}

} // namespace
} // namespace drovel::test
