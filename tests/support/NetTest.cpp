/*
 * Lets tests wait for asynchronous replies and worker jobs while the main loop keeps turning.
 * SimTest starts the simulator and points the session at it; post() sends a request whose
 * completion fills an Outcome, and wait() polls that until the completion has been called.
 */
#include "support/NetTest.h"

#include "net/NetworkingHelper.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include "kit/core/Dispatch.h"

#include <QEventLoop>
#include <QTimer>

namespace drovel::test {

// The completion captures this object, which must therefore outlive the reply.
ReplyCompletion Outcome::completion()
{
    return [this](bool ok, const QJsonObject &r) {
        success = ok;
        reply = r;
        onMain = kit::Dispatch::isMainThread();
        ++calls;
    };
}

bool Outcome::wait(int limitMs)
{
    const bool done = waitUntil([this] { return calls > 0; }, limitMs);
    kit::Dispatch::drainMain();
    return done;
}

Worker::Worker()
    : m_queue(std::make_unique<kit::SerialQueue>(QStringLiteral("drovelAgent"))),
      m_done(std::make_shared<std::atomic<bool>>(false))
{
}

Worker::~Worker()
{
    // Needs a job to have run: on an idle worker the flag stays false and this fails after the
    // full limit.
    wait();
}

void Worker::run(std::function<void()> fn)
{
    *m_done = false;
    // The job shares ownership of the flag, so setting it doesn't depend on the worker's own
    // pointer.
    m_queue->async([fn = std::move(fn), done = m_done] {
        fn();
        *done = true;
    });
}

bool Worker::wait(int limitMs)
{
    const bool finished = waitUntil([this] { return m_done->load(); }, limitMs);
    EXPECT_TRUE(finished) << "the worker did not finish";
    return finished;
}

void onWorker(const std::function<void()> &fn)
{
    Worker worker;
    worker.run(fn);
    worker.wait();
}

void SimTest::SetUp()
{
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
    Singleton::shared().setUpOnLaunch();
}

void SimTest::TearDown()
{
    sim.stop();
}

QJsonObject SimTest::withToken(QJsonObject parameters) const
{
    parameters.insert(QStringLiteral("access_token"), sim::PlatformSim::defaultAccessToken);
    return parameters;
}

Outcome SimTest::post(const QString &path, const QJsonObject &parameters)
{
    Outcome out;
    NetworkingHelper::shared().sendRequest(path, parameters, "POST", out.completion());
    EXPECT_TRUE(out.wait());
    return out;
}

} // namespace drovel::test
