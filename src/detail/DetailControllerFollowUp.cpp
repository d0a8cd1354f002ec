// What the screen does after a change that left the task finished: the pickup's delivery or the
// next related task, the invoice, the completion summary's end, and closing.
#include "detail/DetailController.h"

#include "detail/DetailModel.h"
#include "widgets/InvoiceModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusModel.h"
#include "model/TaskDataModel.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"

namespace drovel {

namespace {
// Passed to mainAfter by invoiceControllerDidClose, which redraws the direction button and the
// table only after this delay; refreshAndMinimiseSheet uses the longer kLinkedTaskPause for its
// own reload.
constexpr double kNextTaskPause = 0.3;
constexpr double kLinkedTaskPause = 1.0;

// A missing task or agent counts as not due. The status, the agent's module flag and the stored
// HTML must all agree; the two callers check invoiceModel themselves.
bool invoiceDue(const TaskPtr &task)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return task && task->jobStatus == 2 && agent && agent->has_invoicing_module == 1 && !task->invoiceHtml.isEmpty();
}

void post(const QString &name) { kit::NotificationCenter::defaultCenter().post(name); }
} // namespace

// A pickup with a delivery either moves on to the next related task or stays open offering the
// delivery. Other tasks go through the invoice, and when none is requested the method runs
// invoiceControllerDidClose itself, so the flow does not stall.
void DetailController::handleStatusChanged(bool skipInvoice)
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!task || !state.statusModel)
        return;
    StatusModel &statusModel = *state.statusModel;
    // An absent delivery id and an id of 0 both read as no delivery.
    if (task->jobType == 0 && task->deliveryJobId.value_or(0) > 0) {
        if (advanceToNextRelatedTask()) {
            // The selection is read again here because advanceToNextRelatedTask has just replaced
            // it, while the local task still points at the finished pickup.
            minimizeOrigin = sheetGeometry(constants::screenBounds().size(), isFinished(state.selectedTaskDetails),
                                           kit::Device::isPad())
                                 .minimizeOrigin;
            setUpDirectionButton();
            reloadDetailTable();
            return;
        }
        // No next task was selected, so the screen stays on the pickup: the accept button offers
        // the delivery and the reject title is cleared. Nothing in this branch closes the screen,
        // whether or not an invoice is requested.
        post(notificationName::pickupDeliveryTask);
        statusModel.viewShowStatus = 3;
        statusModel.acceptTitle = goToDeliveryText();
        statusModel.rejectTitle.reset();
        if (invoiceDue(task) && !skipInvoice && invoiceModel) {
            // The reply may come after the status model has been replaced or destroyed. The weak
            // pointer lets it be dropped then, and keeps the request from extending the model's
            // life.
            std::weak_ptr<StatusModel> weak = state.statusModel;
            invoiceModel->getInvoiceHTML(false, [weak](const InvoiceModel::Result &result) {
                if (auto model = weak.lock())
                    model->onInvoiceResult(result);
            });
        }
        return;
    }
    if (!fetchInvoiceIfDue(skipInvoice))
        invoiceControllerDidClose();
}

// Returns true only when a request was sent. On false the caller has to carry on to the closing
// step itself. The status view is set to 4 in either case, before the skip is looked at.
bool DetailController::fetchInvoiceIfDue(bool skip)
{
    auto &state = Singleton::shared();
    if (state.statusModel)
        state.statusModel->viewShowStatus = 4;
    if (skip)
        return false;
    const TaskPtr task = state.selectedTaskDetails;
    if (!invoiceDue(task) || !invoiceModel)
        return false;
    std::weak_ptr<StatusModel> weak = state.statusModel;
    invoiceModel->getInvoiceHTML(false, [weak](const InvoiceModel::Result &result) {
        if (auto model = weak.lock())
            model->onInvoiceResult(result);
    });
    return true;
}

