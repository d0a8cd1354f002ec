/*
 * Checks the JSON form a task builds from its custom fields: which fields give an item, what each
 * data type puts into it, and how a conditional field takes in the fields that follow it.
 * customFieldsMetaData() builds the whole form from the task's own list.
 * customFieldsAsDictionaries() builds the options of one conditional field and removes from the
 * list it is given the fields it placed inside the chosen option, so the tests look at that list
 * after the call as well as at the result.
 */
#include "ModelFixtures.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::fieldNamed;
using drovel::test::fixtureTask;

namespace {
// JSON that does not parse gives a field built from an empty object, so a broken literal shows up
// as missing values and not as a parse error.
CustomFieldsPtr field(const char *json)
{
    return CustomFields::initWithJSON(QJsonDocument::fromJson(json).object());
}

// Gives the first match, or an empty object when no item has the label, so isEmpty() on the result
// serves as the check for absence.
QJsonObject itemLabelled(const QJsonArray &items, const QString &label)
{
    for (const auto &i : items)
        if (i.toObject().value("label").toString() == label)
            return i.toObject();
    return {};
}

// For members that carry a list as JSON text inside a string. A value that is no string, or a text
// that is no array, gives an empty list.
QJsonArray jsonList(const QJsonValue &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).array();
}

// A conditional drop-down F with options A and B, each showing one field.
CustomFieldsPtr conditional(const char *data)
{
    // The data is pasted in unescaped, so it must hold no quotes or backslashes. Each option
    // defines one child, so a chosen option takes one following field. The labels a_def and b_def
    // show whether an item came from the definition or from a real field.
    QByteArray json = R"({"label": "F", "data_type": "Conditional-Dropdown", "data": ")" + QByteArray(data) + R"(",
        "dropdown": [{"value": "A", "id": 1}, {"value": "B", "id": 2}],
        "child_items": [{"value": "A", "id": 1, "items": [{"label": "a_def", "data_type": "Text", "fleet_data": "da"}]},
                        {"value": "B", "id": 2, "items": [{"label": "b_def", "data_type": "Text", "fleet_data": "db"}]}]})";
    return CustomFields::initWithJSON(QJsonDocument::fromJson(json).object());
}
} // namespace

TEST(RequestForms, ItemsOfEveryType)
{
    const auto task = fixtureTask("pickup");
    const QJsonObject form = task->customFieldsMetaData();
    const QJsonArray items = form.value("items").toArray();
    // Every field but the signature gives an item, in list order.
    ASSERT_EQ(items.size(), 23);
    EXPECT_EQ(items[0].toObject().value("label").toString(), QString("Notes_Text"));
    EXPECT_TRUE(itemLabelled(items, "Manager_Sign").isEmpty());

    const QJsonObject text = itemLabelled(items, "Notes_Text");
    EXPECT_EQ(text.value("fleet_data").toString(), QString("Leave at reception"));
    EXPECT_EQ(text.value("display_name").toString(), QString("Notes"));
    EXPECT_EQ(text.value("template_id").toString(), QString("Bakery"));
    // Comparing as QJsonValue holds the kind too: true would not equal 1 or "true".
    EXPECT_EQ(text.value("required"), QJsonValue(true));
    EXPECT_EQ(text.value("before_start"), QJsonValue(0));

    EXPECT_EQ(itemLabelled(items, "Chilled").value("fleet_data"), QJsonValue(true));
    const QJsonObject table = itemLabelled(items, "Inventory");
    EXPECT_EQ(table.value("fleet_data").toObject().value("head").toArray().size(), 2);
    // The table goes out under both keys, and the two must stay the same.
    EXPECT_EQ(table.value("data"), table.value("input"));
    const QJsonObject image = itemLabelled(items, "Shelf_Photos");
    EXPECT_EQ(jsonList(image.value("fleet_data")).size(), 2);
    EXPECT_EQ(image.value("caption").toArray().size(), 2); // the task's captions
    EXPECT_EQ(jsonList(itemLabelled(items, "Voice_Memo").value("fleet_data")).size(), 1);
    EXPECT_EQ(jsonList(itemLabelled(items, "Permit").value("fleet_data")).size(), 1);
    EXPECT_EQ(itemLabelled(items, "Tray_Size").value("dropdown").toArray().size(), 2);
    // At the top level the scanned codes travel as JSON text, so they are parsed again before
    // being counted.
    EXPECT_EQ(jsonList(itemLabelled(items, "Verify_Trays").value("data")).size(), 2);
    const QJsonObject packaging = itemLabelled(items, "Packaging");
    EXPECT_EQ(packaging.value("dropdown").toArray().size(), 2);
    EXPECT_EQ(packaging.value("child_items").toArray().size(), 2);
    const QJsonObject extras = itemLabelled(items, "Extras");
    EXPECT_EQ(extras.value("checkbox").toArray().size(), 2);
    EXPECT_EQ(extras.value("child_items").toArray()[0].toObject().value("items").toArray().size(), 1);
}

