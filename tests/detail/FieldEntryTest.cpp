// Typing into the detail table: which fields take the keyboard and which open a picker, a call,
// a mail or a link instead; the wait for stored offline changes; and the toolbar's walk.
#include "DetailFixtures.h"

#include "detail/JobDetailView.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "model/TaskHistory.h"
#include "store/DatabaseManager.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryDates.h"
#include "widgets/CellButton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Application.h"

#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using S = DETAIL_SECTION;

// Builds a real JobDetailView over a DetailModel, calls its editing hooks directly, and reads back
// the returned answer, the calls that owner recorded and the URLs that were opened. SetUp empties
// the store and forces the network on; a test must then call build before cell or tapField,
// because build creates the task and the sheet and sets start. Field numbers count from the first
// custom field, and start turns them into table sections.
class FieldEntry : public testing::Test {
protected:
    void SetUp() override
    {
        signInAgent();
        kit::Reachability::shared().force(true);
        DatabaseManager::shared().deleteAllTasks();
        DatabaseManager::shared().deleteAllPendingImages();
    }
    void TearDown() override
    {
        DatabaseManager::shared().deleteAllTasks();
        // An empty optional in place of true or false ends the forcing, so a test that went
        // offline does not leave later ones offline.
        kit::Reachability::shared().force(std::nullopt);
        Singleton::shared().selectedTaskDetails.reset();
    }

    // The task at the status with these fields, on a sheet tall enough to show every row.
    void build(qint64 status, const QList<CustomFieldsPtr> &fields)
    {
        task = openTask(status);
        task->customFieldArray = fields;
        task->addedNotesArray = QList<TaskHistoryPtr>();
        task->addedScannerArray = QList<TaskHistoryPtr>();
        sheet = std::make_unique<JobDetailView>();
        sheet->model = &model;
        sheet->delegate = &owner;
        sheet->resize(365, 4000);
        sheet->setUpTable();
        sheet->show();
        kit::Dispatch::drainMain();
        start = model.countBeforeCustomFields.value_or(0);
    }

    // A custom field has its own section with the cell at row 0, so with start 5 field 2 is looked
    // up at {7, 0}. Null when there is no cell there or one of another class.
    CustomFieldsCell *cell(int fieldIndex) const
    {
        return qobject_cast<CustomFieldsCell *>(sheet->detailsTable->cellForRow({start + fieldIndex, 0}));
    }

    // Returns the sheet's answer: true lets typing begin, false means the tap was refused or
    // handled another way. The tag is the field's number without start added. With no cell, a
    // blank view still lets the sheet be asked.
    bool tapField(int fieldIndex)
    {
        CustomFieldsCell *c = cell(fieldIndex);
        FieldTextView fallback;
        FieldTextView &view = c ? *c->detailView : fallback;
        view.tag = fieldIndex;
        return sheet->customFieldShouldBeginEditing(view);
    }

    DetailModel model;
    SheetOwner owner;
    // Declared after model and owner, to which it holds pointers, so it is destroyed before them.
    std::unique_ptr<JobDetailView> sheet;
    TaskPtr task;
    int start = 0;
};

CustomFieldsPtr withValue(CustomFieldsPtr f, const QString &value, const QString &appSide = QStringLiteral("1"))
{
    f->data = value;
    f->appSide = appSide;
    return f;
}

} // namespace

TEST_F(FieldEntry, EachKindOfFieldOpensWhatItShould)
{
    struct Case {
        const char *name;
        QString type;
        QString value;
        QString appSide;
        qint64 status;
        bool answer;
        QStringList calls;
        QString opened;
    };
    const Case cases[] = {
        {"date, accepted", "Date", "", "1", 7, false, {"date 0"}, {}},
        {"date, successful", "Datetime-Past", "", "1", 2, false, {}, {}},
        {"drop-down", "Dropdown", "", "1", 7, false, {"dropdown 0"}, {}},
        {"phone of 8, finished", "Telephone", "12345678", "1", 2, false, {}, {}},
        {"phone of 9, finished", "Telephone", "123456789", "1", 2, false, {"call 123456789"}, {}},
        {"mail, finished", "Email", "a@b.example", "1", 2, false, {"mail a@b.example"}, {}},
        {"read-only link of a dash", "URL", "-", "0", 1, false, {}, {}},
        {"read-only link without scheme", "URL", "bakery.example.com", "0", 1, false, {}, "http://bakery.example.com"},
        {"read-only link to a file", "URL", "file:///etc/passwd#http://x", "0", 1, false, {}, {}},
        {"text, arrived", "Text", "", "1", 4, true, {}, {}},
    };
    for (const Case &c : cases) {
        auto f = withValue(field(c.type, QStringLiteral("F")), c.value, c.appSide);
        build(c.status, {f});
        owner.calls.clear();
        // The list of opened URLs keeps growing over the cases, so only the tail after this count
        // belongs to the current one.
        const int openedBefore = int(kit::Application::openedURLs().size());
        EXPECT_EQ(tapField(0), c.answer) << c.name;
        EXPECT_EQ(owner.calls, c.calls) << c.name;
        const QList<QUrl> opened = kit::Application::openedURLs().mid(openedBefore);
        EXPECT_EQ(opened.isEmpty() ? QString() : opened.last().toString(), c.opened) << c.name;
        if (c.answer) {
            EXPECT_EQ(sheet->currentIndexPath, (kit::IndexPath{start, 0})) << c.name;
        }
    }
}

