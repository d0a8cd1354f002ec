/*
 * Pins down how CustomFields::initWithJSON turns the JSON of one field into a record with its
 * options, captions, files, checklist rows, barcodes and table. Small JSON texts go through
 * fieldFrom and the tests then read the resulting members, while one test reads a whole fixture
 * task. data_type decides how the data is taken apart, and unusable input gives a default or an
 * empty list in the cases here. The row records for checklists and barcodes are also read on their
 * own, because their rules for flags differ.
 */
#include "ModelFixtures.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::fieldNamed;
using drovel::test::fixtureTask;

namespace {
// Malformed JSON gives a null document, whose object() is empty, so a typo in a test's text reads
// as a field without keys and raises no error.
CustomFieldsPtr fieldFrom(const char *json)
{
    return CustomFields::initWithJSON(QJsonDocument::fromJson(json).object());
}
} // namespace

// Not every default is zero or empty: sync starts at 1, previosSelecDRPDUnderCondDropDIndex at -1
// and templateName at a fixed text. The caption list and the table exist even without data.
TEST(CustomFieldsReader, LabelAndTypeOnly)
{
    const auto f = fieldFrom(R"({"label": "Age", "data_type": "Number"})");
    EXPECT_EQ(f->displayLabelName, QString("Age"));
    EXPECT_EQ(f->data, QString());
    EXPECT_EQ(f->fleetData, QString());
    EXPECT_EQ(f->required, false);
    EXPECT_EQ(f->value, false);
    EXPECT_EQ(f->templateName, QString("Template Name"));
    EXPECT_TRUE(f->dropdownIds.isEmpty());
    EXPECT_TRUE(f->captionArray && f->captionArray->isEmpty());
    EXPECT_EQ(f->sync, 1);
    EXPECT_EQ(f->previosSelecDRPDUnderCondDropDIndex, -1);
    ASSERT_TRUE(f->taskTableData);
    EXPECT_TRUE(f->taskTableData->head.isEmpty());
}

// A non-blank fleet_data wins for both members, and without a usable one both take data. A
// Dropdown is different: its fleetData stays empty instead of falling back to data.
TEST(CustomFieldsReader, DataAndFleetData)
{
    struct Case {
        const char *json;
        QString data, fleetData;
    };
    // Blankness is judged without the surrounding spaces, but the text is kept with them: " xy "
    // stays " xy ", while "   " leaves data at "abc" and empties fleetData. An object as
    // fleet_data counts as missing.
    const Case cases[] = {
        {R"({"data": 12})", "12", "12"},
        {R"({"data": 2.5})", "2.5", "2.5"},
        {R"({"data": true})", "1", "1"},
        {R"({"data": "abc", "fleet_data": "xyz"})", "xyz", "xyz"},
        {R"({"data": "abc", "fleet_data": "   "})", "abc", ""},
        {R"({"data": "abc", "fleet_data": " xy "})", " xy ", " xy "},
        {R"({"data": "abc", "fleet_data": {"a": 1}})", "abc", "abc"},
        {R"({"data": [1], "fleet_data": 7})", "7", "7"},
        {R"({"data_type": "Dropdown", "data": "a,b"})", "a,b", ""},
    };
    for (const auto &c : cases) {
        const auto f = fieldFrom(c.json);
        EXPECT_EQ(f->data, c.data) << c.json;
        EXPECT_EQ(f->fleetData, c.fleetData) << c.json;
    }
}

// The two flags follow different rules. The text "false" turns required off but before_start on,
// and an empty text turns required on. A required of 0.5 is off, as if cut to 0.
TEST(CustomFieldsReader, FlagsAndNumbers)
{
    struct Case {
        const char *json;
        bool required, beforeStart;
    };
    const Case cases[] = {
        {R"({"required": ""})", true, false},
        {R"({"required": "false", "before_start": "false"})", false, true},
        {R"({"required": "no", "before_start": 0})", true, false},
        {R"({"required": 2, "before_start": "0"})", true, false},
        {R"({"required": 0.5, "before_start": true})", false, true},
        {R"({})", false, false},
    };
    for (const auto &c : cases) {
        const auto f = fieldFrom(c.json);
        EXPECT_EQ(f->required, c.required) << c.json;
        EXPECT_EQ(f->before_start, c.beforeStart) << c.json;
    }
    EXPECT_EQ(fieldFrom(R"({"attribute": "2"})")->attribute, 2);
    EXPECT_EQ(fieldFrom(R"({"attribute": "x"})")->attribute, 0);
    EXPECT_EQ(fieldFrom(R"({"attribute": 1.9})")->attribute, 1);
    EXPECT_EQ(fieldFrom(R"({"app_side": 2})")->appSide, QString("2"));
    // A whole number becomes text, but a fraction gives an empty text and is not cut to "2".
    EXPECT_EQ(fieldFrom(R"({"app_side": 2.5})")->appSide, QString());
}

