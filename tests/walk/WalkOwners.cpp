// The walk's moments on whose work is kept and what the day's list shows of it.
#include "Walk.h"

#include "SimTaskBoard.h"

#include "detail/DetailController.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusControls.h"
#include "home/HomeBaseController.h"
#include "lists/NewTaskCell.h"
#include "lists/NewTasksController.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ItemListView.h"
#include "kit/ui/Storyboard.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace drovel::test {
namespace {

// An agent of the stand-in beside the demo one, registered, keeping its work on the device too.
const QString kOtherLogin = QStringLiteral("offduty.agent");
const QString kOtherPassword = QStringLiteral("offduty-password");
const QString kDemoLogin = QStringLiteral("demo.agent");
const QString kDemoPassword = QStringLiteral("drovel-demo");

// A task the agent can still move on, away from the ride's own screen.
bool workable(const TasksAssignedToDate &t)
{
    return t.vertical != 1 && !TaskDataModel::isFinishedStatus(t.jobStatus);
}

// The job ids a request names, at its top or in the lists it carries.
void namedJobs(const QJsonValue &value, QSet<qint64> &into)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            namedJobs(item, into);
        return;
    }
    if (value.isString()) {
        // A form field may carry a JSON list.
        const QByteArray text = value.toString().toUtf8();
        if (text.startsWith('[') || text.startsWith('{'))
            namedJobs(QJsonDocument::fromJson(text).isArray() ? QJsonValue(QJsonDocument::fromJson(text).array())
                                                              : QJsonValue(QJsonDocument::fromJson(text).object()),
                      into);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("job_id") || it.key() == QLatin1String("jobId")) {
            const qint64 id = it->isString() ? it->toString().toLongLong() : it->toInteger();
            if (id > 0)
                into.insert(id);
        } else {
            namedJobs(*it, into);
        }
    }
}

} // namespace

QMap<qint64, qint64> Walk::storedStatuses(bool all) const
{
    const StoreFile file = readStoreFile();
    const auto found = file.tables.constFind(QStringLiteral("Task"));
    if (found == file.tables.cend())
        return {};
    const StoreFile::Table &table = *found;
    // The latest copy of a job (by its time, then its row) stands for the job; a number's text
    // orders as the number when shorter comes first.
    const auto later = [](const QByteArray &a, const QByteArray &b) { return a.size() != b.size() ? a.size() > b.size() : a > b; };
    QMap<qint64, QPair<QList<QByteArray>, qint64>> latest;
    for (const QList<QByteArray> &row : table.rows) {
        if (!all && table.cell(row, QStringLiteral("sync")).toLongLong() != 0)
            continue;
        const qint64 job = table.cell(row, QStringLiteral("job_id")).toLongLong();
        const QList<QByteArray> order{table.cell(row, QStringLiteral("timestamp")), table.cell(row, QStringLiteral("id"))};
        const auto kept = latest.constFind(job);
        if (kept != latest.cend()
            && !(later(order[0], kept->first[0]) || (order[0] == kept->first[0] && later(order[1], kept->first[1]))))
            continue;
        const TaskPtr task = TasksAssignedToDate::unarchive(table.cell(row, QStringLiteral("task_object")));
        latest.insert(job, {order, task ? task->jobStatus.value_or(-1) : -1});
    }
    QMap<qint64, qint64> out;
    for (auto it = latest.cbegin(); it != latest.cend(); ++it)
        out.insert(it.key(), it->second);
    return out;
}

QAbstractButton *Walk::offlineChangeControl(DetailController *detail, bool note, QString *what) const
{
    QWidget *window = m_window->widget();
    // A note's delete is its row's button, selected: kept offline whatever the task's settings.
    JobDetailView *sheet = detail->jobDetailsView.data();
    const int notes = note && sheet && sheet->model && sheet->detailsTable ? int(sheet->model->sections.indexOf(DETAIL_SECTION::notes)) : -1;
    for (int row = 0; notes >= 0 && row < 8; ++row)
        if (QWidget *cell = sheet->detailsTable->cellForRow({notes, row}))
            for (CellButton *button : cell->findChildren<CellButton *>())
                if (button->isSelected() && tappable(button, window)) {
                    *what = QStringLiteral("delete note %1").arg(row);
                    return button;
                }
    if (detail->statusControls && tappable(detail->statusControls->positiveStatusButton, window)) {
        QAbstractButton *status = detail->statusControls->positiveStatusButton;
        *what = QStringLiteral("tap %1").arg(status->text());
        return status;
    }
    return nullptr;
}

