/*
 * Checks which parts of a task and of a custom field copy() duplicates, carries over or leaves
 * out. The tests build a source, change it where needed, call copy() and then compare both sides.
 * Nested records sit behind pointers, so a shallow copy would let an edit made through the copy
 * reach the source; the first test makes such edits at several depths. The last one follows a
 * single record that is reachable along two paths.
 */
#include "ModelFixtures.h"

#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::fieldNamed;
using drovel::test::fixtureTask;

TEST(TaskCopy, EditingTheCopyLeavesTheSource)
{
    const auto source = fixtureTask("pickup");
    // Set before copy(), so the checks for 4 and true further down see values carried over from
    // the source.
    source->jobStatusLocallyChanged = 4;
    source->isAudioDownloading = true;
    const auto copy = source->copy();

    copy->jobStatus = 2;
    copy->addedCaptionArray->at(0)->caption_data = "changed";
    copy->addedNotesArray->at(0)->taskDescription = "changed";
    fieldNamed(*copy, "Notes_Text")->fleetData = "changed";
    fieldNamed(*copy, "Shelf_Photos")->imageArray.append("u3");
    fieldNamed(*copy, "Shelf_Photos")->captionArray->at(0)->caption_data = "changed";
    fieldNamed(*copy, "Load_Checks")->checklistArray[0]->check = false;
    fieldNamed(*copy, "Load_Checks")->checklistDictionary.append(1);
    fieldNamed(*copy, "Verify_Trays")->barcodeArray[0]->is_verified = true;
    // A barcode row holds its verified state twice, as a flag and inside its JSON object. Both are
    // edited here and both are checked in the source, since either one could be shared by mistake.
    fieldNamed(*copy, "Verify_Trays")->barcodeArray[0]->json->insert("is_verified", 1);
    fieldNamed(*copy, "Inventory")->taskTableData->detailArray[0][0] = "changed";
    fieldNamed(*copy, "Inventory")->taskTableData->headerArray << "More";
    fieldNamed(*copy, "Packaging")->itemsData->first()[0]->data = "changed";

    EXPECT_EQ(source->jobStatus, 1);
    EXPECT_EQ(source->addedCaptionArray->at(0)->caption_data, QString("Front door"));
    EXPECT_EQ(source->addedNotesArray->at(0)->taskDescription, QString("Gate code 4321"));
    EXPECT_EQ(fieldNamed(*source, "Notes_Text")->fleetData, QString("Leave at reception"));
    EXPECT_EQ(fieldNamed(*source, "Shelf_Photos")->imageArray.size(), 2);
    EXPECT_EQ(fieldNamed(*source, "Shelf_Photos")->captionArray->at(0)->caption_data, QString());
    EXPECT_EQ(fieldNamed(*source, "Load_Checks")->checklistArray[0]->check, true);
    EXPECT_EQ(fieldNamed(*source, "Load_Checks")->checklistDictionary.size(), 2);
    EXPECT_FALSE(fieldNamed(*source, "Verify_Trays")->barcodeArray[0]->is_verified);
    // The source must still hold the number 0; QJsonValue(0) would not equal a JSON false.
    EXPECT_EQ(fieldNamed(*source, "Verify_Trays")->barcodeArray[0]->json->value("is_verified"), QJsonValue(0));
    EXPECT_EQ(fieldNamed(*source, "Inventory")->taskTableData->detailArray[0][0], QJsonValue("Baguette"));
    EXPECT_EQ(fieldNamed(*source, "Inventory")->taskTableData->headerArray.size(), 2);
    EXPECT_EQ(fieldNamed(*source, "Packaging")->itemsData->first()[0]->data, QString("1"));

    // Copied as they stand; the rules are read-only, so the copy reads the source's.
    EXPECT_EQ(copy->acceptOptionalField->value, 1);
    EXPECT_EQ(copy->appOptionalFieldArray->at(0)->label, QString("accept"));
    EXPECT_EQ(copy->jobCreationTime, source->jobCreationTime);
    EXPECT_EQ(copy->jobStatusLocallyChanged, 4);
    EXPECT_TRUE(copy->isAudioDownloading);
    EXPECT_EQ(copy->customerPhone, source->customerPhone);
    EXPECT_EQ(copy->referenceImageArray, source->referenceImageArray);
    EXPECT_EQ(copy->customFieldArray->size(), source->customFieldArray->size());
    EXPECT_EQ(fieldNamed(*copy, "Shelf_Photos")->captionArray->size(), 2);
    // Not copied.
    EXPECT_EQ(copy->veskCustomerId, QString());
    EXPECT_EQ(copy->broadcast_type, 0);
    EXPECT_FALSE(copy->isAddPoolSort);
    EXPECT_EQ(copy->routeValue, 0);
}

