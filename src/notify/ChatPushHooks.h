#pragma once
#include <QJsonObject>
#include <functional>

namespace drovel {

// What the push intake asks of the chat kit, installed by the chat subsystem when it starts. Until
// then (or for any hook left empty) no push is the chat kit's and nothing is handed over.
// Main thread.
struct ChatPushHooks {
    // Is this payload one of the chat kit's pushes?
    std::function<bool(const QJsonObject &payload)> isChatPush;
    // Will the kit take this push now?
    std::function<bool(const QJsonObject &payload)> acceptsPush;
    // The kit handles the push (opens the conversation, ...).
    std::function<void(const QJsonObject &payload)> handlePush;
    std::function<void(const QJsonObject &payload)> handlePromotion;

    static void install(ChatPushHooks hooks);
    static const ChatPushHooks &installed();
};

} // namespace drovel
