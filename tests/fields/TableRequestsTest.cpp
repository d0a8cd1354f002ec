/*
 * Follows changes made on the table screen to every place that has to agree on them: the request,
 * the simulated platform's table, the task in memory, the stored copy and the row's bar. A row's
 * status goes out alone with its row and column, while cell edits go out as one whole body when
 * edit mode is left. Offline with caching on, a change waits in the stored copy until syncPasses()
 * sends it, and it then appears in the offline ledger instead of in sent(). Network state, caching
 * and canned replies therefore have to be set before the change is made.
 */
#include "TableFixture.h"

#include "fields/FieldTextView.h"
#include "state/AgentPosition.h"
#include "state/SessionSecrets.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "widgets/CellButton.h"

#include "SimOfflineLedger.h"

#include "kit/ui/AlertController.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using TableRequests = TableFixture;

// The same name that sent() filters on; if the two differed, canned replies would apply to
// requests the checks never look at.
constexpr char path[] = "update_tb_custom_field";

// Taps "Complete" on the row's bar and lets the answer land.
void complete(TableFixture &f, TaskTableButton *bar)
{
    // A failed ASSERT leaves only this helper, so the calling test carries on with its own checks.
    ASSERT_NE(bar, nullptr);
    bar->buttonAction(bar->firstButton);
    f.settle();
}

TEST_F(TableRequests, AcceptedRowStatusIsKeptAndTheStoredCopyMarkedInStep)
{
    TableTask spec;
    open(spec);
    // Stored with 0, as not in step, so the sync of 1 read back below can only come from the
    // accepted change.
    ASSERT_TRUE(DatabaseManager::shared().saveTask(*task, spec.jobId, "2026-12-14", 0));
    complete(*this, bar(0));

    ASSERT_EQ(sent().size(), 1);
    const QJsonObject p = sent().first();
    EXPECT_EQ(p.value("custom_field_label").toString(), "Stock");
    EXPECT_EQ(p.value("job_id").toInteger(), 5100);
    // The new status travels as text, with row 0 and column 1 because Status is the second column
    // of the head.
    EXPECT_EQ(p.value("data").toString(), "1");
    EXPECT_EQ(p.value("row").toInteger(), 0);
    EXPECT_EQ(p.value("col").toInteger(), 1);
    // Without a position to send, both keys are still there, as empty texts.
    EXPECT_EQ(p.value("lat").toString(), "");
    EXPECT_EQ(p.value("lng").toString(), "");
    // The flag belongs to whole-table edits, which in turn carry no row.
    EXPECT_FALSE(p.contains("flag"));

    EXPECT_EQ(table().status[0], "1");
    EXPECT_EQ(bar(0)->firstButton->text(), "Completed");
    const auto stored = DatabaseManager::shared().fetchTask(spec.jobId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sync, 1);
    EXPECT_EQ(stored->task->customFieldArray->at(0)->taskTableData->status[0], "1");
    EXPECT_EQ(sim.tables().body(spec.jobId, "Stock")->at(0).toArray().at(1).toObject().value("val").toString(), "1");
    const auto logged = loggedEvent(kit::Analytics::events(), "custom_field_table_status");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->parameters.value("Key").toString(), "1");
    const auto reported = loggedEvent(kit::CrashReports::events(), "Task Table Status Action");
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->parameters.value("Key").toString(), "1");
}

TEST_F(TableRequests, LocationGoesWithAChangeOnlyWithFullTracking)
{
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(-37.8136, 144.9631)); });
    TableTask spec;
    open(spec);
    // With this setting at 3 the position goes along, with 1 it does not.
    kit::UserDefaults::standard().setInteger(keys::batteryUsage, 3);
    complete(*this, bar(0));
    // A fix south of the equator is the agent's position like any other.
    EXPECT_EQ(sent().last().value("lat").toString(), "-37.8136");
    EXPECT_EQ(sent().last().value("lng").toString(), "144.9631");

    // The fix source stays in place, so the empty lat below is due to the setting alone.
    kit::UserDefaults::standard().setInteger(keys::batteryUsage, 1);
    bar(0)->buttonAction(bar(0)->secondButton); // revert
    settle();
    EXPECT_EQ(sent().last().value("data").toString(), "0");
    EXPECT_EQ(sent().last().value("lat").toString(), "");
}

