/*
 * Decides whether a required step or custom field of the open task still lacks its entry. Each
 * check reads the selected task from the singleton afresh, so the answers follow a change of
 * selection without any setup. With no open task nothing counts as missing. The four step checks
 * share one rule on an optional field and its list, while custom fields are judged by the kind of
 * their section. One of those kinds also tidies the stored values as it checks.
 */
#include "detail/DetailHeaderUtilities.h"

#include "state/Singleton.h"

namespace drovel {


namespace {
// Returns a shared pointer by value, so a check keeps hold of one task while it runs.
TaskPtr openTask()
{
    return Singleton::shared().selectedTaskDetails;
}

// A list the task never loaded is not an empty one: only a present, empty list can be missing.
bool stepMissing(const AppOptionalFieldsPtr &rule, const std::optional<QList<TaskHistoryPtr>> &added)
{
    if (!added || !added->isEmpty())
        return false;
    // A step without a rule, or whose rule leaves required unset, is optional.
    return rule && rule->required.value_or(false);
}

// What the agent entered, else what the field came with.
QString valueOf(const CustomFields &field)
{
    return !field.fleetData.isEmpty() ? field.fleetData : field.data;
}
} // namespace

bool DetailHeaderUtilities::notesMissing() const
{
    const TaskPtr task = openTask();
    return task && stepMissing(task->noteOptionalField, task->addedNotesArray);
}

bool DetailHeaderUtilities::signatureMissing() const
{
    const TaskPtr task = openTask();
    return task && stepMissing(task->signatureOptionalField, task->addedSignatureArray);
}

bool DetailHeaderUtilities::imagesMissing() const
{
    const TaskPtr task = openTask();
    return task && stepMissing(task->imageOptionalField, task->addedImagesArray);
}

bool DetailHeaderUtilities::barcodesMissing() const
{
    const TaskPtr task = openTask();
    return task && stepMissing(task->scannerOptionalField, task->addedScannerArray);
}

// Takes an index into the custom field list, not a table section. An index out of range, or a task
// without custom fields, gives false and so draws no marker.
bool DetailHeaderUtilities::customFieldMissing(DETAIL_SECTION kind, int index) const
{
    const TaskPtr task = openTask();
    if (!task || !task->customFieldArray || index < 0 || index >= task->customFieldArray->size())
        return false;
    CustomFields &field = *task->customFieldArray->at(index);
    const bool required = field.required.value_or(false);
    switch (kind) {
    case DETAIL_SECTION::dropdown:
        // A drop-down is filled when exactly one choice remains after splitting at commas. "A"
        // gives 1 part and passes; "A,B" gives 2 and an empty value 0, and both are missing if the
        // field is required.
        return valueOf(field).split(QLatin1Char(','), Qt::SkipEmptyParts).size() != 1 && required;
    case DETAIL_SECTION::customImage:
        return field.imageArray.isEmpty() && required;
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::conditionalCheckbox:
        return field.fleetData != QLatin1String("true") && field.fleetData != QLatin1String("1") && required;
    case DETAIL_SECTION::checklist:
        // none_of is true for an empty list, so a required checklist without items is missing too.
        // A single ticked item is enough to satisfy it.
        return std::none_of(field.checklistArray.cbegin(), field.checklistArray.cend(),
                            [](const ChecklistDataPtr &item) { return item && item->check.value_or(false); })
               && required;
    case DETAIL_SECTION::table: {
        // The table's own isReq flag of 1 marks it missing whatever the field's required flag
        // says. Past this, a status containing "0" counts just for a required field.
        if (field.taskTableData && field.taskTableData->isReq == 1)
            return true;
        return field.taskTableData && field.taskTableData->status.contains(QStringLiteral("0")) && required;
    }
    case DETAIL_SECTION::barcodeVerification:
        // One unverified code is enough to mark the field. An empty code list has nothing
        // unverified and passes.
        return required && std::any_of(field.barcodeArray.cbegin(), field.barcodeArray.cend(),
                                       [](const BarcodeVerificationPtr &code) { return code && !code->is_verified; });
    case DETAIL_SECTION::Signature:
        return field.addedSignatureArray.isEmpty() && required;
    case DETAIL_SECTION::audio:
    case DETAIL_SECTION::document:
        // An empty list the platform sent as text is no value.
        if (field.fleetData == QLatin1String("[]"))
            field.fleetData.clear();
        if (field.data == QLatin1String("[]"))
            field.data.clear();
        return valueOf(field).isEmpty() && required;
    default:
        return valueOf(field).isEmpty() && required;
    }
}

} // namespace drovel
