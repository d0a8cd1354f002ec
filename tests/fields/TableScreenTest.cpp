/*
 * Opens a table screen on a task built from a TableTask spec and checks what it shows, who may
 * edit it, and what an edit stores and sends. The spec's head and body become sections of lines,
 * one section per body row, reached through line() and bar(), while table() gives the stored
 * values and sent() the requests. Edits go through editAction and backAction, with settle()
 * letting the screen catch up before it is read. Tests that open several screens in a loop dismiss
 * each one and settle before the next open.
 */
#include "TableFixture.h"

#include "fields/FieldTextView.h"
#include "widgets/CellButton.h"
#include "widgets/navigationBar.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using TableScreen = TableFixture;

TEST_F(TableScreen, LinesSkipTheStatusColumnWhereverItIs)
{
    TableTask spec;
    open(spec);
    ASSERT_EQ(screen->taskTable->numberOfSections(), 3);
    ASSERT_EQ(screen->taskTable->numberOfRows(0), 3); // Item, Qty, Phone: the status column has no line
    EXPECT_EQ(screen->columnForLine(0), 0);
    EXPECT_EQ(screen->columnForLine(1), 2);
    EXPECT_EQ(screen->columnForLine(2), 3);
    for (int section = 0; section < 3; ++section) {
        // The 1 here is a line position, so it reaches Qty at column 2, not the status column.
        TaskTableCell *qty = line(section, 1);
        ASSERT_NE(qty, nullptr);
        EXPECT_TRUE(qty->titleLabel->text().startsWith("Qty"));
        EXPECT_EQ(qty->subTitleTextView->inputMethodHints(), Qt::ImhFormattedNumbersOnly);
    }
    EXPECT_EQ(line(0, 1)->subTitleTextView->toPlainText(), "12");
    EXPECT_EQ(line(2, 1)->subTitleTextView->toPlainText(), "30");
    EXPECT_FALSE(line(0, 2)->actionButton->isHidden()); // the phone line calls
    EXPECT_TRUE(line(0, 0)->actionButton->isHidden());
    EXPECT_EQ(screen->navigation->titleLabel->text(), "Task: 5100");
}

