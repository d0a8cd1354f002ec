#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace drovel {

// What a request's completion comes to: no answer at all (offline or a broken connection, "status"
// 0), a refusal with its status, a lost session (101), or the accepted reply (200) with its "data"
// as it came. Every screen judges a reply's status through this one reader.
struct ActionAnswer {
    enum class Kind { unanswered, refused, sessionExpired, accepted };
    Kind kind = Kind::unanswered;
    std::optional<qint64> status;
    QString message;
    QJsonValue data;

    static ActionAnswer read(bool success, const QJsonObject &reply);

    bool accepted() const { return kind == Kind::accepted; }
    bool sessionExpired() const { return kind == Kind::sessionExpired; }
    // A 101 also when it came as a refusal: the uploads judged on 200 alone refuse it, and the
    // screens that read the status whatever the success still end the session on it.
    bool sessionExpiredEvenRefused() const { return status == 101; }
    // The reply's message, or the screen's own text when it came without one (or an empty one).
    QString messageOr(const QString &fallback) const { return message.isEmpty() ? fallback : message; }
};

// A lost session ends when the platform says so, whatever became of the screen that asked: every
// screen's answer passes here first (settleThenDraw, net/Completion.h), and the screen's alert only
// tells the agent. Returns whether it was lost.
bool endSessionIfLost(bool success, const QJsonObject &reply);

} // namespace drovel