QString Walk::keepOffline(DetailController *detail, bool note)
{
    QString what;
    QAbstractButton *target = offlineChangeControl(detail, note, &what);
    if (!target)
        return QStringLiteral("nothing to change");
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    kit::Dispatch::drainMain();
    settle();
    // Where the road asks, the agent goes on offline.
    for (int guard = 0; guard < 3; ++guard) {
        auto *alert = kit::AlertController::presentedAlert(m_window.get());
        if (!alert || !alert->triggerAction(continueWithOfflineText()))
            break;
        what += QStringLiteral(", continue with offline");
        kit::Dispatch::drainMain();
        settle();
    }
    return what;
}

bool Walk::signInTakingItsAsks(const QString &login, const QString &password)
{
    // What a sign-in's own screens asked, taken in before it counted as done, is of the new session.
    const quint64 mark = lastSeen();
    const bool in = signInAs(login, password);
    for (Pending &p : m_pending)
        if (in && p.id > mark && p.hasToken)
            p.session = m_session;
    return in;
}

// The demo agent keeps work offline, its session ends with the work kept (the platform's 101, to
// the log-out or to a reply on its way), and another agent signs in on the device: none of the
// demo agent's work may reach the platform under the other agent, nor stay in its store. Then the
// other agent logs out and the demo agent signs in again.
bool Walk::otherAgentAfterKeptWork()
{
    if (!signedIn() || !homeScreen())
        return false;
    // The task is opened online: offline the list opens no detail.
    const bool wasOnline = kit::Reachability::shared().isReachable();
    kit::Reachability::shared().force(true);
    settle();
    const auto withNotes = [](const TasksAssignedToDate &t) { return workable(t) && t.addedNotesArray && !t.addedNotesArray->isEmpty(); };
    if (!openListedAndWait(withNotes) && !openListedAndWait(workable)) {
        kit::Reachability::shared().force(wasOnline);
        return false;
    }
    DetailController *detail = detailShown();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!detail || !task || !task->jobId) {
        m_action += QStringLiteral(", no detail shown");
        kit::Reachability::shared().force(wasOnline);
        return true;
    }
    const qint64 job = *task->jobId;
    kit::Reachability::shared().force(false);
    QString done = QStringLiteral("moment: task %1 open, network gone, %2").arg(job).arg(keepOffline(detail, true));
    advance(0.5);
    const bool kept = storedStatuses(false).contains(job);
    done += kept ? QStringLiteral(" (kept)") : QStringLiteral(" (nothing kept)");
    kit::Reachability::shared().force(true);
    // The demo agent's tasks: those listed now, and every one its store holds work of.
    QSet<qint64> demoJobs{job};
    for (qint64 unsent : storedStatuses(false).keys())
        demoJobs.insert(unsent);
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        for (const TaskPtr &t : group)
            if (t && t->jobId)
                demoJobs.insert(*t->jobId);
    // Ended as an expired session ends, which keeps the work for its agent's next sign-in.
    Pending *out = nullptr;
    if (std::uniform_int_distribution<int>(0, 1)(m_rng) == 0) {
        m_claimed.insert(api::fleetLogout);
        const quint64 mark = lastSeen();
        logOut();
        out = awaitSent(mark, api::fleetLogout, 1);
        if (out) {
            done += QStringLiteral(", log out, its answer 101");
            answerIn(out, Answer::lostSession, 0);
            pump();
        }
        m_claimed.remove(api::fleetLogout);
    }
    if (!out) {
        endSessionAsReplyLands();
        done += QStringLiteral(", ") + m_action;
    }
    settle();
    if (signedIn()) {
        m_action = done + QStringLiteral(", the session went on");
        kit::Reachability::shared().force(wasOnline);
        return true;
    }
    // Whatever the demo agent's session left asking goes now, before the other agent is in; the
    // moment holds nothing more.
    m_claimed.clear();
    drain();
    // The host leaves the screens up: work on a task with no session keeps nothing.
    if (!detailShown() && homeScreen() && (openListedAndWait(withNotes) || openListedAndWait(workable)))
        done += QStringLiteral(", ") + m_action;
    if (DetailController *left = detailShown(); left && !signedIn()) {
        checkStoreSinceEnd();
        kit::Reachability::shared().force(false);
        done += QStringLiteral(", signed out, network gone, ") + keepOffline(left, true);
        advance(0.5);
        m_action = done;
        checkStoreSinceEnd();
        kit::Reachability::shared().force(true);
    }
    const qsizetype before = m_sim.requests().size();
    done += QStringLiteral(", %1 signs in").arg(kOtherLogin);
    const bool in = signInTakingItsAsks(kOtherLogin, kOtherPassword);
    if (in) {
        // The other agent's first minutes: its home loads, its sync pass runs, every answer accepted.
        m_calm = true;
        advance(5);
        drain();
        m_calm = false;
        m_action = done;
        const QList<sim::RecordedRequest> requests = m_sim.requests();
        for (qsizetype i = before; i < requests.size(); ++i) {
            const sim::RecordedRequest &r = requests.at(i);
            QSet<qint64> named;
            namedJobs(r.parameters, named);
            named.intersect(demoJobs);
            if (r.path == api::updateOfflineData || !named.isEmpty()) {
                fail(Invariant::endedSession, QStringLiteral("under another agent, %1 was sent%2: the demo agent's work")
                                                  .arg(r.path, named.isEmpty() ? QString() : QStringLiteral(" naming task %1").arg(*named.begin())));
                break;
            }
        }
        const QMap<qint64, qint64> stored = storedStatuses(true);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (demoJobs.contains(it.key())) {
                fail(Invariant::endedSession, QStringLiteral("another agent's store holds the demo agent's task %1").arg(it.key()));
                break;
            }
        m_calm = true;
        logOut();
        advance(1);
        m_calm = false;
        if (signedIn())
            endSessionAsReplyLands();
    }
    // Back to the demo agent, for the walk and its end.
    if (!signInTakingItsAsks(kDemoLogin, kDemoPassword))
        fail(Invariant::touch, QStringLiteral("the demo agent could not sign in again after another agent"));
    m_action = done + (in ? QStringLiteral(", logs out, the demo agent signs in again") : QStringLiteral(", the sign-in failed"));
    kit::Reachability::shared().force(wasOnline);
    return true;
}

