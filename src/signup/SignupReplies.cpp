#include "signup/SignupReplies.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel::signupReply {

std::optional<qint64> registrationStatus(const QJsonObject &data)
{
    return json::numberOrTextKept(data, QStringLiteral("registration_status"));
}

std::optional<QStringList> textList(const QJsonObject &data, const QString &key)
{
    const std::optional<QJsonArray> list = json::array(data, key);
    if (!list)
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &value : *list) {
        if (!value.isString())
            return std::nullopt;
        texts << value.toString();
    }
    return texts;
}

QList<QJsonObject> profiles(const QJsonObject &data)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &element : json::array(data, QStringLiteral("fleet_info")).value_or(QJsonArray()))
        if (element.isObject())
            objects << element.toObject();
    return objects;
}

} // namespace drovel::signupReply
