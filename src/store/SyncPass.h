#pragma once
#include "state/SessionEpoch.h"

#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace drovel {

class OfflineDataModel;

// The one sync pass of the process. It lives on the main thread, which owns the store: each step
// reads the store there (or hands a read or a write to the store's writer), sends its request (a
// record's on the main thread's network manager, an upload's on the pass's worker, "drovelAgent")
// and goes on when the answer comes back to the main thread. Nothing waits on the main thread, and
// no event loop runs inside another.
class SyncPass {
public:
    struct Outcome {
        bool synced = true;        // no record of the pass failed
        QSet<qint64> failedJobs;   // tasks whose offline changes were not sent
    };
    // One caller of the pass: the one that started it, or one that joined it. Its reactions and
    // its ending run only in the session it was made in: a caller whose session has ended since
    // hears nothing of the pass, so the road that waits on it writes and sends nothing.
    struct Caller {
        SessionEpoch::Mark session;
        std::shared_ptr<OfflineDataModel> model;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void(OfflineDataModel &)> failureReaction;
        std::function<void(OfflineDataModel &, const Outcome &)> noUpload;
        std::function<void(OfflineDataModel &, const Outcome &)> afterUpload;
    };

    // The tasks whose requests may be on their way at once, one request per task; a pass killed
    // mid-way sends again at most these.
    static constexpr int recordsInFlight = 4;

    // Main thread. Starts a pass, or joins the running one. With no session open the pass sends
    // nothing.
    static void start(Caller caller);
    static bool isRunning();
    // The running pass sends nothing more and ends after the request on its way (the session's
    // clean-up).
    static void stop();

    ~SyncPass();

private:
    SyncPass();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace drovel