// What a reply that is not the platform's 200 does to a row status change: the bar goes back and
// the agent is told.
TEST_F(TableRequests, ReplyTable)
{
    // A lost session is told by an alert on the table screen and not by a message, which is why
    // the 101 case expects an empty list and logoutAlert set.
    struct Case {
        const char *name;
        std::function<void(sim::PlatformSim &)> arrange;
        QStringList messages;
        bool logoutAlert;
    };
    // The returned lambda runs after canned() has returned, so it has to hold status and message
    // by value.
    const auto canned = [](int status, const QString &message) {
        return [=](sim::PlatformSim &s) {
            s.setReply(path, sim::SimReply::json({{"status", status}, {"message", message}}));
        };
    };
    const QString generic = "Unable to process the request. Please try again";
    // A message from the platform is shown as it came; where the reply has no numeric status the
    // agent gets the generic text. The text "200" is such a case: it is not taken for the number
    // 200.
    const Case cases[] = {
        {"201", canned(201, "Row not found"), {"Row not found"}, false},
        {"101", canned(101, "Session expired"), {}, true},
        {"textual status", [](sim::PlatformSim &s) { s.setReply(path, sim::SimReply::json({{"status", "200"}})); }, {generic}, false},
        {"empty object", [](sim::PlatformSim &s) { s.setReply(path, sim::SimReply{200, "{}", "application/json"}); }, {generic}, false},
        {"html", [](sim::PlatformSim &s) { s.setFailure(path, sim::Failure::htmlBody); }, {generic}, false},
        {"dropped", [](sim::PlatformSim &s) { s.setFailure(path, sim::Failure::dropConnection); }, {generic}, false},
        {"server error", [](sim::PlatformSim &s) { s.setFailure(path, sim::Failure::serverError); }, {generic}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a session of its own: the 101 ends its one.
        signInAgent();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        TableTask spec;
        open(spec);
        // Replies and failures are set separately, so both are cleared; otherwise the failure of
        // the "html" case would still be on in the case after it.
        sim.clearReply(path);
        sim.setFailure(path, std::nullopt);
        c.arrange(sim);
        messages.clear();
        complete(*this, bar(0));
        // The row was pending before the tap, so going back means "0" in memory and the pair
        // Complete and Cancel on the bar.
        EXPECT_EQ(table().status[0], "0");
        EXPECT_EQ(bar(0)->firstButton->text(), "Complete");
        EXPECT_EQ(bar(0)->secondButton->text(), "Cancel");
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(qobject_cast<kit::AlertController *>(screen->presentedViewController()) != nullptr, c.logoutAlert);
        // The alert lies on top of the table screen, so it goes first and the screen itself after
        // it.
        if (screen->presentedViewController())
            screen->dismiss(false);
        root->dismiss(false);
        settle();
    }
}

TEST_F(TableRequests, OfflineWithCachingKeepsTheChangeAndTheSyncSendsItOnce)
{
    TableTask spec;
    open(spec);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    // The network goes only after open(), so just the change itself meets the offline path.
    kit::Reachability::shared().force(false);
    complete(*this, bar(0));

    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(bar(0)->firstButton->text(), "Completed"); // keeps the new state
    EXPECT_EQ(table().status[0], "1");
    // "0" marks a row whose status still waits to be sent, "1" one that is in step.
    EXPECT_EQ(table().syncStatusArray[0], "0");
    EXPECT_EQ(table().timeStampArray[0].size(), 19);
    auto stored = DatabaseManager::shared().fetchTask(spec.jobId); // no copy yet: inserted
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sync, 0);

    // A second change updates the same copy.
    bar(2)->buttonAction(bar(2)->secondButton); // reopen the cancelled row
    settle();
    // Looked up with the timestamp read after the first change: still exactly one copy under it
    // after the second.
    EXPECT_EQ(DatabaseManager::shared().fetchTaskByTimestamp(stored->timestamp).size(), 1);

    // The screen is gone when the network comes back; the stored copy is what the sync sends.
    root->dismiss(false);
    settle();
    kit::Reachability::shared().force(true);
    // The first pass sends what waits; the second would show up in the ledger's counts if anything
    // were sent again.
    syncPasses(2);
    // The ledger lists changes of other kinds and jobs too, so only this job's table entries
    // count; each match adds 1.
    int rows = 0;
    for (const auto &change : sim.offlineLedger().changes())
        rows += change.list == "tb_custom_field" && change.jobId == spec.jobId;
    // Two entries: row 0 completed and row 2 reopened.
    EXPECT_EQ(rows, 2);
    // A count is how often one change arrived, so 2 would mean it was sent twice.
    for (int count : sim.offlineLedger().counts())
        EXPECT_EQ(count, 1);
    const QJsonArray body = *sim.tables().body(spec.jobId, "Stock");
    EXPECT_EQ(body.at(0).toArray().at(1).toObject().value("val").toString(), "1");
    EXPECT_EQ(body.at(2).toArray().at(1).toObject().value("val").toString(), "0");
}

