/*
 * Checks when a required part of a task counts as missing, asking DetailHeaderUtilities about one
 * small task. The helper takes no task: it works from the shared selected one, so SetUp must
 * select the task first and TearDown clears it for later tests. A test calls only() to put a
 * single field in the task, fills that field, then calls missing(), which asks about index 0. The
 * notes test sets the task's note list and settings directly instead.
 */
#include "detail/DetailHeaderUtilities.h"
#include "model/BarcodeVerification.h"
#include "model/ChecklistData.h"
#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace drovel {
namespace {

class RequiredMark : public testing::Test {
protected:
    void SetUp() override
    {
        task = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 5}, {"job_status", 1}}, std::nullopt);
        Singleton::shared().selectedTaskDetails = task;
    }
    void TearDown() override { Singleton::shared().selectedTaskDetails.reset(); }
    // The field alone in the task's list, required unless told otherwise.
    CustomFields &only(bool required = true)
    {
        // The task's list keeps the field alive after the return. The next call replaces that
        // list, so a reference from an earlier call must not be used afterwards.
        auto field = CustomFields::initWithJSON(QJsonObject{{"label", "F"}, {"data_type", "Text"}});
        field->required = required;
        task->customFieldArray = QList<CustomFieldsPtr>{field};
        return *field;
    }
    bool missing(DETAIL_SECTION kind) const { return DetailHeaderUtilities().customFieldMissing(kind, 0); }
    TaskPtr task;
};

TEST_F(RequiredMark, AMissingListIsNotAnEmptyOne)
{
    task->noteOptionalField = std::make_shared<AppOptionalFields>(QJsonObject{{"required", true}});
    // No list at all is not reported, even for a required note; the empty list set next is,
    // because it is known to hold nothing.
    task->addedNotesArray = std::nullopt;
    EXPECT_FALSE(DetailHeaderUtilities().notesMissing()) << "never loaded";
    task->addedNotesArray = QList<TaskHistoryPtr>{};
    EXPECT_TRUE(DetailHeaderUtilities().notesMissing());
    auto unsaid = std::make_shared<AppOptionalFields>(QJsonObject{});
    // Cleared by hand, so the result does not hang on what parsing an empty object leaves. The
    // note list is still empty here, so only the unset flag can explain the false.
    unsaid->required = std::nullopt;
    task->noteOptionalField = unsaid;
    EXPECT_FALSE(DetailHeaderUtilities().notesMissing());
    Singleton::shared().selectedTaskDetails.reset();
    EXPECT_FALSE(DetailHeaderUtilities().notesMissing());
}

TEST_F(RequiredMark, DropdownsCheckboxesAndPlainValues)
{
    const struct {
        DETAIL_SECTION kind;
        const char *fleetData;
        const char *data;
        bool missing;
    } cases[] = {
        {DETAIL_SECTION::dropdown, "Large", "", false},     {DETAIL_SECTION::dropdown, "Large,Small", "", true},
        {DETAIL_SECTION::dropdown, ",Large,", "", false},   {DETAIL_SECTION::dropdown, "", "", true},
        {DETAIL_SECTION::checkbox, "true", "", false},      {DETAIL_SECTION::checkbox, "1", "", false},
        {DETAIL_SECTION::checkbox, "false", "", true},      {DETAIL_SECTION::checkbox, "0", "", true},
        {DETAIL_SECTION::checkbox, "TRUE", "", true},       {DETAIL_SECTION::conditionalCheckbox, "", "true", true},
        {DETAIL_SECTION::date, "", "2024-05-01", false},    {DETAIL_SECTION::date, "", "", true},
        {DETAIL_SECTION::document, "[]", "", true},         {DETAIL_SECTION::audio, "[]", "[\"a.m4a\"]", false},
    };
    for (const auto &c : cases) {
        // A new field for each row, because the check can write to the field, as the document row
        // shows.
        CustomFields &field = only();
        field.fleetData = c.fleetData;
        field.data = c.data;
        EXPECT_EQ(missing(c.kind), c.missing) << int(c.kind) << " '" << c.fleetData << "' '" << c.data << "'";
        if (c.kind == DETAIL_SECTION::document)
            EXPECT_EQ(field.fleetData, "") << "the text list is emptied in the field";
        // Asks again with a fresh, empty field, where only the required flag can keep it unmarked.
        only(false).fleetData = "";
        EXPECT_FALSE(missing(c.kind)) << "not required: never marked";
    }
}

TEST_F(RequiredMark, ListsTablesBarcodesAndSignatures)
{
    CustomFields &checklist = only();
    // One item is unticked and the other says nothing, so neither counts. Ticking just the last is
    // then enough for the whole list.
    checklist.checklistArray = {std::make_shared<ChecklistData>(QJsonObject{{"check", false}}),
                                std::make_shared<ChecklistData>(QJsonObject{})};
    EXPECT_TRUE(missing(DETAIL_SECTION::checklist));
    checklist.checklistArray.last()->check = true;
    EXPECT_FALSE(missing(DETAIL_SECTION::checklist));

    CustomFields &table = only(false);
    table.taskTableData = std::make_shared<TaskTableData>(QJsonObject());
    table.taskTableData->isReq = 1;
    EXPECT_TRUE(missing(DETAIL_SECTION::table)) << "isReq wins over the flag";
    CustomFields &required = only();
    required.taskTableData = std::make_shared<TaskTableData>(QJsonObject());
    // A single "0" among the statuses keeps the table missing; with "1" and "2" it is complete.
    required.taskTableData->status = {"1", "0"};
    EXPECT_TRUE(missing(DETAIL_SECTION::table));
    required.taskTableData->status = {"1", "2"};
    EXPECT_FALSE(missing(DETAIL_SECTION::table));

    CustomFields &codes = only();
    EXPECT_FALSE(missing(DETAIL_SECTION::barcodeVerification)) << "no barcodes: all verified";
    codes.barcodeArray = {std::make_shared<BarcodeVerification>(QJsonObject{{"data", "A"}, {"is_verified", 0}})};
    EXPECT_TRUE(missing(DETAIL_SECTION::barcodeVerification));
    codes.required = false;
    EXPECT_FALSE(missing(DETAIL_SECTION::barcodeVerification));

    CustomFields &sign = only();
    // Signs the task while the field's own list stays empty, to show that the two are kept apart.
    task->addedSignatureArray = QList<TaskHistoryPtr>{std::make_shared<TaskHistory>(QJsonObject{{"description", "s.png"}})};
    EXPECT_TRUE(missing(DETAIL_SECTION::Signature)) << "the task's own signature does not count";
    sign.addedSignatureArray = {"f.png"};
    EXPECT_FALSE(missing(DETAIL_SECTION::Signature));
    // The list holds one field, so index 4 is past its end and must answer false.
    EXPECT_FALSE(DetailHeaderUtilities().customFieldMissing(DETAIL_SECTION::date, 4)) << "outside the list";
}

} // namespace
} // namespace drovel
