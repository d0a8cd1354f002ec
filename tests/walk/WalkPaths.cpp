// The walk's steps toward the task's request paths it has not sent yet: each drives the app's own
// road to its control as an agent would, and the request then goes through the walk's answering.
#include "Walk.h"
#include "SimTaskBoard.h"

#include "attachments/ImageCollectionCell.h"
#include "attachments/ScanView.h"
#include "create/AddDeliveryPoint.h"
#include "attachments/SignatureView.h"
#include "detail/DetailController.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/TaskOTPController.h"
#include "fields/FieldTextView.h"
#include "fields/TaskTableButton.h"
#include "fields/TaskTableController.h"
#include "home/HomeBaseController.h"
#include "lists/AvailableTasksVC.h"
#include "lists/NewTaskCell.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/RequestRegistry.h"
#include "profile/MenuList.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/ChangeStatusViewController.h"
#include "widgets/DetailHeaderView.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "widgets/UserDetailCell.h"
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

// The agent whose rights and day open the detail's menu, its pair and its masked call.
const QString kTasksLogin = QStringLiteral("tasks.agent");
const QString kTasksPassword = QStringLiteral("tasks-password");
const QString kDemoLogin = QStringLiteral("demo.agent");
const QString kDemoPassword = QStringLiteral("drovel-demo");

// Roads beyond one step's reach wait for a later one: a step takes at most this many.
constexpr int kRoadsPerStep = 3;

} // namespace