TEST_F(FieldEntry, AnEditableLinkFollowsItsLinkUntilItsEditButtonIsTapped)
{
    // Started, no arrival step: fields after the start are open.
    auto url = withValue(field("URL", "Site"), "https://bakery.example.com");
    build(1, {url});
    task->arrivedOptionalField = rule(0);
    ASSERT_TRUE(cell(0));
    cell(0)->actionButton->setSelected(true);
    const int before = int(kit::Application::openedURLs().size());
    EXPECT_FALSE(tapField(0));
    EXPECT_EQ(kit::Application::openedURLs().size(), before + 1);
    cell(0)->actionButton->setSelected(false);
    EXPECT_TRUE(tapField(0));

    // The same field among the steps before the start is not open: a tap only follows the link.
    url->before_start = true;
    cell(0)->actionButton->setSelected(false);
    EXPECT_FALSE(tapField(0));
    // Two above the start: one from the first tap, none from the tap that began typing, one from
    // this tap.
    EXPECT_EQ(kit::Application::openedURLs().size(), before + 2);
}

TEST_F(FieldEntry, StoredOfflineChangesAreSentBeforeAnyTyping)
{
    build(4, {field("Text", "Gate")});
    // The last argument is the stored sync mark; 0 says this copy still waits to be sent, and that
    // alone refuses typing while online.
    DatabaseManager::shared().saveTask(*task, 4101, Auxillary::todayDateString(), 0);
    EXPECT_FALSE(tapField(0));
    EXPECT_TRUE(owner.calls.isEmpty());

    kit::Reachability::shared().force(false);
    kit::UserDefaults::standard().setInteger(QStringLiteral("appCaching"), 0);
    EXPECT_FALSE(tapField(0));
    EXPECT_EQ(owner.calls, QStringList{"no network"});
    kit::UserDefaults::standard().setInteger(QStringLiteral("appCaching"), 1);
}

TEST_F(FieldEntry, EndingAFieldSavesItsWholeText)
{
    build(4, {field("Text", "Gate")});
    FieldTextView view;
    view.tag = 0;
    view.setPlainText(QStringLiteral("  North gate \n"));
    EXPECT_TRUE(sheet->customFieldShouldEndEditing(view));
    // Nothing is trimmed: after "text 0" come one separating space and the text's own two leading
    // spaces, and its trailing space and line break are kept.
    EXPECT_EQ(owner.calls, QStringList{"text 0   North gate \n"});
}

TEST_F(FieldEntry, NextAndPreviousWalkTheFieldsThatTakeTyping)
{
    auto phoneWithNumber = withValue(field("Telephone", "Phone"), "0123456789");
    auto readOnly = withValue(field("Text", "Office"), "", "0");
    // Next from field 0 has to land on field 3: field 1 is a phone that already has a number, and
    // field 2 is read-only.
    build(4, {field("Text", "First"), phoneWithNumber, readOnly, field("Number", "Crates")});
    auto *first = cell(0);
    ASSERT_TRUE(first);
    sheet->moveToNextField(first->detailView);
    EXPECT_TRUE(cell(3)->detailView->isEditing());

    // Previous from the last field searches back past the skipped ones.
    sheet->moveToPreviousField(cell(3)->detailView);
    EXPECT_TRUE(first->detailView->isEditing());

    // Next on the last section closes the keyboard.
    cell(3)->detailView->becomeFirstResponder();
    sheet->moveToNextField(cell(3)->detailView);
    EXPECT_FALSE(cell(3)->detailView->isEditing());
}

TEST_F(FieldEntry, NextMovesAlongTheNotesBeforeLeavingThem)
{
    build(4, {field("Text", "After")});
    task->noteOptionalField = rule(1);
    for (int i = 0; i < 3; ++i)
        task->addedNotesArray->append(std::make_shared<TaskHistory>(QJsonObject{{"description", QString("note %1").arg(i)}}));
    sheet->setUpTable();
    kit::Dispatch::drainMain();
    // Showing the notes can move the custom fields to another section, so start is read again once
    // the table has been set up anew.
    start = model.countBeforeCustomFields.value_or(0);
    const int notes = int(model.sections.indexOf(S::notes));
    ASSERT_GE(notes, 0);
    const auto noteCell = [&](int row) { return qobject_cast<NotesCell *>(sheet->detailsTable->cellForRow({notes, row})); };
    ASSERT_TRUE(noteCell(0) && noteCell(2));
    sheet->moveToNextField(noteCell(0)->descriptionView);
    EXPECT_TRUE(noteCell(1)->descriptionView->isEditing());
    // Row 2 is the last of the three notes, so the next stop is field 0.
    sheet->moveToNextField(noteCell(2)->descriptionView);
    EXPECT_TRUE(cell(0)->detailView->isEditing());
}

TEST_F(FieldEntry, AFinishedTaskSavesNoCustomBarcode)
{
    build(2, {field("Barcode", "Seal")});
    const int section = start;
    ASSERT_EQ(model.sections.value(section), S::customBarcode);
    sheet->notesDidEndEditing(section * 1000, section);
    EXPECT_TRUE(owner.calls.isEmpty());
    // The sheet works on this same task object, so the new status counts without a rebuild. The
    // spaces around the code are dropped on the way: " SEAL-1 " is saved as "SEAL-1".
    task->jobStatus = 4;
    if (auto *row = qobject_cast<NotesCell *>(sheet->detailsTable->cellForRow({section, 0})))
        row->descriptionView->setPlainText(QStringLiteral(" SEAL-1 "));
    sheet->notesDidEndEditing(section * 1000, section);
    EXPECT_EQ(owner.calls, QStringList{"barcode 0 SEAL-1"});
}

} // namespace drovel::test
