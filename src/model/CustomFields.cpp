/*
 * Builds a custom field record from its JSON, together with the lists its data type calls for, the
 * fields its options open and the captions of its images. The constructor settles the two payload
 * texts, data and fleetData, first, because readTypeRule then parses them into the list that
 * matches the data type. readOptions calls initWithJSON again for nested items, so a whole tree of
 * fields is made in one go, and it keeps the items whose type is in nestedDataTypes, a list
 * derived from dataTypes. readCaptions comes last, since it pairs captions with the images that
 * readTypeRule has filled in.
 */
#include "model/CustomFields.h"

#include "model/ModelSupport.h"
#include "util/JsonRead.h"
#include "util/JsonView.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "util/CustomFieldTypes.h"

#include <cmath>

namespace drovel {
namespace {

// An option's or child's id: a number's whole part (0 when not finite), or a text's base-10 value
// (0 when it is none).
std::optional<qint64> optionId(const QJsonValue &v)
{
    // Booleans are settled before the number reading, so true is id 1 and false is id 0; the
    // constructor reads "attribute" the same way.
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return json::numberOrText(v);
}

// An option's text, trimmed; a number stands as its text, anything else as the empty text, so the
// option lists stay aligned with the ids and the children.
QString optionText(const QJsonValue &v)
{
    return json::stringFromAny(v).trimmed();
}

// A list of texts parsed from a JSON text; empty unless every element is a text.
QStringList textListFrom(const QString &text)
{
    QStringList out;
    for (const auto &e : jsonArray(text)) {
        // One element of another kind also drops the texts already collected: ["a", 1] gives an
        // empty list, not "a" alone.
        if (!e.isString())
            return {};
        out << e.toString();
    }
    return out;
}

// An element that is no object would still become a record, made from an empty object, so callers
// check the list with isListOfObjects first.
QList<BarcodeVerificationPtr> barcodesFrom(const QJsonArray &list)
{
    QList<BarcodeVerificationPtr> out;
    for (const auto &e : list)
        out << BarcodeVerification::initFromJson(e.toObject());
    return out;
}

QList<BarcodeVerificationPtr> barcodesFromText(const QString &text)
{
    const QJsonArray parsed = jsonArray(text);
    return model::isListOfObjects(parsed) ? barcodesFrom(parsed) : QList<BarcodeVerificationPtr>();
}

// Unlike barcodesFrom, this filters the elements itself, so a parsed text can be passed in
// unchecked: a list of one object and the number 5 gives one row.
QList<ChecklistDataPtr> checklistFrom(const QJsonArray &list)
{
    QList<ChecklistDataPtr> out;
    for (const auto &e : list)
        if (e.isObject())
            out << ChecklistData::initFromJson(e.toObject());
    return out;
}
} // namespace

const QList<CustomFields::DataType> &CustomFields::dataTypes()
{
    using S = DETAIL_SECTION;
    // A type added here also enters taskDataTypes and, unless it is the table type,
    // nestedDataTypes, since both are derived from this table. S::Signature and S::signature are
    // two different enumerators, and both document types share one section.
    static const QList<DataType> types = {
        {"Text", S::text},
        {"Number", S::number},
        {"Email", S::email},
        {"Telephone", S::telephone},
        {"URL", S::url},
        {"Date", S::date},
        {"Date-Future", S::dateFuture},
        {"Date-Past", S::datePast},
        {"Date-Time", S::dateTime},
        {"Datetime-Future", S::dateTimeFuture},
        {"Datetime-Past", S::dateTimePast},
        {"Dropdown", S::dropdown},
        {"Checkbox", S::checkbox},
        {"Checklist", S::checklist},
        {"Table", S::table},
        {"Barcode", S::customBarcode},
        {"BarcodeVerification", S::barcodeVerification},
        {"Image", S::customImage},
        {"Document", S::document},
        {"DocumentWithExpiry", S::document},
        {"Signature", S::Signature},
        {"Audio", S::audio},
        {"Conditional-Dropdown", S::conditionalDropdown},
        {"Conditional-Checkbox", S::conditionalCheckbox},
    };
    return types;
}

const QStringList &CustomFields::taskDataTypes()
{
    static const QStringList names = [] {
        QStringList n;
        for (const DataType &type : dataTypes())
            n << type.name;
        return n;
    }();
    return names;
}

const QStringList &CustomFields::nestedDataTypes()
{
    static const QStringList types = [] {
        // The copy shares its data with the task's static list until removeAll detaches it, so
        // taskDataTypes keeps the table type.
        QStringList t = taskDataTypes();
        t.removeAll(fieldType::table);
        return t;
    }();
    return types;
}

namespace {
template <typename Object>
QString labelOf(const Object &json)
{
    return json::text(json.value(QLatin1String("label"))).value_or(QString());
}

// The number 0 and the text "0" mean false, while other numbers and texts mean true, so 1 and "1"
// agree. A missing key, null, a list or an object gives false.
template <typename Object>
bool beforeStartOf(const Object &json)
{
    const auto v = json.value(QLatin1String("before_start"));
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString())
        return v.toString() != QLatin1String("0");
    return false;
}
} // namespace