// A row completed offline, then a row changed online once the network is back: the online change
// goes after the offline one, in the same request of the sync pass, so the platform keeps the latest
// and each change goes once.
TEST_F(TableRequests, AnOnlineChangeGoesAfterEarlierOfflineRows)
{
    // With another row, row 0 stays at "1" and row 2 goes to "0", two entries for the sync. With
    // the same row, the offline "1" is overtaken by the online "0" before anything was sent, so
    // one entry is left and the platform ends at "0".
    struct Case {
        const char *name;
        int onlineRow;
        QString platformRow0;
        int rowsSynced;
    };
    const Case cases[] = {
        {"another row", 2, "1", 2},
        {"the same row", 0, "0", 1}, // the row's latest status only
    };
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    // Raised before use, so the cases run as jobs 5201 and 5202 and the ledger filter and the
    // stored copy below belong to one case only.
    qint64 job = 5200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TableTask spec;
        spec.jobId = ++job;
        open(spec);
        kit::Reachability::shared().force(false);
        complete(*this, bar(0));
        // Without a row already waiting, the online change would have nothing to queue behind and
        // the case would prove nothing.
        ASSERT_EQ(table().syncStatusArray[0], "0");

        kit::Reachability::shared().force(true);
        // Both rows can be reopened at this point: row 2 starts out cancelled and row 0 has just
        // been completed.
        bar(c.onlineRow)->buttonAction(bar(c.onlineRow)->secondButton); // reopen
        settle();
        ASSERT_EQ(table().status[c.onlineRow], "0");
        EXPECT_EQ(bar(c.onlineRow)->firstButton->text(), "Complete");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        root->dismiss(false);
        settle();

        syncPasses(2);
        // Although the network was back, the reopened row did not go out by itself; a direct
        // request could have overtaken the waiting one.
        EXPECT_TRUE(sent().isEmpty());
        int rows = 0;
        for (const auto &change : sim.offlineLedger().changes())
            rows += change.list == "tb_custom_field" && change.jobId == spec.jobId;
        EXPECT_EQ(rows, c.rowsSynced);
        const QJsonArray body = *sim.tables().body(spec.jobId, "Stock");
        EXPECT_EQ(body.at(0).toArray().at(1).toObject().value("val").toString(), c.platformRow0);
        EXPECT_EQ(body.at(c.onlineRow).toArray().at(1).toObject().value("val").toString(), "0");
        EXPECT_EQ(DatabaseManager::shared().fetchTask(spec.jobId)->sync, 1);
    }
}

