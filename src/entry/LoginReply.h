#pragma once
#include "entry/UpdatePrompt.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

class FleetInfoDetails;

// A reply of "v2/fleetLoginViaSdk" or "fleet_access_token_login", read once: the start-up scene and
// the sign-in screen branch on it. Reading installs nothing.
class LoginReply {
public:
    static LoginReply read(const QJsonObject &reply);

    std::optional<qint64> status; // absent when missing or not a whole number
    QString message;              // empty when missing or not text
    bool hasData = false;         // "data" is an object
    QJsonObject data;
    // Each object of "fleet_info", in order; elements that are not objects are skipped.
    QList<std::shared_ptr<FleetInfoDetails>> records;
    UpdatePrompt prompt;

    // The last record: the one that becomes the session's; null when there is none.
    std::shared_ptr<FleetInfoDetails> record() const;
    // "notification_center": its whole-number "count" and text "server_time" replace the shared
    // helper's, its objects are appended to the banner queue (which keeps what it had).
    void applyNotificationCenter() const;
};

} // namespace drovel
