// The task's PDF export and the moves between the tasks of a pickup-and-delivery group.
#include "DetailScreenFixture.h"

#include "SimTaskBoard.h"

#include "detail/RelatedTaskController.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/JobListCell.h"
#include "widgets/navigationBar.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DocumentPreview.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonArray>

namespace drovel::test {
namespace {

// Closes the detail screen for good, as the home does.
class ClosingFixture : public DetailScreenFixture {
protected:
    // A failed assertion here leaves only this helper; the calling test goes on.
    void closeDetail()
    {
        // At once, before any answer can come in.
        home->dismiss(false);
        // Only deferred deletions are delivered, so other posted events stay queued and the screen
        // is gone before they run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(detail);
    }
};

// Exports end in a file named after the job id in the agent's folder, for example 990001.pdf. The
// tests check that file, the preview and the banners.
class TaskExport : public ClosingFixture {
protected:
    static QString pdfOf(qint64 job) { return Singleton::agentFilePath(QString::number(job) + QStringLiteral(".pdf")); }
    // Null when something other than a preview is presented. The detail screen must still exist,
    // since it is not checked.
    kit::DocumentPreview *preview() const { return qobject_cast<kit::DocumentPreview *>(detail->presentedViewController()); }
    void TearDown() override
    {
        // One test puts a directory at this path, so both forms are cleared: the first call
        // removes a file, the second a directory.
        QFile::remove(pdfOf(990001));
        QDir(pdfOf(990001)).removeRecursively();
        DetailScreenFixture::TearDown();
    }
};

TEST_F(TaskExport, ThePlatformsPdfIsStoredUnderTheJobIdAndShown)
{
    TaskPtr task = showcase(4);
    ASSERT_TRUE(open(task));
    // With no earlier file left, the preview can only show what this export stored.
    QFile::remove(pdfOf(990001));
    detail->exportTaskPDF();
    ASSERT_TRUE(settle([&] { return preview(); }));
    EXPECT_EQ(preview()->path(), pdfOf(990001));
    EXPECT_EQ(preview()->pageCount(), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("File is downloading. Please wait.")));
    // The task keeps the location as a file URL, not as a plain path.
    EXPECT_EQ(task->exportTaskLocalURL, QUrl::fromLocalFile(pdfOf(990001)).toString());
    // The copy ran on a worker under the overlay, which is down once the preview shows.
    kit::Clock::advance(ActivityIndicator::showDelay * 2);
    kit::Dispatch::drainMain();
    // Twice the show delay has passed, so an overlay still waiting to appear would be up by now
    // and fail the check.
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    const QJsonObject asked = sim.requests(QStringLiteral("fleet/export_task_pdf")).last().parameters;
    EXPECT_EQ(asked.value("job_id").toInteger(), 990001);
    // A second export replaces the first.
    detail->dismiss(false);
    // Waits until the first preview is gone; otherwise the next wait would be met by it at once.
    settle([&] { return !detail->presentedViewController(); });
    QFile stale(pdfOf(990001));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("old");
    stale.close();
    detail->exportTaskPDF();
    ASSERT_TRUE(settle([&] { return preview(); }));
    // The stale file holds the three bytes of "old", so a larger size means its content was
    // replaced.
    EXPECT_GT(QFile(pdfOf(990001)).size(), 3);
}

TEST_F(TaskExport, RepliesThatGiveNoFile)
{
    ASSERT_TRUE(open(showcase(4)));
    struct Case {
        QJsonObject reply;
        QString message; // empty: nothing shown
    };
    // Text that is no usable link gives the "corrupted" banner, while data that is missing or not
    // text passes silently. A refusal with status 400 shows nothing either, not even its own
    // message.
    const QList<Case> cases{
        {{{"status", 200}, {"message", "ok"}, {"data", ""}}, "File is corrupted"},
        {{{"status", 200}, {"message", "ok"}, {"data", "not a link"}}, "File is corrupted"},
        {{{"status", 200}, {"message", "ok"}}, {}},
        {{{"status", 200}, {"data", QJsonArray{1}}}, {}},
        {{{"status", 400}, {"message", "Not allowed"}}, {}},
        // A status that is no number fails as every request does.
        {{{"status", "200"}, {"data", "x"}}, "Unable to process the request. Please try again"},
        // A lost session ends the session and asks for a new sign-in; no banner and no file. Last:
        // nothing is asked without a session.
        {{{"status", 101}, {"message", "Session expired"}}, {}},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the joined text holds exactly that case's banners and an extra
        // one would fail too.
        messages.clear();
        sim.setReply(QStringLiteral("fleet/export_task_pdf"), sim::SimReply::json(c.reply));
        detail->exportTaskPDF();
        settleReplies();
        EXPECT_EQ(messages.join('|'), c.message) << QJsonDocument(c.reply).toJson().constData() << messages.join('|').toStdString();
        EXPECT_FALSE(preview());
    }
    // None of the replies above may lead to a request for the file itself.
    EXPECT_TRUE(sim.requests(QStringLiteral("files/task-990001.pdf")).isEmpty());
    sim.setFailure(QStringLiteral("fleet/export_task_pdf"), sim::Failure::htmlBody);
    detail->exportTaskPDF();
    settleBackgroundWork();
    EXPECT_FALSE(preview());
    sim.setFailure(QStringLiteral("fleet/export_task_pdf"), std::nullopt);
}

TEST_F(TaskExport, TheFileIsNamedForTheTaskAskedAndOnlyAFreshFileIsShown)
{
    TaskPtr task = showcase(4);
    ASSERT_TRUE(open(task));
    // Another task selected while the answer travels: the file still carries the asked job.
    detail->exportTaskPDF();
    TaskPtr other = showcase(4);
    other->jobId = 5;
    // The selection changes after the request is made, so the name and the stored link must come
    // from the task that was asked for, not from the current selection.
    Singleton::shared().selectedTaskDetails = other;
    ASSERT_TRUE(settle([&] { return preview(); }));
    EXPECT_EQ(preview()->path(), pdfOf(990001));
    EXPECT_FALSE(other->exportTaskLocalURL);
    detail->dismiss(false);
    settle([&] { return !detail->presentedViewController(); });
    // The first task is selected again, so the next export is again for job 990001.
    Singleton::shared().selectedTaskDetails = task;

    // A download that cannot be written shows no earlier file in its place.
    QFile::remove(pdfOf(990001));
    // A directory at the file's path cannot be opened for writing, so storing the download is
    // bound to fail.
    ASSERT_TRUE(QDir().mkpath(pdfOf(990001)));
    messages.clear();
    detail->exportTaskPDF();
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("File not found")); }));
    EXPECT_FALSE(preview());
}

