#pragma once
#include <QString>
#include <functional>

namespace kit {
class AlertController;
}

namespace drovel {

// The "Add a reason" alert: one text field with the placeholder, "SUBMIT" hands over its text as
// typed, "DISCARD" cancels.
kit::AlertController *makeReasonAlert(const QString &placeholder, std::function<void(const QString &)> submitted,
                                      std::function<void()> discarded);

} // namespace drovel
