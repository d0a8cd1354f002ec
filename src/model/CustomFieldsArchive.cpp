// The keyed archive and the copy of a custom field.
#include "model/CustomFields.h"

#include "model/ArchiveSupport.h"
#include "model/RecordField.h"

#include <QCborMap>

namespace drovel {
namespace {
using F = CustomFields;
// What a copy takes as it stands; lists are values here, so the copy's images and checklist items
// are its own. The records it holds are copied one by one in copy().
const auto copiedValues = std::tuple{
    &F::appSide, &F::data, &F::dataType, &F::label, &F::displayLabelName, &F::required, &F::value, &F::dropdown,
    &F::dropdownIds, &F::chliditems, &F::fleetData, &F::input, &F::addedSignatureArray, &F::addedLocalAudioArray,
    &F::addedAudioArray, &F::addedLocalDocumentArray, &F::addedDocumentArray, &F::templateName, &F::sync,
    &F::showChecklistRows, &F::captionforAudio, &F::attribute, &F::documentArray, &F::before_start, &F::imageArray,
    &F::checklistDictionary};
} // namespace

void CustomFields::encode(kit::KeyedArchiver &coder) const
{
    coder.encode(QStringLiteral("imageOfflineDict"), QCborValue(QCborMap::fromJsonObject(imageOfflineDict)));
    coder.encode(QStringLiteral("appSide"), appSide);
    coder.encode(QStringLiteral("isNestedConditional"), isNestedConditional);
    coder.encode(QStringLiteral("data"), data);
    coder.encode(QStringLiteral("dataType"), dataType);
    coder.encode(QStringLiteral("label"), label);
    coder.encode(QStringLiteral("required"), archive::flagOrNull(required));
    coder.encode(QStringLiteral("value"), archive::flagOrNull(value));
    coder.encode(QStringLiteral("dropdown"), dropdown);
    coder.encode(QStringLiteral("child_items"), chliditems);
    if (itemsData) {
        QCborArray options;
        for (const auto &fields : *itemsData)
            options.append(archive::records(fields));
        coder.encode(QStringLiteral("items"), QCborValue(options));
    } else {
        coder.encode(QStringLiteral("items"), archive::null());
    }
    coder.encode(QStringLiteral("fleetData"), fleetData);
    coder.encode(QStringLiteral("input"), input);
    coder.encodeJson(QStringLiteral("imageArray"), imageArray);
    coder.encodeJson(QStringLiteral("checklistDictionary"), checklistDictionary);
    coder.encode(QStringLiteral("checklistArray"), archive::records(checklistArray));
    coder.encode(QStringLiteral("barcodeArray"), archive::records(barcodeArray));
    coder.encode(QStringLiteral("taskTableData"),
                 taskTableData ? archive::record(*taskTableData) : archive::record(TaskTableData(QJsonObject())));
    coder.encode(QStringLiteral("templateName"), templateName);
    coder.encode(QStringLiteral("sync"), archive::integerOrNull(sync));
    coder.encode(QStringLiteral("timestamp"), archive::textOrNull(timestamp));
    coder.encode(QStringLiteral("displayLabelName"), displayLabelName);
    coder.encode(QStringLiteral("captionArray"), archive::recordsOrNull(captionArray));
    coder.encode(QStringLiteral("attribute"), archive::integerOrNull(attribute));
    coder.encode(QStringLiteral("addedAudioArray"), addedAudioArray);
    coder.encode(QStringLiteral("captionforAudio"),
                 captionforAudio ? archive::textListValue(*captionforAudio) : archive::null());
    coder.encode(QStringLiteral("documentArray"), documentArray);
    coder.encode(QStringLiteral("addedDocumentArray"), addedDocumentArray);
    coder.encode(QStringLiteral("addedSignatureArray"), addedSignatureArray);
    coder.encode(QStringLiteral("before_start"), before_start);
    coder.encode(QStringLiteral("expiryDate"), archive::textOrNull(expiryDate));
    coder.encode(QStringLiteral("isConditionalDropDown"), archive::integerOrNull(isConditionalDropDown));
}

// A value the writer always puts in but a damaged archive lacks falls back to the field's default,
// like every other value.
CustomFields::CustomFields(const kit::KeyedUnarchiver &coder)
    : taskTableData(archive::nestedRecord<TaskTableData>(coder, QStringLiteral("taskTableData")))
{
    using namespace archive;
    if (!taskTableData)
        taskTableData = std::make_shared<TaskTableData>(QJsonObject());
    const QCborValue offline = coder.decodeValue(QStringLiteral("imageOfflineDict"));
    if (offline.isMap())
        imageOfflineDict = offline.toMap().toJsonObject();
    appSide = text(coder, QStringLiteral("appSide")).value_or(QString());
    isNestedConditional = flag(coder, QStringLiteral("isNestedConditional")).value_or(false);
    data = text(coder, QStringLiteral("data")).value_or(QString());
    dataType = text(coder, QStringLiteral("dataType")).value_or(QString());
    label = text(coder, QStringLiteral("label")).value_or(QString());
    required = flag(coder, QStringLiteral("required"));
    value = flag(coder, QStringLiteral("value"));
    dropdown = textList(coder, QStringLiteral("dropdown")).value_or(QStringList());
    chliditems = textList(coder, QStringLiteral("child_items")).value_or(QStringList());

    itemsData.reset();
    const QCborValue items = coder.decodeValue(QStringLiteral("items"));
    if (items.isArray()) {
        QList<QList<CustomFieldsPtr>> options;
        for (const auto &option : items.toArray()) {
            auto fields = recordList<CustomFields>(option);
            if (!fields) {
                options.clear();
                break;
            }
            options << *fields;
        }
        if (options.size() == items.toArray().size())
            itemsData = options;
    }

    fleetData = text(coder, QStringLiteral("fleetData")).value_or(QString());
    input = text(coder, QStringLiteral("input")).value_or(QString());
    imageArray = jsonList(coder, QStringLiteral("imageArray")).value_or(QJsonArray());
    checklistDictionary = jsonList(coder, QStringLiteral("checklistDictionary")).value_or(QJsonArray());
    checklistArray = recordList<ChecklistData>(coder, QStringLiteral("checklistArray")).value_or(QList<ChecklistDataPtr>());
    barcodeArray =
        recordList<BarcodeVerification>(coder, QStringLiteral("barcodeArray")).value_or(QList<BarcodeVerificationPtr>());
    templateName = text(coder, QStringLiteral("templateName")).value_or(QString());
    sync = integer(coder, QStringLiteral("sync"));
    timestamp = text(coder, QStringLiteral("timestamp"));
    displayLabelName = text(coder, QStringLiteral("displayLabelName")).value_or(QString());
    captionArray = recordList<Caption>(coder, QStringLiteral("captionArray"));
    attribute = integer(coder, QStringLiteral("attribute"));
    addedAudioArray = textList(coder, QStringLiteral("addedAudioArray")).value_or(QStringList());
    captionforAudio = textList(coder, QStringLiteral("captionforAudio"));
    documentArray = textList(coder, QStringLiteral("documentArray")).value_or(QStringList());
    addedDocumentArray = textList(coder, QStringLiteral("addedDocumentArray")).value_or(QStringList());
    addedSignatureArray = textList(coder, QStringLiteral("addedSignatureArray")).value_or(QStringList());
    before_start = flag(coder, QStringLiteral("before_start")).value_or(false);
    expiryDate = text(coder, QStringLiteral("expiryDate"));
    isConditionalDropDown = integer(coder, QStringLiteral("isConditionalDropDown"));
}

CustomFieldsPtr CustomFields::copy() const
{
    CopyMemo memo;
    return copy(memo);
}

CustomFieldsPtr CustomFields::copy(CopyMemo &memo) const
{
    if (auto known = memo.value(this))
        return known;
    auto c = std::make_shared<CustomFields>(QJsonObject());
    memo.insert(this, c);
    record::copyValues(*this, *c, copiedValues);
    if (itemsData) {
        QList<QList<CustomFieldsPtr>> options;
        for (const auto &fields : *itemsData) {
            QList<CustomFieldsPtr> copies;
            for (const auto &f : fields) {
                if (!f)
                    continue;
                auto child = f->copy(memo);
                child->isNestedConditional = f->isNestedConditional;
                copies << child;
            }
            options << copies;
        }
        c->itemsData = options;
    }

    QList<CaptionPtr> captions;
    for (const auto &caption : captionArray.value_or(QList<CaptionPtr>()))
        if (caption)
            captions << caption->copy();
    c->captionArray = captions;
    c->barcodeArray.clear();
    for (const auto &b : barcodeArray)
        if (b)
            c->barcodeArray << b->copy();
    c->checklistArray.clear();
    for (const auto &row : checklistArray)
        if (row)
            c->checklistArray << row->copy();
    if (taskTableData)
        c->taskTableData = taskTableData->copy();
    return c;
}

} // namespace drovel