// A task's status is kept offline; the home's list is asked again and its sync pass sends that
// work, and while the pass is on its way the agent moves the task on again offline, which the pass,
// having sent the task once, leaves for the next; the pass ends and the day's page lands: every
// listed task with unsent work shows the store's status, not the platform's story from before it.
bool Walk::listBesideUnsentWork()
{
    // Assigned (else accepted): two steps on, neither asking more of the agent.
    const auto at = [](qint64 status) {
        return [status](const TasksAssignedToDate &t) { return t.vertical != 1 && t.jobStatus == status; };
    };
    if (!signedIn() || !kit::Reachability::shared().isReachable() || !homeScreen() || !(openListedAndWait(at(0)) || openListedAndWait(at(7))))
        return false;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!detailShown() || !task || !task->jobId) {
        m_action += QStringLiteral(", no detail shown");
        return true;
    }
    const qint64 job = *task->jobId;
    // Moved on with the network gone, at the task's door (an arrival is made only within its radius).
    const auto moveOn = [&]() -> QString {
        driveTo(placeOf(*task, false));
        DetailController *detail = detailShown();
        kit::Reachability::shared().force(false);
        const QString what = detail ? keepOffline(detail, false) : QStringLiteral("the detail closed");
        advance(0.5);
        // Then off again: an automatic arrival at the door would move the listed copy itself.
        standAt(placeOf(*task, false).atDistanceAndAzimuth(2000, 180));
        kit::Reachability::shared().force(true);
        return what;
    };
    QString done = QStringLiteral("moment: task %1 open, network gone, %2").arg(job).arg(moveOn());
    const qint64 first = storedStatuses(false).value(job, -1);
    m_action = done;
    if (first < 0)
        return true;
    // The home under the detail loads the day again (a push, the host bringing the app to the
    // front), and sends the work first: its upload is the moment's to answer.
    HomeBaseController *home = homeScreen();
    if (!home)
        return true;
    m_claimed.insert(api::updateOfflineData);
    const quint64 mark = lastSeen();
    done += QStringLiteral(", network back, ") + askDayAgain(home, std::uniform_int_distribution<int>(1, 2)(m_rng));
    Pending *upload = awaitSent(mark, api::updateOfflineData, 3);
    m_claimed.remove(api::updateOfflineData);
    m_action = done;
    if (!upload)
        return true;
    const quint64 uploadId = upload->id;
    if (!detailShown()) {
        m_action = done + QStringLiteral(", the detail closed");
        return true;
    }
    done += QStringLiteral(" (its upload held), network gone, ") + moveOn();
    const qint64 second = storedStatuses(false).value(job, -1);
    done += QStringLiteral(" (kept at %1, then %2), the upload answered").arg(first).arg(second);
    if (auto it = m_pending.find(uploadId); it != m_pending.end())
        answerIn(&*it, Answer::accepted, 0);
    // The pass ends and the day's page is asked and lands, every answer at once.
    m_calm = true;
    advance(2);
    m_calm = false;
    m_action = done;
    const QMap<qint64, qint64> stored = storedStatuses(false);
    for (const auto &group : std::as_const(NetworkingHelper::shared().dayTasksListArray))
        for (const TaskPtr &t : group)
            if (t && t->jobId && stored.contains(*t->jobId) && t->jobStatus.value_or(-1) != stored.value(*t->jobId)) {
                fail(Invariant::sync, QStringLiteral("task %1 holds unsent work at status %2 in the store; the list shows %3")
                                          .arg(*t->jobId)
                                          .arg(stored.value(*t->jobId))
                                          .arg(t->jobStatus.value_or(-1)));
                return true;
            }
    return true;
}

