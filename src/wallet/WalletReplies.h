#pragma once
#include <QJsonObject>
#include <QString>

namespace drovel {

// What the wallet's and the payout account's handlers do alike with a reply: true when accepted
// (status 200); a lost session (101) shows the log-out alert, anything else the error banner, each
// with the handler's own message.
bool walletReplyAccepted(bool success, const QJsonObject &reply, const QString &message);
// The same judgement, showing nothing: for settling what the session keeps once the screen has gone.
bool walletReplyTaken(bool success, const QJsonObject &reply);

} // namespace drovel