TEST_F(TableRequests, OfflineWithoutCachingShowsTheBannerAndPutsTheBarBack)
{
    TableTask spec;
    open(spec);
    // With caching off there is nowhere to keep the change until the network returns, so it is
    // undone at once.
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    kit::Reachability::shared().force(false);
    complete(*this, bar(0));
    EXPECT_NE(screen->internetToast, nullptr);
    EXPECT_EQ(bar(0)->firstButton->text(), "Complete");
    EXPECT_EQ(table().status[0], "0");
    // The test never stored the task, and a change that was put back must not create a copy.
    EXPECT_FALSE(DatabaseManager::shared().fetchTask(spec.jobId));
}

TEST_F(TableRequests, OfflineStoreFailureIsToldAndTheChangeStaysInMemory)
{
    {
        // Bytes that are no database take the place of the store, so writing the change to it
        // fails. The inner block closes the file, which flushes the bytes before the screen
        // touches the store.
        QFile spoiled(DatabaseManager::storePath());
        ASSERT_TRUE(spoiled.open(QIODevice::WriteOnly));
        spoiled.write(QByteArray(8192, 'x'));
    }
    TableTask spec;
    open(spec);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    kit::Reachability::shared().force(false);
    complete(*this, bar(0));
    EXPECT_TRUE(messages.contains("Unable to process the request. Please try again"));
    // Unlike the offline case without caching, the status is not put back to "0": the task in
    // memory keeps what the agent did.
    EXPECT_EQ(table().status[0], "1");
    EXPECT_EQ(bar(0)->firstButton->text(), "Completed"); // the status as it now stands
}

TEST_F(TableRequests, AFailedCheckBlocksEveryRowStatusChange)
{
    TableTask spec;
    // The empty required Item is in row 2 while the tap is on row 0: the check runs over the whole
    // table, not just the row being changed.
    spec.body[2] = row(spec.head, {"", "2", 30, ""});
    open(spec);
    complete(*this, bar(0));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(messages, QStringList{"Please enter Item"});
    EXPECT_EQ(bar(0)->firstButton->text(), "Complete");
}

TEST_F(TableRequests, TableEditIsSentWhenEditModeIsLeftWithChanges)
{
    TableTask spec;
    open(spec);
    // The same call enters edit mode and, the second time, leaves it.
    screen->editAction();
    settle();
    // Position 1 is Qty, the third column of the head, since Status has no line; the same cell is
    // column 2 in the body that is sent.
    FieldTextView *qty = line(0, 1)->subTitleTextView;
    ASSERT_TRUE(qty->becomeFirstResponder());
    // Without the selection the typed 15 would be added to the 12 already there.
    qty->selectAll();
    qty->typeText("15");
    screen->editAction(); // ends the typing first, then checks and sends
    settle();

    ASSERT_EQ(sent().size(), 1);
    const QJsonObject p = sent().first();
    EXPECT_EQ(p.value("flag").toInteger(), 1);
    EXPECT_FALSE(p.contains("row"));
    // The body travels as JSON written into a text, so it has to be parsed before its cells can be
    // read.
    const QJsonArray body = QJsonDocument::fromJson(p.value("data").toString().toUtf8()).array();
    ASSERT_EQ(body.size(), 3);
    // The typed value is text now, where the original 12 was a number; toString() on a number
    // would give an empty string and fail here.
    EXPECT_EQ(body.at(0).toArray().at(2).toObject().value("val").toString(), "15");
    EXPECT_EQ(body.at(0).toArray().at(1).toObject().value("val").toString(), "0"); // status cell kept
    EXPECT_EQ(table().isReq, 0);
    // The presenter's closure ran once, for the accepted edit.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(sim.tables().body(spec.jobId, "Stock")->at(0).toArray().at(2).toObject().value("val").toString(), "15");
    EXPECT_TRUE(loggedEvent(kit::Analytics::events(), "custom_field_table_edit"));
    EXPECT_TRUE(loggedEvent(kit::CrashReports::events(), "Task Table Edit Action"));
}

