#include "store/SyncPass.h"

#include "net/ActionAnswer.h"
#include "store/DatabaseManager.h"
#include "store/Logging.h"
#include "store/OfflineDataModel.h"
#include "store/PendingUpload.h"
#include "store/SyncView.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/SessionEpoch.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Shared.h"


namespace drovel {
namespace {

std::shared_ptr<SyncPass> &running()
{
    static std::shared_ptr<SyncPass> pass;
    static const bool reset = (kit::Shared::registerReset([] { pass.reset(); }), true);
    (void)reset;
    return pass;
}

SyncView *banner()
{
    return qobject_cast<SyncView *>(NetworkingHelper::shared().syncView.data());
}

bool alive(const SyncPass::Caller &caller)
{
    return caller.session.holds() && (!caller.hasContext || caller.context);
}

// What a settled pending record's outcome does to the pass's result: none leaves it.
enum class RecordOutcome { success, failure, none };

} // namespace

struct SyncPass::Private {
    std::weak_ptr<SyncPass> self;
    QList<Caller> callers;
    std::unique_ptr<kit::SerialQueue> worker = std::make_unique<kit::SerialQueue>(QStringLiteral("drovelAgent"));
    double total = 0;
    double done = 0;
    bool bannerShown = false;
    bool stopped = false;
    SyncPass::Outcome outcome;
    // The session the pass was started in, and a reply that said it was lost.
    SessionEpoch::Mark session;
    std::optional<QJsonObject> lostReply;

    // Job ids only: each task is read from the store when its turn comes.
    QList<qint64> jobs;
    qsizetype nextRecordAt = 0;
    QSet<qint64> attemptedJobs;
    QList<PendingImageRecord> pending;
    qsizetype nextPendingAt = 0;
    QSet<qint64> attemptedPending;
    bool uploading = false;

    OfflineDataModel &model() { return *callers.first().model; }

    // Several requests leave at once: the bar moves only when the share done does.
    std::optional<double> shown;
    void progress()
    {
        if (!bannerShown || total <= 0)
            return;
        const double share = std::min(1.0, done / total);
        if (shown == share)
            return;
        if (SyncView *view = banner()) {
            view->applyProgress(share);
            shown = share;
        }
    }

    // Each caller's model carries the pass's failure values for its reactions.
    void shareFailure()
    {
        for (Caller &caller : callers) {
            if (caller.model == callers.first().model)
                continue;
            caller.model->hitFailStatus = model().hitFailStatus;
            caller.model->hitFailMessage = model().hitFailMessage;
        }
    }

    void recordFailed(qint64 jobId)
    {
        outcome.synced = false;
        outcome.failedJobs.insert(jobId);
        // The banner goes half a second later and this pass does not bring it back.
        if (bannerShown) {
            bannerShown = false;
            NetworkingHelper::shared().hideSyncView();
        }
        shareFailure();
        const QList<Caller> now = callers;
        for (const Caller &caller : now)
            if (caller.failureReaction && alive(caller))
                caller.failureReaction(*caller.model);
    }

    // ---- Record phase ----
    // A few tasks' requests are on their way at once, one per task (a task's changes go in one
    // request, in the order they were made). A slot takes the next task only once its reply is
    // settled in the file, so a process killed mid-pass sends again at most the records of one
    // window. Each reply is settled as it comes, in a write handed to the store's writer at once,
    // behind the writes already there: no reply waits for a turn of the main loop or for another's
    // write to come back. The writer reads the tasks the freed slots take right after it.
    struct Sent {
        qint64 jobId = 0;
        std::optional<QJsonObject> data;
        QList<qint64> statusIds;
        qint64 version = 0;
    };
    struct Answered {
        Sent sent;
        std::optional<QJsonObject> reply;
    };
    // Slots taken: sent, and not yet settled.
    int inFlight = 0;
    // Settles on the store's writer, answered in the order they went, each freeing its slot; and
    // the tasks they read for the freed slots.
    qsizetype settling = 0;
    qsizetype readingBehindSettles = 0;
    // Read and not sent yet; only their change lists are kept. The writer reads the next few
    // while the requests are out, so a freed slot seldom waits for a read.
    QList<Sent> ready;
    qsizetype readingAhead = 0;

