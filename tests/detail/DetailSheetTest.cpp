#include "DetailFixtures.h"

#include "detail/JobDetailView.h"
#include "detail/JobDetailsDelegate.h"
#include "model/ChecklistData.h"

#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "util/DefaultsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using S = DETAIL_SECTION;

struct SheetOwner : JobDetailsDelegate {
    QStringList calls;
    void showNoInternetView() override { calls << "no network"; }
    void updateChecklistField(int field, int row) override { calls << QStringLiteral("checklist %1 %2").arg(field).arg(row); }
};

class DetailSheet : public testing::Test {
protected:
    void SetUp() override
    {
        signInAgent();
        task = openTask(1);
        checklist = field("Checklist", "Load checks");
        checklist->checklistArray = {std::make_shared<ChecklistData>(QJsonObject{{"id", 11}, {"value", "Doors"}}),
                                     std::make_shared<ChecklistData>(QJsonObject{{"id", 12}})};
        checklist->checklistArray.last()->value = std::nullopt;
        auto hidden = field("Text", "Office only");
        hidden->appSide = "2";
        task->customFieldArray = QList<CustomFieldsPtr>{field("Text", "Gate"), hidden, checklist,
                                                        field("Text", QString("A very long title ").repeated(12))};
        sheet.model = &model;
        sheet.delegate = &owner;
        sheet.resize(365, 700);
        sheet.setUpTable();
        start = model.countBeforeCustomFields.value_or(0);
    }
    void TearDown() override
    {
        kit::Reachability::shared().force(std::nullopt);
        Singleton::shared().selectedTaskDetails.reset();
    }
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
    task->noteOptionalField->value = 1;
    sheet.setUpTable();
    start = model.countBeforeCustomFields.value_or(0);
    const int notes = sectionOf(S::notes);
    ASSERT_GE(notes, 0);
    EXPECT_EQ(sheet.sectionHeaderHeight(notes), 34);
    EXPECT_EQ(sheet.sectionFooterHeight(notes), 15);
    task->noteOptionalField->value = 0;
    EXPECT_EQ(sheet.sectionHeaderHeight(notes), JobDetailView::hiddenHeight);
    EXPECT_EQ(sheet.sectionFooterHeight(notes), JobDetailView::hiddenHeight);

    EXPECT_EQ(sheet.sectionHeaderHeight(start), 34 + 9) << "a one-line title";
    EXPECT_EQ(sheet.rowHeight({start + 1, 0}), 0) << "app side 2 collapses";
    EXPECT_EQ(sheet.sectionHeaderHeight(start + 1), JobDetailView::hiddenHeight);
    EXPECT_EQ(sheet.sectionFooterHeight(start + 1), JobDetailView::hiddenHeight);
    EXPECT_EQ(sheet.sectionHeaderHeight(start + 3), 55) << "a title taller than 58 is capped";
    EXPECT_EQ(sheet.sectionHeaderHeight(start + 9), JobDetailView::hiddenHeight) << "out of range";

    const int barcode = sectionOf(S::barcode);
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
    sheet.checklistHeaderTapAction(2);
    EXPECT_TRUE(checklist->showChecklistRows);
    EXPECT_EQ(model.numberOfRows(section), 2);

    sheet.didSelectRow(*sheet.detailsTable, {section, 1});
    EXPECT_EQ(owner.calls.join(" | ").toStdString(), "checklist 2 1");
    EXPECT_TRUE(checklist->checklistArray[1]->check.value_or(false)) << "a missing tick becomes true";
    EXPECT_TRUE(checklist->checklistArray[1]->uploading.value_or(false));
    const QJsonArray sent = QJsonDocument::fromJson(checklist->fleetData.toUtf8()).array();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(QJsonDocument(sent[1].toObject()).toJson(QJsonDocument::Compact).toStdString(), R"({"check":true,"id":12,"value":0})");
    EXPECT_EQ(sent[0].toObject().value("value").toString(), "Doors");
    EXPECT_EQ(checklist->data, checklist->fleetData);

    kit::Reachability::shared().force(false);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    sheet.didSelectRow(*sheet.detailsTable, {section, 0});
    EXPECT_EQ(owner.calls.last(), "no network");
    EXPECT_FALSE(checklist->checklistArray[0]->check.value_or(false)) << "nothing changed offline without caching";

    sheet.checklistHeaderTapAction(2);
    EXPECT_EQ(model.numberOfRows(section), 0);
}

} // namespace
} // namespace drovel::test
