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

// Most fields of a day's tasks hold little, so the archive leaves out every value that a missing
// key reads back as (empty texts and lists, false, absent optionals, the empty table). Archives
// that spell every key out, as older ones do, read the same.
void CustomFields::encode(kit::KeyedArchiver &coder) const
{
    using namespace archive;
    // The key names here and in the unarchiving constructor must stay the same; a key that only
    // one side knows reads back as its missing value.
    if (!imageOfflineDict.isEmpty())
        coder.encode(QStringLiteral("imageOfflineDict"), QCborValue(QCborMap::fromJsonObject(imageOfflineDict)));
    encodeUnlessEmpty(coder, QStringLiteral("appSide"), appSide);
    if (isNestedConditional)
        coder.encode(QStringLiteral("isNestedConditional"), true);
    encodeUnlessEmpty(coder, QStringLiteral("data"), data);
    encodeUnlessEmpty(coder, QStringLiteral("dataType"), dataType);
    encodeUnlessEmpty(coder, QStringLiteral("label"), label);
    // Required and value have three states, so false is written out and only the absent state
    // leaves no key.
    encodeIfPresent(coder, QStringLiteral("required"), required);
    encodeIfPresent(coder, QStringLiteral("value"), value);
    encodeUnlessEmpty(coder, QStringLiteral("dropdown"), dropdown);
    encodeUnlessEmpty(coder, QStringLiteral("child_items"), chliditems);
    // An empty list is written while an absent one is not, so the reader can tell the two apart.
    // Each option becomes an array of its own, empty when it opens nothing, which keeps the
    // options' positions.
    if (itemsData) {
        QCborArray options;
        for (const auto &fields : *itemsData)
            options.append(records(fields));
        coder.encode(QStringLiteral("items"), QCborValue(options));
    }
    encodeUnlessEmpty(coder, QStringLiteral("fleetData"), fleetData);
    encodeUnlessEmpty(coder, QStringLiteral("input"), input);
    if (!imageArray.isEmpty())
        coder.encodeJson(QStringLiteral("imageArray"), imageArray);
    if (!checklistDictionary.isEmpty())
        coder.encodeJson(QStringLiteral("checklistDictionary"), checklistDictionary);
    if (!checklistArray.isEmpty())
        coder.encode(QStringLiteral("checklistArray"), records(checklistArray));
    if (!barcodeArray.isEmpty())
        coder.encode(QStringLiteral("barcodeArray"), records(barcodeArray));
    // The table is compared in its encoded form, so no test for emptiness is needed on the record.
    // The encoded empty table is built once, on first use, and serves every later field; the
    // reader makes an empty table again when the key is missing.
    if (taskTableData) {
        static const QCborValue emptyTable = archive::record(TaskTableData(QJsonObject()));
        const QCborValue table = archive::record(*taskTableData);
        if (table != emptyTable)
            coder.encode(QStringLiteral("taskTableData"), table);
    }
    encodeUnlessEmpty(coder, QStringLiteral("templateName"), templateName);
    // Written even at its default of 1, because the reader takes a missing key as absent and does
    // not go back to 1. The same holds for attribute and isConditionalDropDown with their default
    // of 0.
    encodeIfPresent(coder, QStringLiteral("sync"), sync);
    encodeIfPresent(coder, QStringLiteral("timestamp"), timestamp);
    encodeUnlessEmpty(coder, QStringLiteral("displayLabelName"), displayLabelName);
    // As with the options, an empty caption list still gets its key, so that it does not come back
    // as absent.
    if (captionArray)
        coder.encode(QStringLiteral("captionArray"), records(*captionArray));
    encodeIfPresent(coder, QStringLiteral("attribute"), attribute);
    encodeUnlessEmpty(coder, QStringLiteral("addedAudioArray"), addedAudioArray);
    if (captionforAudio)
        coder.encode(QStringLiteral("captionforAudio"), textListValue(*captionforAudio));
    encodeUnlessEmpty(coder, QStringLiteral("documentArray"), documentArray);
    encodeUnlessEmpty(coder, QStringLiteral("addedDocumentArray"), addedDocumentArray);
    encodeUnlessEmpty(coder, QStringLiteral("addedSignatureArray"), addedSignatureArray);
    if (before_start)
        coder.encode(QStringLiteral("before_start"), true);
    encodeIfPresent(coder, QStringLiteral("expiryDate"), expiryDate);
    encodeIfPresent(coder, QStringLiteral("isConditionalDropDown"), isConditionalDropDown);
}

