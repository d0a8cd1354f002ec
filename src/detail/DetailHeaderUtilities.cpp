#include "detail/DetailHeaderUtilities.h"

#include "detail/DetailModelSupport.h"
#include "state/Singleton.h"

namespace drovel {

using namespace detailSupport;

namespace {
TaskPtr openTask()
{
    return Singleton::shared().selectedTaskDetails;
}

bool stepMissing(const AppOptionalFieldsPtr &rule, const std::optional<QList<TaskHistoryPtr>> &added)
{
    return rule && rule->required.value_or(false) && listOrEmpty(added).isEmpty();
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

bool DetailHeaderUtilities::customFieldMissing(DETAIL_SECTION kind, int index) const
{
    const TaskPtr task = openTask();
    if (!task || !task->customFieldArray || index < 0 || index >= task->customFieldArray->size())
        return false;
    const CustomFields &field = *task->customFieldArray->at(index);
    if (!field.required.value_or(false))
        return false;
    const QString value = Singleton::customFieldValue(field).trimmed();
    switch (kind) {
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::conditionalCheckbox:
        return value.isEmpty() || value == QLatin1String("0") || value == QLatin1String("false");
    case DETAIL_SECTION::checklist:
        return std::none_of(field.checklistArray.cbegin(), field.checklistArray.cend(),
                            [](const ChecklistDataPtr &item) { return item && item->check.value_or(false); });
    case DETAIL_SECTION::customImage:
        return field.imageArray.isEmpty();
    case DETAIL_SECTION::barcodeVerification:
        return std::any_of(field.barcodeArray.cbegin(), field.barcodeArray.cend(),
                           [](const BarcodeVerificationPtr &code) { return code && !code->is_verified; });
    case DETAIL_SECTION::Signature:
        return field.addedSignatureArray.isEmpty();
    case DETAIL_SECTION::table:
        return false;
    default:
        return value.isEmpty();
    }
}

} // namespace drovel
