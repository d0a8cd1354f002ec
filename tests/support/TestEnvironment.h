#pragma once
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kit {
class NavigationController;
}

namespace drovel::test {

// Before each test: a new temporary DROVEL_HOME with secrets kept in files, the manual clock, in-memory analytics,
// the network forced reachable, and every shared instance reset. After it: the same reset.
class FreshStateListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo &) override;
    void OnTestEnd(const testing::TestInfo &) override;

private:
    std::unique_ptr<QTemporaryDir> m_home;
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

// Closes the navigation's top screen as the agent would, without animation, and destroys it now:
// what answers later finds it gone.
void closeTopScreen(kit::NavigationController &nav);

// The home folder of the running test.
QString testHome();
// Reads a fixture under tests/fixtures/.
QByteArray fixture(const QString &relativePath);

} // namespace drovel::test