TEST_F(TaskExport, LeavingTheScreenStoresAndShowsNothing)
{
    ASSERT_TRUE(open(showcase(4)));
    // Any earlier file goes first, so one found at the end could only come from this export.
    QFile::remove(pdfOf(990001));
    detail->exportTaskPDF();
    closeDetail();
    // Lets the download and worker finish, so a file written late would be noticed.
    settleBackgroundWork();
    EXPECT_FALSE(QFile::exists(pdfOf(990001)));
}

// ---- Related tasks ----

class RelatedTasks : public ClosingFixture {
protected:
    // Builds a task the session knows. The count is the size of the whole group: when fewer tasks
    // are in the session's list, the group is incomplete and has to be fetched.
    static TaskPtr member(qint64 job, qint64 count, const QString &relationship = QStringLiteral("pair-1"))
    {
        TaskPtr task = showcase(4);
        task->jobId = job;
        task->related_job_count = count;
        task->pickupDeliveryRelationship = relationship;
        return task;
    }
    // Puts a task on the simulated platform only; the session learns of it when it fetches the
    // group.
    void addToBoard(qint64 job, const QString &relationship, qint64 count)
    {
        sim.taskBoard().addTask({{"job_id", job}, {"job_status", 1}, {"job_type", 1},
                                 {"pickup_delivery_relationship", relationship}, {"related_job_count", count},
                                 {"job_address", QStringLiteral("Stop %1").arg(job)}});
    }
    RelatedTaskController *list() const { return qobject_cast<RelatedTaskController *>(detail->presentedViewController()); }
    // Opening related tasks begins after a short delay on the clock. Half a second gets past it,
    // and settling then lets requests and replies finish.
    void afterTheStart()
    {
        kit::Clock::advance(0.5);
        settle();
    }
};

