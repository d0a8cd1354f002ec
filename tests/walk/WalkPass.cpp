// The walk's moments on roads that wait and resume across a session's end.
#include "Walk.h"

#include "detail/DetailController.h"
#include "detail/StatusControls.h"
#include "detail/StatusModel.h"
#include "entry/SigninViewController.h"
#include "home/HomeBaseController.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "signup/UserStateView.h"
#include "signup/VerificationStateController.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/SyncPass.h"
#include "widgets/CustomSlider.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Storyboard.h"
#include "util/NotificationNames.h"
#include "util/PushFlags.h"
#include "util/Texts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace drovel::test {
namespace {

// The agent kept in verification by the stand-in: its sign-in leads to the verification screen.
const QString kVerifyingLogin = QStringLiteral("verification.agent");
const QString kVerifyingPassword = QStringLiteral("verification-password");

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

bool workable(const TasksAssignedToDate &t)
{
    const qint64 s = t.jobStatus.value_or(-1);
    return t.vertical != 1 && (s == 0 || s == 1 || s == 4 || s == 7);
}

// A change the agent makes with one tap: an arrival or a finish may first ask for the task's
// required fields.
bool movedOnAtOnce(const TasksAssignedToDate &t)
{
    const qint64 s = t.jobStatus.value_or(-1);
    return t.vertical != 1 && (s == 0 || s == 7);
}

} // namespace

