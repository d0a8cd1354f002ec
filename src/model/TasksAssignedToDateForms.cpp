// The request forms that carry a task's custom fields and captions back to the platform.
#include "model/TasksAssignedToDate.h"

#include "model/ModelSupport.h"
#include "util/JsonRead.h"
#include "util/TextHelpers.h"
#include "util/CustomFieldTypes.h"

namespace drovel {
namespace {
// Types are matched by their exact, case-sensitive text, and requestItem sends their fleetData
// unchanged. The list is built on the first call and shared by reference afterwards.
const QStringList &plainTypes()
{
    static const QStringList types = {"Text", "Number", "Email", "Telephone", "URL", "Date", "Date-Future",
                                      "Date-Past", "Date-Time", "Datetime-Future", "Datetime-Past", "Barcode",
                                      "Checklist"};
    return types;
}

// Null entries and entries without JSON are left out, so the result can be shorter than
// barcodeArray: three barcodes, one of them without json, give two objects.
QJsonArray barcodeObjects(const CustomFields &field)
{
    QJsonArray out;
    for (const auto &b : field.barcodeArray)
        if (b && b->json)
            out.append(*b->json);
    return out;
}

// A list sent as JSON text: top-level items send an empty list as the empty text.
QString listText(const QJsonArray &list, bool nested)
{
    return (nested || !list.isEmpty()) ? jsonStringFromArray(list) : QString();
}
} // namespace

// Builds the keys that requestItem starts each item from. The type's own keys are inserted
// afterwards, and since QJsonObject::insert replaces an existing key, a table or a barcode
// overwrites the data set here.
QJsonObject TasksAssignedToDate::customFieldBaseDictionary(const CustomFields &field) const
{
    QJsonObject d{{QStringLiteral("label"), field.label},
                  {QStringLiteral("data"), field.data},
                  {QStringLiteral("display_name"), field.displayLabelName},
                  {QStringLiteral("data_type"), field.dataType},
                  {QStringLiteral("app_side"), field.appSide},
                  {QStringLiteral("template_id"), field.templateName},
                  {QStringLiteral("input"), field.input},
                  {QStringLiteral("before_start"), field.before_start ? 1 : 0}};
    // An unset optional leaves its key out altogether instead of sending an empty value.
    if (field.required)
        d.insert(QStringLiteral("required"), *field.required);
    if (field.value)
        d.insert(QStringLiteral("value"), *field.value);
    return d;
}

QJsonObject TasksAssignedToDate::tableFieldDictionary(const CustomFields &field) const
{
    const TaskTableData empty{QJsonObject()};
    // Bound to either the field's table or the blank one above, which must therefore live as long
    // as this reference. A field without table data still sends all three keys.
    const TaskTableData &table = field.taskTableData ? *field.taskTableData : empty;
    return {{QStringLiteral("head"), table.head}, {QStringLiteral("body"), table.body},
            {QStringLiteral("subHead"), table.subHead}};
}

QJsonArray TasksAssignedToDate::dropdownOptionDictionaries(const CustomFields &field) const
{
    QJsonArray out;
    // Text and id are paired by position, so lists of different lengths give no options at all:
    // three texts with two ids yield an empty array.
    if (field.dropdown.size() != field.dropdownIds.size())
        return out;
    for (qsizetype i = 0; i < field.dropdown.size(); ++i)
        out.append(QJsonObject{{QStringLiteral("value"), field.dropdown[i]}, {QStringLiteral("id"), field.dropdownIds[i]}});
    return out;
}

// Here the texts must match itemsData, the fields under each option, in number, while the ids may
// run short: with three texts and two ids the third option goes out without an id.
QJsonArray TasksAssignedToDate::conditionalOptionDictionaries(const CustomFields &field, bool isCheckbox) const
{
    QJsonArray out;
    const QStringList &texts = isCheckbox ? field.chliditems : field.dropdown;
    if (!field.itemsData || field.itemsData->isEmpty() || field.itemsData->size() != texts.size())
        return out;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QJsonObject option{{QStringLiteral("value"), texts[i]}};
        if (i < field.dropdownIds.size())
            option.insert(QStringLiteral("id"), field.dropdownIds[i]);
        out.append(option);
    }
    return out;
}

