#pragma once
#include <QString>

namespace drovel {

// The screen that shows the change-status pop-up hears its outcome here; every outcome takes the
// pop-up away first (clearStatusView).
class StatusViewClear {
public:
    virtual ~StatusViewClear() = default;
    virtual void clearStatusView() = 0;
    // A status submitted from the status list: its code and the "Add a reason" prompt.
    virtual void didSelectJobStatus(qint64 status, const QString &prompt) = 0;
    virtual void didSubmitReason(qint64 status, const QString &reason) = 0;
    virtual void didSubmitSliderReason(qint64 status, const QString &reason) = 0;
    virtual void didCancelSliderReason(qint64 status) = 0;
};

} // namespace drovel
