// Moving between the tasks of a pickup-and-delivery group: a pair switches in place, a larger
// group opens its list; an incomplete group is asked of the platform first.
#include "detail/DetailController.h"

#include "net/DetailReplies.h"
#include "detail/JobDetailView.h"
#include "detail/RelatedTaskController.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "util/Texts.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"

namespace drovel {

using namespace constants;

namespace {
qint64 groupSize(const TaskPtr &task) { return task ? task->related_job_count.value_or(0) : 0; }

// What a group reply left in the session: nothing, a group of three or more for its list, or a
// pair with the half the screen switches to.
struct RelatedGroup {
    enum class Kind { untouched, listed, paired } kind = Kind::untouched;
    TaskPtr other;
};

// The platform's group replaces what the session knows of it, only while the task it was asked for
// is still the one selected: a reply landing after another task was opened leaves that one's.
RelatedGroup settleRelatedTasks(const TaskPtr &asked, std::optional<qint64> jobId, const ActionAnswer &answer)
{
    auto &session = Singleton::shared();
    if (!answer.accepted() || session.selectedTaskDetails != asked)
        return {};
    const QList<TaskPtr> group = relatedTasks(answer.data);
    session.selectedTaskRelatedArray = QList<TaskPtr>();
    if (groupSize(asked) >= 3) {
        session.selectedTaskRelatedArray = group;
        return {RelatedGroup::Kind::listed, nullptr};
    }
    if (!answer.data.isArray())
        return {};
    RelatedGroup settled{RelatedGroup::Kind::paired, nullptr};
    for (const TaskPtr &task : group) {
        session.selectedTaskRelatedArray->append(task);
        if (task->jobId != jobId) {
            settled.other = task;
            break;
        }
    }
    return settled;
}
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
    NetworkingHelper::shared().sendRequest(
        api::getRelatedTasksFleet, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [asked = Singleton::shared().selectedTaskDetails, jobId = jobId](bool success, const QJsonObject &reply) {
                return settleRelatedTasks(asked, jobId, ActionAnswer::read(success, reply));
            },
            [](DetailController &screen, const RelatedGroup &settled, bool success, const QJsonObject &reply) {
                if (!screen.actionAccepted(ActionAnswer::read(success, reply)))
                    return;
                if (settled.kind == RelatedGroup::Kind::listed) {
                    if (kit::ViewController *list = screen.sceneOrNone(RelatedTaskController::identifier))
                        screen.present(list, true);
                } else if (settled.kind == RelatedGroup::Kind::paired) {
                    // A pair switches in place, on the screen that shows it.
                    if (settled.other)
                        Singleton::shared().selectedTaskDetails = settled.other;
                    screen.reloadDetailTable();
                }
            }));
}

} // namespace drovel
