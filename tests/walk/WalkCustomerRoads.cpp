// The walk's roads to what passes between the agent and a task's customer: the rating a completed
// task asks for, and a call the customer places to the agent.
#include "Walk.h"

#include "detail/DetailController.h"
#include "earnings/CompletedTaskEarningController.h"
#include "home/HomeBaseController.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "notify/CallManager.h"
#include "notify/OpenTokVideoModel.h"
#include "notify/OpenTokViewController.h"
#include "notify/ProviderDelegate.h"
#include "state/Singleton.h"
#include "widgets/StarView.h"

#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"

#include <QTest>

namespace drovel::test {
namespace {

// The agent whose fleet asks the customer's rating when a task is completed.
const QString kRatingLogin = QStringLiteral("account.agent");
const QString kRatingPassword = QStringLiteral("account-password");

} // namespace

bool Walk::ratingRoad()
{
    if (!signedIn())
        return false;
    takeStoreAhead();
    if (!signInAs(kRatingLogin, kRatingPassword))
        return false;
    m_action += QStringLiteral("%1 signs in, ").arg(kRatingLogin);
    kit::Reachability::shared().force(true);
    // Its day first, every answer accepted: the road starts from its list.
    m_calm = true;
    advance(3);
    m_calm = false;
    const QString doing = m_action;
    if (!backToHome() || !openListedTask([](const TasksAssignedToDate &t) { return t.vertical != 1 && t.jobStatus == 1; }))
        return true;
    m_action = doing;
    DetailController *detail = awaitDetail();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!detail || !task || !task->jobId)
        return true;
    m_action += QStringLiteral("task %1, ").arg(*task->jobId);
    driveTo(placeOf(*task, false));
    // The task moved on by its own control until it is completed and its summary asks the rating.
    QPointer<CompletedTaskEarningController> summary;
    for (int move = 0; move < 3 && !summary; ++move) {
        DetailController *shown = detailShown();
        if (!shown)
            break;
        const QString what = moveOn(shown);
        if (what.isEmpty())
            break;
        m_action += what + QStringLiteral(", ");
        // The completion the rating follows is taken: its answer opens the summary.
        m_calm = true;
        advance(0.5);
        answerWhileHeld({api::changeJobStatus}, 12);
        advance(1);
        m_calm = false;
        summary = qobject_cast<CompletedTaskEarningController *>(topScreen());
    }
    if (!summary || !summary->ratingView || !summary->ratingView->isVisibleTo(m_window->widget()))
        return true;
    // Four of the five stars, then the summary's "Continue", which sends the rating.
    StarView *stars = summary->ratingView;
    const QPoint fourth(stars->width() * 7 / 10, stars->height() / 2);
    QTest::mouseClick(stars, Qt::LeftButton, {}, fourth);
    m_action += QStringLiteral("rated, ");
    // Dealing by path, "Continue" again while the summary stays: the agent's day has two tasks to rate, and
    // each rating sent is dealt an outcome its path had not met.
    for (int sent = 0; sent < (m_dealByPath ? kAnswerKinds : 1); ++sent) {
        // What the summary said of a rating not taken, put away first.
        if (sent > 0 && qobject_cast<kit::AlertController *>(topScreen()))
            pressLabelled({QStringLiteral("OK")});
        if (!summary || topScreen() != summary || !summary->continueButton)
            break;
        noteOffered(tapTargets(), summary->continueButton);
        if (!tapShown(summary->continueButton))
            break;
        m_action += QStringLiteral("\"Continue\", ");
        answerWhileHeld({api::addRatings}, 12);
        if (dealtEveryOutcome(api::addRatings))
            break;
    }
    return true;
}

bool Walk::incomingCallRoad()
{
    if (!signedIn())
        return false;
    kit::Reachability::shared().force(true);
    // The call comes over the day's list where the home is there; it is about one of the day's
    // tasks where there is one.
    backToHome();
    TaskPtr task;
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        for (const TaskPtr &t : group)
            if (!task && t && t->jobId)
                task = t;
    if (!m_callHost)
        m_callHost = std::make_shared<ProviderDelegate>(std::make_shared<CallManager>());
    // What the platform's announcement of the call carries, kept by the host while the call lasts;
    // the call's id is the walk's own, the same in every run.
    ++m_calls;
    const QUuid uuid(m_seed, quint16(m_calls), 0, 0, 0, 0, 0, 0, 0, 0, 1);
    const QString number = QString::number(m_calls);
    const std::shared_ptr<OpenTokVideoModel> before = Singleton::shared().openTok;
    const QString customer = task && task->customerUsername ? *task->customerUsername : QStringLiteral("A customer");
    Singleton::shared().openTok = std::make_shared<OpenTokVideoModel>(
        customer, QStringLiteral("walk-video-key"), QStringLiteral("walk-call-session-") + number,
        QStringLiteral("walk-call-token-") + number, task ? task->jobId : std::nullopt, QStringLiteral("walk-call-") + number, 1);
    const auto rang = std::make_shared<bool>(false);
    m_callHost->reportIncomingCall(uuid, task && task->customerPhone ? *task->customerPhone : QStringLiteral("customer"),
                                   [rang](const std::optional<QString> &error) { *rang = !error; });
    advance(0.5);
    m_action += task ? QStringLiteral("the customer of task %1 calls, ").arg(task->jobId.value_or(0)) : QStringLiteral("a customer calls, ");
    if (*rang) {
        // The agent answers on the phone's call screen; a call still waiting is taken, and the
        // app's call screen comes up half a second on.
        m_callHost->provider().answer(uuid);
        m_action += QStringLiteral("answered, ");
        answerWhileHeld({api::getCallLogData}, 12);
        advance(1);
        answerWhileHeld({api::changeOpentokStatus}, 12);
        if (auto *call = qobject_cast<OpenTokViewController *>(topScreen()); call && call->disconnectBtn) {
            noteOffered(tapTargets(), call->disconnectBtn);
            tapShown(call->disconnectBtn);
            m_action += QStringLiteral("hung up, ");
            advance(0.5);
            answerWhileHeld({api::changeOpentokStatus}, 12);
        }
        // The phone's call screen lets the call go as well.
        m_callHost->provider().end(uuid);
        advance(0.5);
        answerWhileHeld({api::changeOpentokStatus}, 12);
    }
    Singleton::shared().openTok = before;
    return true;
}

} // namespace drovel::test