// The captions belong to the task and not to one field, so each image item that requestItem builds
// carries the same full list. A caption with neither part set still adds an empty object.
QJsonArray TasksAssignedToDate::captionsAsDictionaries() const
{
    QJsonArray out;
    for (const auto &c : addedCaptionArray.value_or(QList<CaptionPtr>())) {
        if (!c)
            continue;
        QJsonObject d;
        if (c->caption_data)
            d.insert(QStringLiteral("caption_data"), *c->caption_data);
        if (c->image_url)
            d.insert(QStringLiteral("image_url"), *c->image_url);
        out.append(d);
    }
    return out;
}

// Walks its own copy of the field list, so building the form again (a retry) sends the same fields
// and the task keeps all of its own.
QJsonObject TasksAssignedToDate::customFieldsMetaData() const
{
    QList<CustomFieldsPtr> list = customFieldArray.value_or(QList<CustomFieldsPtr>());
    QJsonArray items;
    // The size is read again on each pass because requestItem may remove entries after i. With
    // fields A, B and C, where A's chosen option defines one field, B goes under A and is removed,
    // so the next pass finds C at index 1.
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Holds its own pointer, since the list can change during the call and a reference into it
        // could go stale.
        const CustomFieldsPtr field = list[i];
        if (auto item = requestItem(field, i, list, false))
            items.append(*item);
    }
    return {{QStringLiteral("items"), items}};
}

// Turns one field into its item, or into nothing for a null field or a type without a branch
// below. At the top level p is the field's index in list; for a nested definition it is the index
// within the option, so the conditional branches look the position up themselves. Those branches
// call customFieldsAsDictionaries, which calls back here for the children and may shrink list.
std::optional<QJsonObject> TasksAssignedToDate::requestItem(const CustomFieldsPtr &field, qsizetype p,
                                                            QList<CustomFieldsPtr> &list, bool nested) const
{
    if (!field)
        return std::nullopt;
    const CustomFields &f = *field;
    const QString &type = f.dataType;
    QJsonObject item = customFieldBaseDictionary(f);
    if (plainTypes().contains(type)) {
        item.insert(QStringLiteral("fleet_data"), f.fleetData);
    } else if (type == fieldType::table) {
        const QJsonObject table = tableFieldDictionary(f);
        // The same object replaces the texts that the base dictionary put under data and input.
        for (const char *key : {"fleet_data", "data", "input"})
            item.insert(QString::fromLatin1(key), table);
    } else if (type == QLatin1String("Checkbox")) {
        // Sent as a JSON boolean. The match is case-sensitive: "1" and "true" give true, while
        // "True", "0" and empty text give false.
        item.insert(QStringLiteral("fleet_data"), f.data == QLatin1String("1") || f.data.contains(QLatin1String("true")));
    } else if (type == fieldType::image) {
        item.insert(QStringLiteral("fleet_data"), listText(f.imageArray, nested));
        item.insert(QStringLiteral("caption"), captionsAsDictionaries());
    } else if (type == fieldType::audio) {
        item.insert(QStringLiteral("fleet_data"), listText(QJsonArray::fromStringList(f.addedAudioArray), nested));
    } else if (type == fieldType::document || type == fieldType::documentWithExpiry) {
        item.insert(QStringLiteral("fleet_data"), listText(QJsonArray::fromStringList(f.addedDocumentArray), nested));
    } else if (type == fieldType::dropdown) {
        // A top-level dropdown goes out without fleet_data, with just the base keys and its
        // options.
        if (nested)
            item.insert(QStringLiteral("fleet_data"), f.fleetData);
        item.insert(QStringLiteral("dropdown"), dropdownOptionDictionaries(f));
    } else if (type == QLatin1String("Conditional-Dropdown")) {
        qsizetype q = p;
        if (nested) {
            // indexOf compares pointers, so the field is found only if the very same record stands
            // in list. A dropdown that is merely an option's definition gives no item, whereas a
            // checkbox in that place is still sent.
            q = list.indexOf(field);
            if (q < 0)
                return std::nullopt;
        }
        item.insert(QStringLiteral("dropdown"), conditionalOptionDictionaries(f, false));
        item.insert(QStringLiteral("child_items"), customFieldsAsDictionaries(field, q, list, false));
    } else if (type == QLatin1String("Conditional-Checkbox")) {
        item.insert(QStringLiteral("checkbox"), conditionalOptionDictionaries(f, true));
        const qsizetype q = nested ? list.indexOf(field) : p;
        if (q >= 0) {
            item.insert(QStringLiteral("child_items"), customFieldsAsDictionaries(field, q, list, true));
        } else {
            // A checkbox that stands only under an option takes its children from its own
            // definitions; the task's list is no place to take them from.
            QList<CustomFieldsPtr> own{field};
            // With one entry in own, the test p + 1 < list.size() becomes 1 < 1, so even the
            // chosen option falls to the definitions.
            item.insert(QStringLiteral("child_items"), customFieldsAsDictionaries(field, 0, own, true));
        }
    } else if (type == fieldType::barcodeVerification) {
        const QJsonArray objects = barcodeObjects(f);
        // Nested barcodes go out as a JSON array, top-level ones as the text of that array.
        if (nested) {
            item.insert(QStringLiteral("fleet_data"), objects);
            item.insert(QStringLiteral("data"), objects);
        } else {
            item.insert(QStringLiteral("fleet_data"), jsonStringFromArray(objects));
            item.insert(QStringLiteral("data"), jsonStringFromArray(objects));
        }
    } else {
        return std::nullopt;
    }
    return item;
}

