#pragma once
#include "PlatformSim.h"
#include "support/TestEnvironment.h"

#include "detail/DetailController.h"
#include "store/DatabaseManager.h"
#include "model/TasksAssignedToDate.h"

#include "kit/ui/ViewController.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace drovel::test {

// The detail screen as the home presents it, over a plain screen in the key window: the stand-in
// serving the platform and the storage bucket on loopback, a signed-in agent (user 300, offline
// work allowed) and the banner's texts recorded. Animations run at once.
class DetailScreenFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stand-in's showcase task (a field of every kind), the agent's own, at the status.
    static TaskPtr showcase(qint64 status = 4);
    static int fieldIndex(const TasksAssignedToDate &task, const QString &label);
    // Selects the task and presents the detail for it.
    DetailController *open(const TaskPtr &task);
    // Runs the main queue until the condition holds (or 10 s pass).
    static bool settle(const std::function<bool()> &done = [] { return true; });
    // The store's pending files of one type.
    static QList<PendingImageRecord> pendingOfType(qint64 type);
    // No task and no pending file in the store.
    static void clearStoredTasks();
    // A small camera picture.
    static QImage photo();

    sim::PlatformSim sim;
    QStringList messages;
    std::unique_ptr<kit::Window> window;
    kit::ViewController *home = nullptr;
    QPointer<DetailController> detail;
};

// For the tests that write tasks and pending files: the store has none before and after each.
class StoredTasksFixture : public DetailScreenFixture {
protected:
    void SetUp() override
    {
        DetailScreenFixture::SetUp();
        clearStoredTasks();
    }
    void TearDown() override
    {
        DetailScreenFixture::TearDown();
        clearStoredTasks();
    }
};

} // namespace drovel::test
