/*
 * Calls JobDetailView's height, tap and header methods directly and checks the results on three
 * sides: the returned numbers, the task's own data, and the calls its owner receives. SheetOwner
 * writes each such call as a short string into a list, so the tests can compare both content and
 * order. The view, the model and the tests work on one shared task, so a change to it shows in the
 * next call. Network state and the caching setting are forced where a test depends on them.
 */
#include "DetailFixtures.h"

#include "detail/JobDetailView.h"
#include "detail/JobDetailsDelegate.h"
#include "model/ChecklistData.h"
#include "model/TaskHistory.h"

#include "kit/core/Dispatch.h"

#include <QPushButton>

#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "util/DefaultsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using S = DETAIL_SECTION;

// The task gets four custom fields: 0 a plain text, 1 a text hidden by its app side, 2 a checklist
// and 3 a text with a very long title. Field n is found in section start + n, so the checklist is
// section start + 2.
class DetailSheet : public testing::Test {
protected:
    void SetUp() override
    {
        signInAgent();
        task = openTask(1);
        checklist = field("Checklist", "Load checks");
        checklist->checklistArray = {std::make_shared<ChecklistData>(QJsonObject{{"id", 11}, {"value", "Doors"}}),
                                     std::make_shared<ChecklistData>(QJsonObject{{"id", 12}})};
        // The second item has neither a tick nor a value, which exercises how missing data is
        // toggled and written out.
        checklist->checklistArray.last()->value = std::nullopt;
        auto hidden = field("Text", "Office only");
        hidden->appSide = "2";
        task->customFieldArray = QList<CustomFieldsPtr>{field("Text", "Gate"), hidden, checklist,
                                                        field("Text", QString("A very long title ").repeated(12))};
        sheet.model = &model;
        sheet.delegate = &owner;
        sheet.resize(365, 700);
        // The model, the delegate and the fields must be in place before this call; only then is
        // the count of leading sections read.
        sheet.setUpTable();
        start = model.countBeforeCustomFields.value_or(0);
    }
    // The forced network state and the selected task live in shared objects and would otherwise
    // carry over into the next test.
    void TearDown() override
    {
        kit::Reachability::shared().force(std::nullopt);
        Singleton::shared().selectedTaskDetails.reset();
    }
    // Gives -1 when the section is absent, so callers check the result before using it as an
    // index.
    int sectionOf(S kind) const { return int(model.sections.indexOf(kind)); }
    TaskPtr task;
    CustomFieldsPtr checklist;
    DetailModel model;
    JobDetailView sheet;
    SheetOwner owner;
    int start = 0;
};

TEST_F(DetailSheet, HeightsFollowTheRulesAndTheFields)
{
    task->noteOptionalField = rule(1);
    sheet.setUpTable();
    // The notes rule can add a section ahead of the custom fields, so their starting position is
    // read again.
    start = model.countBeforeCustomFields.value_or(0);
    const int notes = sectionOf(S::notes);
    ASSERT_GE(notes, 0);
    EXPECT_EQ(sheet.sectionHeaderHeight(notes), 34);
    EXPECT_EQ(sheet.sectionFooterHeight(notes), 15);
    // The table is not set up again here: the section stays in the list, and its heights collapse
    // because the rule is read on each call.
    task->noteOptionalField = rule(0);
    EXPECT_EQ(sheet.sectionHeaderHeight(notes), JobDetailView::hiddenHeight);
    EXPECT_EQ(sheet.sectionFooterHeight(notes), JobDetailView::hiddenHeight);

    EXPECT_EQ(sheet.sectionHeaderHeight(start), 34 + 9) << "a one-line title";
    EXPECT_EQ(sheet.rowHeight({start + 1, 0}), 0) << "app side 2 collapses";
    EXPECT_EQ(sheet.sectionHeaderHeight(start + 1), JobDetailView::hiddenHeight);
    EXPECT_EQ(sheet.sectionFooterHeight(start + 1), JobDetailView::hiddenHeight);
    EXPECT_EQ(sheet.sectionHeaderHeight(start + 3), 55) << "a title taller than 58 is capped";
    EXPECT_EQ(sheet.sectionHeaderHeight(start + 9), JobDetailView::hiddenHeight) << "out of range";

    const int barcode = sectionOf(S::barcode);
    // The barcode section need not exist for this task; its footer is checked only when it does.
    if (barcode >= 0) {
        EXPECT_EQ(sheet.sectionFooterHeight(barcode), JobDetailView::hiddenHeight);
        task->verifyBarecodeAtDelivery = 1;
        EXPECT_EQ(sheet.sectionFooterHeight(barcode), 15) << "verification at delivery shows the barcode footer";
    }
}