// A sync pass runs, its records held at the platform; the agent moves a task on, and the change
// waits for the pass; the session ends; then the pass's records are answered and the pass ends.
// Nothing of the change may be sent or kept for the ended session, and the change must be off the
// road (else the next session's changes of the task wait for it).
bool Walk::statusWhilePassThenEnd()
{
    HomeBaseController *home = homeScreen();
    if (!signedIn() || !home || SyncPass::isRunning() || !kit::Reachability::shared().isReachable())
        return false;
    const auto unsent = [] { return DatabaseManager::shared().fetchJobIdsToSync(); };
    QList<qint64> kept = unsent();
    // The list must offer a task to move on with no kept work of its own, and where nothing is kept
    // yet another to keep a change of.
    QSet<qint64> movable, keepable;
    const auto readList = [&] {
        movable.clear();
        keepable.clear();
        for (const auto &group : home->filteredTasksListArray)
            for (const TaskPtr &t : group)
                if (t && t->jobId && !kept.contains(*t->jobId)) {
                    if (movedOnAtOnce(*t))
                        movable.insert(*t->jobId);
                    if (workable(*t))
                        keepable.insert(*t->jobId);
                }
        return !movable.isEmpty() && (!kept.isEmpty() || !(keepable - movable).isEmpty() || movable.size() >= 2);
    };
    QString done = QStringLiteral("moment:");
    if (!readList()) {
        // A list left empty (its load failed, or not asked since the sign-in) the agent pulls; with
        // work kept the pull would start the pass before a task is chosen.
        if (!kept.isEmpty() || !home->filteredTasksListArray.isEmpty())
            return false;
        closeOverHome(home);
        const quint64 pulled = lastSeen();
        m_claimed.insert(api::viewTasksForDate);
        home->handleRefresh();
        done += QStringLiteral(" pull the empty list");
        // The day's page comes back: this moment is about what follows.
        for (int round = 0; round < 10 && !readList(); ++round) {
            if (Pending *day = sentSince(pulled, api::viewTasksForDate); day && day->dueMs > kit::Clock::nowMSecs() + 1000)
                answerIn(day, Answer::accepted, 0);
            advance(0.5);
        }
        m_claimed.remove(api::viewTasksForDate);
        home = homeScreen();
        if (!home || !signedIn() || !readList()) {
            m_action = done + QStringLiteral(", no task to move on");
            return true;
        }
        done += QLatin1Char(',');
    }
    // Work kept offline, for the pass to send: a task moved on with the network gone.
    if (kept.isEmpty()) {
        // One moved on at once where another is left for the change that waits, else one a step on.
        const bool spare = movable.size() >= 2;
        if (!openListedAndWait([&](const TasksAssignedToDate &t) { return spare ? movedOnAtOnce(t) : workable(t) && !movable.contains(*t.jobId); }))
            return false;
        DetailController *detail = detailShown();
        QWidget *window = m_window->widget();
        const auto offered = [&] { return detail && detail->statusControls && tappable(detail->statusControls->positiveStatusButton, window); };
        // A task on its way is moved on at its door (an arrival is made only within its radius).
        if (const TaskPtr task = Singleton::shared().selectedTaskDetails; detail && task && !offered()) {
            driveTo(placeOf(*task, false));
            detail = detailShown();
        }
        if (!offered()) {
            m_action = QStringLiteral("moment: %1, no status to keep offline").arg(m_action);
            return true;
        }
        kit::Reachability::shared().force(false);
        QAbstractButton *button = detail->statusControls->positiveStatusButton;
        done += QStringLiteral(" %1, network gone, tap %2").arg(m_action, button->text());
        click(button);
        kit::Dispatch::drainMain();
        settle();
        advance(1);
        kit::Reachability::shared().force(true);
        kept = unsent();
        done += QStringLiteral(", network back");
        if (kept.isEmpty() || !signedIn()) {
            m_action = done + QStringLiteral(", nothing kept");
            return true;
        }
    }
    // The pass's records are held until the session has ended.
    m_claimed.insert(api::updateOfflineData);
    // A pull on the home starts the pass (a load running meanwhile puts it off a moment).
    const quint64 pullMark = lastSeen();
    home = homeScreen();
    if (!home) {
        m_action = done + QStringLiteral(" no home to pull");
        return true;
    }
    closeOverHome(home);
    home->handleRefresh();
    done += QStringLiteral(" pull the home (%1 tasks kept)").arg(kept.size());
    // The day's page the pull asks first comes back: a failed one would leave no task to move on.
    m_claimed.insert(api::viewTasksForDate);
    for (int round = 0; round < 20 && !sentSince(pullMark, api::updateOfflineData); ++round) {
        for (Pending &p : m_pending)
            if (p.id > pullMark && p.path == api::viewTasksForDate && p.dueMs > kit::Clock::nowMSecs() + 1000)
                answerIn(&p, Answer::accepted, 0);
        advance(0.5);
    }
    m_claimed.remove(api::viewTasksForDate);
    if (!SyncPass::isRunning() || !sentSince(pullMark, api::updateOfflineData)) {
        m_action = done + QStringLiteral(", no pass held");
        return true;
    }
    // A task with no kept work of its own: the pass's outcome cannot hold its change back.
    // One moved on with a tap, else one a step on (its step may first ask for its fields).
    if (!openListedAndWait([&kept](const TasksAssignedToDate &t) { return movedOnAtOnce(t) && !kept.contains(*t.jobId); })
        && !openListedAndWait([&kept](const TasksAssignedToDate &t) { return workable(t) && !kept.contains(*t.jobId); })) {
        m_action = done + QStringLiteral(", pass held, no other task to move on");
        return true;
    }
    done += QStringLiteral(", pass held, ") + m_action;
    DetailController *detail = detailShown();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!detail || !task || !task->jobId || !SyncPass::isRunning()) {
        m_action = done + QStringLiteral(", no detail over the pass");
        return true;
    }
    const qint64 job = *task->jobId;
    // To the task's door: an arrival is sent only within its radius.
    driveTo(placeOf(*task, false));
    landUploads();
    QWidget *window = m_window->widget();
    if (detailShown() != detail || !detail->statusControls || !SyncPass::isRunning()) {
        m_action = done + QStringLiteral(", the detail or the pass went");
        return true;
    }
    StatusControls &controls = *detail->statusControls;
    const quint64 mark = lastSeen();
    if (controls.slider && tappable(controls.slider, window) && controls.slider->slidingImage) {
        done += QStringLiteral(", swipe the slider on");
        QLabel *thumb = controls.slider->slidingImage;
        drag(thumb, thumb->rect().center(), QPointF(controls.slider->width(), 0));
    } else if (tappable(controls.positiveStatusButton, window)) {
        done += QStringLiteral(", tap %1").arg(controls.positiveStatusButton->text());
        click(controls.positiveStatusButton);
    } else {
        m_action = done + QStringLiteral(", no status control");
        return true;
    }
    m_action = done;
    if (Pending *sent = awaitSent(mark, api::changeJobStatus, 3)) {
        // The change did not wait for the pass (it had nothing to wait for).
        answerIn(sent, Answer::accepted, 0);
        m_action = done + QStringLiteral(": sent without waiting");
        return true;
    }
    const std::shared_ptr<StatusModel> model = Singleton::shared().statusModel;
    if (!model || !model->isChangeOnRoad(job) || !SyncPass::isRunning()) {
        m_action = done + QStringLiteral(": nothing on its way");
        return true;
    }
    done += QStringLiteral(": nothing sent, it waits for the pass");
    const quint64 endMark = lastSeen();
    // The pass's records stay held through the end, not read as it comes: they are answered after.
    for (Pending &p : m_pending)
        if (p.path == api::updateOfflineData)
            p.answer = Answer::never;
    endSessionSomehow();
    done += QStringLiteral(", ") + m_action;
    m_action = done;
    if (signedIn()) {
        m_action = done + QStringLiteral(", the session went on");
        return true;
    }
    // The pass's records answered, accepted or refused: the pass ends, and what waited on it resumes.
    const bool accepted = std::uniform_int_distribution<int>(0, 1)(m_rng) == 0;
    m_action = done + (accepted ? QStringLiteral(", the pass's records accepted") : QStringLiteral(", the pass's records refused"));
    for (int round = 0; round < 60 && SyncPass::isRunning(); ++round) {
        adopt();
        for (Pending &p : m_pending)
            if (p.path == api::updateOfflineData && p.id <= endMark)
                answerIn(&p, accepted ? Answer::accepted : Answer::refused, 0);
        advance(0.5);
    }
    kit::Dispatch::drainMain();
    settle();
    // The road's own steps (a second at a time) have run.
    advance(3);
    settle();
    adopt();
    // The store's rows once the pass has ended (it settles its own records whatever the session).
    checkStoreSinceEnd();
    // The change's sync alert is the road gone on; the agent answers it with "Try again", which
    // sends the change again.
    if (kit::AlertController *alert = kit::AlertController::presentedAlert(m_window.get());
        alert && alert->actionTitles().contains(continueWithOfflineText())) {
        fail(Invariant::endedSession,
             QStringLiteral("a change of task %1 that waited for a sync pass told its sync's outcome after the session ended: \"%2\"")
                 .arg(job)
                 .arg(alert->message().left(60)));
        const QString again = alert->actionTitles().first();
        m_action += QStringLiteral(", \"%1\" on its alert").arg(again);
        alert->triggerAction(again);
        kit::Dispatch::drainMain();
        settle();
        advance(2);
        settle();
        adopt();
    }
    QStringList sentAfter;
    for (const Pending &p : std::as_const(m_pending))
        if (p.id > endMark && (p.path == api::changeJobStatus || p.path == api::updateOfflineData))
            sentAfter << p.path;
    if (!sentAfter.isEmpty())
        fail(Invariant::endedSession,
             QStringLiteral("a change of task %1 that waited for a sync pass went on after the session ended: sent %2")
                 .arg(job)
                 .arg(sentAfter.join(QStringLiteral(", "))));
    if (model->isChangeOnRoad(job))
        fail(Invariant::endedSession,
             QStringLiteral("a change of task %1 whose session ended while it waited is still on its way").arg(job));
    // Judged after the road's steps, and after each step to come.
    advance(1);
    checkStoreSinceEnd();
    return true;
}