const QList<Walk::TaskRoad> &Walk::taskRoads()
{
    static const QList<TaskRoad> roads{
        {api::updateCustomFields, &Walk::reachFieldValue},
        {api::updateOfflineData, &Walk::reachOfflineSync},
        {api::exportTaskPdf, &Walk::reachTaskPdf},
        {api::deleteTaskDetail, &Walk::reachImageDelete},
        {api::addTaskDetails, &Walk::reachSignatureOnline},
        {api::verifyTaskOtp, &Walk::reachTaskOtp},
        {api::getExtras, &Walk::invoiceThenAnotherTask},
        {api::declineFreelancerJob, &Walk::reachOfferDecline},
        {api::updateTbCustomField, &Walk::reachTableRowStatus},
        {api::editTask, &Walk::reachTaskEdit, true},
        {api::fleetChangeJobStatus, &Walk::reachMenuStatus, true},
        {api::getRelatedTasksFleet, &Walk::reachRelatedTasks, true},
        {api::masking, &Walk::reachMaskedCall, true},
        {api::scanTasks, &Walk::reachScanToAssign, true},
        {api::fleetCreateMultipleTasks, &Walk::reachCreatedTasks, true},
        {api::generateFleetToCustomerOpentokSession, &Walk::reachVideoCall, true},
        {api::viewTaskViaId, &Walk::reachRideFromPush, true},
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
    const QSet<QString> sent = pathsTakenIn();
    QList<TaskRoad> unsent;
    for (const TaskRoad &road : taskRoads()) {
        if (sent.contains(road.path))
            continue;
        if (m_dealByPath && leftUndealt(road.path, {road.path}, kAnswerKinds)) {
            if (!m_roadsLeft.contains(road.path)) {
                m_roadsLeft.insert(road.path);
                note(QStringLiteral("walk:   the road toward %1 is left: %2 tries dealt it nothing new (%3 of %4 outcomes dealt)")
                         .arg(road.path)
                         .arg(m_roadTries.value(road.path))
                         .arg(m_dealtByPath.value(road.path).size())
                         .arg(outcomesFor(road.path).size()));
            }
            continue;
        }
        unsent << road;
    }
    // In a drawn order, those whose start is there, a few a step; the tasks agent's together, in
    // one session of it, where the first drawn is one of them.
    std::shuffle(unsent.begin(), unsent.end(), m_rng);
    if (!unsent.isEmpty() && unsent.first().asTasksAgent) {
        std::stable_partition(unsent.begin(), unsent.end(), [](const TaskRoad &road) { return road.asTasksAgent; });
        const QStringList done = asTasksAgent(unsent);
        // The network as the agent left it.
        kit::Reachability::shared().force(!cameOnline);
        m_action = QStringLiteral("as %1: %2").arg(kTasksLogin, done.join(QStringLiteral("; ")));
        return true;
    }
    QStringList done;
    for (const TaskRoad &road : std::as_const(unsent)) {
        if (road.asTasksAgent || done.size() == kRoadsPerStep || !signedIn())
            continue;
        if (const std::optional<QString> what = takeRoad(road))
            done << *what;
    }
    if (!done.isEmpty()) {
        m_action = (cameOnline ? QStringLiteral("network back, ") : QString()) + done.join(QStringLiteral("; "));
        return true;
    }
    if (cameOnline)
        kit::Reachability::shared().force(false);
    return false;
}

std::optional<QString> Walk::takeRoad(const TaskRoad &road)
{
    ++m_roadTries[road.path];
    const qsizetype before = m_sim.requests().size();
    m_action.clear();
    if (!(this->*road.reach)())
        return std::nullopt;
    // What the control started runs on the clock (an alert's action, a sheet's animation) before
    // its request is out; the stand-in's record tells whether it went, answered by now or not.
    advance(0.5);
    const QList<sim::RecordedRequest> requests = m_sim.requests();
    const bool reached = std::any_of(requests.cbegin() + std::min(before, requests.size()), requests.cend(),
                                     [&road](const sim::RecordedRequest &r) { return r.path == road.path; });
    return QStringLiteral("toward %1: %2%3").arg(road.path, m_action, reached ? QString() : QStringLiteral(" (not sent yet)"));
}

QStringList Walk::asTasksAgent(const QList<TaskRoad> &roads)
{
    // The demo agent logs out as the agent would, whatever its session left asking answered.
    QStringList done;
    m_calm = true;
    logOut();
    advance(1);
    m_calm = false;
    if (signedIn())
        endSessionAsReplyLands();
    settle();
    m_claimed.clear();
    drain();
    if (signInTakingItsAsks(kTasksLogin, kTasksPassword)) {
        kit::Reachability::shared().force(true);
        // Its day first, every answer accepted: the roads start from its list.
        m_calm = true;
        advance(3);
        m_calm = false;
        // Its own roads first, then any other its day opens as well.
        for (const TaskRoad &road : roads) {
            if (!signedIn())
                break;
            backToHome();
            if (const std::optional<QString> what = takeRoad(road))
                done << *what;
            advance(1);
        }
        m_calm = true;
        if (signedIn())
            logOut();
        advance(1);
        m_calm = false;
        if (signedIn())
            endSessionAsReplyLands();
        settle();
        m_claimed.clear();
        drain();
    } else {
        done << QStringLiteral("the sign-in failed");
    }
    // Back to the demo agent, for the walk and its end.
    if (!signInTakingItsAsks(kDemoLogin, kDemoPassword))
        fail(Invariant::touch, QStringLiteral("the demo agent could not sign in again after %1").arg(kTasksLogin));
    return done;
}

bool Walk::openDetailOnline(const std::function<bool(const TasksAssignedToDate &)> &fits)
{
    if (!openListedTaskOnline(fits))
        return false;
    return detailShown() != nullptr;
}

bool Walk::tapShown(QWidget *w)
{
    // Scrolled into the view first, as the agent's finger brings a control up.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *list = qobject_cast<kit::ItemListView *>(up)) {
            list->ensureWidgetVisible(w);
            break;
        }
    // A list that lays itself out again makes its cells anew: a control gone with it is not tapped.
    const QPointer<QWidget> shown(w);
    kit::Dispatch::drainMain();
    // Scrolled as far as it goes, a place the finger still cannot reach is not tapped.
    if (!shown || !inView(w, m_window->widget()))
        return false;
    noteOffered({w}, w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    kit::Dispatch::drainMain();
    return true;
}

std::optional<Walk::ShownSection> Walk::scrolledSection(DETAIL_SECTION kind)
{
    const std::optional<ShownSection> shown = shownSection(kind);
    JobDetailView *sheet = shown ? shown->detail->jobDetailsView.data() : nullptr;
    const int section = sheet ? int(sheet->model->sections.indexOf(kind)) : -1;
    if (section < 0)
        return shown;
    sheet->detailsTable->scrollToRow({section, 0}, kit::ItemListView::ScrollPosition::top);
    kit::Dispatch::drainMain();
    return shownSection(kind);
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
    const std::optional<ShownSection> shown = scrolledSection(DETAIL_SECTION::checkbox);
    if (!shown || !shown->header) {
        m_action = QStringLiteral("no checkbox on the detail");
        return true;
    }
    m_action = QStringLiteral("tick task %1's checkbox").arg(shown->job);
    if (!tapShown(shown->header->addButton))
        m_action += QStringLiteral(" (gone before the tap)");
    return true;
}

bool Walk::reachOfflineSync()
{
    // A checkbox ticked offline is kept for the sync; with the network back, a pull on the home
    // sends what was kept.
    if (!openDetailOnline([](const TasksAssignedToDate &t) { return workable(t) && hasFieldOfType(t, QStringLiteral("Checkbox")); }))
        return false;
    const std::optional<ShownSection> shown = scrolledSection(DETAIL_SECTION::checkbox);
    if (!shown || !shown->header) {
        m_action = QStringLiteral("no checkbox on the detail");
        return true;
    }
    m_action = QStringLiteral("offline, tick task %1's checkbox").arg(shown->job);
    kit::Reachability::shared().force(false);
    const bool ticked = tapShown(shown->header->addButton);
    advance(0.5);
    kit::Reachability::shared().force(true);
    if (!ticked) {
        m_action += QStringLiteral(" (gone before the tap)");
        return true;
    }
    HomeBaseController *home = homeScreen();
    if (!home || !signedIn()) {
        m_action += QStringLiteral(", no home to pull");
        return true;
    }
    closeOverHome(home);
    home->handleRefresh();
    m_action += QStringLiteral(", network back, pull the home");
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
    if (!tapShown(detail->navigation->editButton))
        m_action += QStringLiteral(" (gone before the tap)");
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
    if (!tapShown(remove))
        m_action += QStringLiteral(" (gone before the tap)");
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
    const std::optional<ShownSection> shown = scrolledSection(DETAIL_SECTION::signature);
    if (!shown || !shown->header) {
        m_action = QStringLiteral("no signature asked on the detail");
        return true;
    }
    if (!tapShown(shown->header->addButton))
        m_action += QStringLiteral(" (gone before the tap)");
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
    // The customer's code most times, else one the platform refuses.
    const bool right = std::uniform_int_distribution<int>(0, 2)(m_rng) != 0;
    const QString typed = right ? m_sim.taskBoard().otp(task->jobId.value_or(0)) : QStringLiteral("4444");
    m_action = QStringLiteral("task %1: type %2 code").arg(task->jobId.value_or(0)).arg(right ? "its" : "a wrong");
    qsizetype digit = 0;
    for (QLineEdit *field : code->fields()) {
        if (!field)
            continue;
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTest::keyClicks(field, typed.mid(digit++, 1));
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

bool Walk::reachTableRowStatus()
{
    // A line of the task's table marked done on the table's screen, sent at once online: the marks
    // show once the agent has arrived.
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
            return workable(t) && t.jobStatus == 4 && hasFieldOfType(t, QStringLiteral("Table"));
        }))
        return false;
    const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::table);
    if (!shown || !shown->header) {
        m_action = QStringLiteral("no table on the detail");
        return true;
    }
    // Its header scrolled to first: the list makes its headers anew as it scrolls.
    const std::optional<ShownSection> scrolled = scrolledSection(DETAIL_SECTION::table);
    if (!scrolled || !scrolled->header)
        return true;
    if (!tapShown(scrolled->header->addButton))
        m_action += QStringLiteral(" (gone before the tap)");
    advance(0.5);
    auto *table = qobject_cast<TaskTableController *>(topScreen());
    if (!table || !table->isViewLoaded()) {
        m_action = QStringLiteral("task %1: its table did not open").arg(shown->job);
        return true;
    }
    // A line's mark, once scrolled to: the list makes its footers anew as it scrolls, so the mark is
    // found again by its tag before the tap.
    const auto markOf = [table](std::optional<int> tag) -> CellButton * {
        for (TaskTableButton *bar : table->view()->findChildren<TaskTableButton *>())
            for (CellButton *button : {bar->firstButton.data(), bar->secondButton.data()})
                if (button && button->isVisibleTo(table->view()) && button->isEnabled() && button->tag % 100 != 0
                    && (!tag || button->tag == *tag))
                    return button;
        return nullptr;
    };
    // Every other try edits the lines: a table with a required value left empty takes no mark until
    // the value is typed and saved, and the saved lines go on the same path.
    const QPointer<QPushButton> edit = table->navigation ? table->navigation->editButton : nullptr;
    if (edit && edit->isVisible() && std::uniform_int_distribution<int>(0, 1)(m_rng) == 0) {
        m_action = QStringLiteral("task %1's table: \"Edit\", its lines filled, \"Done\"").arg(shown->job);
        const QPointer<TaskTableController> held(table);
        tapShown(edit);
        for (int section = 0; held && held->taskTable && section < held->taskTable->numberOfSections(); ++section) {
            held->taskTable->scrollToRow({section, 0}, kit::ItemListView::ScrollPosition::top);
            kit::Dispatch::drainMain();
            fillForm();
        }
        if (held && topScreen() == held && edit)
            tapShown(edit);
        else
            m_action += QStringLiteral(" (left the table)");
        return true;
    }
    CellButton *mark = markOf(std::nullopt);
    if (!mark) {
        m_action = QStringLiteral("task %1's table offers no line to mark").arg(shown->job);
        return true;
    }
    const int tag = mark->tag;
    m_action = QStringLiteral("task %1's table: a line's \"%2\"").arg(shown->job).arg(mark->text());
    if (!tapShown(mark))
        m_action += QStringLiteral(" (gone before the tap)");
    if (CellButton *again = markOf(tag); again && again != mark)
        tapShown(again);
    return true;
}

