#pragma once
#include "kit/chat/ChatKitTypes.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace drovel {

class FleetInfoDetails;
class TasksAssignedToDate;

// The system's one place that prepares the chat kit: registers the signed-in agent, applies the
// system's look, opens the chat with the selected task's customer and asks for its unread count.
// Counts the kit reports reach Singleton and the screens on the main thread, whatever thread the
// kit answers on. Main thread.
class MurmoManager {
public:
    static MurmoManager &shared();

    void updateUserDetail();
    void openPeerChatWithCustomer(const QString &jobText);
    void fetchUnreadPeerChatCount(const QString &jobText);
    void applyChatTheme();

    // The pushes, the banner's tap and the log-out clean-up reach the kit through these.
    // Only the kit's own payloads reach it; a task push stays in the system.
    void handleTappedPayload(const QJsonObject &payload);
    // The chat banner's refresh: on the task detail or ride screen, with customer chat on.
    void refreshAnnouncementsForChatBanner();
    void clearUserData();
    // Installs the push intake's chat hooks and the banner's tap hand-over.
    static void installHooks();

    // What is handed to the kit, built from the agent and the selected task.
    static QString userUniqueKey(qint64 fleetId);
    // The customer part of an order id ("A-10025,3": "10025"); absent without a "-".
    static std::optional<QString> customerPart(const QString &orderId);
    // Absent with the reason in *problem when the task cannot have a chat.
    static std::optional<kit::PeerToPeerChat> peerChat(const QString &jobText, const TasksAssignedToDate &task,
                                                       qint64 fleetId, QString *problem = nullptr);
    // The agent's user id, the device type minus one and the suffix setting; absent without them.
    static std::optional<QString> credentialText(const FleetInfoDetails &agent);
    static QString credentialSuffix();
    // What the unread-count completion does with the kit's answer.
    static void unreadCountAnswered(const std::optional<kit::MurmoError> &error, std::optional<int> count);

    // Where the kit's counts go, from whatever thread it reports them on.
    static void unreadChatCountReported(int count);
    static void announcementCountReported(int count);

    static constexpr double unreadHandOverDelay = 0.3;

private:
    MurmoManager() = default;
    std::optional<kit::PeerToPeerChat> selectedTaskChat(const QString &jobText);
};

} // namespace drovel