QString CustomFields::labelFrom(const QJsonObject &json) { return labelOf(json); }
QString CustomFields::labelFrom(const json::ObjectView &json) { return labelOf(json); }
bool CustomFields::beforeStartFrom(const QJsonObject &json) { return beforeStartOf(json); }
bool CustomFields::beforeStartFrom(const json::ObjectView &json) { return beforeStartOf(json); }

CustomFieldsPtr CustomFields::initWithJSON(const QJsonObject &json, bool isNestedConditional)
{
    return std::make_shared<CustomFields>(json, isNestedConditional);
}

// The table starts as an empty record, so taskTableData is never null even when the field is no
// table or its payload is no object.
CustomFields::CustomFields(const QJsonObject &json, bool nested)
    : taskTableData(std::make_shared<TaskTableData>(QJsonObject())), isNestedConditional(nested)
{
    const QJsonValue appSideValue = json.value(QStringLiteral("app_side"));
    if (appSideValue.isString())
        appSide = appSideValue.toString();
    else if (auto n = model::wholeOrBoolean(appSideValue))
        appSide = QString::number(*n);

    before_start = beforeStartFrom(json);

    // The raw values are kept beside the texts because a payload may also be a list or an object,
    // which readTypeRule reads from them directly.
    const QJsonValue dataValue = json.value(QStringLiteral("data"));
    const QJsonValue fleetDataValue = json.value(QStringLiteral("fleet_data"));
    if (dataValue.isString()) {
        data = fleetData = dataValue.toString();
    } else if (auto n = model::numberAsText(dataValue)) {
        data = fleetData = *n;
    }

    // A filled fleet_data replaces both texts, while a blank one clears fleetData alone. With data
    // "a", a fleet_data of "b" gives "b" twice, a blank one gives data "a" and an empty fleetData,
    // and a missing one leaves "a" in both.
    if (fleetDataValue.isString()) {
        if (json::isBlank(fleetDataValue.toString()))
            fleetData.clear();
        else
            data = fleetData = fleetDataValue.toString();
    } else if (auto n = model::numberAsText(fleetDataValue)) {
        data = fleetData = *n;
    }

    input = json::text(json, QStringLiteral("input")).value_or(QString());
    expiryDate = json::text(json, QStringLiteral("expiry_date")).value_or(QString());
    if (auto t = json::text(json, QStringLiteral("template_id")))
        templateName = *t;
    else
        templateName = templateNameText();
    label = labelFrom(json);
    // Needs data and fleetData as settled above and may still change them; it also fills
    // imageArray, on which readCaptions depends.
    readTypeRule(json.value(QStringLiteral("data_type")), dataValue, fleetDataValue);
    // Falls back to the label, so the label has to be read before this line.
    displayLabelName = json::text(json, QStringLiteral("display_name")).value_or(label);
    required = model::flagFromJson(json.value(QStringLiteral("required")));
    value = model::flagFromJson(json.value(QStringLiteral("value")));
    readOptions(json);

    const QJsonValue attributeValue = json.value(QStringLiteral("attribute"));
    // A text that is no whole number leaves attribute at its default of 0, as does a missing key.
    if (attributeValue.isString()) {
        if (auto n = json::parseWholeNumber(attributeValue.toString()))
            attribute = *n;
    } else if (attributeValue.isDouble() || attributeValue.isBool()) {
        attribute = optionId(attributeValue);
    }
    readCaptions(json);
}