TEST(RequestForms, FieldRules)
{
    const auto task = TasksAssignedToDate::initWithJSON(QJsonObject());
    EXPECT_EQ(task->customFieldsMetaData(), QJsonObject({{"items", QJsonArray()}}));
    // An unset list must give the same form as an empty one: "items" is still there, as an empty
    // array.
    task->customFieldArray.reset();
    EXPECT_EQ(task->customFieldsMetaData(), QJsonObject({{"items", QJsonArray()}}));

    // A box counts as ticked when its text is "1" or has "true" in lower case anywhere in it, so
    // "xtruex" is ticked and "True" is not.
    for (const auto &[data, expected] : {std::pair{"1", true}, {"true", true}, {"xtruex", true}, {"0", false},
                                         {"", false}, {"True", false}}) {
        auto f = field(R"({"data_type": "Checkbox"})");
        f->data = data;
        task->customFieldArray = QList<CustomFieldsPtr>{f};
        EXPECT_EQ(task->customFieldsMetaData()["items"][0]["fleet_data"], QJsonValue(expected)) << data;
    }

    // The third option has no id. No options are given at all then, not even the two complete
    // ones.
    auto mismatched = field(R"({"data_type": "Dropdown", "dropdown": [{"value": "a", "id": 1}, {"value": "b", "id": 2}, {"value": "c"}]})");
    EXPECT_TRUE(task->dropdownOptionDictionaries(*mismatched).isEmpty());
    auto noImages = field(R"({"data_type": "Image"})");
    task->customFieldArray = QList<CustomFieldsPtr>{noImages};
    task->addedCaptionArray = QList<CaptionPtr>{std::make_shared<Caption>(QJsonObject{{"caption_data", "c"}})};
    // An unset image_url leaves its key out of the caption's dictionary, as the comparison below
    // shows.
    task->addedCaptionArray->first()->image_url.reset();
    const QJsonObject item = task->customFieldsMetaData()["items"][0].toObject();
    EXPECT_EQ(item.value("fleet_data"), QJsonValue(""));
    EXPECT_EQ(item.value("caption"), QJsonArray({QJsonObject{{"caption_data", "c"}}}));

    auto unknown = field(R"({"data_type": "Text"})");
    // Unset and false are told apart: an unset flag leaves the key out, while false is sent as
    // false.
    unknown->required.reset();
    EXPECT_FALSE(task->customFieldBaseDictionary(*unknown).contains("required"));
    unknown->required = false;
    EXPECT_EQ(task->customFieldBaseDictionary(*unknown).value("required"), QJsonValue(false));

    task->addedCaptionArray.reset();
    EXPECT_TRUE(task->captionsAsDictionaries().isEmpty());
}

