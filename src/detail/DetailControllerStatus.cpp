// The screen's side of the status controls: which controls the task gets, the steps their taps and
// swipes start, and the screen's answers to the status workflow.
#include "detail/DetailController.h"

#include "widgets/ChangeStatusViewController.h"
#include "widgets/CustomSlider.h"
#include "detail/DetailModel.h"
#include "widgets/InvoiceModel.h"
#include "detail/JobDetailView.h"
#include "state/JobStatus.h"
#include "detail/StatusModel.h"
#include "model/TaskDataModel.h"
#include "net/IJReachability.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTransform>

namespace drovel {

using namespace constants;

// ---- The controls ----

void DetailController::showTaskControls()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // A task with vertical 1 leaves here without status controls: a non-empty custom field list
    // opens the taxi controller, while an absent or empty one opens nothing.
    if (task && task->vertical == 1) {
        if (task->customFieldArray && !task->customFieldArray->isEmpty())
            openTaxiController();
        return;
    }
    setUpStatusControls();
}

// Ends early while the view is not loaded, and again when setUp answers false. Past both, the
// status model updates the fresh controls first and the table redraws after them.
void DetailController::setUpStatusControls()
{
    if (!isViewLoaded())
        return;
    const bool slider = isSliderTask();
    if (!statusControls->setUp(slider))
        return;
    if (auto &statusModel = Singleton::shared().statusModel)
        statusModel->updateStatusView();
    // Under the slider the table redraws without animating.
    const auto reload = [this] {
        if (jobDetailsView && jobDetailsView->detailsTable)
            jobDetailsView->detailsTable->reloadData();
    };
    if (slider)
        kit::Animation::performWithoutAnimation(reload);
    else
        reload();
}

// ---- A change ----

void DetailController::positiveAction()
{
    // The checks run in a fixed order and the first that applies takes over: the OTP, then the
    // delivery scan, then validateStatusAction. The first two return at once, so a tap that opens
    // one of them does not reach the validation.
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!task)
        return;
    if (state.isOTPRequiredForNextStatus(*task)) {
        presentTaskOTP(task);
        return;
    }
    const auto agent = state.fleetDetails.load();
    // Two absent ids count as the same agent.
    const bool ownTask = agent ? task->userId == agent->userId : !task->userId;
    // The scan is asked for when the barcode is unverified (0), verification at delivery is on
    // (1), the task is the agent's own and needsBarcodeVerification agrees. A barcode that is
    // present but empty skips the scan; an absent one does not.
    if (task->barCodeVerified == 0 && task->verifyBarecodeAtDelivery == 1
        && !(task->barcode && task->barcode->isEmpty()) && ownTask && state.needsBarcodeVerification(*task)) {
        openDeliveryScanner();
        return;
    }
    validateStatusAction();
}

// A false answer from the status model counts as a refusal, and so does having no model; both put
// the screen back through afterNegativeRefused.
void DetailController::negativeAction(const QString &title)
{
    auto &statusModel = Singleton::shared().statusModel;
    if (statusModel && statusModel->negativeAction(title))
        return;
    afterNegativeRefused();
}

// The swipe brings no title of its own, so the reject title kept by the status model stands in for
// the one negativeAction gets from a tap. Without a model or a title the swipe ends here, and the
// screen is not reset.
void DetailController::sliderNegative()
{
    auto &state = Singleton::shared();
    // Both location and background refresh must be on before a swipe may reject; if either is off,
    // the warning replaces the change. The tapped road in negativeAction has no such check.
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled) {
        state.showLocationWarningAlert();
        return;
    }
    if (!state.statusModel || !state.statusModel->rejectTitle)
        return;
    if (state.statusModel->negativeAction(*state.statusModel->rejectTitle))
        return;
    afterNegativeRefused();
}

// Shared end of the tapped and the swiped refusal. The waiting view goes in either case; the
// direction button and the sheet are touched just when the sheet is minimised, so an open sheet
// stays where it is.
void DetailController::afterNegativeRefused()
{
    hideWaitingView();
    if (isSheetMinimised()) {
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        moveDetailSheet(jobDetailsView, 0);
    }
}

void DetailController::checkPickupBeforeStatusChange()
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    const auto agent = state.fleetDetails.load();
    // The question about an open pickup concerns unrouted tasks (isRouted 0) of jobType 1 with a
    // pickup remaining and a known relationship, and with an agent loaded it also needs
    // isDefaultSorted. If one condition fails, the change goes straight on.
    if (task && (!agent || agent->isDefaultSorted) && task->isRouted == 0 && task->jobType == 1 && isAnyRemainingPickup
        && pickupDeliveryRelationship) {
        // Both value() calls give an empty result for a missing key, so an unknown relationship
        // yields an empty list and no question. Otherwise the first task of the list is the one
        // named to the agent, provided it has a job id.
        const QList<TaskPtr> open = state.allUnsuccessfulJob.value(0).value(*pickupDeliveryRelationship);
        if (!open.isEmpty() && open.first() && open.first()->jobId) {
            if (state.statusModel)
                state.statusModel->confirmPickupIncomplete(*open.first()->jobId);
            return;
        }
    }
    // Reached when no pickup stands in the way. The waiting view is not raised on the path above,
    // where the agent still has a question to answer.
    showWaitingView();
    if (state.statusModel)
        state.statusModel->positiveAction();
}

// ---- Alerts of the workflow ----

void DetailController::askOpenPickupTask(const QString &message, qint64 pickupJobId)
{
    auto *alert = new kit::AlertController(QString(), message);
    // The alert's handler can run after the screen is gone, so it holds a guarded pointer and
    // tests it. The second action needs no such guard: it carries the pickup's id by value and
    // reaches the model through the singleton.
    QPointer<DetailController> self(this);
    alert->addAction(kit::AlertAction(okButtonText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->refreshStatusButtons();
    }));
    alert->addAction(kit::AlertAction(goToPickupText(), kit::AlertAction::Style::normal, [pickupJobId](const kit::AlertAction &) {
        if (auto &statusModel = Singleton::shared().statusModel)
            statusModel->openPickupTask(pickupJobId);
    }));
    present(alert, true);
}

void DetailController::showStatusSyncAlert(qint64 status, const QString &reason, const QString &message)
{
    // An empty message from the caller is replaced by the general text for a failed sync, so the
    // alert has a body in both cases.
    auto *alert = new kit::AlertController(errorText(), message.isEmpty() ? syncFailedMessageText() : message);
    // Status and reason are captured by value because the choice is made after this method has
    // returned. Trying again and going on offline therefore act on the same pair, whatever the
    // task holds by then.
    alert->addAction(kit::AlertAction(tryAgainText(), kit::AlertAction::Style::normal, [status, reason](const kit::AlertAction &) {
        kit::Dispatch::main([status, reason] {
            if (auto &statusModel = Singleton::shared().statusModel)
                statusModel->retryStatusSync(status, reason);
        });
    }));
    alert->addAction(kit::AlertAction(continueWithOfflineText(), kit::AlertAction::Style::normal, [status, reason](const kit::AlertAction &) {
        kit::Dispatch::main([status, reason] {
            if (auto &statusModel = Singleton::shared().statusModel)
                statusModel->applyStatusOffline(status, reason);
        });
    }));
    present(alert, true);
}

void DetailController::runRefreshHandle()
{
    // The callback is optional; a screen opened without one skips the refresh.
    if (refreshHandleCallBack)
        refreshHandleCallBack();
}

} // namespace drovel
