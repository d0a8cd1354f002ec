#pragma once
#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include "detail/StatusModel.h"
#include "detail/StatusModelDelegate.h"
#include "model/TasksAssignedToDate.h"

#include "kit/ui/ViewController.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace drovel::test {

// The detail screen as the status workflow sees it: every call recorded by name.
class FakeStatusScreen : public kit::ViewController, public StatusModelDelegate {
public:
    kit::ViewController *statusViewController() override { return this; }
    void refreshStatusButtons() override { calls << QStringLiteral("refreshStatusButtons"); }
    void showWaitingView() override { calls << QStringLiteral("showWaitingView"); }
    void hideWaitingView() override { calls << QStringLiteral("hideWaitingView"); }
    void stopStatusProgress() override { calls << QStringLiteral("stopStatusProgress"); }
    void closeDetailScreen() override { calls << QStringLiteral("closeDetailScreen"); }
    void dismissDetail() override { calls << QStringLiteral("dismissDetail"); }
    void askFailOrCancelReason(qint64 previous, const QString &) override
    {
        calls << QStringLiteral("askFailOrCancelReason %1").arg(previous);
    }
    void askOpenPickupTask(const QString &message, qint64 jobId) override
    {
        calls << QStringLiteral("askOpenPickupTask %1").arg(jobId);
        pickupMessage = message;
    }
    void refreshAndMinimiseSheet() override { calls << QStringLiteral("refreshAndMinimiseSheet"); }
    void handleStatusChanged(bool earningsShown) override
    {
        calls << QStringLiteral("handleStatusChanged %1").arg(earningsShown);
    }
    void presentCompletedTaskEarnings(const QList<FormulaFieldsPtr> &earnings, const QList<FormulaFieldsPtr> &pricing,
                                      const QString &distance, const QString &duration, bool,
                                      qint64 rating) override
    {
        calls << QStringLiteral("presentCompletedTaskEarnings %1 %2 %3 %4 %5")
                     .arg(earnings.size())
                     .arg(pricing.size())
                     .arg(distance, duration)
                     .arg(rating);
    }
    void presentInvoice() override { calls << QStringLiteral("presentInvoice"); }
    void presentTaskOTP(const TaskPtr &) override { calls << QStringLiteral("presentTaskOTP"); }
    void showSessionExpiredAlert(const QString &message) override
    {
        calls << QStringLiteral("showSessionExpiredAlert ") + message;
    }
    void showStatusSyncAlert(qint64 status, const QString &, const QString &message) override
    {
        calls << QStringLiteral("showStatusSyncAlert %1 ").arg(status) + message;
    }
    void showNoInternetView() override { calls << QStringLiteral("showNoInternetView"); }
    void runRefreshHandle() override { calls << QStringLiteral("runRefreshHandle"); }

    int count(const QString &prefix) const
    {
        return int(std::count_if(calls.cbegin(), calls.cend(), [&](const QString &c) { return c.startsWith(prefix); }));
    }

    QStringList calls;
    QString pickupMessage;
};

// A signed-in agent (fleet id 77, offline work allowed), the stand-in on loopback, the session's
// status model with a fake detail screen on top of the key window, and the banner's texts.
class StatusFixture : public testing::Test {
public:
    // A task of the fixtures (pickup.json, delivery.json, ...) with its first task's fields.
    static TaskPtr task(const QString &fixtureName, const std::function<void(QJsonObject &)> &change = {});

protected:
    void SetUp() override;
    void TearDown() override;

    // Selects the task and makes its rules what the test says.
    TaskPtr select(const TaskPtr &task);
    static StatusModel &model();

    // The change_job_status requests that reached the stand-in, as "job:status".
    QStringList sentChanges() const;
    // Waits until no change of the job is on its way and no sync pass runs.
    bool settle(qint64 jobId);
    static void setOnline(bool online);

    sim::PlatformSim sim;
    QStringList messages;
    std::unique_ptr<kit::Window> window;
    FakeStatusScreen *screen = nullptr;
};

} // namespace drovel::test
