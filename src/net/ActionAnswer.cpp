/*
 * Sorts a request's completion into one kind by its success flag first and its status second, and
 * ends the user session when that kind is a lost one.
 */
#include "net/ActionAnswer.h"

#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

namespace drovel {

ActionAnswer ActionAnswer::read(bool success, const QJsonObject &reply)
{
    ActionAnswer a;
    a.status = json::wholeNumber(reply, replyKey::status);
    a.message = json::text(reply, replyKey::message).value_or(QString());
    if (!success) {
        // An absent status counts as 0 here; a failed request carrying 101 is still refused, so
        // endSessionIfLost leaves the session alone.
        a.kind = a.status.value_or(0) == 0 ? Kind::unanswered : Kind::refused;
        return a;
    }
    if (a.status == 101)
        a.kind = Kind::sessionExpired;
    else if (a.status == 200)
        a.kind = Kind::accepted;
    else
        a.kind = Kind::refused;
    a.data = reply.value(replyKey::data);
    return a;
}

bool endSessionIfLost(bool success, const QJsonObject &reply)
{
    if (!ActionAnswer::read(success, reply).sessionExpired())
        return false;
    Singleton::clearUserSession();
    return true;
}

} // namespace drovel
