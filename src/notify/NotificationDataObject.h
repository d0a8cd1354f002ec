#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

// One notification the platform sent to the agent: from a push payload or from an entry of the
// notification list, both read by the same payload reader. Field names follow the payload.
class NotificationDataObject {
public:
    // Never fails: every field gets a value or its absent value.
    explicit NotificationDataObject(const QJsonObject &payload);
    // The record of a keyed archive; null when the archive has no text under "admin_action_message".
    static std::shared_ptr<NotificationDataObject> fromArchive(const QByteArray &data);
    QByteArray archived() const;

    // A chat push completed from the notification service's alert in its payload ("aps").
    void completeFromChatAlert();

    std::optional<QString> end_time;
    std::optional<QString> start_time;
    std::optional<QString> start_address;
    std::optional<qint64> job_id;
    std::optional<QString> end_address;
    std::optional<QString> d;
    std::optional<QString> cust_name;
    std::optional<QString> message;
    std::optional<qint64> accept_button;
    std::optional<qint64> flag;
    std::optional<qint64> job_type;
    std::optional<QString> timer;
    std::optional<QString> m;
    std::optional<QString> pickupName;
    std::optional<qint64> isAvailable;
    std::optional<qint64> isTaxi;
    std::optional<qint64> incomplete_data;
    std::optional<QList<QJsonObject>> jobs;
    std::optional<qint64> battery_usage;
    std::optional<qint64> vertical;
    std::optional<qint64> registrationStatus;
    QString admin_action_message;
    std::optional<qint64> channelId;
    QString murmoBody;
    QString murmoTitle;
    QJsonObject jsonObject;
    QJsonObject customeArrtibutes;
    QList<qint64> jobIds;
    QString chat_transaction_id;
    std::optional<QString> thumbImageUrl;
    std::optional<QString> from_drovel;

private:
    NotificationDataObject() = default;
};

} // namespace drovel