TEST_F(TableRequests, RefusedTableEditKeepsTheEditsAndSaysWhy)
{
    TableTask spec;
    open(spec);
    sim.setReply(path, sim::SimReply::json({{"status", 201}, {"message", "Custom field not found"}}));
    screen->editAction();
    // Writing to detailArray skips the typing, so madeChanges has to be set by hand for leaving
    // edit mode to count as an edit.
    table().detailArray[1][0] = QStringLiteral("Oat milk");
    screen->madeChanges = true;
    screen->editAction();
    settle();
    EXPECT_EQ(messages, QStringList{"Custom field not found"});
    // A refused edit does not call the presenter's closure.
    EXPECT_EQ(reloads, 0);
    // Unlike a refused row status, which goes back to its old value, the typed text stays for the
    // agent to try again.
    EXPECT_EQ(table().body.at(1).toArray().at(0).toObject().value("val").toString(), "Oat milk");
}

// Whatever becomes of a table edit, the platform's table, the task it serves when the day or the
// detail is asked again and the stored copy agree: the edit where it was taken, the old body where
// it was not; the task the screen holds keeps the agent's edits either way, nothing left waiting.
TEST_F(TableRequests, ATableEditReachesWhatThePlatformServesAndTheStoreOnEveryRoad)
{
    enum class Road { accepted, refused, dropped, sessionLost, keptThenSynced, offlineUncached };
    // taken decides what the platform, the served task and the stored copy must show for row 1:
    // "Oat milk" when true, the old "Milk" when false.
    struct Case {
        const char *name;
        Road road;
        bool taken;
        QStringList messages;
    };
    const Case cases[] = {
        {"accepted", Road::accepted, true, {}},
        {"refused", Road::refused, false, {"Custom field not found"}},
        {"dropped", Road::dropped, false, {"Unable to process the request. Please try again"}},
        {"session lost", Road::sessionLost, false, {}},
        {"kept offline, then synced", Road::keptThenSynced, true, {}},
        {"offline without caching", Road::offlineUncached, false, {}},
    };
    // Reads row 1, column 0, the only cell this test changes.
    const auto itemOf = [](const QJsonArray &body) {
        return body.at(1).toArray().at(0).toObject().value("val").toString().toStdString();
    };
    // Reads the task as the platform would hand it out again, apart from its table. A missing task
    // or field gives an empty text, which matches neither expected value and so fails the check.
    const auto servedItem = [&](qint64 job) {
        const auto served = sim.taskBoard().task(job);
        const QJsonArray fields = served ? served->value("fields").toObject().value("custom_field").toArray() : QJsonArray();
        return fields.isEmpty() ? std::string()
                                : itemOf(fields.at(0).toObject().value("data").toObject().value("body").toArray());
    };
    qint64 job = 5400;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signInAgent();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        kit::Reachability::shared().force(true);
        sim.clearReply(path);
        sim.setFailure(path, std::nullopt);
        TableTask spec;
        spec.jobId = ++job;
        open(spec);
        // The day list's copy, in step.
        ASSERT_TRUE(DatabaseManager::shared().saveTask(*task, spec.jobId, "2026-12-14", 1));
        // The other offline road needs caching on, or its edit would have no copy to wait in.
        kit::UserDefaults::standard().setInteger(keys::appCaching, c.road == Road::offlineUncached ? 0 : 1);
        switch (c.road) {
        case Road::refused:
            sim.setReply(path, sim::SimReply::json({{"status", 201}, {"message", "Custom field not found"}}));
            break;
        case Road::dropped: sim.setFailure(path, sim::Failure::dropConnection); break;
        case Road::sessionLost:
            sim.setReply(path, sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
            break;
        case Road::keptThenSynced:
        case Road::offlineUncached: kit::Reachability::shared().force(false); break;
        case Road::accepted: break;
        }
        messages.clear();
        screen->editAction();
        table().detailArray[1][0] = QStringLiteral("Oat milk");
        screen->madeChanges = true;
        screen->editAction();
        settle();
        // Only this road gets sync passes; on the others the copies have to agree without any.
        if (c.road == Road::keptThenSynced) {
            kit::Reachability::shared().force(true);
            syncPasses(2);
        }
        EXPECT_EQ(messages, c.messages);

        const std::string item = c.taken ? "Oat milk" : "Milk";
        EXPECT_EQ(itemOf(*sim.tables().body(spec.jobId, "Stock")), item);
        EXPECT_EQ(servedItem(spec.jobId), item);
        // Checked for every road, refused and dropped ones included: the agent's text is not taken
        // away.
        EXPECT_EQ(itemOf(table().body), "Oat milk");
        if (c.taken)
            EXPECT_EQ(table().bodySyncStatus, 1);
        if (c.road != Road::sessionLost) {
            const auto stored = DatabaseManager::shared().fetchTask(spec.jobId);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->sync, 1);
            // The reference reaches into stored, which has to live as long as kept is used.
            const TaskTableData &kept = *stored->task->customFieldArray->at(0)->taskTableData;
            EXPECT_EQ(itemOf(kept.body), item);
            // 1 even where the edit was refused or dropped: the copy holds the old body and no
            // later sync will send the edit.
            EXPECT_EQ(kept.bodySyncStatus, 1);
        }
        if (screen && screen->presentedViewController())
            screen->dismiss(false);
        root->dismiss(false);
        settle();
    }
}