    void fillWindow()
    {
        while (!stopped && inFlight < SyncPass::recordsInFlight
               && (!ready.isEmpty()
                   || (readingAhead == 0 && readingBehindSettles == 0
                       && readNextRecords(SyncPass::recordsInFlight - inFlight)))) {
            send(ready.takeFirst());
            ++inFlight;
        }
        readAhead();
        if (inFlight > 0 || readingAhead > 0)
            return;
        if (stopped)
            return finish();
        nextUpload();
    }

    // Up to `count` of the tasks not attempted yet, in turn.
    QList<qint64> takeJobs(qsizetype count)
    {
        const QList<qint64> next = jobs.mid(nextRecordAt, count);
        nextRecordAt += next.size();
        for (const qint64 jobId : next)
            attemptedJobs.insert(jobId);
        return next;
    }

    void readAhead()
    {
        const qsizetype coming = ready.size() + readingBehindSettles;
        if (stopped || readingAhead > 0 || coming >= SyncPass::recordsInFlight || nextRecordAt >= jobs.size())
            return;
        const QList<qint64> next = takeJobs(SyncPass::recordsInFlight - coming);
        readingAhead = next.size();
        const std::weak_ptr<SyncPass> pass = self;
        DatabaseManager::shared().fetchTasksToSync(next, [pass](const QList<DatabaseManager::TaskToSync> &read) {
            if (const auto p = pass.lock()) {
                p->d->readingAhead = 0;
                p->d->keepRead(read);
                p->d->fillWindow();
            }
        });
    }

    void keepRead(const QList<DatabaseManager::TaskToSync> &read)
    {
        for (const DatabaseManager::TaskToSync &t : read) {
            Sent sent{t.jobId, t.changes, {}, t.version};
            for (const UnsyncedTaskRecord &change : t.statusChanges)
                sent.statusIds << change.id;
            ready << std::move(sent);
        }
    }

    // Reads up to `count` of the next tasks here; false when no task is left to send.
    bool readNextRecords(qsizetype count)
    {
        while (ready.isEmpty()) {
            if (nextRecordAt >= jobs.size()) {
                // Changes saved while the pass ran are sent by it too; no task twice.
                jobs.clear();
                nextRecordAt = 0;
                for (const qint64 jobId : DatabaseManager::shared().fetchJobIdsToSync())
                    if (!attemptedJobs.contains(jobId))
                        jobs << jobId;
                if (jobs.isEmpty())
                    return false;
            }
            // A task settled (or gone) since the list was read is left out: nothing to send for it.
            keepRead(DatabaseManager::shared().fetchTasksToSync(takeJobs(count)));
        }
        return true;
    }

    void send(const Sent &sent)
    {
        progress();
        // No thread waits for this request: its reply comes back to the main thread.
        const std::weak_ptr<SyncPass> pass = self;
        const auto answer = [pass, sent](const std::optional<QJsonObject> &reply) {
            if (const auto p = pass.lock())
                p->d->recordAnswered(sent, reply);
        };
        if (sent.data)
            return NetworkingHelper::shared().updateOfflineData(sent.jobId, *sent.data, answer);
        qCWarning(lcStore).noquote()
            << QStringLiteral("The offline changes of job %1 cannot be read; they stay.").arg(sent.jobId);
        kit::Dispatch::main([answer] { answer(std::nullopt); });
    }

    void recordAnswered(const Sent &sent, const std::optional<QJsonObject> &reply)
    {
        OfflineDataModel::OfflineVerdict verdict;
        if (sent.data)
            verdict = OfflineDataModel::judgeOfflineReply(reply, sent.jobId);
        else
            verdict.failStatus = 0;
        const QList<Answered> answer{Answered{sent, reply}};
        if (!verdict.sent && settling == 0) {
            applyAnswers(answer, {verdict});
            return fillWindow();
        }
        // The main thread goes on meanwhile; the tasks the freed slots take come back with it. A
        // reply with nothing to write goes too while writes are out, so the reactions keep the
        // order the replies came in.
        QList<OfflineDataModel::SentRecord> taken;
        if (verdict.sent)
            taken << OfflineDataModel::SentRecord{sent.jobId, sent.statusIds, *sent.data, sent.version};
        // Only what the tasks read (or being read) ahead do not cover, for every slot being freed.
        const qsizetype missing = settling + 1 - ready.size() - readingAhead - readingBehindSettles;
        const QList<qint64> next = stopped || missing <= 0 ? QList<qint64>() : takeJobs(missing);
        ++settling;
        readingBehindSettles += next.size();
        const std::weak_ptr<SyncPass> pass = self;
        OfflineDataModel::settleSentRecords(
            taken, next, [pass, answer, verdict, reading = next.size()](bool, const QList<DatabaseManager::TaskToSync> &read) {
                if (const auto p = pass.lock())
                    p->d->settled(answer, verdict, read, reading);
            });
        fillWindow();
    }