TEST(RequestForms, ChosenOptionTakesTheFieldsThatFollow)
{
    const auto task = TasksAssignedToDate::initWithJSON(QJsonObject());
    const auto f = conditional("B");
    const auto x = field(R"({"label": "X", "data_type": "Text", "fleet_data": "filled"})");
    const auto y = field(R"({"label": "Y", "data_type": "Text"})");
    // Order decides here. X stands right after F and so belongs to the chosen option B, which has
    // room for one field; Y comes after it and stays outside.
    QList<CustomFieldsPtr> list{f, x, y};
    const QJsonArray options = task->customFieldsAsDictionaries(f, 0, list, false);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0]["id"], QJsonValue(1));
    // Option A is not chosen, so it is described by its own definition and takes nothing from the
    // list.
    EXPECT_EQ(options[0]["items"][0]["label"], QJsonValue("a_def"));
    EXPECT_EQ(options[1]["items"][0]["label"], QJsonValue("X"));
    EXPECT_EQ(options[1]["items"][0]["fleet_data"], QJsonValue("filled"));
    // X has left the list because it now sits inside the option; left in place, it would be sent a
    // second time at the top.
    EXPECT_EQ(list, QList<CustomFieldsPtr>({f, y}));

    // "A,B" is compared as a whole and equals neither option. Nothing is chosen, both options show
    // their definitions and the list keeps its three fields.
    const auto both = conditional("A,B");
    QList<CustomFieldsPtr> unchanged{both, x, y};
    const QJsonArray none = task->customFieldsAsDictionaries(both, 0, unchanged, false);
    EXPECT_EQ(none[1]["items"][0]["label"], QJsonValue("b_def"));
    EXPECT_EQ(unchanged.size(), 3);

    // More children than fields follow: the definitions stand in, nothing fails.
    const auto last = conditional("A");
    // The chosen option A wants one field, but F is the last in the list, so reading the next
    // place would run past its end.
    QList<CustomFieldsPtr> shortList{last};
    const QJsonArray fallback = task->customFieldsAsDictionaries(last, 0, shortList, false);
    EXPECT_EQ(fallback[0]["items"][0]["label"], QJsonValue("a_def"));

    const auto empty = field(R"({"data_type": "Conditional-Dropdown", "data": "A"})");
    QList<CustomFieldsPtr> alone{empty};
    EXPECT_TRUE(task->customFieldsAsDictionaries(empty, 0, alone, false).isEmpty());
    // Unset child items must behave like the empty ones checked just before, in both functions
    // that build options.
    empty->itemsData.reset();
    EXPECT_TRUE(task->customFieldsAsDictionaries(empty, 0, alone, false).isEmpty());
    EXPECT_TRUE(task->conditionalOptionDictionaries(*empty, false).isEmpty());
}

TEST(RequestForms, NestedConditionalsReadDepthFirst)
{
    const auto task = TasksAssignedToDate::initWithJSON(QJsonObject());
    const auto f = conditional("B");
    const auto c = field(R"({"label": "C", "data_type": "Conditional-Dropdown", "data": "Y",
        "dropdown": [{"value": "Y", "id": 5}],
        "child_items": [{"value": "Y", "id": 5, "items": [{"label": "d_def", "data_type": "Text"}]}]})");
    const auto d = field(R"({"label": "D", "data_type": "Text", "fleet_data": "dd"})");
    const auto z = field(R"({"label": "Z", "data_type": "Text"})");
    // F has B chosen and takes C. C is conditional itself, with Y chosen, and takes D before F
    // goes on. One field per level is used up, so only F and Z remain in the list.
    QList<CustomFieldsPtr> list{f, c, d, z};
    const QJsonArray options = task->customFieldsAsDictionaries(f, 0, list, false);
    const QJsonObject cItem = options[1]["items"][0].toObject();
    EXPECT_EQ(cItem.value("label"), QJsonValue("C"));
    // "dd" is the value of the real field D; the definition d_def has none, so this proves that
    // the inner level took the field as well.
    EXPECT_EQ(cItem["child_items"][0]["items"][0]["fleet_data"], QJsonValue("dd"));
    EXPECT_EQ(list, QList<CustomFieldsPtr>({f, z}));
}

