#pragma once
#include "model/BarcodeVerification.h"
#include "model/Caption.h"
#include "model/ChecklistData.h"
#include "model/DetailSection.h"
#include "model/TaskTableData.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kit {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace kit

namespace drovel {
namespace json {
class ObjectView;
}

class CustomFields;
using CustomFieldsPtr = std::shared_ptr<CustomFields>;

// One custom field of a task, a task template or the sign-up template. Conditional drop-downs and
// checkboxes hold, for each option, the fields that the option opens (itemsData).
class CustomFields {
public:
    // A data type a task keeps, and the section that shows a field of it.
    struct DataType {
        QString name;
        DETAIL_SECTION section;
    };
    static const QList<DataType> &dataTypes();
    // Their names; fields nested under an option keep all of them but "Table".
    static const QStringList &taskDataTypes();
    static const QStringList &nestedDataTypes();

    // What a task learns of a field before the field's record is made, read as the record reads it.
    static QString labelFrom(const QJsonObject &json);
    static QString labelFrom(const json::ObjectView &json);
    static bool beforeStartFrom(const QJsonObject &json);
    static bool beforeStartFrom(const json::ObjectView &json);

    static CustomFieldsPtr initWithJSON(const QJsonObject &json, bool isNestedConditional = false);
    explicit CustomFields(const QJsonObject &json, bool isNestedConditional = false);
    // Reading never fails: a value missing from the archive, or of another kind, gives its default.
    explicit CustomFields(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("CustomFields"); }

    // Source records already copied, so a field reached twice (in a task's list and under an option)
    // is copied once and the copies keep the source's identities.
    using CopyMemo = QHash<const CustomFields *, CustomFieldsPtr>;
    // A field that shares nothing with its source: editing the copy leaves the source as it was.
    CustomFieldsPtr copy() const;
    CustomFieldsPtr copy(CopyMemo &memo) const;

    QString appSide;
    QString data;
    QString dataType;
    QString label;
    QString displayLabelName;
    std::optional<bool> required;
    std::optional<bool> value;
    QStringList dropdown;
    qint64 previosSelecDRPDUnderCondDropDIndex = -1;
    QStringList chliditems;
    // The options' ids: the drop-down's first, then the children's.
    QList<qint64> dropdownIds;
    QString fleetData;
    QString input;
    QJsonArray imageArray;
    QStringList addedSignatureArray;
    QJsonArray checklistDictionary;
    QList<ChecklistDataPtr> checklistArray;
    TaskTableDataPtr taskTableData;
    QStringList addedLocalAudioArray;
    QStringList addedAudioArray;
    QStringList addedLocalDocumentArray;
    QStringList addedDocumentArray;
    QString templateName;
    bool isNestedConditional = false;
    // 0 once the agent changed the field and the change still has to reach the platform.
    std::optional<qint64> sync = 1;
    std::optional<qint64> isConditionalDropDown = 0;
    QJsonObject imageOfflineDict;
    std::optional<QString> timestamp = QString();
    bool showChecklistRows = false;
    // One caption per element of imageArray, in the same order.
    std::optional<QList<CaptionPtr>> captionArray = QList<CaptionPtr>();
    std::optional<QStringList> captionforAudio = QStringList();
    // Where an image field takes pictures from: 0 camera or library, 1 camera, 2 library.
    std::optional<qint64> attribute = 0;
    QStringList documentArray;
    QList<BarcodeVerificationPtr> barcodeArray;
    bool before_start = false;
    std::optional<QString> expiryDate = QString();
    // Per child of "child_items", in order, the fields that option opens.
    std::optional<QList<QList<CustomFieldsPtr>>> itemsData = QList<QList<CustomFieldsPtr>>();

private:
    void readTypeRule(const QJsonValue &typeValue, const QJsonValue &dataValue, const QJsonValue &fleetDataValue);
    void readOptions(const QJsonObject &json);
    void readCaptions(const QJsonObject &json);
};

} // namespace drovel
