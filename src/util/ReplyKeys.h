#pragma once
#include <QString>

namespace drovel::replyKey {

// The keys every platform reply shares.
inline const QString status = QStringLiteral("status");
inline const QString message = QStringLiteral("message");
inline const QString data = QStringLiteral("data");

} // namespace drovel::replyKey