// Who may edit the table and who sees the row buttons, by the task's status and the field's rules.
TEST_F(TableScreen, EditAndRowButtonMatrix)
{
    // The cases work best in pairs that differ in one input. Status 1 is locked with arrived 1 but
    // open with arrived 0; status 0 before start opens with accept 2 but not with accept 1; status
    // 7 opens before start and not otherwise, while status 4 is the reverse.
    struct Case {
        const char *name;
        // Three states matter: an unset flag gives neither editing nor row buttons, although the
        // same task with an explicit false gives both.
        std::optional<bool> readOnly;
        QString appSide;
        int status, arrived, accept;
        bool beforeStart, forEditTask;
        // Kept as two results because they can differ: the task edit case may edit the table, even
        // on side 2, yet shows no row buttons. In the other cases they agree.
        bool canEdit, rowButtons;
    };
    const Case cases[] = {
        {"arrived", false, "1", 4, 1, 1, false, false, true, true},
        {"side 3 arrived", false, "3", 4, 1, 1, false, false, true, true},
        {"side 2", false, "2", 4, 1, 1, false, false, false, false},
        {"started with arrived step", false, "1", 1, 1, 1, false, false, false, false},
        {"started without arrived step", false, "1", 1, 0, 1, false, false, true, true},
        {"assigned, accept 2, before start", false, "1", 0, 1, 2, true, false, true, true},
        {"assigned, accept 1, before start", false, "1", 0, 1, 1, true, false, false, false},
        {"accepted, before start", false, "1", 7, 1, 1, true, false, true, true},
        {"accepted, not before start", false, "1", 7, 1, 1, false, false, false, false},
        {"arrived, before start", false, "1", 4, 1, 1, true, false, false, false},
        {"task edit", false, "2", 2, 1, 1, false, true, true, false},
        {"unset read-only flag", std::nullopt, "1", 4, 1, 1, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableTask spec;
        spec.appSide = c.appSide;
        spec.status = c.status;
        spec.arrived = c.arrived;
        spec.accept = c.accept;
        spec.beforeStart = c.beforeStart;
        open(spec, c.readOnly, c.forEditTask);
        EXPECT_EQ(screen->canEditTable(), c.canEdit);
        // The edit button has to follow canEditTable, or a user could be offered an edit that the
        // rules refuse.
        EXPECT_EQ(!screen->navigation->editButton->isHidden(), c.canEdit);
        EXPECT_EQ(screen->showsRowButtons(0), c.rowButtons);
        root->dismiss(false);
        settle();
    }
}

TEST_F(TableScreen, ReadOnlyTaskShowsOnlyFinishedRowsLocked)
{
    TableTask spec;
    spec.status = 2;
    open(spec, true);
    EXPECT_FALSE(screen->canEditTable());
    EXPECT_FALSE(screen->showsRowButtons(0)); // open row: no buttons, footer 5
    EXPECT_EQ(screen->heightForFooter(*screen->taskTable, 0), 5);
    // Rows 1 and 2 are finished, so they keep a bar even on a read-only task, where a button only
    // states the outcome. The assert stops the test before bar(1) is used if that fails.
    ASSERT_TRUE(screen->showsRowButtons(1));
    TaskTableButton *done = bar(1);
    EXPECT_EQ(done->firstButton->text(), "Completed");
    // The outcome button fills the whole bar, leaving no room for a second one.
    EXPECT_DOUBLE_EQ(done->firstButtonWidth(), done->width());
    EXPECT_EQ(bar(2)->firstButton->text(), "Cancelled");
}

TEST_F(TableScreen, BackInEditModeDiscardsEditsAndStays)
{
    TableTask spec;
    open(spec);
    screen->editAction();
    ASSERT_TRUE(screen->isEditMode());
    EXPECT_FALSE(screen->showsRowButtons(0)); // edit mode hides the bars
    // This writes to the stored values directly, past the text view, so the change flag that
    // typing would raise is set by hand on the next line.
    table().detailArray[0][0] = QStringLiteral("Typed");
    screen->madeChanges = true;
    screen->backAction();
    settle();
    EXPECT_FALSE(screen->isEditMode());
    EXPECT_EQ(table().detailArray[0][0].toString(), "Bread");
    EXPECT_TRUE(screen->isVisible());
    // The first Back only ends edit mode, so the event for leaving the screen must not be logged
    // yet and nothing may be sent.
    EXPECT_FALSE(loggedEvent(kit::Analytics::events(), "custom_field_table_back"));
    EXPECT_TRUE(sent().isEmpty());

    // Out of edit mode, the same action now logs the event and closes the screen.
    screen->backAction();
    settle(1);
    EXPECT_TRUE(loggedEvent(kit::Analytics::events(), "custom_field_table_back"));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A row whose cells do not all hold a plain value: after Back the lines show what they showed when
// the screen opened, each under its own column, and the next edit sends every value in its column.
TEST_F(TableScreen, BackRebuildsEveryLineUnderItsColumn)
{
    struct Case {
        const char *name;
        // Four cells give three lines, so lines[1] belongs to cells[2]. A missing value or a list
        // must not shift the values after it into a neighbouring column.
        QJsonArray cells;     // row 0: Item, Status, Qty, Phone
        QStringList lines;    // Item, Qty, Phone
        int editLine;
        QString typed;
        // Holds the values after the second edit. A cell without a value goes out as an empty
        // string, and a list goes out as its first entry: Rye and Wheat show as Rye and are sent
        // as Rye, even when only the phone was edited.
        QJsonArray sentVals;  // row 0 as the edit sends it
    };
    const QJsonObject status{{"head", "Status"}, {"val", "0"}};
    const QJsonObject qty{{"head", "Qty"}, {"val", 12}};
    const QJsonObject phone{{"head", "Phone"}, {"val", "+61 3 9555 0101"}};
    const Case cases[] = {
        {"item without a value", {QJsonObject{{"head", "Item"}}, status, qty, phone}, {"", "12", "+61 3 9555 0101"},
         0, "Rye", {"Rye", "0", 12, "+61 3 9555 0101"}},
        {"phone without a value", {QJsonObject{{"head", "Item"}, {"val", "Bread"}}, status, qty, QJsonObject{{"head", "Phone"}}},
         {"Bread", "12", ""}, 0, "Rye", {"Rye", "0", 12, ""}},
        {"item holding a list", {QJsonObject{{"head", "Item"}, {"val", QJsonArray{"Rye", "Wheat"}}}, status, qty, phone},
         {"Rye", "12", "+61 3 9555 0101"}, 2, "+61 3 9555 0199", {"Rye", "0", 12, "+61 3 9555 0199"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableTask spec;
        spec.body[0] = c.cells;
        open(spec);
        // A copy by value, so the edit and the cancel that follow cannot change what they are
        // compared with.
        const QList<QJsonArray> opened = table().detailArray;
        // Types as a user would: take focus, clear, type, give up focus. A failed ASSERT_TRUE
        // inside the lambda returns from the lambda only, and the case goes on.
        const auto typeInto = [&](int position, const QString &text) {
            FieldTextView *view = line(0, position)->subTitleTextView;
            ASSERT_TRUE(view->becomeFirstResponder());
            view->setPlainText(QString());
            view->typeText(text);
            view->resignFirstResponder();
        };

        screen->editAction();
        settle();
        // The cancelled 99 must leave no trace: Qty is 12 again in the lines below and in the
        // values sent by the next edit.
        typeInto(1, "99");
        screen->backAction(); // cancel: the lines show the body again
        settle();
        EXPECT_EQ(table().detailArray, opened);
        for (int position = 0; position < c.lines.size(); ++position)
            EXPECT_EQ(line(0, position)->subTitleTextView->toPlainText(), c.lines[position]) << position;

        screen->editAction();
        settle();
        typeInto(c.editLine, c.typed);
        screen->editAction();
        settle();
        // Exactly one request: the cancelled edit sent nothing, and the second editAction call
        // sent the saved one.
        ASSERT_EQ(sent().size(), 1);
        // The data field carries the table as JSON text inside the request, so it is parsed a
        // second time here.
        const QJsonArray body = QJsonDocument::fromJson(sent().first().value("data").toString().toUtf8()).array();
        QJsonArray vals;
        for (const QJsonValue &cell : body.at(0).toArray())
            vals.append(cell.toObject().value("val"));
        // Comparing compact JSON keeps types apart: the number 12 differs from the text "12", and
        // an absent val, appended as null, differs from an empty string.
        EXPECT_EQ(QJsonDocument(vals).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(c.sentVals).toJson(QJsonDocument::Compact).toStdString());
        root->dismiss(false);
        settle();
        // Requests of this case would otherwise count towards the single one expected in the next.
        sim.clearRequests();
    }
}

TEST_F(TableScreen, LeavingEditModeWithoutChangesSendsAndChecksNothing)
{
    TableTask spec;
    spec.body[0] = row(spec.head, {"", "0", 12, ""}); // a required value is missing, unchecked
    open(spec);
    screen->editAction();
    // With no change made, leaving skips the check of required values, so the empty Item raises no
    // message.
    screen->editAction();
    settle();
    EXPECT_FALSE(screen->isEditMode());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(TableScreen, EditableLinesInEditModeMarkEmptyValues)
{
    TableTask spec;
    spec.head[3] = column("phone", "Phone", false, 0); // locked column
    spec.body[0] = row(spec.head, {"", "0", 12, "1"});
    open(spec);
    // Item is empty here too, but empty values are marked in edit mode only.
    EXPECT_TRUE(line(0, 0)->underline->isHidden());
    EXPECT_TRUE(line(0, 0)->subTitleTextView->isReadOnly());
    screen->editAction();
    settle();
    EXPECT_FALSE(line(0, 0)->underline->isHidden());
    EXPECT_EQ(line(0, 0)->underlineColor(), QColor(Qt::red));
    EXPECT_EQ(line(0, 1)->underlineColor(), TaskTableController::filledUnderline);
    // A locked column stays read-only without an underline even in edit mode.
    EXPECT_TRUE(line(0, 2)->underline->isHidden());
    EXPECT_TRUE(line(0, 2)->subTitleTextView->isReadOnly());

    // Typing marks a change; the stored value is the trimmed text.
    FieldTextView *item = line(0, 0)->subTitleTextView;
    ASSERT_TRUE(item->becomeFirstResponder());
    item->typeText(QStringLiteral("  Rye \n"));
    EXPECT_TRUE(screen->madeChanges);
    // The underline changes colour while the view still has focus; the stored value is read after
    // focus is given up.
    EXPECT_EQ(line(0, 0)->underlineColor(), TaskTableController::filledUnderline);
    item->resignFirstResponder();
    EXPECT_EQ(table().detailArray[0][0].toString(), "Rye");
}

// The whole-table check: the first failing line, in row order, names its column.
TEST_F(TableScreen, CheckTable)
{
    struct Case {
        const char *name;
        QJsonArray head;
        QJsonArray values;
        QString message; // empty: passes
    };
    const QJsonArray phone{column("phone", "Mobile", true)};
    const QJsonArray optionalPhone{column("phone", "Mobile")};
    QJsonObject pick = column("dropdown", "Size", true);
    pick.insert("dropdown", QJsonArray{"S", "M"});
    // The edges are a required phone failing at 5 characters and passing at 6, while an optional
    // one passes with 2. A drop-down whose value is still its whole option list, "S,M", counts as
    // unchosen, and the number 0 counts as filled in.
    const Case cases[] = {
        {"required phone of 5", phone, {"12345"}, "Please enter Mobile"},
        {"required phone of 6", phone, {"123456"}, ""},
        {"optional phone of 2", optionalPhone, {"12"}, ""},
        {"unchosen drop-down", {pick}, {"S,M"}, "Please enter Size"},
        {"chosen drop-down", {pick}, {"M"}, ""},
        {"required number 0", {column("number", "Qty", true)}, {0}, ""},
        {"empty required text", {column("text", "Item", true)}, {""}, "Please enter Item"},
        {"location is not checked", {column("location", "At", true)}, {QJsonObject()}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableTask spec;
        spec.head = c.head;
        // One column and one row, so a message can come from this cell alone.
        spec.body = QJsonArray{row(c.head, c.values)};
        open(spec);
        messages.clear();
        EXPECT_EQ(screen->validateRows(), c.message.isEmpty());
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        root->dismiss(false);
        settle();
    }
}

TEST_F(TableScreen, FirstFailingLineIsMarkedAndFocused)
{
    TableTask spec;
    // Rows 1 and 2 both fail, on Item and on Qty, but one message is expected, for the earlier
    // row.
    spec.body[1] = row(spec.head, {"", "1", 4, ""});
    spec.body[2] = row(spec.head, {"Eggs", "2", "", ""});
    open(spec);
    screen->editAction();
    // Without this flag the second editAction would leave edit mode unchecked, as no text was
    // typed.
    screen->madeChanges = true;
    screen->editAction();
    settle();
    EXPECT_TRUE(screen->isEditMode()); // stays to be fixed
    EXPECT_EQ(messages, QStringList{"Please enter Item"});
    EXPECT_EQ(line(1, 0)->underlineColor(), QColor(Qt::red));
    EXPECT_TRUE(line(1, 0)->subTitleTextView->isEditing());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(TableScreen, MakesLinesAndBarsOnlyForRowsInView)
{
    TableTask spec;
    spec.body = QJsonArray();
    // A thousand rows of three lines would make 3000 cells if all were built. The upper limits
    // prove that they are not; the lower ones keep the test from passing on a table that laid out
    // nothing.
    for (int i = 0; i < 1000; ++i)
        spec.body.append(row(spec.head, {QStringLiteral("Item %1").arg(i), "0", i, ""}));
    open(spec);
    const int lines = int(screen->taskTable->contentView()->findChildren<TaskTableCell *>().size());
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 60);
    const int bars = int(screen->taskTable->contentView()->findChildren<TaskTableButton *>().size());
    EXPECT_GT(bars, 0);
    EXPECT_LT(bars, 12);
}

TEST_F(TableScreen, EmptyBodyShowsTheNoDataImage)
{
    TableTask spec;
    spec.body = QJsonArray();
    open(spec);
    EXPECT_NE(screen->taskTable->findChild<QWidget *>("noDataView"), nullptr);
    // The title comes from the task, so it stays even with no rows.
    EXPECT_EQ(screen->navigation->titleLabel->text(), "Task: 5100");
}

} // namespace
} // namespace drovel::test
