/*
 * Both functions sort a reply through ActionAnswer::read and differ only in what the user sees:
 * the first raises an alert or a banner for whatever is not accepted, the second stays silent and
 * gives the same true or false.
 */
#include "wallet/WalletReplies.h"

#include "net/ActionAnswer.h"
#include "state/Singleton.h"

namespace drovel {

bool walletReplyAccepted(bool success, const QJsonObject &reply, const QString &message)
{
    switch (ActionAnswer::read(success, reply).kind) {
    case ActionAnswer::Kind::accepted:
        return true;
    case ActionAnswer::Kind::sessionExpired:
        Singleton::shared().showLogoutAlert(message);
        return false;
    case ActionAnswer::Kind::unanswered:
    case ActionAnswer::Kind::refused:
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return false;
    }
    return false;
}

bool walletReplyTaken(bool success, const QJsonObject &reply)
{
    return ActionAnswer::read(success, reply).kind == ActionAnswer::Kind::accepted;
}

} // namespace drovel
