/*
 * Checks the rows and bars that forms and the task detail are built from: when a text field may be
 * edited, what the cell then shows and what its owner is told. The tests put recording delegates
 * in the owner's place, drive the cells through taps, typed text or direct calls to the handlers,
 * and compare the recorded calls. Some answers depend on the selected task in the shared
 * Singleton, which those tests set and clear again. Where a cell defers work or animates, the main
 * queue or the kit clock has to be moved before looking.
 */
#include "fields/ChecklistCell.h"
#include "fields/CustomFieldDelegate.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "fields/NotesDelegate.h"
#include "fields/TaskTableButton.h"
#include "fields/TaskTableCell.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "widgets/CellButton.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace drovel::test {
namespace {

// The two flags are the owner's answers, set by each test. A question is recorded before it is
// answered, so a refusal shows in calls as well.
struct FieldOwner : QObject, CustomFieldDelegate {
    bool allowBegin = true;
    bool allowEnd = true;
    QStringList calls;
    bool customFieldShouldBeginEditing(FieldTextView &) override
    {
        calls << "begin";
        return allowBegin;
    }
    bool customFieldShouldEndEditing(FieldTextView &) override
    {
        calls << "end";
        return allowEnd;
    }
    void customFieldEditButtonTapped(CellButton &button) override { calls << QStringLiteral("button %1").arg(button.tag); }
    void customFieldTextNeedsHeight(const QString &) override { calls << "height"; }
};

// A tapped field is the one being edited, though the screen's background tap ends the editing as
// the finger lifts; a tap the owner refuses and focus handed back for another reason edit nothing.
TEST(FieldTextViewTest, ATapEditsThroughTheBackgroundTapAndNothingElseDoes)
{
    QWidget view;
    view.resize(200, 300);
    auto *field = new FieldTextView(&view);
    field->setGeometry(10, 10, 150, 60);
    view.show();
    // The key window: its focus changes are the ones the field hears.
    QApplication::setActiveWindow(&view);
    // Stands in for a screen that ends editing on a tap anywhere. It clears the focus of whatever
    // holds it, including a field that the same tap has just reached.
    auto *tap = new kit::TapGestureRecognizer(&view, [&view](kit::GestureRecognizer &) {
        if (QWidget *focused = view.window()->focusWidget())
            focused->clearFocus();
    });
    // The tap must reach the field as well as the recognizer, or the conflict under test would not
    // arise.
    tap->setCancelsTouchesInView(false);
    int begun = 0;
    QObject::connect(field, &FieldTextView::didBeginEditing, [&] { ++begun; });
    // Clicks the middle of the widget. For the field that has to be its viewport, since a Qt
    // scroll area takes its mouse events there.
    const auto touch = [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); };

    touch(field->viewport());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(view.focusWidget(), field);
    // The middle of the 200 by 300 view is about (99, 149), below the field, which ends near y =
    // 70, so this tap falls beside it.
    touch(&view);
    EXPECT_FALSE(field->isEditing()) << "a tap beside it ends the editing";
    EXPECT_EQ(view.focusWidget(), nullptr);

    // Taken after the first real edit, so the comparison at the end covers the refused tap and
    // both focus changes together.
    const int before = begun;
    bool allowed = false;
    int asked = 0;
    field->shouldBeginEditing = [&allowed, &asked] {
        ++asked;
        return allowed;
    };
    touch(field->viewport());
    EXPECT_EQ(asked, 1) << "a refused tap asks once: a picker it opens opens once";
    EXPECT_FALSE(field->isEditing());
    EXPECT_NE(view.focusWidget(), field) << "a refused tap places no cursor";
    // Focus is given twice for a reason that is not a tap. By the second time the owner would
    // allow editing, so it is not a refusal that keeps the field from being edited.
    field->setFocus(Qt::ActiveWindowFocusReason);
    allowed = true;
    field->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(field->isEditing()) << "focus handed back is no edit";
    EXPECT_EQ(begun, before);
}

TEST(CustomFieldsCellTest, PlaceholderShowsExactlyWhileTheTextIsEmpty)
{
    CustomFieldsCell cell;
    cell.resize(320, 56);
    cell.show();
    ASSERT_TRUE(cell.detailView->becomeFirstResponder());
    cell.detailView->typeText("a");
    EXPECT_TRUE(cell.placeholderLabel->isHidden());
    cell.detailView->clear();
    // Called directly, so the check does not rest on clear() reporting the change itself.
    cell.textViewDidChange();
    EXPECT_FALSE(cell.placeholderLabel->isHidden());
    cell.detailView->typeText("b");
    EXPECT_TRUE(cell.placeholderLabel->isHidden());
}

