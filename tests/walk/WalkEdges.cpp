// The walk's moments at a session's edges: what is asked or done with no session open.
#include "Walk.h"

#include "attachments/SignatureView.h"
#include "detail/DetailController.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusControls.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "widgets/CellButton.h"
#include "widgets/DetailHeaderView.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QTest>
#include <QThread>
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

QString Walk::listSceneToAsk()
{
    QStringList scenes;
    for (const QString &scene : std::as_const(m_scenes))
        if (m_listScenes.contains(scene))
            scenes << scene;
    if (scenes.isEmpty())
        return QString();
    return scenes.at(std::uniform_int_distribution<int>(0, int(scenes.size()) - 1)(m_rng));
}

QList<quint64> Walk::holdAsksOf(const QString &scene)
{
    settle();
    adopt();
    const quint64 mark = lastSeen();
    if (!presentScene(scene, false))
        return {};
    settle();
    adopt();
    QList<quint64> held;
    for (Pending &p : m_pending)
        if (p.id > mark) {
            p.answer = Answer::never;
            p.session = m_session;
            held << p.id;
        }
    std::sort(held.begin(), held.end(), [this](quint64 a, quint64 b) { return m_pending.value(a).number < m_pending.value(b).number; });
    return held;
}

// The session ends, and screens that ask as they open are opened and answered while there is still
// none: nothing of what they asked with no session may show or be stored.
bool Walk::askedAndAnsweredSignedOut()
{
    if (!signedIn() || m_listScenes.isEmpty())
        return false;
    endSessionSomehow();
    QString done = QStringLiteral("moment: ") + m_action;
    pump();
    if (signedIn()) {
        m_action = done + QStringLiteral(", the session went on");
        return true;
    }
    const bool wasOnline = kit::Reachability::shared().isReachable();
    kit::Reachability::shared().force(true);
    // Every screen seen asking a list, in turn: what each shows of a failure or a list is judged.
    QStringList scenes;
    for (const QString &scene : std::as_const(m_scenes))
        if (m_listScenes.contains(scene))
            scenes << scene;
    int answered = 0;
    for (const QString &scene : std::as_const(scenes)) {
        if (signedIn() || m_failedKinds.contains(Invariant::endedSession))
            break;
        const QPointer<kit::ViewController> over(topScreen());
        const QList<quint64> held = holdAsksOf(scene);
        answered += int(held.size());
        m_action = done + QStringLiteral(", open %1 signed out (%2 asks answered)").arg(scene).arg(held.size());
        for (quint64 id : held)
            if (auto it = m_pending.find(id); it != m_pending.end())
                answerIn(&*it, Answer::accepted, 0);
        pump();
        advance(0.5);
        checkMarks();
        checkStoreSinceEnd();
        // Closed again: the next one opens over what was there.
        if (over && over->presentedViewController())
            over->dismiss(false);
        settle();
    }
    m_action = done + QStringLiteral(", %1 screens opened signed out, %2 asks answered").arg(scenes.size()).arg(answered);
    kit::Reachability::shared().force(wasOnline);
    return true;
}

// The host starts the framework again over the session it kept while a screen's asks are on their
// way; the start-up signs in by the kept token, and the asks are answered after it, 101 or accepted:
// they belong to the session before that sign-in, so the new one holds and nothing of them shows.
bool Walk::askedAcrossRelaunch()
{
    if (!signedIn() || !homeScreen())
        return false;
    const QString scene = listSceneToAsk();
    if (scene.isEmpty())
        return false;
    const bool wasOnline = kit::Reachability::shared().isReachable();
    kit::Reachability::shared().force(true);
    const QList<quint64> held = holdAsksOf(scene);
    QString done = QStringLiteral("moment: open %1 (%2 asks held), the host starts the framework again").arg(scene).arg(held.size());
    m_action = done;
    if (held.isEmpty()) {
        kit::Reachability::shared().force(wasOnline);
        return true;
    }
    m_calm = true;
    m_host.trigerDrovel([](bool, const QString &) {});
    advance(0.5);
    kit::NotificationCenter::defaultCenter().post(notificationName::getCurentLocationCoordinates);
    bool home = false;
    for (int round = 0; round < 60 && !home; ++round) {
        advance(0.5);
        home = signedIn() && homeScreen() && m_outcomes.value(api::fleetAccessTokenLogin).contains(int(Answer::accepted))
            && std::none_of(m_pending.cbegin(), m_pending.cend(), [](const Pending &p) { return p.path == api::fleetAccessTokenLogin; });
    }
    m_calm = false;
    if (!home) {
        m_action = done + QStringLiteral(", no home after it");
        for (quint64 id : held)
            if (auto it = m_pending.find(id); it != m_pending.end())
                answerIn(&*it, Answer::accepted, 0.5);
        kit::Reachability::shared().force(wasOnline);
        return true;
    }
    // Its sign-in began a session of its own.
    ++m_session;
    // The first a 101, the rest accepted (they come marked).
    m_action = done + QStringLiteral(", signed in by the kept token, the held asks answered (the first 101)");
    for (quint64 id : held)
        if (auto it = m_pending.find(id); it != m_pending.end())
            answerIn(&*it, id == held.first() ? Answer::lostSession : Answer::accepted, 0);
    const int session = m_session;
    pump();
    advance(0.5);
    if (!signedIn() || m_session != session)
        fail(Invariant::endedSession, QStringLiteral("a reply to an ask sent before the host started the framework again ended the session its sign-in began"));
    checkMarks();
    kit::Reachability::shared().force(wasOnline);
    return true;
}

