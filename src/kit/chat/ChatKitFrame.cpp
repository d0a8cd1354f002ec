/*
 * Turns one JSON frame into a typed ChatKitFrame, or into nothing when it breaks the format. The
 * read for bytes parses the text and hands the object to the other read, which looks up the kind
 * and fills the fields that kind uses. Small helpers check type and bounds, so whoever gets a
 * frame need not repeat that. A few optional texts, such as a reason, fall back to empty instead
 * of refusing the frame.
 */
#include "kit/chat/ChatKitFrame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace kit {
namespace {

// Well inside int, so the int casts of counts below cannot overflow.
constexpr int kMaxCount = 1'000'000;
// Compared with QString::size, so it counts UTF-16 units, not bytes.
constexpr qsizetype kMaxText = 64 * 1024;

// A missing key reads as undefined and fails the string test. Text over the limit is refused, not
// cut.
std::optional<QString> textOf(const QJsonObject &o, const char *key, bool allowEmpty = false)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    const QString s = v.toString();
    if ((!allowEmpty && s.isEmpty()) || s.size() > kMaxText)
        return std::nullopt;
    return s;
}

// JSON numbers arrive as doubles: 3 passes, while 2.5, -1 and anything above max do not. The range
// is checked before the cast because converting a double that does not fit is undefined. The limit
// of 2^50 used for times is below 2^53, so a double holds such values exactly.
std::optional<qint64> whole(const QJsonObject &o, const char *key, qint64 max)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < 0 || d > double(max) || d != std::floor(d))
        return std::nullopt;
    return qint64(d);
}

// The text may be empty, the id and sender may not. The last field is pending: a message from the
// service is not waiting to be sent.
std::optional<ChatMessage> message(const QJsonObject &o, const QString &chat)
{
    const auto id = textOf(o, "id");
    const auto from = textOf(o, "from");
    const auto body = textOf(o, "text", true);
    const auto at = whole(o, "at", qint64(1) << 50);
    if (!id || !from || !body || !at)
        return std::nullopt;
    return ChatMessage{*id, chat, *from, *body, *at, false};
}

} // namespace

std::optional<ChatKitFrame> ChatKitFrame::read(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return read(doc.object());
}

std::optional<ChatKitFrame> ChatKitFrame::read(const QJsonObject &o)
{
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("welcome"), Kind::welcome},   {QStringLiteral("refused"), Kind::refused},
        {QStringLiteral("conversation"), Kind::conversation}, {QStringLiteral("ack"), Kind::ack},
        {QStringLiteral("message"), Kind::message},   {QStringLiteral("unread"), Kind::unread},
        {QStringLiteral("announcements"), Kind::announcements}, {QStringLiteral("error"), Kind::error},
    };
    const auto kindText = textOf(o, "kind");
    if (!kindText || !kinds.contains(*kindText))
        return std::nullopt;
    ChatKitFrame f;
    f.kind = kinds.value(*kindText);
    switch (f.kind) {
    case Kind::welcome: {
        const auto user = textOf(o, "user");
        const auto count = whole(o, "announcements", kMaxCount);
        if (!user || !count)
            return std::nullopt;
        f.user = *user;
        f.count = int(*count);
        return f;
    }
    case Kind::refused:
    case Kind::error:
        f.reason = textOf(o, "reason", true).value_or(QString());
        f.chat = textOf(o, "chat").value_or(QString());
        return f;
    case Kind::conversation: {
        const auto chat = textOf(o, "chat");
        const auto count = whole(o, "unread", kMaxCount);
        const QJsonValue members = o.value(QLatin1String("members"));
        const QJsonValue messages = o.value(QLatin1String("messages"));
        // The messages may be left out, and toArray then gives an empty list; present with another
        // type, they refuse the frame.
        if (!chat || !count || !members.isArray() || !(messages.isArray() || messages.isUndefined()))
            return std::nullopt;
        f.chat = *chat;
        f.channel = textOf(o, "channel", true).value_or(QString());
        f.count = int(*count);
        // One bad member or message refuses the whole conversation, so no partial one gets
        // through.
        for (const QJsonValue &m : members.toArray()) {
            if (!m.isString() || m.toString().isEmpty())
                return std::nullopt;
            f.members.append(m.toString());
        }
        for (const QJsonValue &m : messages.toArray()) {
            // toObject gives an empty object for other types, so reading ahead of the isObject
            // test is harmless.
            const auto read = message(m.toObject(), f.chat);
            if (!m.isObject() || !read)
                return std::nullopt;
            f.messages.append(*read);
        }
        return f;
    }
    case Kind::ack: {
        const auto id = textOf(o, "id");
        const auto chat = textOf(o, "chat");
        const auto at = whole(o, "at", qint64(1) << 50);
        if (!id || !chat || !at)
            return std::nullopt;
        f.id = *id;
        f.chat = *chat;
        f.atMSecs = *at;
        return f;
    }
    case Kind::message: {
        const auto chat = textOf(o, "chat");
        if (!chat)
            return std::nullopt;
        // Here the chat stands beside the message's own fields; inside a conversation it comes
        // from the frame.
        const auto read = message(o, *chat);
        if (!read)
            return std::nullopt;
        f.chat = *chat;
        f.id = read->id;
        f.from = read->sender;
        f.text = read->text;
        f.atMSecs = read->atMSecs;
        return f;
    }
    case Kind::unread: {
        const auto chat = textOf(o, "chat");
        const auto count = whole(o, "count", kMaxCount);
        if (!chat || !count)
            return std::nullopt;
        f.chat = *chat;
        f.count = int(*count);
        return f;
    }
    case Kind::announcements: {
        const auto count = whole(o, "count", kMaxCount);
        if (!count)
            return std::nullopt;
        f.count = int(*count);
        return f;
    }
    }
    return std::nullopt;
}

} // namespace kit