void CustomFields::readTypeRule(const QJsonValue &typeValue, const QJsonValue &dataValue,
                                const QJsonValue &fleetDataValue)
{
    // Without a textual type dataType stays empty and no typed list is filled; a nested field like
    // this is then dropped by its parent's readOptions.
    if (!typeValue.isString())
        return;
    dataType = typeValue.toString();

    if (dataType == fieldType::image) {
        // The constructor leaves fleetData either empty or equal to data. The data reading
        // therefore decides when fleet_data was blank: the images in data are still shown. The
        // signature, audio and document branches follow the same order.
        if (!data.isEmpty())
            imageArray = jsonArray(data);
        if (!fleetData.isEmpty())
            imageArray = jsonArray(fleetData);
    } else if (dataType == fieldType::signature) {
        if (!data.isEmpty())
            addedSignatureArray = QStringList{data};
        if (!fleetData.isEmpty())
            addedSignatureArray = QStringList{fleetData};
    } else if (dataType == fieldType::audio) {
        if (!data.isEmpty())
            addedAudioArray = textListFrom(data);
        if (!fleetData.isEmpty())
            addedAudioArray = textListFrom(fleetData);
    } else if (dataType == fieldType::document || dataType == fieldType::documentWithExpiry) {
        if (!data.isEmpty())
            addedDocumentArray = textListFrom(data);
        if (!fleetData.isEmpty())
            addedDocumentArray = textListFrom(fleetData);
    } else if (dataType == fieldType::table) {
        // The object in fleet_data wins over the one in data; with neither, the empty table from
        // the constructor stays.
        if (fleetDataValue.isObject())
            taskTableData = std::make_shared<TaskTableData>(fleetDataValue.toObject());
        else if (dataValue.isObject())
            taskTableData = std::make_shared<TaskTableData>(dataValue.toObject());
    } else if (dataType == fieldType::barcodeVerification) {
        // The first source that fits decides alone. A fleet_data text that holds no list of
        // objects leaves the barcodes empty, and data is not tried after it.
        if (fleetDataValue.isString() && !fleetDataValue.toString().isEmpty()) {
            barcodeArray = barcodesFromText(fleetDataValue.toString());
        } else if (model::isListOfObjects(fleetDataValue)) {
            barcodeArray = barcodesFrom(fleetDataValue.toArray());
        } else if (dataValue.isString()) {
            // Puts the field's own data text back in case a numeric fleet_data replaced it in the
            // constructor.
            data = dataValue.toString();
            if (!data.isEmpty())
                barcodeArray = barcodesFromText(data);
        } else if (model::isListOfObjects(dataValue)) {
            // The constructor takes only texts and numbers into data, so a list is written back as
            // JSON text here to keep data in step with barcodeArray.
            data = jsonStringFromArray(dataValue.toArray());
            barcodeArray = barcodesFrom(dataValue.toArray());
        }
    } else if (dataType == fieldType::checklist) {
        // Keeps the parsed JSON beside the rows made from it; when fleet_data arrives as a real
        // list, only the rows are filled and checklistDictionary stays empty.
        auto fromText = [this](const QString &text) {
            checklistDictionary = jsonArray(text);
            checklistArray = checklistFrom(checklistDictionary);
        };
        if (model::isListOfObjects(fleetDataValue) && !fleetDataValue.toArray().isEmpty()) {
            checklistArray = checklistFrom(fleetDataValue.toArray());
        } else if (fleetDataValue.isString()) {
            // A fleet_data text closes the way to data even when it is empty: the rows then stay
            // empty whatever data holds.
            if (!fleetDataValue.toString().isEmpty())
                fromText(fleetDataValue.toString());
        } else if (dataValue.isString() && !dataValue.toString().isEmpty()) {
            fromText(dataValue.toString());
        }
    } else if (dataType == fieldType::dropdown) {
        // Only fleetData is cleared, so for a payload of "a,b" data still holds "a,b" while
        // fleetData is empty.
        if (fleetData.contains(QLatin1Char(',')))
            fleetData.clear();
    }
}

