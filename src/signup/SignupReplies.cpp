/*
 * Picks the registration status and the agent profiles out of a reply's data, giving an absent
 * value or an empty list for unusable input.
 */
#include "signup/SignupReplies.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel::signupReply {

std::optional<qint64> registrationStatus(const QJsonObject &data)
{
    return json::numberOrTextKept(data, QStringLiteral("registration_status"));
}

// Elements that are not objects are dropped, so positions can differ from the reply's.
QList<QJsonObject> profiles(const QJsonObject &data)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &element : json::array(data, QStringLiteral("fleet_info")).value_or(QJsonArray()))
        if (element.isObject())
            objects << element.toObject();
    return objects;
}

} // namespace drovel::signupReply