TEST(CustomFieldsCellTest, TheOwnerDecidesALineBreakAndAnAbsentOwnerAllowsIt)
{
    struct Case {
        const char *name;
        bool withOwner;
        bool allowEnd;
        QString text;
    };
    // The break is judged on its own: when the owner refuses, only the break is dropped and both
    // letters stay, giving "ab". Without an owner the break goes in as if it had been allowed.
    const Case cases[] = {{"refused", true, false, "ab"}, {"allowed", true, true, "a\nb"}, {"no owner", false, true, "a\nb"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CustomFieldsCell cell;
        FieldOwner owner;
        owner.allowEnd = c.allowEnd;
        if (c.withOwner)
            cell.delegate = &owner;
        ASSERT_TRUE(cell.detailView->becomeFirstResponder());
        cell.detailView->typeText("a\nb");
        EXPECT_EQ(cell.detailView->toPlainText(), c.text);
        if (c.withOwner)
            EXPECT_TRUE(owner.calls.contains("end"));
    }
}

TEST(CustomFieldsCellTest, AsksForHeightOnlyWhenTheTextNeedsMore)
{
    CustomFieldsCell cell;
    FieldOwner owner;
    cell.delegate = &owner;
    cell.resize(320, 56);
    cell.show();
    ASSERT_TRUE(cell.detailView->becomeFirstResponder());
    cell.detailView->typeText("short");
    EXPECT_FALSE(owner.calls.contains("height"));
    // Exactly the height it has: nothing to ask.
    cell.detailView->setFixedHeight(int(std::ceil(cell.neededTextHeight("short"))));
    // The boundary case: the view is as high as the text needs, rounded up to a whole pixel, and
    // an equal height must not count as too small.
    cell.textViewDidChange();
    EXPECT_FALSE(owner.calls.contains("height"));
    // About 250 characters cannot fit on one line of a 320 wide cell, while the view is still
    // fixed at the height of the short text.
    cell.detailView->typeText(QString(" long words that wrap").repeated(12));
    EXPECT_TRUE(owner.calls.contains("height"));
}

TEST(CustomFieldsCellTest, AGoneOwnerIsNeverCalled)
{
    CustomFieldsCell cell;
    auto owner = std::make_unique<FieldOwner>();
    // While it lives, the owner refuses. That makes the later success of becomeFirstResponder()
    // proof that the owner is no longer asked.
    owner->allowBegin = false;
    cell.delegate = owner.get();
    EXPECT_FALSE(cell.detailView->becomeFirstResponder());
    cell.actionButton->tag = 4;
    cell.editButtonAction();
    EXPECT_EQ(owner->calls, (QStringList{"begin", "button 4"}));
    // The cell's delegate is deliberately not cleared. From here on the cell has to behave as if
    // it had no owner: editing is allowed and the button does nothing.
    owner.reset();
    EXPECT_TRUE(cell.detailView->becomeFirstResponder());
    cell.editButtonAction();
    EXPECT_TRUE(cell.detailView->resignFirstResponder());
}

// The numbers do not come in one order: "changed" gives section then tag, "end" gives tag then
// section. With section 1000 and tag 1002 an end reads "end 1002 1000".
struct NotesOwner : QObject, NotesDelegate {
    QStringList calls;
    void notesTextChanged(const QString &text, int section, int tag) override
    {
        calls << QStringLiteral("changed %1 %2 %3").arg(text).arg(section).arg(tag);
    }
    void notesDidEndEditing(int tag, int section) override { calls << QStringLiteral("end %1 %2").arg(tag).arg(section); }
    void notesWillBeginEditing(FieldTextView &, int section) override { calls << QStringLiteral("begin %1").arg(section); }
    void notesWillBeginEditingEmpty(FieldTextView &, int section) override
    {
        calls << QStringLiteral("begin empty %1").arg(section);
    }
};

// Builds a task with two rule values, accept and arrived, and exactly one custom field, a barcode
// at index 0. The tests rely on that count when they ask for an index past the end.
TaskPtr taskAt(int status, int arrived, int accept, bool beforeStart)
{
    return TasksAssignedToDate::initWithJSON(QJsonObject{
        {"job_id", 9}, {"job_status", status},
        {"fields", QJsonObject{{"app_optional_fields", QJsonArray{QJsonObject{{"label", "accept"}, {"value", accept}},
                                                                   QJsonObject{{"label", "arrived"}, {"value", arrived}}}},
                               {"custom_field", QJsonArray{QJsonObject{{"label", "Seal"}, {"data_type", "Barcode"},
                                                                       {"app_side", "1"}, {"before_start", beforeStart ? 1 : 0}}}}}}});
}

// The action button follows the text, by section.
TEST(NotesCellTest, ActionButtonFollowsTheText)
{
    struct Case {
        const char *name;
        int section;
        bool startSelected;
        QString text;
        QString image;
        bool selected;
    };
    // Only a note's button is selected by being emptied. A barcode row keeps whatever selection it
    // had, and a custom field ends up unselected either way; the image depends on whether there is
    // text.
    const Case cases[] = {
        {"note emptied", 1000, false, "", "remove", true},
        {"note typed", 1000, true, "x", "doneSmall", false},
        {"barcode emptied keeps selection", 3000, true, "", "barcodeCamera", true},
        {"barcode typed keeps selection", 3000, true, "x", "doneSmall", true},
        {"field emptied", 4, true, "", "barcodeCamera", false},
        {"field typed", 4, true, "x", "doneSmall", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NotesCell cell;
        NotesOwner owner;
        cell.delegate = &owner;
        cell.sectionTag = c.section;
        // In this mode the field opens for typing although the test selects no task.
        cell.forEditTask = true;
        cell.descriptionView->tag = 7;
        cell.actionButton->setSelected(c.startSelected);
        ASSERT_TRUE(cell.descriptionView->becomeFirstResponder());
        // The field starts from the opposite state, "y" when the case ends empty and nothing when
        // it ends with text, so each case makes a real change for the cell to react to.
        cell.descriptionView->setPlainText(c.text.isEmpty() ? "y" : "");
        cell.descriptionView->typeText(c.text.isEmpty() ? QString() : c.text);
        if (c.text.isEmpty()) {
            cell.descriptionView->clear();
            cell.textViewDidChange();
        }
        // The button is read only after the main queue has run, so an update the cell posts there
        // is counted too.
        kit::Dispatch::drainMain();
        EXPECT_EQ(cell.actionButton->shownImage(), c.image);
        EXPECT_EQ(cell.actionButton->isSelected(), c.selected);
        EXPECT_EQ(cell.placeholderLabel->isHidden(), !c.text.isEmpty());
        // The order is text, section, tag: typing "x" in a note gives "changed x 1000 7". An
        // emptied field leaves its place blank.
        EXPECT_EQ(owner.calls.last(), QStringLiteral("changed %1 %2 7").arg(c.text).arg(c.section));
    }
}

// Whether the agent may type into a row of the task detail, by the task's status and rules.
TEST(NotesCellTest, TaskDetailEditabilityTable)
{
    // A marker for this table only: a rule value the task does not have, as distinct from 0.
    constexpr int absent = -1;
    struct Case {
        const char *name;
        int status, arrived, accept;
        bool beforeStart;
        int section;
        bool editable;
    };
    // A before-start field opens when accepted (7), or assigned (0) with accept 2, and is closed
    // once started (1) or arrived (4). Other fields and barcodes open at 4, and at 1 only when
    // arrived is 0. At 2 just the note stays open. For example, status 1 with arrived 1 refuses
    // field 4, because the arrived step is still to come.
    const Case cases[] = {
        {"started, no arrived step, field", 1, 0, 1, false, 4, true},
        {"started, no arrived step, before-start field", 1, 0, 1, true, 4, false},
        {"started with arrived step", 1, 1, 1, false, 4, false},
        {"arrived, field", 4, 1, 1, false, 4, true},
        {"arrived, before-start field", 4, 1, 1, true, 4, false},
        {"assigned, accept 2, before-start", 0, 1, 2, true, 4, true},
        {"assigned, accept 1, before-start", 0, 1, 1, true, 4, false},
        {"accepted, before-start", 7, 1, 1, true, 4, true},
        {"successful field", 2, 0, 1, false, 4, false},
        {"successful barcode", 2, 0, 1, false, 3000, false},
        {"successful note", 2, 0, 1, false, 1000, true},
        {"arrived barcode", 4, 1, 1, false, 3000, true},
        {"started barcode with arrived step", 1, 1, 1, false, 3000, false},
        // Only the rule value the status reads counts; an absent one it reads refuses.
        {"arrived, no rule values", 4, absent, absent, false, 4, true},
        {"accepted, no rule values, before-start", 7, absent, absent, true, 4, true},
        {"assigned, no accept value, before-start", 0, 1, absent, true, 4, false},
        {"assigned, accept 2, no arrived value, before-start", 0, absent, 2, true, 4, true},
        {"started, no arrived value", 1, absent, 1, false, 4, false},
        {"started, no arrived step, no accept value", 1, 0, absent, false, 4, true},
        {"started barcode, no arrived value", 1, absent, 1, false, 3000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The marker first goes into the JSON as -1; the two calls below then take the value away,
        // so the cell meets a missing rule and not a strange number.
        TaskPtr task = taskAt(c.status, c.arrived, c.accept, c.beforeStart);
        if (c.arrived == absent)
            task->setRuleValue(&TasksAssignedToDate::arrivedOptionalField, std::nullopt);
        if (c.accept == absent)
            task->setRuleValue(&TasksAssignedToDate::acceptOptionalField, std::nullopt);
        Singleton::shared().selectedTaskDetails = task;
        NotesCell cell;
        NotesOwner owner;
        cell.delegate = &owner;
        cell.sectionTag = c.section;
        // The tag carries section and index together: section 4 gives 4000, and what is above that
        // is the index.
        cell.descriptionView->tag = c.section * 1000; // the field at index 0
        cell.descriptionView->setPlainText("code");
        EXPECT_EQ(cell.descriptionView->becomeFirstResponder(), c.editable);
        // A refusal is silent: the owner hears of a field only when it may be edited.
        EXPECT_EQ(owner.calls.isEmpty(), !c.editable);
    }
    // The selected task is shared by the whole process, so it is cleared for the tests that
    // follow.
    Singleton::shared().selectedTaskDetails = nullptr;
}

TEST(NotesCellTest, ModesAndLineBreaks)
{
    Singleton::shared().selectedTaskDetails = taskAt(4, 1, 1, false);
    NotesCell note;
    NotesOwner owner;
    note.delegate = &owner;
    note.sectionTag = 1000;
    note.descriptionView->tag = 1002;
    ASSERT_TRUE(note.descriptionView->becomeFirstResponder());
    // An empty field is announced by its own call, in place of the plain "begin".
    EXPECT_EQ(owner.calls, QStringList{"begin empty 1000"});
    note.descriptionView->typeText("ab\n");
    EXPECT_EQ(note.descriptionView->toPlainText(), "ab"); // the line break ends editing
    EXPECT_FALSE(note.descriptionView->isEditing());
    EXPECT_EQ(owner.calls.last(), "end 1002 1000");

    // In payout mode the cell refuses the cursor but still tells the owner, which can then act on
    // the tap. The field is empty here too, yet the plain call is the one made.
    NotesCell payout;
    payout.delegate = &owner;
    payout.forBankDetails = true;
    payout.sectionTag = 3;
    owner.calls.clear();
    EXPECT_FALSE(payout.descriptionView->becomeFirstResponder());
    EXPECT_EQ(owner.calls, QStringList{"begin 3"});

    // An index past the task's fields, or no task at all: not editable.
    NotesCell outside;
    // Tag 5007 in section 5 means index 7, while the selected task has one field, at index 0. The
    // lookup must refuse rather than read past the end.
    outside.sectionTag = 5;
    outside.descriptionView->tag = 5007;
    EXPECT_FALSE(outside.descriptionView->becomeFirstResponder());
    Singleton::shared().selectedTaskDetails = nullptr;
    NotesCell noTask;
    noTask.sectionTag = 5;
    EXPECT_FALSE(noTask.descriptionView->becomeFirstResponder());
}

// Records row, new status and button tag, in that order.
struct BarOwner : QObject, TaskTableButtonDelegate {
    QStringList calls;
    void changeRowStatus(int row, int status, TaskTableButton *, int tag) override
    {
        calls << QStringLiteral("%1 %2 %3").arg(row).arg(status).arg(tag);
    }
};

// With animations off the widths are final as soon as a state is set. The switch is global, so it
// goes back on after each test.
class TaskTableButtonTest : public testing::Test {
protected:
    void SetUp() override { kit::Animation::setEnabled(false); }
    void TearDown() override { kit::Animation::setEnabled(true); }
};

TEST_F(TaskTableButtonTest, StatesByStatusAndLock)
{
    // share is the first button's part of the bar's width. The codes are what a button's tag holds
    // beyond a hundred times the row: row 3 with code 1 gives 301.
    struct Case {
        int status;
        bool locked;
        QString first;
        double share;
        int firstCode;
        bool secondShown;
        QString second;
        int secondCode;
        bool enabled;
    };
    // On a bar 300 wide the shares come to 150, 200 and 300. A lock on an open row keeps both
    // buttons but disables them; on a finished row it removes the second button, so the label
    // takes the whole width and there is no way back to open.
    const Case cases[] = {
        {0, false, "Complete", 0.5, 1, true, "Cancel", 2, true},
        {0, true, "Complete", 0.5, 1, true, "Cancel", 2, false},
        {1, false, "Completed", 1 / 1.5, 4, true, "", 3, true},
        {1, true, "Completed", 1, 4, false, "", 0, true},
        {2, false, "Cancelled", 1 / 1.5, 4, true, "", 3, true},
        {2, true, "Cancelled", 1, 4, false, "", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("status %1 locked %2").arg(c.status).arg(c.locked).toStdString());
        TaskTableButton bar;
        bar.resize(300, 48);
        bar.setButtonState(c.status, 3, c.locked);
        EXPECT_EQ(bar.firstButton->text(), c.first);
        EXPECT_NEAR(bar.firstButtonWidth(), 300 * c.share, 0.01);
        EXPECT_EQ(bar.firstButton->tag, 300 + c.firstCode);
        EXPECT_EQ(bar.firstButton->isEnabled(), c.enabled);
        EXPECT_EQ(!bar.secondButton->isHidden(), c.secondShown);
        if (c.secondShown) {
            EXPECT_EQ(bar.secondButton->text(), c.second);
            EXPECT_EQ(bar.secondButton->tag, 300 + c.secondCode);
        }
    }
    // Status 3 is none of the handled ones, so the bar stays as it was built, without a title.
    TaskTableButton untouched;
    untouched.setButtonState(3, 0, false);
    EXPECT_EQ(untouched.firstButton->text(), "");
}

TEST_F(TaskTableButtonTest, TapsShowTheNewStatusAtOnceAndAFailureBringsTheOldOneBack)
{
    TaskTableButton bar;
    BarOwner owner;
    bar.delegate = &owner;
    bar.resize(300, 48);
    bar.setButtonState(0, 3, false);
    // The bar turns to "Completed" before any answer has come. The owner gets row 3, new status 1
    // and tag 301, the tag that is later handed back with the answer.
    bar.buttonAction(bar.firstButton);
    EXPECT_EQ(bar.firstButton->text(), "Completed");
    EXPECT_EQ(owner.calls, QStringList{"3 1 301"});

    // Success changes nothing, as the bar already shows the new status. The 0 is the status to go
    // back to, used only on failure.
    TaskTableButton::onTableStatusResponse(true, 0, &bar, 301);
    kit::Dispatch::drainMain();
    EXPECT_EQ(bar.firstButton->text(), "Completed");
    TaskTableButton::onTableStatusResponse(false, 0, &bar, 301);
    EXPECT_EQ(bar.firstButton->text(), "Completed"); // on the main queue, after this returns
    kit::Dispatch::drainMain();
    EXPECT_EQ(bar.firstButton->text(), "Complete");
    EXPECT_EQ(bar.secondButton->text(), "Cancel");

    bar.setButtonState(2, 3, false);
    // The second button of a finished row has code 3 and asks for status 0, so a cancelled row
    // opens again and the owner hears "3 0 303".
    bar.buttonAction(bar.secondButton); // revert
    EXPECT_EQ(bar.firstButton->text(), "Complete");
    EXPECT_EQ(owner.calls.last(), "3 0 303");
    bar.setButtonState(1, 3, false);
    // Code 4 only labels the state. The count stays at 2, from the completion and the revert, so
    // this tap sent nothing.
    bar.buttonAction(bar.firstButton); // the status label
    EXPECT_EQ(owner.calls.size(), 2);

    // A bar gone before the answer is left alone.
    auto *gone = new TaskTableButton;
    // The failure is queued while the bar is alive and runs after it has been deleted, so the
    // queued work has to notice that its bar is gone.
    TaskTableButton::onTableStatusResponse(false, 0, gone, 1);
    delete gone;
    kit::Dispatch::drainMain();
}

TEST_F(TaskTableButtonTest, WidthIsAnimatedOnTheKitClock)
{
    // The fixture has switched animations off, and this test is about the animation itself.
    kit::Animation::setEnabled(true);
    TaskTableButton bar;
    bar.resize(300, 48);
    bar.setButtonState(0, 0, false);
    kit::Clock::advance(0.2);
    // The target is the full 300, since a locked finished row has one button, but the width must
    // still be 150 at this moment because the clock has not moved.
    bar.setButtonState(1, 0, true);
    EXPECT_NEAR(bar.firstButtonWidth(), 150, 0.5);
    // Partway through, the width has to lie strictly between the two ends; the limits leave out
    // the same 0.5 that the end checks allow. A further 0.2 brings the animation to its end.
    kit::Clock::advance(0.075);
    EXPECT_GT(bar.firstButtonWidth(), 150.5);
    EXPECT_LT(bar.firstButtonWidth(), 299.5);
    kit::Clock::advance(0.2);
    EXPECT_NEAR(bar.firstButtonWidth(), 300, 0.5);
    EXPECT_EQ(bar.firstButtonColor(), QColor(99, 174, 12));
}

TEST(ChecklistCellTest, TakesItsLookFromTheOwnerAtEachUse)
{
    ChecklistCell cell;
    EXPECT_EQ(cell.checklistTitle->font().family(), "Montserrat");
    cell.checklistTitle->setText("Doors locked");
    cell.checklistButton->setSelected(true);
    cell.activityIndicator->startAnimating();
    // Reused for another item: everything comes from the owner again.
    cell.checklistTitle->setText("Lights off");
    cell.checklistButton->setSelected(false);
    // The spinner was started for the first item and has to be stopped by the owner on reuse, just
    // as the selection has to be taken back.
    cell.activityIndicator->stopAnimating();
    EXPECT_FALSE(cell.checklistButton->isSelected());
    EXPECT_FALSE(cell.activityIndicator->isAnimating());
}

// Pictures of the cells, for a look at them.
TEST(FieldCellPictures, SavesEachCell)
{
    // The pictures go to the folder named by the environment variable, or else to the test's own
    // home, so an ordinary run needs no setup.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS") : testHome();
    // Without animations the grab catches each cell in its final state; the bar would otherwise be
    // caught on its way to the new width.
    kit::Animation::setEnabled(false);
    // Shows the widget before grabbing it. The test fails only when a picture cannot be saved;
    // what is in the picture is left to the eye.
    auto save = [&](QWidget &w, const QString &name) {
        w.show();
        EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&w), QDir(dir).filePath(name + ".png"))) << name.toStdString();
    };
    CustomFieldsCell custom;
    custom.resize(375, 56);
    custom.setIcon("input");
    custom.placeholderLabel->setText("Add Notes here");
    custom.actionButton->setSelected(true);
    save(custom, "field-custom-cell");

    NotesCell notes;
    notes.resize(375, 72);
    notes.headerLabel->setText("NOTES");
    notes.descriptionView->setPlainText("Leave at the back door");
    // Hidden by hand so that the prompt cannot be drawn over the text in the picture.
    notes.placeholderLabel->hide();
    save(notes, "field-notes-cell");

    ChecklistCell check;
    check.resize(375, 44);
    check.checklistTitle->setText("Doors locked");
    check.checklistButton->setSelected(true);
    save(check, "field-checklist-cell");

    TaskTableButton bar;
    bar.resize(375, 48);
    bar.setButtonState(1, 0, false);
    save(bar, "field-table-bar");

    TaskTableCell line;
    line.resize(375, 60);
    line.titleLabel->setText("Item");
    line.subTitleTextView->setPlainText("Sourdough loaves");
    line.underline->show();
    line.setUnderlineColor(QColor(21, 146, 206));
    save(line, "field-table-line");
    // No fixture does it here, so the test itself has to switch the global setting on again.
    kit::Animation::setEnabled(true);
}

} // namespace
} // namespace drovel::test
