// The walk's steps toward the task's request paths it has not sent yet: each drives the app's own
// road to its control as an agent would, and the request then goes through the walk's answering.
#include "Walk.h"

#include "attachments/ImageCollectionCell.h"
#include "attachments/SignatureView.h"
#include "detail/DetailController.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/TaskOTPController.h"
#include "lists/AvailableTasksVC.h"
#include "lists/NewTaskCell.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/DetailHeaderView.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "widgets/navigationBar.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ItemListView.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace drovel::test {
namespace {

bool hasFieldOfType(const TasksAssignedToDate &task, const QString &type)
{
    if (!task.customFieldArray)
        return false;
    for (const CustomFieldsPtr &field : *task.customFieldArray)
        if (field && field->dataType == type)
            return true;
    return false;
}

// A task still being worked, on the detail (not the ride's screen).
bool workable(const TasksAssignedToDate &task)
{
    return task.vertical != 1 && !TaskDataModel::isFinishedStatus(task.jobStatus);
}

} // namespace

const QList<Walk::TaskRoad> &Walk::taskRoads()
{
    static const QList<TaskRoad> roads{
        {api::updateCustomFields, &Walk::reachFieldValue},
        {api::exportTaskPdf, &Walk::reachTaskPdf},
        {api::deleteTaskDetail, &Walk::reachImageDelete},
        {api::addTaskDetails, &Walk::reachSignatureOnline},
        {api::verifyTaskOtp, &Walk::reachTaskOtp},
        {api::declineFreelancerJob, &Walk::reachOfferDecline},
    };
    return roads;
}

bool Walk::reachUnsentTaskPath()
{
    if (!signedIn())
        return false;
    // Each road sends online: the agent goes where the network is first.
    const bool cameOnline = !kit::Reachability::shared().isReachable();
    if (cameOnline)
        kit::Reachability::shared().force(true);
    settle();
    adopt();
    QSet<QString> sent;
    for (auto it = m_outcomes.cbegin(); it != m_outcomes.cend(); ++it)
        sent.insert(it.key());
    for (const Pending &p : std::as_const(m_pending))
        sent.insert(p.path);
    QList<TaskRoad> unsent;
    for (const TaskRoad &road : taskRoads())
        if (!sent.contains(road.path))
            unsent << road;
    // In a drawn order, the first whose start is there.
    std::shuffle(unsent.begin(), unsent.end(), m_rng);
    for (const TaskRoad &road : std::as_const(unsent)) {
        const quint64 mark = lastSeen();
        if (!(this->*road.reach)())
            continue;
        const bool reached = sentSince(mark, road.path) != nullptr;
        m_action = QStringLiteral("toward %1: %2%3%4")
                       .arg(road.path, cameOnline ? QStringLiteral("network back, ") : QString(), m_action,
                            reached ? QString() : QStringLiteral(" (not sent yet)"));
        return true;
    }
    if (cameOnline)
        kit::Reachability::shared().force(false);
    return false;
}

bool Walk::openDetailOnline(const std::function<bool(const TasksAssignedToDate &)> &fits)
{
    if (!openListedTaskOnline(fits))
        return false;
    pump();
    return detailShown() != nullptr;
}

void Walk::tapShown(QWidget *w)
{
    // Scrolled into the view first, as the agent's finger brings a control up.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *list = qobject_cast<kit::ItemListView *>(up)) {
            list->ensureWidgetVisible(w);
            break;
        }
    kit::Dispatch::drainMain();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    kit::Dispatch::drainMain();
}

bool Walk::answerAlert(const QString &text)
{
    auto *alert = qobject_cast<kit::AlertController *>(topScreen());
    if (!alert || !alert->isViewLoaded())
        return false;
    for (QAbstractButton *button : alert->view()->findChildren<QAbstractButton *>())
        if (button->text().trimmed().compare(text, Qt::CaseInsensitive) == 0 && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            kit::Dispatch::drainMain();
            return true;
        }
    return false;
}

bool Walk::reachFieldValue()
{
    // A checkbox ticked on the detail is sent at once while online.
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
            return workable(t) && hasFieldOfType(t, QStringLiteral("Checkbox"));
        }))
        return false;
    const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::checkbox);
    if (!shown || !shown->header) {
        m_action = QStringLiteral("no checkbox on the detail");
        return true;
    }
    m_action = QStringLiteral("tick task %1's checkbox").arg(shown->job);
    tapShown(shown->header->addButton);
    return true;
}

bool Walk::reachTaskPdf()
{
    // The detail's menu: its "Export" row.
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
            const qint64 related = t.related_job_type.value_or(-1);
            return t.vertical != 1 && related >= 0 && related <= 3;
        }))
        return false;
    return chooseDetailMenu(int(EditType::exportTask));
}

bool Walk::chooseDetailMenu(int item)
{
    DetailController *detail = detailShown();
    if (!detail || !detail->navigation || !detail->navigation->editButton) {
        m_action = QStringLiteral("no menu on the detail");
        return true;
    }
    tapShown(detail->navigation->editButton);
    auto *menu = qobject_cast<TaskEditDropDownViewController *>(topScreen());
    const int row = menu ? int(menu->menuItems.indexOf(EditType(item))) : -1;
    if (!menu || row < 0 || !menu->editDropdownTableView) {
        m_action = QStringLiteral("the detail's menu has no such row");
        return true;
    }
    m_action = QStringLiteral("the detail's menu: \"%1\"").arg(menu->menuCellText.value(row));
    menu->editDropdownTableView->tapItem({0, row});
    kit::Dispatch::drainMain();
    return true;
}

