#pragma once
#include <QString>

namespace drovel::notificationName {

// Names posted on the notification centre between subsystems.
inline const QString putOffDuty = QStringLiteral("putOffDuty");
// Restart, freeze or release the scrolling labels of the screen in the user info's "controller".
inline const QString marqueeViewControllerRestart = QStringLiteral("MLViewControllerRestart");
inline const QString marqueeShouldLabelize = QStringLiteral("MLShouldLabelize");
inline const QString marqueeShouldAnimate = QStringLiteral("MLShouldAnimate");
inline const QString pushNotificationCount = QStringLiteral("pushNotificationCount");
inline const QString pushNotification = QStringLiteral("PushNotification");
inline const QString getAllNotification = QStringLiteral("getAllNotification");
inline const QString getNewTasks = QStringLiteral("getNewTasks");
inline const QString signupVerificationPushReceived = QStringLiteral("signupVerificationPushReceived");
inline const QString endVideoCall = QStringLiteral("endVideoCall");
// Location tracking: the first fix after a start ("userLocationCoordinate": a kit::Location),
// an accepted fix that may mean arrival, location use not permitted.
inline const QString getCurentLocationCoordinates = QStringLiteral("getCurentLocationCoordinates");
inline const QString autoArrival = QStringLiteral("autoArrival");
inline const QString locationDisabled = QStringLiteral("locationDisabled");
inline const QString updatePath = QStringLiteral("updatePath");
inline const QString filterData = QStringLiteral("filterData");
// The home screen's day list: reload it ("gradientShow", "hasAcceptOrDecline", "isTimerOn"), re-order
// it, the chat count. The status workflow: audio stops before a change is sent; the selected task
// switched to the other half of its pair or its status changed offline; an arrival was accepted
// ("jobStatus", "jobId"); a change was answered while the detail screen was not on top
// ("gradientShow" after a 501); an on-demand acceptance.
inline const QString jobResponse = QStringLiteral("jobResponse");
inline const QString pickupDeliveryTask = QStringLiteral("pickupDeliveryTask");
inline const QString updateHomeDataOnArrived = QStringLiteral("updateHomeDataOnArrived");
inline const QString acceptToStart = QStringLiteral("acceptToStart");
// The chat kit's unread count changed (Singleton::countOfUnreadChats holds it).
// The home screen shows the day's travel summary.
inline const QString viewTravelSummary = QStringLiteral("viewTravelSummary");
inline const QString pushOfMurmoCountUpdate = QStringLiteral("pushOfMurmoCountUpdate");
inline const QString stopAudio = QStringLiteral("stopAudio");
inline const QString filterForAgentWallet = QStringLiteral("filterForAgentWallet");
// The calendar chose the wallet's day (NetworkingHelper::currentDateForWallet holds it).
inline const QString dateSelectedForAgentWallet = QStringLiteral("dateSelectedForAgentWallet");
inline const QString reloadTaskTableForImageSection = QStringLiteral("reloadTaskTableForImageSection");
// The detail screen rebuilds its bar, controls and sheet for the selected task.
inline const QString reloadDetailTable = QStringLiteral("reloadDetailTable");

} // namespace drovel::notificationName