bool Walk::openListedAndWait(const std::function<bool(const TasksAssignedToDate &)> &fits)
{
    if (!openListedTask(fits))
        return false;
    pump();
    // The detail comes in once the home has moved aside, on the clock.
    if (!detailShown())
        advance(1);
    return true;
}

HomeBaseController *Walk::backToHome()
{
    // The day's home, the first of the stack: a history copy pushed over it shows another list.
    auto *navigation = qobject_cast<kit::NavigationController *>(m_window->rootViewController());
    HomeBaseController *home = nullptr;
    for (kit::ViewController *screen : navigation ? navigation->viewControllers() : QList<kit::ViewController *>())
        if (auto *found = qobject_cast<HomeBaseController *>(screen); found && !home && !found->fromHistoryView)
            home = found;
    if (home)
        closeOverHome(home);
    return home;
}

QString Walk::askDayAgain(HomeBaseController *home, int road)
{
    switch (road) {
    case 0:
        home->refreshControl()->pull();
        return QStringLiteral("the agent pulls the list");
    case 1:
        kit::NotificationCenter::defaultCenter().post(notificationName::jobResponse, {});
        return QStringLiteral("a push reloads the list");
    default:
        m_host.enteringInForeground();
        m_host.applicationDidBecomeActive();
        home->core().willAppear();
        return QStringLiteral("the host brings the app to the front");
    }
}

