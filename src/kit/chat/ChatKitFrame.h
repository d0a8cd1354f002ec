#pragma once
#include "kit/chat/ChatKitTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace kit {

// One frame from the chat service, read strictly: a frame of an unknown kind, or whose fields are
// missing or of the wrong type, is no frame at all and is dropped by the caller.
struct ChatKitFrame {
    enum class Kind { welcome, refused, conversation, ack, message, unread, announcements, error };

    Kind kind = Kind::error;
    QString user;     // welcome
    QString chat;     // conversation, ack, message, unread, error (may be empty)
    QString channel;  // conversation
    QStringList members;
    QString id;       // ack, message
    QString from;     // message
    QString text;     // message
    QString reason;   // refused, error
    int count = 0;    // welcome (announcements), conversation (unread), unread, announcements
    qint64 atMSecs = 0;
    QList<ChatMessage> messages; // conversation

    static std::optional<ChatKitFrame> read(const QByteArray &bytes);
    static std::optional<ChatKitFrame> read(const QJsonObject &object);
};

} // namespace kit