// Gives one entry per option in itemsData, in order, with the fields under it. The fields that a
// chosen option takes are removed from the caller's list, which keeps customFieldsMetaData from
// sending them a second time at the top level.
QJsonArray TasksAssignedToDate::customFieldsAsDictionaries(const CustomFieldsPtr &field, qsizetype p,
                                                          QList<CustomFieldsPtr> &list, bool isCheckbox) const
{
    QJsonArray result;
    if (!field || !field->itemsData || field->itemsData->isEmpty())
        return result;
    // A comma in data means several values, and then no option counts as chosen: "a,b" splits into
    // two parts. Empty data splits into one part and passes this test.
    const bool singleChoice = field->data.split(QLatin1Char(',')).size() < 2;
    QString chosenText = field->data;
    // A checkbox holding empty text or "0" is compared as "false", so it can match an option of
    // that text.
    if (isCheckbox && (chosenText.isEmpty() || chosenText == QLatin1String("0")))
        chosenText = QStringLiteral("false");
    const QString chosen = json::nonBlankStringFromAny(chosenText);
    const QStringList &texts = isCheckbox ? field->chliditems : field->dropdown;
    // The definitions are read from a copy: building items may change nothing of the field.
    const QList<QList<CustomFieldsPtr>> options = *field->itemsData;

    for (qsizetype i = 0; i < options.size(); ++i) {
        // Options beyond the last text get an empty value instead of reading past the end.
        const QString text = i < texts.size() ? texts[i] : QString();
        QJsonObject entry{{QStringLiteral("value"), text}};
        if (i < field->dropdownIds.size())
            entry.insert(QStringLiteral("id"), field->dropdownIds[i]);
        const bool isChosen = singleChoice && chosen == json::nonBlankStringFromAny(text);
        QJsonArray items;
        for (qsizetype j = 0; j < options[i].size(); ++j) {
            // A chosen option shows the fields that follow the conditional field in the list, as
            // the agent filled them; past the end of the list only the definitions are left.
            if (isChosen && p >= 0 && p + 1 < list.size()) {
                // The index stays at p + 1 because each taken field is removed below. With p = 3
                // and two definitions, the first pass takes list[4], the following field moves
                // into that place, and the second pass takes it.
                const CustomFieldsPtr child = list[p + 1];
                qCDebug(lcModel).noquote() << "Original Field is" << (child ? child->dataType : QString());
                if (auto item = requestItem(child, p + 1, list, true))
                    items.append(*item);
                // requestItem works on the same list and may have removed entries, so the position
                // is checked again first. The child is removed even when it gave no item;
                // otherwise the next pass would take it again.
                if (p + 1 < list.size() && list[p + 1] == child)
                    list.removeAt(p + 1);
                else
                    list.removeOne(child);
            } else if (auto item = requestItem(options[i][j], j, list, true)) {
                items.append(*item);
            }
        }
        // An option without fields keeps its items key, with an empty array.
        entry.insert(QStringLiteral("items"), items);
        result.append(entry);
    }
    return result;
}

} // namespace drovel