TEST_F(DetailSheet, ChecklistsOpenAndTickOneItem)
{
    const int section = start + 2;
    EXPECT_EQ(model.numberOfRows(section), 0);
    // The header action takes the field's index, 2, whereas row selection below takes the section,
    // start + 2.
    sheet.checklistHeaderTapAction(2);
    EXPECT_TRUE(checklist->showChecklistRows);
    EXPECT_EQ(model.numberOfRows(section), 2);

    sheet.didSelectRow(*sheet.detailsTable, {section, 1});
    EXPECT_EQ(owner.calls.join(" | ").toStdString(), "checklist 2 1");
    EXPECT_TRUE(checklist->checklistArray[1]->check.value_or(false)) << "a missing tick becomes true";
    EXPECT_TRUE(checklist->checklistArray[1]->uploading.value_or(false));
    // The whole checklist is written out, not just the ticked item, so both entries are expected.
    const QJsonArray sent = QJsonDocument::fromJson(checklist->fleetData.toUtf8()).array();
    ASSERT_EQ(sent.size(), 2);
    // The missing value is written as 0. QJsonObject keeps its keys sorted, which makes the
    // compact text fixed.
    EXPECT_EQ(QJsonDocument(sent[1].toObject()).toJson(QJsonDocument::Compact).toStdString(), R"({"check":true,"id":12,"value":0})");
    EXPECT_EQ(sent[0].toObject().value("value").toString(), "Doors");
    EXPECT_EQ(checklist->data, checklist->fleetData);

    // Offline with caching off, the tap must be turned down before the item changes, or the tick
    // would show something that was never sent.
    kit::Reachability::shared().force(false);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    sheet.didSelectRow(*sheet.detailsTable, {section, 0});
    EXPECT_EQ(owner.calls.last(), "no network");
    EXPECT_FALSE(checklist->checklistArray[0]->check.value_or(false)) << "nothing changed offline without caching";

    sheet.checklistHeaderTapAction(2);
    EXPECT_EQ(model.numberOfRows(section), 0);
}

TEST_F(DetailSheet, HeaderActionsAndCellReports)
{
    task->noteOptionalField = rule(1);
    sheet.setUpTable();
    auto voice = field("Audio", "Memo");
    voice->addedAudioArray = {"http://127.0.0.1:1/memo.m4a"};
    // SetUp made fields 0 to 3, so the voice field becomes 4 and the checkbox added later becomes
    // 5.
    task->customFieldArray->append(voice);
    auto note = [] { return std::make_shared<TaskHistory>(QJsonObject{{"description", "Gate 4"}}); };
    task->addedNotesArray = QList<TaskHistoryPtr>{note(), note()};

    sheet.notesHeaderAction();
    ASSERT_EQ(task->addedNotesArray->size(), 3);
    EXPECT_EQ(task->addedNotesArray->last()->taskDescription, QString());
    // Adding a note may leave work on the main queue; it is run here before the next action.
    kit::Dispatch::drainMain();

    sheet.audioHeaderAction(4);
    EXPECT_TRUE(owner.calls.isEmpty()) << "a field with a voice note opens no recorder";
    sheet.showItem(ImageType::signatureImage, 0, 0);
    EXPECT_EQ(owner.calls, (QStringList{"signature 6 0", "move aside"}));
    owner.calls.clear();
    sheet.didTapReferenceImage(2);
    EXPECT_EQ(owner.calls, QStringList{"preview 2 0 5"});
    owner.calls.clear();

    auto box = field("Checkbox", "Sealed");
    task->customFieldArray->append(box);
    QPushButton button;
    // The checkbox action learns its field from the button's "tag" property, here index 5.
    button.setProperty("tag", 5);
    task->jobStatus = 2;
    sheet.checkboxHeaderAction(&button);
    EXPECT_TRUE(owner.calls.isEmpty()) << "a finished task's box does nothing";
    task->jobStatus = 1;
    kit::Reachability::shared().force(false);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    sheet.checkboxHeaderAction(&button);
    EXPECT_EQ(owner.calls, QStringList{"no network"});
    // Still offline, but with caching on the tap is accepted and reported to the owner.
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    sheet.checkboxHeaderAction(&button);
    EXPECT_EQ(owner.calls.last(), "checkbox 5 1");
}

} // namespace
} // namespace drovel::test