TEST_F(TableRequests, OfflineTableEditWaitsForTheSync)
{
    TableTask spec;
    open(spec);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    kit::Reachability::shared().force(false);
    screen->editAction();
    table().detailArray[1][0] = QStringLiteral("Oat milk");
    screen->madeChanges = true;
    screen->editAction();
    settle();
    EXPECT_TRUE(sent().isEmpty());
    // 0 marks a body still to be sent; an edit that was taken has 1.
    EXPECT_EQ(table().bodySyncStatus, 0);
    EXPECT_EQ(table().bodySyncTimeStamp.size(), 19);
    // The screen finishes as it does after an accepted edit, closure included, although nothing
    // has been sent yet.
    EXPECT_EQ(table().isReq, 0);
    EXPECT_EQ(reloads, 1);
    const auto stored = DatabaseManager::shared().fetchTask(spec.jobId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sync, 0);
    EXPECT_EQ(stored->task->customFieldArray->at(0)->taskTableData->bodySyncStatus, 0);
}

TEST_F(TableRequests, TaskEditModeSendsNothing)
{
    TableTask spec;
    // The last argument is forEditTask; the screen then changes only the task in memory.
    open(spec, false, true);
    complete(*this, bar(0));
    EXPECT_EQ(table().status[0], "1");
    // The status is written to the row's cell in the body as well as to the status list.
    EXPECT_EQ(table().body.at(0).toArray().at(1).toObject().value("val").toString(), "1");
    EXPECT_FALSE(loggedEvent(kit::Analytics::events(), "custom_field_table_status"));

    screen->editAction();
    table().detailArray[0][0] = QStringLiteral("Rye");
    screen->madeChanges = true;
    screen->editAction();
    settle();
    EXPECT_EQ(table().body.at(0).toArray().at(0).toObject().value("val").toString(), "Rye");
    EXPECT_TRUE(sent().isEmpty());
    // No closure call either, unlike an accepted or a cached edit outside this mode.
    EXPECT_EQ(reloads, 0);
}

