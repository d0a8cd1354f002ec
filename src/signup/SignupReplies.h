#pragma once
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

namespace drovel {

class FleetInfoDetails;

// What the sign-up replies' "data" carries, read tolerantly: a value of the wrong shape is absent.
namespace signupReply {

// "registration_status" as a whole number or a text of one ("2.5", "x" and the rest: none).
std::optional<qint64> registrationStatus(const QJsonObject &data);
// The agent profiles of "fleet_info", its objects in order.
QList<QJsonObject> profiles(const QJsonObject &data);

} // namespace signupReply
} // namespace drovel
