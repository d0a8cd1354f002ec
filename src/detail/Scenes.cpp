/*
 * Connects the detail screens to the rest of the program at start. registerScenes gives Singleton
 * a factory for the status model, gives JobStatusSender a function that sends status changes
 * through that model, and registers the scenes and nibs by name.
 */
#include "detail/Scenes.h"

#include "detail/DetailController.h"
#include "detail/InvoiceController.h"
#include "detail/JobDetailView.h"
#include "detail/JobDescriptionCell.h"
#include "detail/StatusModel.h"
#include "detail/TaskOTPController.h"
#include "detail/RelatedTaskController.h"
#include "detail/Logging.h"

#include "state/JobStatusSender.h"
#include "state/Singleton.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::detail {

void registerScenes()
{
    Singleton::setStatusModelFactory([] { return StatusModel::make(); });
    JobStatusSender::setWorkflow([](const QString &accessToken, qint64 jobId, qint64 status, const QString &reason,
                                    const std::shared_ptr<TasksAssignedToDate> &task) {
        // The model is looked up at each call, so a model replaced later is the one used. Without
        // a model the change is logged and dropped; nothing here queues it for another try.
        const auto model = Singleton::shared().statusModel;
        if (!model) {
            qCInfo(lcDetail) << "No status workflow: status" << status << "for job" << jobId << "not sent";
            return;
        }
        // An automatic change: the workflow must not wait for the agent's own controls.
        model->syncStatus = 1;
        model->sendChangeJobStatus(accessToken, jobId, status, reason, task);
    });
    // Scenes and nibs are found by these strings, so a name changed here must change where it is
    // loaded too.
    kit::Storyboard::registerScene<DetailController>(QStringLiteral("Home"), QStringLiteral("DetailController"));
    kit::Storyboard::registerScene<InvoiceController>(QStringLiteral("Home"), InvoiceController::identifier);
    kit::Storyboard::registerScene<TaskOTPController>(QStringLiteral("Home"), TaskOTPController::identifier);
    kit::Storyboard::registerScene<RelatedTaskController>(QStringLiteral("Home"), RelatedTaskController::identifier);
    kit::Nib::registerNib<JobDetailView>(QStringLiteral("JobDetailView"));
    kit::Nib::registerNib<JobDescriptionCell>(QStringLiteral("JobDescriptionCell"));
}

} // namespace drovel::detail