TEST_F(RelatedTasks, AKnownPairSwitchesInPlaceWithoutAsking)
{
    TaskPtr pickup = member(501, 2), delivery = member(502, 2);
    delivery->related_job_type = 1;
    // Two tasks are known and the count is 2, so the pair is complete and no request is needed.
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{pickup, delivery};
    ASSERT_TRUE(open(pickup));
    QStringList drawn;
    // Records the reason given for each redraw of the route; "PNDTask" marks the switch within a
    // known pair.
    detail->drawPathClosuer = [&](const QString &why) { drawn << why; };
    sim.clearRequests();
    detail->openRelatedTasks();
    // The button is locked as soon as the switch is asked for, before the delayed start.
    EXPECT_FALSE(detail->navigation->editButton->isEnabled());
    afterTheStart();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, delivery);
    EXPECT_TRUE(drawn.contains("PNDTask"));
    EXPECT_EQ(detail->jobId, 502);
    EXPECT_EQ(detail->editDropdown->menuCellText.value(0), QStringLiteral("Go to pickup"));
    EXPECT_TRUE(sim.requests(QStringLiteral("get_related_tasks_fleet")).isEmpty());
    // Together with the first half second this makes two seconds, after which the button must work
    // again.
    kit::Clock::advance(1.5);
    settle();
    EXPECT_TRUE(detail->navigation->editButton->isEnabled());
}

TEST_F(RelatedTasks, AnIncompletePairIsAskedForAndItsOtherTaskOpened)
{
    addToBoard(601, QStringLiteral("pair-6"), 2);
    addToBoard(602, QStringLiteral("pair-6"), 2);
    TaskPtr pickup = member(601, 2, QStringLiteral("pair-6"));
    // One task is known out of two, so the other half has to come from the platform.
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{pickup};
    ASSERT_TRUE(open(pickup));
    QStringList drawn;
    detail->drawPathClosuer = [&](const QString &why) { drawn << why; };
    detail->openRelatedTasks();
    afterTheStart();
    ASSERT_TRUE(settle([&] { return Singleton::shared().selectedTaskDetails->jobId == 602; }));
    // The request names the group and the open task; the platform answers from the tasks put on
    // its board above.
    const QJsonObject asked = sim.requests(QStringLiteral("get_related_tasks_fleet")).last().parameters;
    EXPECT_EQ(asked.value("pickup_delivery_relationship").toString(), "pair-6");
    EXPECT_EQ(asked.value("job_id").toInteger(), 601);
    EXPECT_EQ(asked.value("version").toString(), "v2");
    // Unlike the switch within a known pair, opening a fetched task gives no "PNDTask" redraw.
    EXPECT_FALSE(drawn.contains("PNDTask"));
    EXPECT_EQ(Singleton::shared().selectedTaskRelatedArray->size(), 2);
}

TEST_F(RelatedTasks, AGroupOfFiveOpensItsListAndARowIsChosen)
{
    QList<TaskPtr> group;
    for (qint64 job = 701; job <= 705; ++job)
        group << member(job, 5, QStringLiteral("five"));
    // All five tasks are known, but a group this large needs a choice, so a list opens and no task
    // is switched to directly.
    Singleton::shared().selectedTaskRelatedArray = group;
    ASSERT_TRUE(open(group.first()));
    int reloads = 0;
    QObject observer;
    // The handler refers to a local counter, so it is removed again before the test ends.
    kit::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("reloadDetailTable"),
                                                        [&](const kit::Notification &) { ++reloads; });
    detail->openRelatedTasks();
    afterTheStart();
    ASSERT_TRUE(settle([&] { return list(); }));
    EXPECT_EQ(list()->relatedTaskArray.size(), 5);
    EXPECT_TRUE(qobject_cast<JobListCell *>(list()->relatedTaskTable->cellForRow({0, 0})));
    // Choosing a row can close and delete the list; a QPointer then turns null and does not
    // dangle.
    QPointer<RelatedTaskController> shown = list();
    // A peek that slides away chooses nothing; one let go picks its row.
    shown->peekRow({0, 3});
    shown->cancelPeek();
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, group.first());
    shown->peekRow({0, 3});
    shown->commitPeek();
    ASSERT_TRUE(settle([&] { return reloads == 1; }));
    // Rows count from 0, so row 3 of jobs 701 to 705 is job 704.
    EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobId, 704);
    EXPECT_EQ(detail->jobId, 704);
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(&observer));
}