// On success the selected task and jobId change together; on false both are untouched, so callers
// can go on using the finished task.
bool DetailController::advanceToNextRelatedTask()
{
    auto &state = Singleton::shared();
    const QList<TaskPtr> related = state.selectedTaskRelatedArray.value_or(QList<TaskPtr>());
    qsizetype current = -1;
    for (qsizetype i = 0; i < related.size() && current < 0; ++i)
        if (related[i] && related[i]->jobId == jobId)
            current = i;
    if (current < 0)
        return false;
    // This reference and the ones given to select point into the local list, so they stay valid
    // while the shared selection is overwritten.
    const TaskPtr &here = related[current];
    const auto select = [this, &state](const TaskPtr &next) {
        state.selectedTaskDetails = next;
        jobId = next->jobId;
        return true;
    };
    // On a route only the very next entry is considered. With a selected route value of 3 and a
    // next value of 4 the answer is false; with 4 and 4 the next task is selected.
    if (current + 1 < related.size() && here->isRouted == 1) {
        const TaskPtr &next = related[current + 1];
        const TaskPtr &selected = state.selectedTaskDetails;
        if (!next || (selected && selected->routeValue < next->routeValue))
            return false;
        return select(next);
    }
    // The last entry of a route has no successor, and the search below is for unrouted tasks only.
    if (here->isRouted == 1)
        return false;
    // The search starts from the head of the list, so it can pick a task that stands before the
    // current one. Entries without a status are passed over.
    for (const TaskPtr &candidate : related)
        if (candidate && candidate->jobId != jobId && candidate->jobStatus && !isFinished(candidate))
            return select(candidate);
    return false;
}

void DetailController::invoiceControllerDidClose()
{
    auto &state = Singleton::shared();
    // The order of the test matters: while sorting is selected, advanceToNextRelatedTask is not
    // called and the selection stays as it is.
    if (state.isSortingSelected() || !advanceToNextRelatedTask()) {
        closeDetailScreen();
        const TaskPtr &task = state.selectedTaskDetails;
        if (task && task->isRouted == 1)
            runRefreshHandle();
        post(notificationName::filterData);
        return;
    }
    TaskPtr task = state.selectedTaskDetails;
    const auto agent = state.fleetDetails.load();
    const bool acceptsByStarting = task && task->acceptOptionalField && task->acceptOptionalField->value == 2;
    // For an on-demand agent and a task without beforeStart, status 7 starts at once. Status 0
    // does so only if the accept field's value is 2; status 1 never does.
    const bool startsAtOnce = task && agent && agent->onDemand == 1 && !task->beforeStart
                              && (task->jobStatus == 7 || (task->jobStatus == 0 && acceptsByStarting));
    if (startsAtOnce && state.statusModel)
        state.statusModel->positiveAction();
    // Read again after positiveAction, so the sheet is placed for the task as it stands now.
    task = state.selectedTaskDetails;
    const QSizeF screen = constants::screenBounds().size();
    if (!isFinished(task)) {
        // This value is only the target of the move. On a screen 800 high, with jobOrigin 60 and
        // buttons 50, the sheet goes to 690; the geometry's own value then replaces it for later
        // use.
        minimizeOrigin = screen.height() - jobOrigin - defaultHeightOfButtons;
        moveDetailSheet(jobDetailsView, minimizeOrigin);
        minimizeOrigin = sheetGeometry(screen, false, kit::Device::isPad()).minimizeOrigin;
    } else {
        minimizeOrigin = sheetGeometry(screen, true, kit::Device::isPad()).minimizeOrigin;
    }
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(kNextTaskPause, [self] {
        if (!self)
            return;
        self->setUpDirectionButton();
        self->reloadDetailTable();
    });
}

void DetailController::presentInvoice()
{
    refreshStatusButtons();
    kit::ViewController *invoice = sceneOrNone(QStringLiteral("InvoiceController"));
    auto *screen = dynamic_cast<InvoiceScreen *>(invoice);
    // The cast fails both for a missing scene and for a controller of another kind. Deleting
    // covers both, since deleting null does nothing.
    if (!screen) {
        delete invoice;
        return;
    }
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    screen->setInvoiceDelegate(this);
    screen->setInvoice(task ? task->jobId : std::nullopt, task ? task->invoiceHtml : QString());
    present(invoice, true);
}

// A true flag ends the detail at once. Otherwise the normal flow resumes with the invoice skipped,
// so none is requested even when one is due.
void DetailController::onCompletionSummaryDismissed(bool flag)
{
    if (flag) {
        post(notificationName::jobResponse);
        dismissDetail();
        return;
    }
    handleStatusChanged(true);
}

// The sheet moves to the minimizeOrigin already held; it is not worked out here, so it must be set
// for the new task beforehand.
void DetailController::refreshAndMinimiseSheet()
{
    currentTask = Singleton::shared().selectedTaskDetails;
    if (jobDetailsView)
        jobDetailsView->currentTask = currentTask;
    if (model)
        model->setUpSections();
    showWaitingView();
    moveDetailSheet(jobDetailsView, minimizeOrigin);
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(kLinkedTaskPause, [self] {
        if (self)
            self->reloadDetailTable();
    });
}

} // namespace drovel
