/*
 * Turns a log-in reply's JSON into typed fields in one pass and separately applies its
 * notification block to the shared networking helper. Missing or mistyped parts leave a field at
 * its default instead of failing. applyNotificationCenter() works from the data object read()
 * kept, so on an instance without one it does nothing.
 */
#include "entry/LoginReply.h"

#include "notify/NotificationDataObject.h"

#include "net/NetworkingHelper.h"

#include "state/FleetInfoDetails.h"

#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

namespace drovel {

LoginReply LoginReply::read(const QJsonObject &reply)
{
    LoginReply r;
    r.status = json::wholeNumber(reply, replyKey::status);
    r.message = json::text(reply, replyKey::message).value_or(QString());
    const auto data = json::object(reply, replyKey::data);
    // Status and message are already filled in, so a refusal without data can still be shown.
    if (!data)
        return r;
    r.hasData = true;
    r.data = *data;
    for (const QJsonValue &element : r.data.value(QStringLiteral("fleet_info")).toArray())
        if (element.isObject())
            r.records.append(std::make_shared<FleetInfoDetails>(element.toObject()));
    r.prompt = UpdatePrompt::fromPopup(r.data.value(QStringLiteral("popup")));
    return r;
}

std::shared_ptr<FleetInfoDetails> LoginReply::record() const
{
    return records.isEmpty() ? nullptr : records.last();
}

void LoginReply::applyNotificationCenter() const
{
    const auto center = json::object(data, QStringLiteral("notification_center"));
    if (!center)
        return;
    NetworkingHelper &helper = NetworkingHelper::shared();
    if (const auto count = json::wholeNumber(*center, QStringLiteral("count")))
        helper.notificationCount = *count;
    if (const auto serverTime = json::text(*center, QStringLiteral("server_time")))
        helper.serverTime = *serverTime;
    // Appending means that applying the same reply twice queues its entries twice.
    for (const QJsonValue &entry : center->value(replyKey::data).toArray())
        if (entry.isObject())
            helper.notificationArray.append(std::make_shared<NotificationDataObject>(entry.toObject()));
}

} // namespace drovel
