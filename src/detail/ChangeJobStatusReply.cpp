/*
 * Reduces a raw status-change reply to a success that carries the reply untouched or a failure
 * that holds just a status and a message.
 */
#include "detail/ChangeJobStatusReply.h"

#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

namespace drovel {

ChangeJobStatusReply ChangeJobStatusReply::normalise(bool answered, const QJsonObject &reply)
{
    // Failures get a fresh object, so whatever else the reply held is dropped.
    const auto failure = [](qint64 status, const QString &message) {
        return ChangeJobStatusReply{false, {{replyKey::status, status},
                                            {replyKey::message, message.isEmpty() ? somethingWrongText() : message}}};
    };
    if (!answered)
        return failure(999, somethingWrongText());
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    const std::optional<qint64> status = json::wholeNumber(reply, replyKey::status);
    if (!status)
        return failure(0, message);
    // This shapes the raw reply before any reader judges it, and passes 410 on as answered too.
    switch (*status) {
    case 101:
    case 200:
    case 410: return {true, reply};
    // A 304 is reported as 201, so readers of the failure have one number to handle for both.
    case 201:
    case 304: return failure(201, message);
    default: return failure(*status, message);
    }
}

} // namespace drovel