TEST_F(RelatedTasks, AnUnknownGroupComesFromThePlatformInItsOrder)
{
    // The tasks are added out of order on purpose: the list must still come out ascending, from
    // 801 to 805.
    for (qint64 job : {805, 801, 803, 802, 804})
        addToBoard(job, QStringLiteral("big"), 5);
    // The agent is copied, changed and put back whole, so anyone holding the earlier object sees
    // no change.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    agent->isDefaultSorted = false;
    Singleton::shared().fleetDetails = agent;
    TaskPtr open1 = member(801, 5, QStringLiteral("big"));
    // Two of five are known, which makes the group incomplete and forces a fetch.
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{open1, member(802, 5, QStringLiteral("big"))};
    ASSERT_TRUE(open(open1));
    detail->openRelatedTasks();
    afterTheStart();
    ASSERT_TRUE(settle([&] { return list(); }));
    QList<qint64> jobs;
    for (const TaskPtr &task : list()->relatedTaskArray)
        jobs << task->jobId.value_or(0);
    EXPECT_EQ(jobs, (QList<qint64>{801, 802, 803, 804, 805}));
}

TEST_F(RelatedTasks, ARefusalLeavesTheGroupAloneAndALostSessionEndsIt)
{
    TaskPtr pickup = member(901, 2);
    const QList<TaskPtr> known{pickup};
    Singleton::shared().selectedTaskRelatedArray = known;
    ASSERT_TRUE(open(pickup));
    sim.setReply(QStringLiteral("get_related_tasks_fleet"),
                 sim::SimReply::json({{"status", 400}, {"message", QStringLiteral("No group")}}, 400));
    detail->openRelatedTasks();
    afterTheStart();
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("No group")); }));
    // The lists compare by pointer, so the very same task objects must still be there after the
    // refusal.
    EXPECT_EQ(Singleton::shared().selectedTaskRelatedArray, known);
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, pickup);

    // Offline with an incomplete group: the banner, and nothing asked.
    sim.clearRequests();
    kit::Reachability::shared().force(false);
    messages.clear();
    detail->openRelatedTasks();
    afterTheStart();
    // The whole list is compared, so this banner must be the only one.
    EXPECT_EQ(messages, QStringList{"Unable to connect with the server. Check your internet connection and try again."});
    EXPECT_TRUE(sim.requests(QStringLiteral("get_related_tasks_fleet")).isEmpty());
    // Back online, so the next request reaches the platform and gets the expired-session reply.
    kit::Reachability::shared().force(true);

    // A lost session ends as the reply lands; the alert tells the agent.
    sim.setReply(QStringLiteral("get_related_tasks_fleet"),
                 sim::SimReply::json({{"status", 101}, {"message", QStringLiteral("Session expired")}}));
    detail->openRelatedTasks();
    afterTheStart();
    ASSERT_TRUE(settle([&] { return qobject_cast<kit::AlertController *>(detail->presentedViewController()); }));
    // The stored access token must be gone by the time the alert is up.
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
}

// The group is the session's and settles screen or not; only the switch to the pair's other half
// is the screen's.
TEST_F(RelatedTasks, LeavingTheScreenDuringTheFetchKeepsTheGroupAndSwitchesNothing)
{
    addToBoard(611, QStringLiteral("pair-7"), 2);
    addToBoard(612, QStringLiteral("pair-7"), 2);
    TaskPtr pickup = member(611, 2, QStringLiteral("pair-7"));
    Singleton::shared().selectedTaskRelatedArray = QList<TaskPtr>{pickup};
    ASSERT_TRUE(open(pickup));
    sim.clearRequests();
    detail->openRelatedTasks();
    // The clock alone is advanced here: afterTheStart would also settle, and the answer would
    // arrive before the screen closes.
    kit::Clock::advance(0.5);
    // The fetch is asked; its answer cannot have come yet.
    QCoreApplication::sendPostedEvents();
    closeDetail();
    settleReplies();
    EXPECT_EQ(sim.requests(QStringLiteral("get_related_tasks_fleet")).size(), 1);
    // The selection stays on the pickup, while the group below has grown from one task to two.
    EXPECT_EQ(Singleton::shared().selectedTaskDetails, pickup);
    ASSERT_TRUE(Singleton::shared().selectedTaskRelatedArray);
    EXPECT_EQ(Singleton::shared().selectedTaskRelatedArray->size(), 2);
}

} // namespace
} // namespace drovel::test