TEST_F(TableRequests, ALateReplyDoesNotReachAClosedScreen)
{
    TableTask spec;
    open(spec);
    ASSERT_TRUE(DatabaseManager::shared().saveTask(*task, spec.jobId, "2026-12-14", 1));
    sim.setFailure(path, sim::Failure::timeout);
    TaskTableButton *first = bar(0);
    // Called directly and not through complete(), whose settle() waits until no request is running
    // and would not get past the held one.
    first->buttonAction(first->firstButton);
    // Turns null when the screen is destroyed, while the fixture's plain screen pointer does not;
    // from here on screen must not be used.
    const QPointer<TaskTableController> closed(screen);
    root->dismiss(false);
    kit::Dispatch::drainMain();
    // The dismissed screen is removed by a deferred delete, which is run here so that the screen
    // is gone before the request ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed.isNull());
    // The held request ends only when the stand-in goes (a dropped connection), after the screen
    // has: its end reaches nobody, and a change the platform never took is kept nowhere.
    sim.stop();
    // Moves the kit clock two minutes on, so steps timed for later have their chance to run as
    // well.
    settle(120);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // table() reads the task the fixture holds, so it still works without the screen.
    EXPECT_EQ(table().status[0], "0");
    const auto stored = DatabaseManager::shared().fetchTask(spec.jobId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sync, 1);
    EXPECT_EQ(stored->task->customFieldArray->at(0)->taskTableData->status[0], "0");
    EXPECT_EQ(sim.tables().body(spec.jobId, "Stock")->at(0).toArray().at(1).toObject().value("val").toString(), "0");
}

