#pragma once
#include <QLoggingCategory>
#include <QUrl>

namespace drovel {
// Console lines of this layer, "drovel.net" (QT_LOGGING_RULES can quiet or raise it).
Q_DECLARE_LOGGING_CATEGORY(lcNet)

// An address as console lines show it: without its query or user, so no key, token or signature
// of a signed address reaches a log.
inline QString loggableAddress(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}
} // namespace drovel
