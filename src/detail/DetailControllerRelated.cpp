// Moving between the tasks of a pickup-and-delivery group: a pair switches in place, a larger
// group opens its list; an incomplete group is asked of the platform first.
#include "detail/DetailController.h"

#include "net/DetailReplies.h"
#include "detail/JobDetailView.h"
#include "detail/RelatedTaskController.h"
#include "net/APIPaths.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "util/Texts.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"

namespace drovel {

using namespace constants;

namespace {
qint64 groupSize(const TaskPtr &task) { return task ? task->related_job_count.value_or(0) : 0; }
} // namespace

void DetailController::openRelatedTasks()
{
    const Singleton &session = Singleton::shared();
    const qint64 known = session.selectedTaskRelatedArray ? session.selectedTaskRelatedArray->size() : 0;
    bool fetchFirst = false;
    if (groupSize(session.selectedTaskDetails) != known) {
        if (!IJReachability::isConnectedToNetwork()) {
            Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
            return;
        }
        fetchFirst = true;
    }
    if (navigation && navigation->editButton)
        navigation->editButton->setEnabled(false);
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(2, [self] {
        if (self)
            self->enableEditButton();
    });
    showWaitingView();
    moveDetailSheet(jobDetailsView, minimizeOrigin);
    kit::Dispatch::mainAfter(0.5, [self, fetchFirst] {
        if (self)
            self->showRelatedTasks(fetchFirst);
    });
}

void DetailController::enableEditButton()
{
    if (navigation && navigation->editButton)
        navigation->editButton->setEnabled(true);
}

void DetailController::showRelatedTasks(bool fetchFirst)
{
    if (fetchFirst) {
        fetchRelatedTasks();
        return;
    }
    auto &session = Singleton::shared();
    if (groupSize(session.selectedTaskDetails) >= 3) {
        if (kit::ViewController *list = sceneOrNone(RelatedTaskController::identifier))
            present(list, true);
        return;
    }
    for (const TaskPtr &task : session.selectedTaskRelatedArray.value_or(QList<TaskPtr>())) {
        if (task && task->jobId != jobId) {
            session.selectedTaskDetails = task;
            break;
        }
    }
    const TaskPtr &task = session.selectedTaskDetails;
    const double factor = isFinished(task) ? (kit::Device::isPad() ? 0.15625 : 0.13333333333333333)
                                           : (kit::Device::isPad() ? 0.2604166666666667 : 0.4);
    const QSizeF screen = screenBounds().size();
    minimizeOrigin = screen.height() - 75 - 60 - screen.width() * factor;
    if (drawPathClosuer)
        drawPathClosuer(QStringLiteral("PNDTask"));
    setUpDirectionButton();
    reloadDetailTable();
}

void DetailController::fetchRelatedTasks()
{
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                           {QStringLiteral("version"), QStringLiteral("v2")}};
    if (pickupDeliveryRelationship)
        parameters.insert(QStringLiteral("pickup_delivery_relationship"), *pickupDeliveryRelationship);
    if (jobId)
        parameters.insert(QStringLiteral("job_id"), *jobId);
    QPointer<DetailController> self(this);
    NetworkingHelper::shared().sendRequest(
        api::getRelatedTasksFleet, parameters, QStringLiteral("POST"),
        [self](bool success, const QJsonObject &reply) {
            if (self)
                self->onRelatedTasksResponse(success, reply);
        },
        this);
}

void DetailController::onRelatedTasksResponse(bool success, const QJsonObject &reply)
{
    handleRelatedTasksReply(success, reply);
}

void DetailController::handleRelatedTasksReply(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    auto &session = Singleton::shared();
    // Only the platform's group replaces what the session knows of it.
    if (!actionAccepted(answer))
        return;
    const QList<TaskPtr> group = relatedTasks(answer.data);
    session.selectedTaskRelatedArray = QList<TaskPtr>();
    if (groupSize(session.selectedTaskDetails) >= 3) {
        session.selectedTaskRelatedArray = group;
        if (kit::ViewController *list = sceneOrNone(RelatedTaskController::identifier))
            present(list, true);
        return;
    }
    if (!answer.data.isArray())
        return;
    for (const TaskPtr &task : group) {
        session.selectedTaskRelatedArray->append(task);
        if (task->jobId != jobId) {
            session.selectedTaskDetails = task;
            break;
        }
    }
    reloadDetailTable();
}

} // namespace drovel