TEST(CustomFieldsReader, OptionsIdsAndChildren)
{
    const auto f = fieldFrom(R"({"data_type": "Conditional-Dropdown",
        "dropdown": [{"value": " A \n", "id": 3.9}, {"value": "B", "id": "7a"}, {"value": "C"}, {"id": 4}],
        "child_items": [
          {"value": "A", "id": 1, "items": [{"data_type": "Text", "label": "t"}, {"data_type": "Table", "label": "x"}]},
          {"value": "B", "id": 2, "items": [{"data_type": "Conditional-Checkbox", "label": "cc",
                                             "child_items": [{"value": "Y", "items": [{"data_type": "Number"}]}]}]},
          {"value": 5},
          {"value": "D", "items": [1, {"data_type": "Text"}]}
        ]})");
    EXPECT_EQ(f->dropdown, QStringList({"A", "B", "C", ""}));
    // The ids do not line up with the options. 3.9 is cut to 3, "7a" gives 0, "C" has no id and
    // adds nothing, so the 4 of the unnamed option moves up to index 2; the ids 1 and 2 of the
    // children follow.
    EXPECT_EQ(f->dropdownIds, QList<qint64>({3, 0, 4, 1, 2}));
    EXPECT_EQ(f->chliditems, QStringList({"A", "B", "5", "D"}));
    // One list per child, so each stays at its option's position.
    ASSERT_EQ(f->itemsData->size(), 4);
    // The child lists a Text and a Table field, and only the Text one is kept.
    ASSERT_EQ(f->itemsData->at(0).size(), 1);
    EXPECT_EQ(f->itemsData->at(0)[0]->label, QString("t"));
    ASSERT_EQ(f->itemsData->at(1).size(), 1);
    const auto nested = f->itemsData->at(1)[0];
    EXPECT_TRUE(nested->isNestedConditional);
    ASSERT_EQ(nested->itemsData->size(), 1);
    EXPECT_EQ(nested->itemsData->at(0)[0]->dataType, QString("Number"));
    EXPECT_TRUE(f->itemsData->at(2).isEmpty());
    // A single entry that is not an object empties the whole list, so the valid Text field beside
    // the 1 is lost too.
    EXPECT_TRUE(f->itemsData->at(3).isEmpty());
    EXPECT_FALSE(f->isNestedConditional);

    EXPECT_TRUE(fieldFrom(R"({"dropdown": [{"value": "a"}, 3], "child_items": {}})")->dropdown.isEmpty());
}

TEST(CustomFieldsReader, ImagesAndCaptions)
{
    const auto f = fieldFrom(R"({"data_type": "Image", "data": "[\"u1\", \"u2\"]",
        "caption": [{"image_url": "u2", "caption_data": "c"}, {"image_url": "u9", "caption_data": "gone"}]})");
    // Captions are rebuilt to follow the images: u1 has none and gets a blank one, u2 finds its
    // own by URL, and the one for u9 is dropped because no image matches.
    ASSERT_EQ(f->imageArray.size(), 2);
    ASSERT_EQ(f->captionArray->size(), 2);
    EXPECT_EQ(f->captionArray->at(0)->image_url, QString("u1"));
    EXPECT_EQ(f->captionArray->at(0)->caption_data, QString());
    EXPECT_EQ(f->captionArray->at(1)->caption_data, QString("c"));

    const auto repeated = fieldFrom(R"({"data_type": "Image", "fleet_data": "[\"u1\", \"u1\", 7]"})");
    ASSERT_EQ(repeated->captionArray->size(), 3);
    // Equal URLs share one caption record, so editing the caption at one position changes it at
    // the other.
    EXPECT_EQ(repeated->captionArray->at(0), repeated->captionArray->at(1));
    EXPECT_EQ(repeated->captionArray->at(2)->image_url, QString());

    EXPECT_TRUE(fieldFrom(R"({"data_type": "Image", "data": "not json"})")->imageArray.isEmpty());
}

