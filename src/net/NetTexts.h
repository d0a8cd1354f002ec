#pragma once
#include <QString>

// Stand-in until util/Texts.h lands: the English texts this folder shows, under the names the
// text variables will have. Replace each call with the text variable once it exists.
namespace drovel::net_texts {

QString serverUnreachableText();
QString somethingWrongText();
QString somethingWrongTryAgainText();
QString invalidAccessTokenText();
QString dataSyncingInProgressText();
QString itMayTakeFewMinutesText();

} // namespace drovel::net_texts
