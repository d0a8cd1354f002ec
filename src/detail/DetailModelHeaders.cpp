/*
 * Dresses the header of each section in the detail table. headerView maps the section to its kind,
 * applies the matching look through a member pointer, runs the required check that belongs to it,
 * and then sets the add button and the red asterisk in one common tail. Job details and the
 * barcode verification header return before that tail. Sections are counted across the whole
 * table, while custom fields use an index that starts after countBeforeCustomFields.
 */
#include "detail/DetailHeaderUtilities.h"
#include "widgets/DetailHeaderView.h"
#include "detail/DetailModel.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>

namespace drovel {

namespace {
const QColor scanBlue(70, 149, 246);
const QColor tickGreen(44, 159, 44);

// Overrides a scan button and label set earlier, so it has to be the last step for a header. The
// tick view may be absent and is tested first.
void showVerified(DetailHeaderView &header)
{
    header.requiredLabel->setText(QStringLiteral("VERIFIED"));
    header.requiredLabel->setStyleSheet(QStringLiteral("color: black;"));
    header.addButton->hide();
    if (header.imgViewGreenTick) {
        header.imgViewGreenTick->setPixmap(
            QPixmap::fromImage(kit::View::tinted(Singleton::shared().imageFromBundle(QStringLiteral("tick")), tickGreen)));
        header.imgViewGreenTick->show();
    }
}

// The cases are tried in order. An unverified barcode that must be verified shows the red required
// text, whatever the fleet setting. Next, automaticBarcode 1 offers the scan button with an empty
// label, unless barCodeVerified is already 1. What remains is drawn as verified.
void barcodeVerificationHeader(DetailHeaderView &header, const TasksAssignedToDate &task)
{
    header.setTitle(barcodeVerificationText());
    header.addButton->show();
    header.requiredLabel->show();
    header.requiredLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    const auto agent = Singleton::shared().fleetDetails.load();
    if (task.barCodeVerified == 0 && task.verifyBarecodeAtDelivery == 1) {
        header.setButtonImage(QStringLiteral("barcodeCamera"), scanBlue);
        header.requiredLabel->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
        header.requiredLabel->setText(requiredText());
    } else if (agent && agent->automaticBarcode == 1) {
        header.setButtonImage(QStringLiteral("barcodeCamera"), scanBlue);
        header.requiredLabel->setText(QString());
        if (task.barCodeVerified == 1)
            showVerified(header);
    } else {
        showVerified(header);
    }
}

// The task's own sections: each has its look and its required check.
struct TaskHeader {
    // These setters take no index, unlike the ones in CustomFieldHeader, since each of these
    // sections belongs to the task as a whole.
    void (DetailHeaderView::*set)();
    bool (DetailHeaderUtilities::*missing)() const;
};

// headerView passes only four kinds, so the default stands for barcode alone. A further kind
// routed here needs its own case, or it gets the barcode look and check.
TaskHeader taskHeader(DETAIL_SECTION kind)
{
    switch (kind) {
    case DETAIL_SECTION::notes:
        return {&DetailHeaderView::setNotesHeader, &DetailHeaderUtilities::notesMissing};
    case DETAIL_SECTION::signature:
        return {&DetailHeaderView::setSignatureHeader, &DetailHeaderUtilities::signatureMissing};
    case DETAIL_SECTION::image:
        return {&DetailHeaderView::setImagesHeader, &DetailHeaderUtilities::imagesMissing};
    default:
        return {&DetailHeaderView::setBarcodeHeader, &DetailHeaderUtilities::barcodesMissing};
    }
}

// A custom field's header: its look, and the kind its required check reads it as (a conditional
// dropdown is checked as a dropdown, the plain value fields as a date).
struct CustomFieldHeader {
    // The argument is the custom field's index, not the table section.
    void (DetailHeaderView::*set)(int);
    DETAIL_SECTION checkedAs;
};

// Kinds in the table keep their own kind for the check, so conditionalCheckbox shares the checkbox
// look but is still checked as conditionalCheckbox. Kinds outside it share setCustomFieldHeader:
// conditionalDropdown is checked as dropdown, and a kind that is neither dropdown is checked as
// date.
CustomFieldHeader customFieldHeader(DETAIL_SECTION kind)
{
    using Look = void (DetailHeaderView::*)(int);
    static const std::pair<DETAIL_SECTION, Look> looks[] = {
        {DETAIL_SECTION::checkbox, &DetailHeaderView::setCheckboxHeader},
        {DETAIL_SECTION::conditionalCheckbox, &DetailHeaderView::setCheckboxHeader},
        {DETAIL_SECTION::customImage, &DetailHeaderView::setCustomImageHeader},
        {DETAIL_SECTION::checklist, &DetailHeaderView::setChecklistHeader},
        {DETAIL_SECTION::table, &DetailHeaderView::setTableHeader},
        {DETAIL_SECTION::customBarcode, &DetailHeaderView::setCustomBarcodeHeader},
        {DETAIL_SECTION::audio, &DetailHeaderView::setAudioHeader},
        {DETAIL_SECTION::document, &DetailHeaderView::setDocumentHeader},
        {DETAIL_SECTION::barcodeVerification, &DetailHeaderView::setBarcodeVerificationHeader},
        {DETAIL_SECTION::Signature, &DetailHeaderView::setCustomSignatureHeader},
    };
    for (const auto &[section, look] : looks)
        if (section == kind)
            return {look, kind};
    const bool dropdown = kind == DETAIL_SECTION::dropdown || kind == DETAIL_SECTION::conditionalDropdown;
    return {&DetailHeaderView::setCustomFieldHeader, dropdown ? DETAIL_SECTION::dropdown : DETAIL_SECTION::date};
}
} // namespace

void DetailModel::headerView(int section, DetailHeaderView *header)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!header || section < 0 || section >= sections.size() || !task)
        return;
    // showVerified hides this button, so it is shown again first in case the same view is being
    // filled anew.
    header->addButton->show();
    // Section 6 with 4 sections before the custom fields gives index 2. For an earlier section the
    // result is negative, which the range test below turns into no field.
    const int index = section - countBeforeCustomFields.value_or(0);
    const TaskPtr shown = currentTask;
    CustomFieldsPtr field;
    if (shown && shown->customFieldArray && index >= 0 && index < shown->customFieldArray->size())
        field = shown->customFieldArray->at(index);
    const bool beforeStart = field && field->before_start;
    DetailHeaderUtilities required;
    bool missing = false;
    bool flag = false;

    const DETAIL_SECTION kind = sections[section];
    switch (kind) {
    // Returning here and in the next case skips the tail, which would otherwise replace the
    // verification text and hide the green tick.
    case DETAIL_SECTION::jobDetails:
        return;
    case DETAIL_SECTION::barcodeVerificationBeforeSuccess:
        barcodeVerificationHeader(*header, *task);
        return;
    case DETAIL_SECTION::notes:
    case DETAIL_SECTION::signature:
    case DETAIL_SECTION::image:
    case DETAIL_SECTION::barcode: {
        const TaskHeader look = taskHeader(kind);
        (header->*look.set)();
        missing = (required.*look.missing)();
        break;
    }
    // Invoice and earnings have no required check, so missing stays false and their label is
    // hidden.
    case DETAIL_SECTION::invoice:
        header->setInvoiceHeader(index);
        break;
    case DETAIL_SECTION::earnings:
        header->setEarningsHeader(index);
        break;
    // Every kind not named above is handled as a custom field. Only here does the field's
    // before_start reach the button state; other sections pass false.
    default: {
        const CustomFieldHeader look = customFieldHeader(kind);
        (header->*look.set)(index);
        missing = required.customFieldMissing(look.checkedAs, index);
        flag = beforeStart;
        break;
    }
    }
    // While this attribute is set, clicks pass through the button. It is cleared before
    // updateAddButtonState runs.
    header->addButton->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    header->updateAddButtonState(sections, section, countBeforeCustomFields.value_or(0), flag);
    header->requiredLabel->setVisible(missing);
    if (missing) {
        header->requiredLabel->setText(QStringLiteral("*"));
        header->requiredLabel->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    }
    // The tick belongs to the verification header alone, which has already returned by now.
    if (header->imgViewGreenTick)
        header->imgViewGreenTick->hide();
}

} // namespace drovel
