/*
 * Supplies the fixed English wording for connection failures, refused tokens and the sync banner.
 * Each call returns a constant literal and keeps no state, so it works from any thread; the two
 * "something wrong" functions currently give identical text.
 */
#include "net/NetTexts.h"

namespace drovel::net_texts {

QString serverUnreachableText()
{
    return QStringLiteral("Unable to connect with the server. Check your internet connection and try again.");
}

QString somethingWrongText()
{
    return QStringLiteral("Unable to process the request. Please try again");
}

QString somethingWrongTryAgainText()
{
    return QStringLiteral("Unable to process the request. Please try again");
}

QString invalidAccessTokenText()
{
    return QStringLiteral("Invalid Access Token");
}

QString dataSyncingInProgressText()
{
    return QStringLiteral("Data syncing in progress");
}

QString itMayTakeFewMinutesText()
{
    return QStringLiteral("It may take few minutes");
}

} // namespace drovel::net_texts