// The agent the platform keeps in verification signs in, lands on the verification screen and
// taps Refresh; the refresh is held while another reply's 101 ends the session; then it is answered
// accepted. It must not sign the agent in again, nor put the profile back, nor show anything.
bool Walk::refreshAcrossEnd()
{
    if (!signedIn() || !kit::Reachability::shared().isReachable())
        return false;
    endSessionSomehow();
    QString done = QStringLiteral("moment: ") + m_action;
    settle();
    if (signedIn()) {
        m_action = done + QStringLiteral(", the session went on");
        return true;
    }
    // The verifying agent's sign-in, every answer accepted, to its screen.
    m_calm = true;
    auto *signin = qobject_cast<SigninViewController *>(
        kit::Storyboard(SigninViewController::storyboardName).instantiateViewController(SigninViewController::identifier));
    if (!signin) {
        m_calm = false;
        m_action = done + QStringLiteral(", no sign-in screen");
        return true;
    }
    m_window->setRootViewController(new kit::NavigationController(signin));
    pump();
    const QPointer<SigninViewController> shown(signin);
    if (shown && shown->userNameTextField && shown->passwordTextField) {
        shown->userNameTextField->setText(kVerifyingLogin);
        shown->passwordTextField->setText(kVerifyingPassword);
        shown->signInAction();
        kit::NotificationCenter::defaultCenter().post(notificationName::getCurentLocationCoordinates);
    }
    VerificationStateController *screen = nullptr;
    for (int round = 0; round < 60 && !screen; ++round) {
        advance(0.5);
        screen = signedIn() ? qobject_cast<VerificationStateController *>(topScreen()) : nullptr;
    }
    m_calm = false;
    done += QStringLiteral(", sign in as %1").arg(kVerifyingLogin);
    if (signedIn()) {
        // A session of its own, as the walk counts them.
        ++m_session;
        m_ended = false;
        m_storeTaken = false;
        m_storedAtEnd.clear();
    }
    // Ends the verifying agent's session where the moment cannot go on, as a 101 would.
    const auto endHere = [this](const QString &what) {
        endSessionAsReplyLands();
        m_action = what + QStringLiteral(", ") + m_action;
        return true;
    };
    if (!screen)
        return endHere(done + QStringLiteral(", the verification screen not reached (on %1)").arg(screenName()));
    // The office takes the application under review, as its push tells: the screen offers Refresh
    // a few seconds later.
    m_host.didReceivedRemoteNotificationData(QJsonObject{{"flag", pushFlag::signupVerification},
                                                         {"registration_status", 4},
                                                         {"message", "Under review"},
                                                         {"aps", QJsonObject{{"alert", "Under review"}}}});
    done += QStringLiteral(", the office's push: under review");
    advance(3.5);
    settle();
    QWidget *window = m_window->widget();
    QAbstractButton *refresh = screen->userStateView ? screen->userStateView->refreshButton.data() : nullptr;
    if (!signedIn() || topScreen() != screen || !tappable(refresh, window))
        return endHere(done + QStringLiteral(", no Refresh shown"));
    m_opened.insert(QStringLiteral("Main/") + VerificationStateController::identifier);
    m_claimed.insert(api::fleetAccessTokenLogin);
    const quint64 mark = lastSeen();
    done += QStringLiteral(", tap Refresh");
    m_action = done;
    click(refresh);
    Pending *asked = sentSince(mark, api::fleetAccessTokenLogin);
    if (!asked)
        return endHere(done + QStringLiteral(", nothing sent"));
    const quint64 askedId = asked->id;
    // Another reply of the session ends it as it lands (or, with none on its way, the platform's 101
    // to the next one): the refresh is held meanwhile.
    asked->answer = Answer::never;
    endSessionAsReplyLands();
    done += QStringLiteral(", ") + m_action;
    m_action = done;
    if (auto it = m_pending.find(askedId); it != m_pending.end()) {
        answerIn(&*it, Answer::accepted, 0);
    } else {
        m_action = done + QStringLiteral(", the refresh was given up");
        return true;
    }
    settle();
    if (signedIn()) {
        m_action = done + QStringLiteral(", the session went on");
        return true;
    }
    m_action = done + QStringLiteral(", then the refresh answered");
    pump();
    advance(1);
    settle();
    if (signedIn())
        fail(Invariant::endedSession, QStringLiteral("a token refresh answered after its session ended signed the agent in again"));
    if (Singleton::shared().fleetDetails)
        fail(Invariant::endedSession, QStringLiteral("a token refresh answered after its session ended put the agent's profile back"));
    checkMarks();
    return true;
}

} // namespace drovel::test