    void settled(const QList<Answered> &answer, const OfflineDataModel::OfflineVerdict &verdict,
                 const QList<DatabaseManager::TaskToSync> &read, qsizetype reading)
    {
        --settling;
        readingBehindSettles -= reading;
        keepRead(read);
        applyAnswers(answer, {verdict});
        fillWindow();
    }

    // Each reply's effect, in the order they came; their slots are free again.
    void applyAnswers(const QList<Answered> &batch, const QList<OfflineDataModel::OfflineVerdict> &verdicts)
    {
        inFlight -= int(batch.size());
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (const auto &reply = batch.at(i).reply; reply && ActionAnswer::read(true, *reply).sessionExpired())
                lostReply = *reply;
            // What a verdict does beyond the store (the day's list, a message) is the session's.
            if (session.holds())
                model().applyVerdict(verdicts.at(i), batch.at(i).sent.jobId);
            if (verdicts.at(i).sent) {
                ++done;
                progress();
            } else {
                recordFailed(batch.at(i).sent.jobId);
            }
        }
    }

    // ---- Upload phase ----
    void nextUpload()
    {
        if (stopped)
            return finish();
        if (nextPendingAt >= pending.size()) {
            pending.clear();
            nextPendingAt = 0;
            for (const PendingImageRecord &r : DatabaseManager::shared().fetchPendingImages())
                if (!attemptedPending.contains(r.id))
                    pending << r;
            if (pending.isEmpty())
                return finish();
            uploading = true;
        }
        const PendingImageRecord record = pending.at(nextPendingAt++);
        attemptedPending.insert(record.id);
        const PendingUpload upload = PendingUpload::plan(record);
        progress();

        const std::weak_ptr<SyncPass> pass = self;
        worker->async([pass, upload] {
            upload.send([pass, upload](PendingUpload::Result result) {
                kit::Dispatch::main([pass, upload, result] {
                    if (const auto p = pass.lock())
                        p->d->uploadAnswered(upload, result);
                });
            });
        });
    }

    void uploadAnswered(const PendingUpload &upload, const PendingUpload::Result &result)
    {
        const RecordOutcome outcome = judge(upload, result);
        if (outcome == RecordOutcome::failure) {
            this->outcome.synced = false;
            this->outcome.failedJobs.insert(upload.record.job_id);
        }
        nextUpload();
    }