void CustomFields::readOptions(const QJsonObject &json)
{
    const QJsonValue options = json.value(QStringLiteral("dropdown"));
    if (model::isListOfObjects(options)) {
        for (const auto &o : options.toArray()) {
            const QJsonObject option = o.toObject();
            dropdown << optionText(option.value(QStringLiteral("value")));
            // Ids from both loops go into one list. With two drop-down options and three children
            // that all have ids, positions 0 and 1 belong to the drop-down and 2 to 4 to the
            // children.
            if (auto id = optionId(option.value(QStringLiteral("id"))))
                dropdownIds << *id;
        }
    }

    const QJsonValue children = json.value(QStringLiteral("child_items"));
    // Returning here leaves itemsData present but empty, which is not the same as absent when the
    // field is archived.
    if (!model::isListOfObjects(children))
        return;
    for (const auto &c : children.toArray()) {
        const QJsonObject child = c.toObject();
        chliditems << optionText(child.value(QStringLiteral("value")));
        if (auto id = optionId(child.value(QStringLiteral("id"))))
            dropdownIds << *id;
        // Every child adds one list, empty when it opens nothing, so the lists stay at the
        // positions of their options.
        QList<CustomFieldsPtr> fields;
        const QJsonValue items = child.value(QStringLiteral("items"));
        if (model::isListOfObjects(items)) {
            for (const auto &i : items.toArray()) {
                const QJsonObject item = i.toObject();
                const QString itemType = item.value(QStringLiteral("data_type")).toString();
                const bool conditional = itemType == QLatin1String("Conditional-Dropdown")
                    || itemType == QLatin1String("Conditional-Checkbox");
                // The nested field is built completely, its own children included, before its type
                // is checked, so the check sees the type as the record read it. Items of a type
                // outside nestedDataTypes, a table for example, are then dropped.
                auto field = initWithJSON(item, conditional);
                if (nestedDataTypes().contains(field->dataType))
                    fields << field;
            }
        }
        if (itemsData)
            itemsData->append(fields);
    }
}

void CustomFields::readCaptions(const QJsonObject &json)
{
    const QJsonValue captionValue = json.value(QStringLiteral("caption"));
    const bool received = model::isListOfObjects(captionValue);
    QList<CaptionPtr> pool;
    if (received) {
        for (const auto &c : captionValue.toArray())
            pool << std::make_shared<Caption>(c.toObject());
    }
    // Without received captions, a repeated address takes the caption its first occurrence got.
    QList<CaptionPtr> out;
    // Each image adds exactly one caption, in image order, which keeps captionArray and imageArray
    // at matching positions.
    for (const auto &image : imageArray) {
        // An element that is no address gets a caption of its own, matched to nothing.
        const std::optional<QString> address = image.isString() ? std::optional<QString>(image.toString()) : std::nullopt;
        CaptionPtr match;
        if (address) {
            // The first caption with the same address wins, and the record itself is shared, not
            // copied. Without received captions, images "a", "a", "b" give captions 1, 1, 2, so an
            // edit to the first shows on the second too.
            for (const auto &c : received ? pool : out)
                if (c && c->image_url && *c->image_url == *address) {
                    match = c;
                    break;
                }
        }
        if (!match) {
            match = std::make_shared<Caption>(QJsonObject());
            // The new caption takes the address, so a later image with the same address can find
            // it in out.
            match->image_url = address.value_or(QString());
        }
        out << match;
    }
    captionArray = out;
}

} // namespace drovel
