#pragma once
#include <QString>

namespace drovel {

// User-defaults keys shared across the system.
namespace keys {
inline const QString applicationMode = QStringLiteral("applicationMode");
inline const QString isHitInProgress = QStringLiteral("isHitInProgress");
inline const QString locale = QStringLiteral("locale");
inline const QString appLocale = QStringLiteral("appLocale");
inline const QString appleLanguages = QStringLiteral("AppleLanguages");
inline const QString selectedServer = QStringLiteral("selectedServer");
inline const QString deviceToken = QStringLiteral("deviceToken");
inline const QString voipDeviceToken = QStringLiteral("voipDeviceToken");
inline const QString batteryUsage = QStringLiteral("batteryUsage");
inline const QString layoutType = QStringLiteral("layoutType");
inline const QString skipOfBankDetails = QStringLiteral("skipOfBankDetails");
inline const QString useremail = QStringLiteral("useremail");
inline const QString trafficlayer = QStringLiteral("trafficlayer");
inline const QString vibration = QStringLiteral("vibration");
// The settings screen's power saving switch; nothing else reads it yet.
inline const QString batterysaver = QStringLiteral("batterysaver");
// What the last push said that the support mail quotes (a few keys, never the whole payload).
inline const QString notificationData = QStringLiteral("NotificationData");
inline const QString buttonCountOnTaskDetailToShow = QStringLiteral("buttonCountOnTaskDetailToShow");
inline const QString navigationMap = QStringLiteral("navigationMap");
inline const QString mapStyle = QStringLiteral("mapStyle");
inline const QString userAvailableStatus = QStringLiteral("userAvailableStatus");
inline const QString accessToken = QStringLiteral("accessToken");
inline const QString appVersion = QStringLiteral("appVersion");
inline const QString fullTutorial = QStringLiteral("fullTutorial");
inline const QString onlyAssignedTutorial = QStringLiteral("onlyAssignedTutorial");
inline const QString onlyNewTaskTutorial = QStringLiteral("onlyNewTaskTutorial");
inline const QString afterAcceptTutorial = QStringLiteral("afterAcceptTutorial");
inline const QString newTaskTutorial = QStringLiteral("newTaskTutorial");
inline const QString allClearTutorial = QStringLiteral("allClearTutorial");
// Task-list filters and the profile's settings.
inline const QString filterDictionary = QStringLiteral("filterDictionary");
inline const QString filterDictionaryOfSuccessfulTasks = QStringLiteral("filterDictionaryOfSuccessfulTasks");
inline const QString sortingDictionary = QStringLiteral("sortingDictionary");
inline const QString templateDictionary = QStringLiteral("templateDictionary");
inline const QString searchTextForFilter = QStringLiteral("searchTextForFilter");
inline const QString appCaching = QStringLiteral("appCaching");
inline const QString lastUserLocation = QStringLiteral("lastUserLocation");
// Location tracking: the queue of points waiting for the upload, and the auto-arrival switch.
inline const QString locationArray = QStringLiteral("locationArray");
inline const QString hasArrived = QStringLiteral("hasArrived");
// The tracking screens' data: the path of the started task and a log of arrival checks.
inline const QString updatingPathLocationArray = QStringLiteral("updatingPathLocationArray");
inline const QString hitsForAutoArrival = QStringLiteral("HitsForAutoArrival");
// The signed-in session and its location queues.
inline const QString batteryLog = QStringLiteral("BatteryLog");
inline const QString silentType = QStringLiteral("silentType");
inline const QString fleetID = QStringLiteral("fleetID");
inline const QString teamId = QStringLiteral("teamId");
inline const QString firstRun = QStringLiteral("firstRun");
inline const QString savedLocations = QStringLiteral("SavedLocations");
inline const QString socketLocations = QStringLiteral("SocketLocations");
// The agent whose offline work the store holds (a whole number): another agent's sign-in discards it.
inline const QString offlineWorkFleetId = QStringLiteral("offlineWorkFleetId");
// The two digits that end the chat kit's credential text (a setting; "07" when unset or not two digits).
inline const QString chatCredentialSuffix = QStringLiteral("chatCredentialSuffix");
} // namespace keys

} // namespace drovel