bool Walk::reachTaskEdit()
{
    // The detail's menu: "Edit", the form as the task has it, saved.
    if (!openDetailOnline(workable) || !chooseDetailMenu(int(EditType::editTask)))
        return false;
    advance(0.5);
    auto *form = qobject_cast<AddDeliveryPoint *>(topScreen());
    if (!form || !form->saveDataOutlet || !form->saveDataOutlet->isEnabled()) {
        m_action += QStringLiteral(", no form to save");
        return true;
    }
    m_action += QStringLiteral(", \"%1\"").arg(form->saveDataOutlet->text());
    if (!tapShown(form->saveDataOutlet))
        m_action += QStringLiteral(" (gone before the tap)");
    return true;
}

bool Walk::reachMenuStatus()
{
    // The detail's menu: "Change status", a status the task is not in and that asks no reason, submitted.
    if (!openDetailOnline(workable) || !chooseDetailMenu(int(EditType::changeStatus)))
        return false;
    advance(0.5);
    DetailController *detail = detailShown();
    ChangeStatusViewController *list = detail ? detail->findChild<ChangeStatusViewController *>() : nullptr;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!list || !list->statusListTableView || !task) {
        m_action += QStringLiteral(", no status list");
        return true;
    }
    for (int row = 0; row < list->statuses.size(); ++row) {
        const JobStatus *status = std::get_if<JobStatus>(&list->statuses.at(row));
        if (!status || qint64(*status) == task->jobStatus.value_or(-1) || *status == JobStatus::failed || *status == JobStatus::canceled)
            continue;
        list->statusListTableView->tapItem({0, row});
        kit::Dispatch::drainMain();
        m_action += QStringLiteral(", status %1").arg(qint64(*status));
        if (list->submitButton && list->submitButton->isVisible())
            tapShown(list->submitButton);
        return true;
    }
    m_action += QStringLiteral(", no status to change to");
    return true;
}