TEST(CustomFieldsReader, FileListsChecklistsAndBarcodes)
{
    EXPECT_EQ(fieldFrom(R"({"data_type": "Audio", "data": "[\"a.m4a\"]"})")->addedAudioArray, QStringList{"a.m4a"});
    EXPECT_TRUE(fieldFrom(R"({"data_type": "Document", "data": "[\"a\", 1]"})")->addedDocumentArray.isEmpty());
    EXPECT_EQ(fieldFrom(R"({"data_type": "Signature", "data": "s1", "fleet_data": "s2"})")->addedSignatureArray,
              QStringList{"s2"});

    // An empty array in fleet_data falls back to data. The 3 yields no checklist record but stays
    // in checklistDictionary, so the sizes are 1 and 2 and the two lists cannot be indexed
    // together.
    const auto rows = fieldFrom(R"({"data_type": "Checklist", "fleet_data": [], "data": "[{\"value\": \"a\"}, 3]"})");
    EXPECT_EQ(rows->checklistArray.size(), 1);
    EXPECT_EQ(rows->checklistDictionary.size(), 2);
    // Unlike an empty array, an empty text does not fall back, so the row in data is ignored.
    EXPECT_TRUE(fieldFrom(R"({"data_type": "Checklist", "fleet_data": "", "data": "[{}]"})")->checklistArray.isEmpty());
    EXPECT_TRUE(fieldFrom(R"({"data_type": "Checklist", "fleet_data": "[oops"})")->checklistArray.isEmpty());

    const auto codes = fieldFrom(R"({"data_type": "BarcodeVerification", "data": [{"data": "1"}, {"data": "2"}]})");
    EXPECT_EQ(codes->barcodeArray.size(), 2);
    EXPECT_TRUE(codes->data.contains("\"2\""));
    // Barcodes are stricter than checklists: the 1 discards the whole list, including the object
    // after it.
    EXPECT_TRUE(fieldFrom(R"({"data_type": "BarcodeVerification", "fleet_data": "[1, {}]"})")->barcodeArray.isEmpty());
    EXPECT_EQ(fieldFrom(R"({"data_type": "BarcodeVerification", "fleet_data": [{}]})")->barcodeArray.size(), 1);

    // A table from a JSON text is not parsed: the field keeps the empty table.
    const auto table = fieldFrom(R"({"data_type": "Table", "fleet_data": "{\"head\": [{\"type\": \"text\"}]}"})");
    EXPECT_TRUE(table->taskTableData->head.isEmpty());
}

TEST(CustomFieldsReader, EveryTypeOfTheFixture)
{
    const auto t = fixtureTask("pickup");
    EXPECT_EQ(fieldNamed(*t, "Notes_Text")->fleetData, QString("Leave at reception"));
    EXPECT_EQ(fieldNamed(*t, "Notes_Text")->displayLabelName, QString("Notes"));
    EXPECT_EQ(fieldNamed(*t, "Crates")->data, QString("2"));
    EXPECT_EQ(fieldNamed(*t, "Crates")->appSide, QString("1"));
    EXPECT_EQ(fieldNamed(*t, "Tray_Size")->dropdown, QStringList({"Small", "Large"}));
    EXPECT_EQ(fieldNamed(*t, "Tray_Size")->dropdownIds, QList<qint64>({1, 2}));
    const auto checks = fieldNamed(*t, "Load_Checks");
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(checks->checklistArray.size(), 2);
    EXPECT_EQ(checks->checklistArray[0]->check, true);
    EXPECT_EQ(checks->checklistArray[1]->check_id, 12);
    EXPECT_EQ(fieldNamed(*t, "Verify_Trays")->barcodeArray[1]->is_verified, true);
    const auto photos = fieldNamed(*t, "Shelf_Photos");
    EXPECT_EQ(photos->attribute, 1);
    EXPECT_EQ(photos->captionArray->at(1)->caption_data, QString("Top shelf"));
    EXPECT_EQ(fieldNamed(*t, "Permit")->expiryDate, QString("2025-01-31"));
    EXPECT_EQ(fieldNamed(*t, "Voice_Memo")->addedAudioArray.size(), 1);
    EXPECT_EQ(fieldNamed(*t, "Inventory")->taskTableData->headerArray, QStringList({"Item Name", "Qty"}));
    EXPECT_EQ(fieldNamed(*t, "Packaging")->itemsData->size(), 2);
    EXPECT_EQ(fieldNamed(*t, "Extras")->chliditems, QStringList({"Napkins", "Cutlery"}));
}

// check is on only for true, 1, "true" and "1" among these cases, so "TRUE" and 2 are off.
// is_verified works the other way round: 2, "false" and an empty text are on, and only false, 0,
// "0" or a missing key are off. An id of 2.5 gives 0, whereas a dropdown id of 3.9 is cut to 3.
TEST(ChecklistAndBarcodeRecords, JsonRules)
{
    struct CheckCase {
        const char *json;
        bool check;
        qint64 id;
    };
    const CheckCase checks[] = {
        {R"({"check": "true", "id": "12"})", true, 12}, {R"({"check": "1", "id": 12})", true, 12},
        {R"({"check": "TRUE", "id": "1x"})", false, 0}, {R"({"check": 1})", true, 0},
        {R"({"check": 2})", false, 0},                  {R"({"check": true, "id": 2.5})", true, 0},
    };
    for (const auto &c : checks) {
        const auto row = ChecklistData::initFromJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(row->check, c.check) << c.json;
        EXPECT_EQ(row->check_id, c.id) << c.json;
        EXPECT_EQ(row->uploading, false);
    }
    struct VerifiedCase {
        const char *json;
        bool verified;
    };
    const VerifiedCase codes[] = {{R"({"is_verified": "false"})", true}, {R"({"is_verified": "0"})", false},
                                  {R"({"is_verified": 0})", false},      {R"({"is_verified": 2})", true},
                                  {R"({"is_verified": false})", false},  {R"({"is_verified": ""})", true},
                                  {R"({})", false}};
    for (const auto &c : codes)
        EXPECT_EQ(BarcodeVerification::initFromJson(QJsonDocument::fromJson(c.json).object())->is_verified, c.verified)
            << c.json;
    const auto empty = BarcodeVerification::initFromJson(QJsonObject());
    EXPECT_EQ(empty->data, QString());
    EXPECT_EQ(empty->json, QJsonObject());
}
