#pragma once
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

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

// The home folder of the running test.
QString testHome();
// Reads a fixture under tests/fixtures/.
QByteArray fixture(const QString &relativePath);

} // namespace drovel::test