bool Walk::reachRelatedTasks()
{
    // The detail's menu: the other task of its pair, which the platform is asked for.
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
            const qint64 related = t.related_job_type.value_or(-1);
            return t.vertical != 1 && related >= 1 && related <= 3;
        }))
        return false;
    // The pair is asked for only once nothing else is on its way: the agent lets the pictures load
    // and what is held answer or time out.
    for (double waited = 0; waited < 70 && RequestRegistry::shared().runningCount() > 0; waited += 1)
        advance(1);
    if (!chooseDetailMenu(int(EditType::relatedTask)))
        return false;
    advance(1);
    return true;
}

bool Walk::reachMaskedCall()
{
    // The customer called from the detail through the platform's masked number.
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
            return workable(t) && t.maskingOptionalField && t.maskingOptionalField->value == 1;
        }))
        return false;
    // The contact rows lead the detail: scrolled to before the call is found.
    const std::optional<ShownSection> top = scrolledSection(DETAIL_SECTION::jobDetails);
    DetailController *detail = top ? top->detail : detailShown();
    for (UserDetailCell *cell : detail->view()->findChildren<UserDetailCell *>())
        if (cell->actionButton && cell->actionButton->isVisibleTo(detail->view()) && cell->actionButton->isEnabled()) {
            m_action = QStringLiteral("call the customer of task %1").arg(Singleton::shared().selectedTaskDetails ? Singleton::shared().selectedTaskDetails->jobId.value_or(0) : 0);
            tapShown(cell->actionButton);
            return true;
        }
    m_action = QStringLiteral("no call offered on the detail");
    return true;
}

bool Walk::reachScanToAssign()
{
    // The menu's "Scan to assign": a task's order number typed in the scanner's own field.
    HomeBaseController *home = backToHome();
    if (!home)
        return false;
    home->showMenuView();
    advance(0.5);
    auto *menu = qobject_cast<MenuList *>(home->menuView.data());
    if (!menu || !menu->scanToAssignButton || !menu->scanToAssignButton->isVisibleTo(menu)) {
        m_action = QStringLiteral("the menu offers no scan");
        return true;
    }
    if (!tapShown(menu->scanToAssignButton))
        m_action += QStringLiteral(" (gone before the tap)");
    advance(0.5);
    ScanView *scanner = home->view()->findChild<ScanView *>();
    if (!scanner || !scanner->manualTextView || !scanner->doneButton) {
        m_action = QStringLiteral("\"Scan to assign\": no scanner");
        return true;
    }
    QTest::mouseClick(scanner->manualTextView->viewport(), Qt::LeftButton);
    QTest::keyClicks(scanner->manualTextView, QStringLiteral("ORD-2202"));
    m_action = QStringLiteral("\"Scan to assign\", ORD-2202 typed, \"%1\"").arg(scanner->doneButton->text());
    if (!tapShown(scanner->doneButton))
        m_action += QStringLiteral(" (gone before the tap)");
    return true;
}

} // namespace drovel::test