// A value the writer always puts in but a damaged archive lacks falls back to the field's default,
// like every other value.
CustomFields::CustomFields(const kit::KeyedUnarchiver &coder)
    : taskTableData(archive::nestedRecord<TaskTableData>(coder, QStringLiteral("taskTableData")))
{
    using namespace archive;
    // Covers both an empty table, which the writer leaves out, and an unreadable one, so
    // taskTableData is never null after reading.
    if (!taskTableData)
        taskTableData = std::make_shared<TaskTableData>(QJsonObject());
    const QCborValue offline = coder.decodeValue(QStringLiteral("imageOfflineDict"));
    // Any other kind of value leaves the dictionary empty.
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

    // The member starts as a present, empty list, so it has to be reset for a missing or
    // unreadable "items" to read as absent.
    itemsData.reset();
    const kit::ArchivedValue items = coder.value(QStringLiteral("items"));
    if (items.isArray()) {
        const QList<kit::ArchivedValue> elements = items.elements();
        QList<QList<CustomFieldsPtr>> options;
        for (const auto &option : elements) {
            // Reading an option's records runs this constructor again for each nested field, so
            // the whole tree comes back at once.
            auto fields = recordList<CustomFields>(option);
            if (!fields) {
                // One unreadable option rejects them all, since skipping it would move the later
                // options to the wrong positions.
                options.clear();
                break;
            }
            options << *fields;
        }
        // Tells a rejected list from an empty one. If the second of three options fails, options
        // holds 0 against 3 elements and itemsData stays absent; an archived empty list gives 0
        // against 0 and is kept as present.
        if (options.size() == elements.size())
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
    // Assigned without a fallback, so a missing key replaces the member's default of 1 with the
    // absent state.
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
    // Values without a key, such as showChecklistRows and the two addedLocal lists, keep their
    // member defaults in a restored field.
    isConditionalDropDown = integer(coder, QStringLiteral("isConditionalDropDown"));
}

CustomFieldsPtr CustomFields::copy() const
{
    // The memo lives for this call only, so two separate calls never share a record. To keep
    // fields that occur in several places of a list as one record, pass the same memo to each
    // copy.
    CopyMemo memo;
    return copy(memo);
}

CustomFieldsPtr CustomFields::copy(CopyMemo &memo) const
{
    // QHash gives a null pointer for a field not met yet, so only a field that has been copied
    // before returns here.
    if (auto known = memo.value(this))
        return known;
    // Starting from an empty object gives the copy its own empty table and default values.
    // Whatever is neither in copiedValues nor set below keeps them, for example -1 in
    // previosSelecDRPDUnderCondDropDIndex.
    auto c = std::make_shared<CustomFields>(QJsonObject());
    // Entered before the nested fields are copied, so a field that is reached again from below
    // finds this record; inserted later, a field that contains itself would recurse without end.
    memo.insert(this, c);
    record::copyValues(*this, *c, copiedValues);
    if (itemsData) {
        QList<QList<CustomFieldsPtr>> options;
        for (const auto &fields : *itemsData) {
            QList<CustomFieldsPtr> copies;
            for (const auto &f : fields) {
                // Null fields are left out, but the option's list is still added below, so the
                // options keep their positions.
                if (!f)
                    continue;
                auto child = f->copy(memo);
                // The flag is not among copiedValues and is carried over here, for nested fields
                // alone. When the memo returns a record copied earlier, the flag is set on that
                // same record.
                child->isNestedConditional = f->isNestedConditional;
                copies << child;
            }
            options << copies;
        }
        c->itemsData = options;
    }

    // The captions are gathered in a new list and always assigned, so a source whose captions are
    // absent gives a copy with a present, empty list.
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
    // With a null source table the copy keeps the empty one it was built with.
    if (taskTableData)
        c->taskTableData = taskTableData->copy();
    return c;
}

} // namespace drovel