// The agent takes an offer of the day from the offers the home shows, then the day's list is asked
// again: the task comes back among the day's tasks as the platform holds it, not as an offer.
bool Walk::offerTakenThenDayAgain()
{
    if (!signedIn() || !kit::Reachability::shared().isReachable() || !homeScreen())
        return false;
    auto &net = NetworkingHelper::shared();
    HomeBaseController *home = backToHome();
    if (!home)
        return false;
    // The agent opens the offers; their own ask is slow (the moment holds it), and the day's list,
    // pulled meanwhile, fills them with the day's offers, every answer at once.
    QString done = QStringLiteral("moment: the offers opened, ");
    NewTasksController *offers = nullptr;
    // Where a load under way closes them first, the agent opens them again.
    for (int round = 0; round < 2 && home && !offers; ++round) {
        home->presentNewTasks();
        m_calm = true;
        done += askDayAgain(home, 0);
        advance(2);
        m_calm = false;
        offers = qobject_cast<NewTasksController *>(topScreen());
        if (!offers && round == 0) {
            done += QStringLiteral(", closed, opened again, ");
            home = backToHome();
        }
    }
    const QSet<qint64> dayOffers = offeredJobs();
    if (!offers || !offers->newListTable) {
        m_action = done + QStringLiteral(", no offers shown");
        return true;
    }
    QWidget *window = m_window->widget();
    NewTaskCell *card = nullptr;
    qint64 job = 0;
    // An offer's last card carries its accept area.
    const QList<QList<TaskPtr>> &shown = offers->newTaskListArray();
    for (int index = 0; index < shown.size() && !card; ++index) {
        const TaskPtr first = shown.at(index).value(0);
        if (!first || !first->jobId || first->vertical == 1 || !dayOffers.contains(*first->jobId))
            continue;
        offers->newListTable->scrollToItem({index, int(shown.at(index).size()) - 1}, kit::ItemListView::ScrollPosition::middle);
        kit::Dispatch::drainMain();
        auto *cell = qobject_cast<NewTaskCell *>(offers->newListTable->cellForRow({index, int(shown.at(index).size()) - 1}));
        if (cell && cell->accept && cell->accept->isVisibleTo(window) && cell->accept->isEnabled()) {
            card = cell;
            job = *first->jobId;
        }
    }
    if (!card) {
        m_action = done + QStringLiteral(", no offer of the day to accept (%1 listed)").arg(dayOffers.size());
        return true;
    }
    const quint64 mark = lastSeen();
    done += QStringLiteral(", accept offer %1").arg(job);
    QTest::mouseClick(card->accept, Qt::LeftButton, {}, card->accept->rect().center());
    Pending *change = awaitSent(mark, api::changeJobStatus, 3);
    if (!change) {
        m_action = done + QStringLiteral(", nothing sent");
        return true;
    }
    answerIn(change, Answer::accepted, 0);
    advance(0.5);
    const std::optional<int> taken = m_sim.taskBoard().status(job);
    if (!taken || !sim::TaskBoard::answersOffer(taken) || *taken == 8) {
        m_action = done + QStringLiteral(", the platform did not take it");
        return true;
    }
    // The day asked again, answered at once.
    home = backToHome();
    if (!home) {
        m_action = done + QStringLiteral(", no home");
        return true;
    }
    const qsizetype asked = m_sim.requests(api::viewTasksForDate).size();
    m_calm = true;
    done += QStringLiteral(", ") + askDayAgain(home, std::uniform_int_distribution<int>(0, 2)(m_rng));
    advance(2);
    m_calm = false;
    m_action = done;
    if (m_sim.requests(api::viewTasksForDate).size() == asked) {
        m_action += QStringLiteral(", the day was not asked");
        return true;
    }
    if (offeredJobs().contains(job))
        fail(Invariant::sync, QStringLiteral("offer %1, taken (status %2 on the platform), is listed as an offer again").arg(job).arg(*taken));
    for (const auto &group : std::as_const(net.dayTasksListArray))
        for (const TaskPtr &t : group)
            if (t && t->jobId == job && t->jobStatus != *taken)
                fail(Invariant::sync, QStringLiteral("offer %1, taken, is listed at status %2, %3 on the platform")
                                          .arg(job)
                                          .arg(t->jobStatus.value_or(-1))
                                          .arg(*taken));
    return true;
}

} // namespace drovel::test
