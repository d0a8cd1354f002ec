// The gate a positive status step passes on the detail screen (location, the completion radius,
// the required fields), the delivery barcode and the one-time code before it, and the redraw of the
// status controls for the task's status.
#include "detail/DetailController.h"

#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusModel.h"
#include "model/TaskDataModel.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Texts.h"
#include "widgets/CustomSlider.h"
#include "widgets/TaskOTPPopup.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QLabel>

namespace drovel {

using namespace constants;

// ---- The gate ----

void DetailController::validateStatusAction()
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    // Checked before the waiting view goes up, so this return has nothing to hide.
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled) {
        state.showLocationWarningAlert();
        return;
    }
    if (!task || !state.statusModel)
        return;
    // From here each refusal must hide the waiting view again. The two paths that pass leave it up
    // and hand over to checkPickupBeforeStatusChange.
    showWaitingView();
    // A finished task skips both the radius and the required fields.
    if (isFinished(task)) {
        checkPickupBeforeStatusChange();
        return;
    }
    // The status and the optional fields come from the task on display when there is one; the
    // radius and the distance below are taken from the selected task.
    const TaskPtr &shown = currentTask ? currentTask : task;
    const qint64 status = shown->jobStatus.value_or(-1);
    const bool arrivalStepOff = shown->arrivedOptionalField && shown->arrivedOptionalField->value == 0;
    const bool allBeforeStart = shown->beforeStart && shown->isAllFieldsBeforeStart;
    // The radius matters at status 4, or at status 1 when the arrival step is switched off. Either
    // is waived when all fields belong before the start. A missing status becomes -1 and matches
    // neither.
    const bool radiusApplies = (status == 1 && arrivalStepOff && !allBeforeStart) || (status == 4 && !allBeforeStart);
    if (radiusApplies) {
        const std::optional<qint64> radius = task->successfulRadius ? task->successfulRadius->value : std::nullopt;
        // A missing radius, one below 1 or an unknown distance lets the step pass. With a radius
        // of 100, a distance of 150 is refused, while exactly 100 is accepted.
        const std::optional<qint64> distance = radius && *radius >= 1 ? Singleton::distanceToTask(*task) : std::nullopt;
        if (radius && distance && *radius < *distance) {
            state.showErrorMessage(inRangeOfText() + QLatin1Char(' ') + QString::number(*radius) + QLatin1Char(' ')
                                       + metersToCompleteText() + QLatin1Char(' ') + localFleetTaskWord(),
                                   ERROR_TYPE::error);
            state.statusModel->viewShowStatus = 2;
            hideWaitingView();
            return;
        }
    }
    if (state.statusModel->checkMandatoryFields(*task)) {
        checkPickupBeforeStatusChange();
        return;
    }
    hideWaitingView();
    // A minimised sheet would keep the incomplete rows out of sight, so it is moved to 0 and the
    // direction button is made transparent first.
    if (isSheetMinimised()) {
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        moveDetailSheet(jobDetailsView, 0);
    }
    // The required marks show on the rows that stopped the change.
    if (jobDetailsView && jobDetailsView->detailsTable)
        jobDetailsView->detailsTable->reloadData();
}

// A match goes on to the full gate, so location, radius and fields still apply after the scan. A
// mismatch shows the error and puts previousStatus back.
void DetailController::checkDeliveryBarcode(const QString &code, qint64 previousStatus)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    if (code == task->barcode.value_or(QString())) {
        validateStatusAction();
        return;
    }
    Singleton::shared().showErrorMessage(QStringLiteral("Barcode didn't match. Please retry!"), ERROR_TYPE::error);
    restoreStatusAfterCancel(previousStatus);
}

void DetailController::restoreStatusAfterCancel(qint64 previousStatus)
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    // Logged before the status is put back, so the event carries the status that was being
    // attempted. The restore then writes into the shared task object itself.
    kit::Analytics::logEvent(QStringLiteral("task_failed_reason_cancelled"),
                             {{QStringLiteral("Status"), task && task->jobStatus ? QVariant(*task->jobStatus) : QVariant()}});
    if (state.statusModel)
        state.statusModel->viewShowStatus = 2;
    hideWaitingView();
    if (task)
        task->jobStatus = previousStatus;
}

void DetailController::presentTaskOTP(const TaskPtr &task)
{
    if (kit::ViewController *code = makeTaskOTPPopup(task, this))
        present(code, false);
}

// The scanner opens only when the barcode is still unverified, the task asks for it at delivery,
// the task is the agent's own and the shared state agrees. Failing one of these goes straight to
// validateStatusAction, which a matching scan reaches too through checkDeliveryBarcode.
void DetailController::verifyDeliveryBarcodeThenProceed()
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!task)
        return;
    const auto agent = state.fleetDetails.load();
    // Two absent ids count as the same agent.
    const bool ownTask = agent ? task->userId == agent->userId : !task->userId;
    if (task->barCodeVerified != 0 || task->verifyBarecodeAtDelivery != 1 || !ownTask || !state.needsBarcodeVerification(*task)) {
        validateStatusAction();
        return;
    }
    openDeliveryScanner();
}

// Returns null when the nib is absent or its root is not a ScannerView; in the second case the
// loaded widget is deleted, as nothing owns it yet.
QWidget *DetailController::openScanner(const kit::IndexPath &path)
{
    auto *scanner = kit::Nib::exists(ScannerView::nibName) ? kit::Nib::loadFirst<QWidget>(ScannerView::nibName) : nullptr;
    auto *seam = dynamic_cast<ScannerView *>(scanner);
    if (!seam) {
        delete scanner;
        return nullptr;
    }
    scanView = scanner;
    // The parent takes ownership of the scanner. Qt also hides a widget when its parent changes,
    // which is why show is called below.
    scanner->setParent(view());
    scanner->setGeometry(view()->rect());
    seam->setDelegate(this);
    seam->setIndexPath(path);
    scanner->show();
    scanner->raise();
    seam->setScanView();
    seam->setManualScanField();
    return scanner;
}

void DetailController::openDeliveryScanner()
{
    openScanner(deliveryScanPath);
}

// ---- The controls for the task's status ----

void DetailController::refreshStatusButtons()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The controller, the sheet and the sections must all follow the same task.
    // validateStatusAction prefers currentTask over the selection, so a stale one would be judged
    // by an old status.
    currentTask = task;
    if (jobDetailsView)
        jobDetailsView->currentTask = task;
    if (model)
        model->setUpSections();
    // Without a table the method stops here, and the status controls are not refreshed either.
    if (!jobDetailsView || !jobDetailsView->detailsTable)
        return;
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self] {
        // The sheet or its table may have gone by the time this block runs, so the checks are
        // repeated.
        if (self && self->jobDetailsView && self->jobDetailsView->detailsTable)
            self->jobDetailsView->detailsTable->reloadData();
    });
    if (task)
        statusControls->refreshStatusButtons(task);
}

} // namespace drovel