// Whatever road a change takes, the platform, the task and its stored copy end with the agent's
// latest change, each sent once: a row's status or a cell, after no earlier change, after an
// offline change of the same row or cell, of another row, or of the other kind on another row,
// with the screen open or closed before the reply.
TEST_F(TableRequests, ThePlatformKeepsTheLatestChangeOnEveryRoad)
{
    enum class Kind { row, cell };
    enum class Earlier { none, same, otherRow, otherKind };
    // Starts out as the Item and Status columns of TableTask's three rows; the edits are applied
    // to it to get the expected end state.
    struct Values {
        QStringList status{"0", "1", "2"};
        QStringList item{"Bread", "Milk", "Eggs"};
    };
    // A change: a row's status (status column 1) or a row's "Item".
    struct Edit {
        Kind kind;
        int row;
        QString value;
        // A row edit changes status, a cell edit changes item: {row, 0, "2"} turns 0, 1, 2 into 2,
        // 1, 2.
        void apply(Values &v) const { (kind == Kind::row ? v.status : v.item)[row] = value; }
    };
    // Chosen against the latest change, which is row 0 to "1" or the Item of row 1 to "Soy milk".
    // The same spot gets a different value first, so an old change that wins shows up; the other
    // two leave that spot alone and have to survive next to it.
    const auto earlierEdit = [](Kind kind, Earlier earlier) -> std::optional<Edit> {
        switch (earlier) {
        case Earlier::none: return std::nullopt;
        case Earlier::same: return kind == Kind::row ? Edit{Kind::row, 0, "2"} : Edit{Kind::cell, 1, "Oat milk"};
        case Earlier::otherRow: return kind == Kind::row ? Edit{Kind::row, 1, "0"} : Edit{Kind::cell, 2, "Duck eggs"};
        case Earlier::otherKind: return kind == Kind::row ? Edit{Kind::cell, 1, "Oat milk"} : Edit{Kind::row, 2, "0"};
        }
        return std::nullopt;
    };
    const auto make = [this](const Edit &e) {
        if (e.kind == Kind::row) {
            // No button is passed, so the change does not depend on which bar is on show; the last
            // argument is the row times 100, 0, 100 or 200.
            screen->changeRowStatus(e.row, e.value.toInt(), nullptr, e.row * 100);
            return;
        }
        screen->editAction();
        table().detailArray[e.row][0] = e.value;
        screen->madeChanges = true;
        screen->editAction();
    };
    // Picks out the two columns the edits can touch, Status at 1 and Item at 0, for comparison
    // with the expected values.
    const auto valuesOf = [](const QJsonArray &body) {
        Values v;
        for (int r = 0; r < 3; ++r) {
            v.status[r] = body.at(r).toArray().at(1).toObject().value("val").toString();
            v.item[r] = body.at(r).toArray().at(0).toObject().value("val").toString();
        }
        return v;
    };

    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    qint64 job = 5300;
    // Two kinds, four earlier changes and two ways to close make 16 rounds, jobs 5301 to 5316.
    for (const Kind kind : {Kind::row, Kind::cell})
        for (const Earlier earlier : {Earlier::none, Earlier::same, Earlier::otherRow, Earlier::otherKind})
            for (const bool closeFirst : {false, true}) {
                // The earlier change is printed as its number, from 0 for none to 3 for otherKind.
                SCOPED_TRACE(QStringLiteral("%1 after %2 earlier, screen %3")
                                 .arg(kind == Kind::row ? "row status" : "cell")
                                 .arg(int(earlier))
                                 .arg(closeFirst ? "closed" : "open")
                                 .toStdString());
                TableTask spec;
                spec.jobId = ++job;
                open(spec);
                // The day list's copy, in step.
                ASSERT_TRUE(DatabaseManager::shared().saveTask(*task, spec.jobId, "2026-12-14", 1));
                sim.clearRequests();
                Values expected;
                if (const auto e = earlierEdit(kind, earlier)) {
                    // Made offline, so it is still waiting when the latest change comes.
                    kit::Reachability::shared().force(false);
                    make(*e);
                    settle();
                    e->apply(expected);
                }
                kit::Reachability::shared().force(true);
                const Edit latest = kind == Kind::row ? Edit{Kind::row, 0, "1"} : Edit{Kind::cell, 1, "Soy milk"};
                // Applied after the earlier edit, as the agent made them: on the same cell "Soy
                // milk" replaces "Oat milk".
                latest.apply(expected);
                if (closeFirst) {
                    // Holds a direct request open, so the screen can be closed before its reply.
                    // There is no settle() after the change, as it would wait for that request.
                    sim.setFailure(path, sim::Failure::timeout);
                    make(latest);
                    const QPointer<TaskTableController> closed(screen);
                    root->dismiss(false);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    ASSERT_TRUE(closed.isNull());
                    ASSERT_TRUE(waitUntil([this] {
                        kit::Dispatch::drainMain();
                        return sim.heldCount() > 0 || RequestRegistry::shared().runningCount() == 0;
                    }));
                    // Lifted before the held request is answered, so that the sync passes that
                    // follow are not held as well.
                    sim.setFailure(path, std::nullopt);
                    // The platform takes the change now, with no screen left to receive the reply;
                    // the task and its copy must still learn of it.
                    sim.answerHeldAsRoutes();
                    settle();
                } else {
                    make(latest);
                    settle();
                    root->dismiss(false);
                    settle();
                }
                // Run in every round, even where nothing should be waiting: an extra send would
                // show in the ledger's counts.
                syncPasses(2);

                EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
                const Values platform = valuesOf(*sim.tables().body(spec.jobId, "Stock"));
                EXPECT_EQ(platform.status, expected.status);
                EXPECT_EQ(platform.item, expected.item);
                // The task in memory and its stored copy hold it too, with nothing left to send.
                const TaskTableData &memory = table();
                EXPECT_EQ(memory.status, expected.status);
                EXPECT_EQ(valuesOf(memory.body).item, expected.item);
                EXPECT_EQ(memory.bodySyncStatus, 1);
                // Three entries, one for each row, all in step.
                EXPECT_EQ(memory.syncStatusArray, QStringList(3, "1"));
                const auto stored = DatabaseManager::shared().fetchTask(spec.jobId);
                ASSERT_TRUE(stored);
                EXPECT_EQ(stored->sync, 1);
                const TaskTableData &kept = *stored->task->customFieldArray->at(0)->taskTableData;
                EXPECT_EQ(kept.status, expected.status);
                EXPECT_EQ(valuesOf(kept.body).item, expected.item);
                // Each change went once: at most one request of its own, and no offline change twice.
                EXPECT_LE(sent().size(), 1);
                for (int count : sim.offlineLedger().counts())
                    EXPECT_EQ(count, 1);
                // The list grows over the rounds, so one round's message would otherwise fail all
                // those after it.
                messages.clear();
            }
}

} // namespace
} // namespace drovel::test
