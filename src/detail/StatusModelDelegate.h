#pragma once
#include "model/FORMULA_FIELDS.h"
#include "model/TasksAssignedToDate.h"

#include <QList>
#include <QString>
#include <functional>

namespace kit {
class ViewController;
} // namespace kit

namespace drovel {

// What the status workflow asks of the detail screen, its one implementer. Every call comes on the
// main thread.
class StatusModelDelegate {
public:
    virtual ~StatusModelDelegate() = default;

    // The screen itself: alerts are presented on it, and replies that find it on top of the key
    // window refresh it rather than the lists.
    virtual kit::ViewController *statusViewController() = 0;

    virtual void refreshStatusButtons() = 0;
    virtual void showWaitingView() = 0;
    virtual void hideWaitingView() = 0;
    virtual void stopStatusProgress() = 0;
    virtual void closeDetailScreen() = 0;
    virtual void dismissDetail() = 0;
    virtual void askFailOrCancelReason(qint64 previousStatus, const QString &prompt) = 0;
    virtual void askOpenPickupTask(const QString &message, qint64 pickupJobId) = 0;
    virtual void refreshAndMinimiseSheet() = 0;
    virtual void handleStatusChanged(bool earningsShown) = 0;
    virtual void presentCompletedTaskEarnings(const QList<FormulaFieldsPtr> &earnings,
                                              const QList<FormulaFieldsPtr> &pricing, const QString &totalDistance,
                                              const QString &totalDuration, bool flag, qint64 ratingComments) = 0;
    virtual void presentInvoice() = 0;
    virtual void presentTaskOTP(const TaskPtr &task) = 0;
    virtual void showSessionExpiredAlert(const QString &message) = 0;
    virtual void showStatusSyncAlert(qint64 status, const QString &reason, const QString &message) = 0;
    virtual void showNoInternetView() = 0;
    // Runs the opener's refresh callback, when it set one (a canceled task).
    virtual void runRefreshHandle() = 0;
};

} // namespace drovel
