#pragma once
#include <QString>

namespace drovel::http {

// Request methods, exactly as the transport compares them.
inline const QString get = QStringLiteral("GET");
inline const QString post = QStringLiteral("POST");
inline const QString put = QStringLiteral("PUT");
inline const QString patch = QStringLiteral("PATCH");
inline const QString deleteMethod = QStringLiteral("DELETE");

} // namespace drovel::http