bool Walk::reachImageDelete()
{
    // A photo the task already holds, removed from the detail's strip and the removal confirmed.
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
            if (!workable(t) || !t.addedImagesArray)
                return false;
            for (const TaskHistoryPtr &entry : *t.addedImagesArray)
                if (entry && entry->IDs && entry->taskDescription)
                    return true;
            return false;
        }))
        return false;
    const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::image);
    JobDetailView *sheet = shown ? shown->detail->jobDetailsView.data() : nullptr;
    if (!sheet || !sheet->model) {
        m_action = QStringLiteral("no photos on the detail");
        return true;
    }
    const int section = int(sheet->model->sections.indexOf(DETAIL_SECTION::image));
    sheet->detailsTable->scrollToRow({section, 0}, kit::ItemListView::ScrollPosition::top);
    kit::Dispatch::drainMain();
    QWidget *cell = sheet->detailsTable->cellForRow({section, 0});
    CellButton *remove = nullptr;
    for (ImageCollectionCell *item : cell ? cell->findChildren<ImageCollectionCell *>() : QList<ImageCollectionCell *>())
        if (item->removeButton && item->removeButton->isVisibleTo(cell) && item->removeButton->isEnabled()) {
            remove = item->removeButton;
            break;
        }
    if (!remove) {
        m_action = QStringLiteral("task %1's photos offer no removal").arg(shown->job);
        return true;
    }
    tapShown(remove);
    advance(0.5);
    const bool confirmed = answerAlert(deleteText());
    m_action = QStringLiteral("remove a photo of task %1%2").arg(shown->job).arg(confirmed ? QStringLiteral(", confirmed") : QStringLiteral(", nothing asked"));
    return true;
}

bool Walk::reachSignatureOnline()
{
    // A signature signed and saved online is sent as the task's detail.
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
            return workable(t) && isCustomFieldEditable(t, false) && t.signatureOptionalField && t.signatureOptionalField->value == 1;
        }))
        return false;
    const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::signature);
    if (!shown || !shown->header) {
        m_action = QStringLiteral("no signature asked on the detail");
        return true;
    }
    tapShown(shown->header->addButton);
    SignatureView *pad = shown->detail->signatureView;
    if (!pad || !pad->signaturePlace || !pad->doneButton || !pad->isVisible()) {
        m_action = QStringLiteral("task %1: no signature pad").arg(shown->job);
        return true;
    }
    const QRect place = pad->signaturePlace->rect();
    drag(pad->signaturePlace, QPointF(place.width() / 4.0, place.height() / 2.0), QPointF(place.width() / 2.0, place.height() / 5.0));
    m_action = QStringLiteral("sign task %1 and save").arg(shown->job);
    QTest::mouseClick(pad->doneButton, Qt::LeftButton, {}, pad->doneButton->rect().center());
    kit::Dispatch::drainMain();
    return true;
}

bool Walk::reachTaskOtp()
{
    // The code a task asks before it is closed, typed a digit a field: the last one sends it.
    if (!openDetailOnline([](const TasksAssignedToDate &t) { return workable(t) && t.isOTPGenerated == 1; }))
        return false;
    DetailController *detail = detailShown();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!detail || !task)
        return true;
    detail->presentTaskOTP(task);
    kit::Dispatch::drainMain();
    auto *code = qobject_cast<TaskOTPController *>(topScreen());
    if (!code || !code->isViewLoaded()) {
        m_action = QStringLiteral("task %1: no code asked").arg(task->jobId.value_or(0));
        return true;
    }
    m_action = QStringLiteral("task %1: type its code").arg(task->jobId.value_or(0));
    for (QLineEdit *field : code->fields()) {
        if (!field)
            continue;
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTest::keyClick(field, Qt::Key_4);
        kit::Dispatch::drainMain();
        if (topScreen() != code)
            break;
    }
    return true;
}

bool Walk::reachOfferDecline()
{
    // An offer of the pool declined on its card.
    if (!signedIn())
        return false;
    settle();
    adopt();
    const quint64 mark = lastSeen();
    if (!qobject_cast<AvailableTasksVC *>(presentScene(QStringLiteral("Home/AvailableTasksVC"), true)))
        return false;
    // The list's answer, whatever it is, before the agent reads the cards.
    for (double waited = 0; waited < 11 && sentSince(mark, api::getFreelancerJobs); waited += 1)
        advance(1);
    auto *pool = qobject_cast<AvailableTasksVC *>(topScreen());
    if (!pool)
        return true;
    for (NewTaskCell *card : pool->view()->findChildren<NewTaskCell *>())
        if (card->declineButton && card->declineButton->isVisibleTo(pool->view()) && card->declineButton->isEnabled()) {
            m_action = QStringLiteral("decline an offer of the pool");
            tapShown(card->declineButton);
            return true;
        }
    m_action = QStringLiteral("the pool shows no offer to decline");
    return true;
}

} // namespace drovel::test