// Lists and single values are treated differently when unset: the copy gets a present, empty list
// it can be read through at once, while jobStatus and jobType still test false.
TEST(TaskCopy, AbsentListsBecomeEmptyAndAbsentValuesStayAbsent)
{
    auto source = TasksAssignedToDate::initWithJSON(QJsonObject());
    // reset() makes the lists absent whatever the reader did with the empty object.
    source->addedImagesArray.reset();
    source->customFieldArray.reset();
    source->addedCaptionArray.reset();
    // One entry goes in, so an empty list in the copy shows that copy() leaves this member out.
    source->offlineConditinalData << QJsonObject{{"a", 1}};
    const auto copy = source->copy();
    EXPECT_TRUE(copy->addedImagesArray && copy->addedImagesArray->isEmpty());
    EXPECT_TRUE(copy->customFieldArray && copy->customFieldArray->isEmpty());
    EXPECT_TRUE(copy->addedCaptionArray && copy->addedCaptionArray->isEmpty());
    EXPECT_FALSE(copy->jobStatus);
    EXPECT_FALSE(copy->jobType);
    EXPECT_TRUE(copy->offlineConditinalData.isEmpty());
}

TEST(CustomFieldCopy, ValuesItKeepsAndLeaves)
{
    // The task is a temporary that ends with this statement; the field lives on through the
    // pointer kept in source.
    auto source = fieldNamed(*fixtureTask("pickup"), "Permit");
    source->isNestedConditional = true;
    source->timestamp = "2024-05-01 10:00:00";
    source->captionArray.reset();
    source->addedLocalDocumentArray << "/tmp/p.pdf";
    const auto copy = source->copy();
    // The fixture's Permit has the expiry date 2025-01-31, so an empty text here means the date
    // was dropped.
    EXPECT_EQ(copy->expiryDate, QString());
    EXPECT_EQ(copy->timestamp, QString());
    EXPECT_FALSE(copy->isNestedConditional);
    EXPECT_TRUE(copy->captionArray && copy->captionArray->isEmpty());
    EXPECT_EQ(copy->addedLocalDocumentArray, source->addedLocalDocumentArray);
    EXPECT_EQ(copy->addedDocumentArray, source->addedDocumentArray);
    EXPECT_EQ(copy->templateName, source->templateName);
}

// Puts one record both under an option of Packaging and in the task's own list. copy() has to
// duplicate it once and use that duplicate in both places; with two duplicates, an edit made
// through the option would not show in the list.
TEST(CustomFieldCopy, AFieldUnderAnOptionAndInTheListStaysOneRecord)
{
    auto task = fixtureTask("pickup");
    auto packaging = fieldNamed(*task, "Packaging");
    const auto shown = packaging->itemsData->at(1)[0];
    task->customFieldArray->insert(task->customFieldArray->indexOf(packaging) + 1, shown);
    const auto copy = task->copy();
    const auto copiedPackaging = fieldNamed(*copy, "Packaging");
    const auto copiedShown = copiedPackaging->itemsData->at(1)[0];
    EXPECT_NE(copiedShown, shown);
    // contains() compares pointers, so an equal but separate record would fail.
    EXPECT_TRUE(copy->customFieldArray->contains(copiedShown));
}