    // Settles one pending record by what came back; main thread.
    RecordOutcome judge(const PendingUpload &upload, const PendingUpload::Result &result)
    {
        auto &store = DatabaseManager::shared();
        auto &state = Singleton::shared();
        using Kind = PendingUpload::Result::Kind;
        switch (result.kind) {
        case Kind::unsendable:
        case Kind::undecodable:
            // It could never go: said once, then dropped, the file kept.
            qCWarning(lcStore).noquote()
                << QStringLiteral("A pending file change of job %1 (kind %2) cannot be sent and is dropped.")
                       .arg(upload.record.job_id)
                       .arg(upload.record.type);
            store.deletePendingImageById(upload.record.id);
            state.showErrorMessage(pendingChangeDroppedText(), ERROR_TYPE::error);
            model().hitFailStatus = 0;
            return RecordOutcome::failure;
        case Kind::dropped:
            if (store.deletePendingImageById(upload.record.id))
                PendingUpload::removeStoredFile(upload.record.image);
            state.showErrorMessage(pendingChangeDroppedText(), ERROR_TYPE::error);
            model().hitFailStatus = 0;
            return RecordOutcome::failure;
        case Kind::unreadableFile:
            // Kept for the agent to see to, never dropped without a word.
            state.showErrorMessage(pendingFileUnreadableText(), ERROR_TYPE::error);
            model().hitFailStatus = 0;
            return RecordOutcome::failure;
        case Kind::noNetwork:
            state.showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
            model().hitFailStatus = 0;
            return RecordOutcome::failure;
        case Kind::storageFailed:
            state.showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
            model().hitFailStatus = 0;
            return RecordOutcome::failure;
        case Kind::reply:
            break;
        }

        // A reply object is the platform's answer: the status alone judges it.
        const ActionAnswer answer = result.reply ? ActionAnswer::read(true, *result.reply) : ActionAnswer();
        if (!answer.status) {
            model().hitFailStatus = 0;
            return RecordOutcome::failure;
        }
        if (answer.sessionExpired()) {
            model().hitFailStatus = 101;
            lostReply = *result.reply;
            return RecordOutcome::failure;
        }
        const auto message = json::text(*result.reply, replyKey::message);
        const qint64 kind = upload.record.type;
        const bool conditional = upload.conditionalRoad;
        if (answer.accepted()) {
            ++done;
            progress();
            const bool deleted = store.deletePendingImageById(upload.record.id);
            if (deleted && !(kind == 3 && conditional))
                PendingUpload::removeStoredFile(upload.record.image);
            const bool always = kind == 5 || kind == 6 || (kind == 1 && conditional) || kind == 3;
            return always || deleted ? RecordOutcome::success : RecordOutcome::none;
        }
        const auto data = json::object(*result.reply, replyKey::data);
        const QJsonValue removeJob = data ? data->value(QStringLiteral("remove_job")) : QJsonValue();
        if (data && !data->isEmpty() && removeJob.isDouble() && removeJob.toDouble() == 1) {
            // The platform has taken the task from the agent.
            ++done;
            progress();
            if (store.deletePendingImageById(upload.record.id) && (kind == 1 || kind == 2 || kind == 3 || kind == 6))
                PendingUpload::removeStoredFile(upload.record.image);
            if (message)
                state.showErrorMessage(*message, ERROR_TYPE::error);
            const bool fails = kind == 2 || (kind == 3 && conditional) || (kind == 4 && !conditional);
            return fails ? RecordOutcome::failure : RecordOutcome::none;
        }
        model().hitFailStatus = 0;
        if (message)
            state.showErrorMessage(*message, ERROR_TYPE::error);
        return RecordOutcome::failure;
    }

    void finish()
    {
        const std::shared_ptr<SyncPass> keep = self.lock();
        if (running() == keep)
            running().reset();
        NetworkingHelper::shared().hideSyncView();
        shareFailure();
        for (const Caller &caller : std::as_const(callers)) {
            if (!alive(caller))
                continue;
            const auto &ending = uploading ? caller.afterUpload : caller.noUpload;
            if (ending)
                ending(*caller.model, outcome);
        }
        // A lost session ends whoever still listens; a screen's alert above only told the agent.
        if (lostReply && session.holds())
            endSessionIfLost(true, *lostReply);
    }
};

SyncPass::SyncPass() : d(std::make_unique<Private>()) {}

SyncPass::~SyncPass() = default;

void SyncPass::start(Caller caller)
{
    caller.model->hitFailStatus = 0;
    caller.model->hitFailMessage.reset();
    if (const auto &pass = running()) {
        pass->d->callers << std::move(caller);
        return;
    }
    std::shared_ptr<SyncPass> pass(new SyncPass);
    pass->d->self = pass;
    pass->d->callers << std::move(caller);
    running() = pass;

    auto &p = *pass->d;
    // Kept work is sent only in a session; with none the pass ends at once.
    p.stopped = !p.session.holds();
    OfflineDataModel::keepPendingFoldersPrivate();
    p.total = OfflineDataModel::unsyncedObjectCount();
    if (p.total > 0 && !p.stopped) {
        NetworkingHelper::shared().showSyncView();
        p.bannerShown = !NetworkingHelper::shared().syncView.isNull();
    }
    p.jobs = DatabaseManager::shared().fetchJobIdsToSync();
    const std::weak_ptr<SyncPass> weak = pass;
    // The entry point returns first; the pass goes on from the main loop.
    kit::Dispatch::main([weak] {
        if (const auto pass = weak.lock())
            pass->d->fillWindow();
    });
}

bool SyncPass::isRunning()
{
    return running() != nullptr;
}

void SyncPass::stop()
{
    if (const auto &pass = running())
        pass->d->stopped = true;
}

} // namespace drovel