// The agent signs a task's pad online and the session ends as the signature's answer lands, a 999
// (which keeps a signature for the next sync): nothing of that answer may be written once the
// session has ended, in any table.
bool Walk::signatureAnsweredAsSessionEnds()
{
    const auto signable = [](const TasksAssignedToDate &t) {
        return t.vertical != 1 && !TaskDataModel::isFinishedStatus(t.jobStatus) && isCustomFieldEditable(t, false)
            && t.signatureOptionalField && t.signatureOptionalField->value == 1;
    };
    if (!signedIn() || !kit::Reachability::shared().isReachable() || !openListedTask(signable))
        return false;
    awaitDetail();
    const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::signature);
    if (!shown || !shown->header) {
        m_action = QStringLiteral("moment: %1, no signature asked").arg(m_action);
        return true;
    }
    DetailController *detail = shown->detail;
    const QString done = QStringLiteral("moment: task %1, signed online").arg(shown->job);
    m_claimed.insert(api::addTaskDetails);
    const quint64 mark = lastSeen();
    QTest::mouseClick(shown->header->addButton, Qt::LeftButton, {}, shown->header->addButton->rect().center());
    kit::Dispatch::drainMain();
    SignatureView *pad = detail->signatureView;
    if (!pad || !pad->isVisibleTo(m_window->widget()) || !pad->signaturePlace || !pad->doneButton) {
        m_action = done + QStringLiteral(": no signature pad");
        m_claimed.remove(api::addTaskDetails);
        return true;
    }
    const QRect place = pad->signaturePlace->rect();
    drag(pad->signaturePlace, QPointF(place.width() / 4.0, place.height() / 2.0), QPointF(place.width() / 2.0, place.height() / 5.0));
    QTest::mouseClick(pad->doneButton, Qt::LeftButton, {}, pad->doneButton->rect().center());
    // The picture's upload to the bucket is taken, then the detail is sent.
    Pending *upload = nullptr;
    for (int waited = 0; waited < 30 && !upload; ++waited) {
        settle();
        adopt();
        for (Pending &p : m_pending)
            if (p.id > mark && p.path.startsWith(QLatin1String("s3")))
                answerIn(&p, Answer::accepted, 0);
        upload = sentSince(mark, api::addTaskDetails);
        if (!upload)
            advance(0.5);
    }
    m_claimed.remove(api::addTaskDetails);
    if (!upload) {
        m_action = done + QStringLiteral(": no detail sent");
        return true;
    }
    // Its answer, a 999 or the platform taking it, lands as the session ends.
    const bool taken = std::uniform_int_distribution<int>(0, 1)(m_rng) == 0;
    m_action = done + (taken ? QStringLiteral(", the session ends as its answer, accepted, lands")
                             : QStringLiteral(", the session ends as its answer, a 999, lands"));
    endSessionAs(*upload, false,
                 taken ? std::nullopt
                       : std::optional(sim::SimReply::json({{"status", 999}, {"message", "Kept by the walk"}, {"data", QJsonObject()}})));
    pump();
    advance(0.5);
    checkStoreSinceEnd();
    return true;
}

// Two roads of one moment, in turn: it ran if either did, and tells both.
bool Walk::inTurn(bool (Walk::*firstRoad)(), bool (Walk::*secondRoad)())
{
    const bool ran = (this->*firstRoad)();
    const QString first = m_action;
    if (!(this->*secondRoad)())
        return ran;
    if (ran)
        m_action = first + QStringLiteral("; then ") + m_action.mid(QStringLiteral("moment: ").size());
    return true;
}

bool Walk::asksAcrossSessionEdges()
{
    return inTurn(&Walk::askedAcrossRelaunch, &Walk::askedAndAnsweredSignedOut);
}

bool Walk::taskWorkJudgedWhole()
{
    return inTurn(&Walk::statusCopiesAgree, &Walk::signatureAnsweredAsSessionEnds);
}

} // namespace drovel::test
