#pragma once
#include <QString>

namespace drovel::notificationName {

// Names posted on the notification centre between subsystems.
inline const QString putOffDuty = QStringLiteral("putOffDuty");
inline const QString pushNotificationCount = QStringLiteral("pushNotificationCount");
inline const QString pushNotification = QStringLiteral("PushNotification");
inline const QString getAllNotification = QStringLiteral("getAllNotification");
inline const QString getNewTasks = QStringLiteral("getNewTasks");
inline const QString signupVerificationPushReceived = QStringLiteral("signupVerificationPushReceived");
inline const QString endVideoCall = QStringLiteral("endVideoCall");
inline const QString filterData = QStringLiteral("filterData");

} // namespace drovel::notificationName