TEST(RequestForms, ChildItemKinds)
{
    const auto task = TasksAssignedToDate::initWithJSON(QJsonObject());
    const auto f = field(R"({"label": "F", "data_type": "Conditional-Checkbox", "data": "0",
        "child_items": [{"value": "false", "id": 1, "items": [
            {"label": "img", "data_type": "Image"},
            {"label": "sig", "data_type": "Signature"},
            {"label": "dd", "data_type": "Dropdown", "data": "a", "dropdown": [{"value": "a", "id": 3}]},
            {"label": "codes", "data_type": "BarcodeVerification", "fleet_data": [{"data": "1"}]},
            {"label": "cd", "data_type": "Conditional-Dropdown", "data": "q"},
            {"label": "cc", "data_type": "Conditional-Checkbox", "data": "z",
             "child_items": [{"value": "z", "id": 9, "items": [{"label": "zz", "data_type": "Number"}]}]}
        ]}]})");
    // The chosen option ("0" counts as false) takes the fields that follow; here there are none.
    QList<CustomFieldsPtr> list{f};
    // The last argument is true for this Conditional-Checkbox field, where the drop-down tests
    // pass false.
    const QJsonArray options = task->customFieldsAsDictionaries(f, 0, list, true);
    const QJsonArray items = options[0]["items"].toArray();
    ASSERT_EQ(items.size(), 4); // no signature item; the conditional drop-down is in no list
    // This is how QJsonDocument writes an empty array in its indented form, so the line breaks
    // belong to the expected text.
    EXPECT_EQ(items[0]["fleet_data"], QJsonValue("[\n]\n"));
    // Definitions that give no item leave no gap: with the signature gone, the drop-down moves up
    // to place 1, and the nested checkbox ends at place 3.
    EXPECT_EQ(items[1]["fleet_data"], QJsonValue("a"));
    EXPECT_EQ(items[1]["dropdown"].toArray().size(), 1);
    // Inside an option the codes are a real array, unlike the JSON text that Verify_Trays sends at
    // the top level.
    EXPECT_EQ(items[2]["data"].toArray().size(), 1);
    EXPECT_EQ(items[3]["child_items"][0]["items"][0]["label"], QJsonValue("zz"));
    EXPECT_EQ(list.size(), 1);
}

// A retry builds the same form again: the task keeps every field it had.
TEST(RequestForms, BuildingTwiceSendsTheSameFields)
{
    const auto task = fixtureTask("delivery");
    auto dropPoint = fieldNamed(*task, "Drop_Point");
    const auto door = field(R"({"label": "Door_Photo", "data_type": "Image"})");
    // The chosen option "No" has no child items, so Buzzer takes none of the fields after it and
    // both of its options still appear.
    const auto buzzer = field(R"({"label": "Buzzer", "data_type": "Conditional-Dropdown", "data": "No",
        "dropdown": [{"value": "Yes", "id": 51}, {"value": "No", "id": 52}],
        "child_items": [{"value": "Yes", "id": 51, "items": [{"data_type": "Text"}]}, {"value": "No", "id": 52}]})");
    const qsizetype at = task->customFieldArray->indexOf(dropPoint);
    // The fields go directly behind Drop_Point because a chosen option takes what follows by place
    // in the list, not by label.
    task->customFieldArray->insert(at + 1, door);
    task->customFieldArray->insert(at + 2, buzzer);
    const qsizetype fields = task->customFieldArray->size();

    // Taking a field into an option removes it from the list being worked on, so the form must be
    // built from a copy. If the task's own list shrank, the retry would go out without Door_Photo
    // and Buzzer.
    const QJsonObject first = task->customFieldsMetaData();
    const QJsonObject retry = task->customFieldsMetaData();
    EXPECT_EQ(first, retry);
    EXPECT_EQ(task->customFieldArray->size(), fields);
    const QJsonArray items = first.value("items").toArray();
    // The fields shown by the chosen option go inside it, not a second time at the top.
    EXPECT_TRUE(itemLabelled(items, "Door_Photo").isEmpty());
    // Both following fields were taken by one option, the second being a conditional field that
    // brings its own options along.
    const QJsonArray shown = itemLabelled(items, "Drop_Point")["child_items"][0]["items"].toArray();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]["fleet_data"], QJsonValue("[\n]\n"));
    EXPECT_EQ(shown[1]["label"], QJsonValue("Buzzer"));
    EXPECT_EQ(shown[1]["child_items"].toArray().size(), 2);
}
