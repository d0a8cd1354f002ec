// The walk's moments at a session's edges: what is asked or done with no session open.
#include "Walk.h"

#include "detail/DetailController.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusControls.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "widgets/CellButton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"

#include <QAbstractButton>
#include <QTest>
#include <algorithm>

namespace drovel::test {

void Walk::endSessionSomehow()
{
    // As the agent logs out, or as the platform's 101 to a reply on its way does; a log-out that
    // waits (for a sync pass, for the agent's answer) is followed by the 101.
    if (std::uniform_int_distribution<int>(0, 1)(m_rng) == 0) {
        logOut();
        settle();
        if (!signedIn())
            return;
        const QString asked = m_action;
        endSessionAsReplyLands();
        m_action = asked + QStringLiteral(" (it waits), ") + m_action;
    } else {
        endSessionAsReplyLands();
    }
}

// The session ends, a screen that asks as it opens is opened, and its asks are held while the agent
// signs in again; then they are answered, 101 or accepted: the new session must hold, and nothing
// of the replies show.
bool Walk::askedSignedOutAnsweredSignedIn()
{
    if (!signedIn() || m_scenes.isEmpty())
        return false;
    QStringList scenes;
    for (const QString &scene : std::as_const(m_scenes))
        if (m_listScenes.contains(scene))
            scenes << scene;
    if (scenes.isEmpty())
        scenes = m_scenes;
    const QString scene = scenes.at(std::uniform_int_distribution<int>(0, int(scenes.size()) - 1)(m_rng));
    const bool lost = std::uniform_int_distribution<int>(0, 1)(m_rng) == 0;
    endSessionSomehow();
    QString done = QStringLiteral("moment: ") + m_action;
    pump();
    if (signedIn()) {
        m_action = done + QStringLiteral(", the session went on");
        return true;
    }
    const bool wasOnline = kit::Reachability::shared().isReachable();
    kit::Reachability::shared().force(true);
    settle();
    adopt();
    const quint64 mark = lastSeen();
    if (!presentScene(scene, false)) {
        m_action = done + QStringLiteral(", ") + m_action;
        kit::Reachability::shared().force(wasOnline);
        return true;
    }
    done += QStringLiteral(", open %1 signed out").arg(scene);
    settle();
    adopt();
    // Held until the next sign-in, and told as sent before it (answered accepted, they come marked).
    QList<quint64> held;
    for (Pending &p : m_pending)
        if (p.id > mark) {
            p.answer = Answer::never;
            p.session = m_session;
            held << p.id;
        }
    std::sort(held.begin(), held.end(), [this](quint64 a, quint64 b) { return m_pending.value(a).number < m_pending.value(b).number; });
    if (held.isEmpty()) {
        m_action = done + QStringLiteral(", nothing asked");
        return true;
    }
    QStringList paths;
    for (quint64 id : std::as_const(held))
        paths << m_pending.value(id).path;
    done += QStringLiteral(" (asks %1 held), sign in again").arg(paths.join(QStringLiteral(", ")));
    const quint64 signInMark = lastSeen();
    const bool in = signIn();
    const int session = m_session;
    // What the sign-in's own screens asked, taken in before it counted as done, is of the new session.
    for (Pending &p : m_pending)
        if (in && p.id > signInMark && p.hasToken)
            p.session = session;
    m_action = done + (in ? QString() : QStringLiteral(", the sign-in failed"));
    for (quint64 id : std::as_const(held))
        if (auto it = m_pending.find(id); it != m_pending.end())
            answerIn(&*it, in && lost ? Answer::lostSession : Answer::accepted, 0);
    if (!in)
        return true;
    m_action += lost ? QStringLiteral(", the held asks answered 101") : QStringLiteral(", the held asks answered");
    pump();
    advance(0.5);
    if (!signedIn() || m_session != session)
        fail(Invariant::endedSession, QStringLiteral("a reply to an ask sent with no session ended the session signed in after it"));
    checkMarks();
    return true;
}

// The session ends with a task's detail open (or opened again from the list that stays), the network
// goes, and the agent moves the task on: no work may be kept for a session that has ended.
bool Walk::workAfterSessionEnd()
{
    if (!signedIn())
        return false;
    // A task with notes where there is one: a note's delete is kept offline whatever the task's settings.
    const auto workable = [](const TasksAssignedToDate &t) { return t.vertical != 1 && !TaskDataModel::isFinishedStatus(t.jobStatus); };
    const auto openOne = [&] {
        return openListedTask([&workable](const TasksAssignedToDate &t) { return workable(t) && t.addedNotesArray && !t.addedNotesArray->isEmpty(); })
            || openListedTask(workable);
    };
    if (!openOne())
        return false;
    pump();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const qint64 job = task && task->jobId ? *task->jobId : 0;
    endSessionSomehow();
    QString done = QStringLiteral("moment: task %1 open, %2").arg(job).arg(m_action);
    settle();
    if (signedIn()) {
        m_action = done + QStringLiteral(", the session went on");
        return true;
    }
    // The end lets go of the task the detail was opened on: the agent opens one again from the list.
    if ((!detailShown() || !Singleton::shared().selectedTaskDetails) && openOne()) {
        done += QStringLiteral(", ") + m_action;
        settle();
    }
    DetailController *detail = detailShown();
    if (!detail) {
        m_action = done + QStringLiteral(", no detail left open");
        return true;
    }
    const bool wasOnline = kit::Reachability::shared().isReachable();
    kit::Reachability::shared().force(false);
    // A note's delete where there is one, else the status.
    QString what;
    QAbstractButton *target = offlineChangeControl(detail, true, &what);
    if (target) {
        done += QStringLiteral(", network gone, ") + what;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    } else {
        done += QStringLiteral(", network gone, nothing to change");
    }
    m_action = done;
    kit::Dispatch::drainMain();
    settle();
    advance(1);
    // The store's rows since the end are judged here and after the step.
    checkStoreSinceEnd();
    kit::Reachability::shared().force(wasOnline);
    return true;
}

} // namespace drovel::test
