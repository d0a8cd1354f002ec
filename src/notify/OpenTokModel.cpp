#include "notify/OpenTokModel.h"

#include "util/JsonRead.h"

namespace drovel {

namespace {
std::optional<QString> textOrWholeNumber(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble() && json::isWhole(v.toDouble()))
        return json::numberText(v.toDouble());
    return std::nullopt;
}

bool filled(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}
} // namespace

OpenTokModelPtr OpenTokModel::initFromJson(const QJsonObject &json)
{
    return std::make_shared<OpenTokModel>(json);
}

OpenTokModel::OpenTokModel(const QJsonObject &json)
    : apiKey(textOrWholeNumber(json, QStringLiteral("api_key"))),
      sessionId(textOrWholeNumber(json, QStringLiteral("session_id"))),
      token(textOrWholeNumber(json, QStringLiteral("token"))),
      callLogId(textOrWholeNumber(json, QStringLiteral("call_log_id")))
{
}

bool OpenTokModel::isComplete() const
{
    return filled(apiKey) && filled(sessionId) && filled(token) && filled(callLogId);
}

} // namespace drovel
