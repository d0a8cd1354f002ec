#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace kit {
class NavigationController;
}
namespace drovel::sim {
class PlatformSim;
}

namespace drovel::test {

// Before each test: a new temporary DROVEL_HOME and temp folder (TMPDIR) of its own, secrets kept in
// files, the manual clock, in-memory analytics, the network forced reachable, and every shared
// instance reset. After it: what the test left running ends (a test that leaves work which does not
// end by itself fails, naming it), then the same reset, and both folders go.
// A stand-in that stops first lets the answers on their way to it land.
class FreshStateListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo &) override;
    void OnTestEnd(const testing::TestInfo &) override;

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::optional<QByteArray> m_tempBefore;
};

// Runs the main event loop until pred holds; false after limitMs of real time. The stand-in and
// the URL session work on their own threads, so this waits for real network traffic only.
bool waitUntil(const std::function<bool()> &pred, int limitMs = 10000);
// Runs the main event loop until every request handed to the URL session so far has been answered
// and the answers have run; false after limitMs of real time. A wait on the replies themselves,
// where a pause of some milliseconds would bet on the machine's speed.
bool settleReplies(int limitMs = 10000);
// The same while `held` requests stay out on purpose (the stand-in holds them unanswered).
bool settleRepliesBeside(int held, int limitMs = 10000);
// The same, then until Qt's global thread pool has finished the work handed to it (file copies and
// decoding) and its answers to the main thread have run.
bool settleBackgroundWork(int limitMs = 10000);

// What the running test has left unfinished, one line each: a request in flight (its method and
// address), an answer still being read, work handed to a queue, a worker, Qt's global thread pool or
// the main thread and not done, a timer armed on real time. Empty when nothing is.
QStringList unfinishedWork();
// Lets what is unfinished end for up to limitMs of real time, the answers running on the main thread
// as they come, then names what still has not ended.
QStringList settleUnfinishedWork(int limitMs = 10000);
// The end of a test: what is unfinished after the settle fails the test, each piece named, and is
// cancelled and settled again, so that none of its answers lands in the next test.
void endUnfinishedWork(int limitMs = 10000);
// Before a stand-in stops: lets every request on its way to it that it does not hold be answered
// and the answers run (for up to limitMs of real time). What it holds it hangs up on as it stops.
void settleRequestsTo(const sim::PlatformSim &sim, int limitMs = 10000);

// Closes the navigation's top screen as the agent would, without animation, and destroys it now:
// what answers later finds it gone.
void closeTopScreen(kit::NavigationController &nav);

// The home folder of the running test.
QString testHome();
// Reads a fixture under tests/fixtures/.
QByteArray fixture(const QString &relativePath);

} // namespace drovel::test
