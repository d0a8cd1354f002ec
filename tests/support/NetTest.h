#pragma once
#include "PlatformSim.h"
#include "support/TestEnvironment.h"
#include "net/RequestBuilder.h"
#include "support/TestEnvironment.h"

#include <QJsonObject>
#include "kit/core/Dispatch.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace drovel::test {

// What a completion received, and where.
struct Outcome {
    std::atomic<int> calls = 0; // written last, after the rest
    bool success = false;
    QJsonObject reply;
    bool onMain = false;

    Outcome() = default;
    Outcome(const Outcome &o) : calls(o.calls.load()), success(o.success), reply(o.reply), onMain(o.onMain) {}

    ReplyCompletion completion();
    bool wait(int limitMs = 10000);
};

// A worker thread like the offline sync's queue. wait() keeps the main loop running meanwhile.
class Worker {
public:
    Worker();
    ~Worker();
    void run(std::function<void()> fn);
    bool wait(int limitMs = 30000);

private:
    std::unique_ptr<kit::SerialQueue> m_queue;
    std::shared_ptr<std::atomic<bool>> m_done;
};

// Runs fn on a worker and waits for it.
void onWorker(const std::function<void()> &fn);

// A stand-in on loopback, made the session's server, with launch defaults written.
class SimTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QJsonObject withToken(QJsonObject parameters = {}) const;
    // A POST to the stand-in through sendRequest, waited for.
    Outcome post(const QString &path, const QJsonObject &parameters);

    sim::PlatformSim sim;
};

} // namespace drovel::test
