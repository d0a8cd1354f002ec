#pragma once
#include <QString>

namespace drovel {

// What the server selection screen decides beyond "selectedServer", kept for the rest of the
// process: the custom base address the sign-in screen's server switch re-selects, and whether the
// sign-in screen offers sign-up. Main thread.
class ServerChoice {
public:
    static inline const QString initialCustomServerAddress = QStringLiteral("https://test.api.ferrowisk.product:443/");

    static QString customServerAddress();
    static void setCustomServerAddress(const QString &address);
    static bool showSignupOption();
    static void setShowSignupOption(bool show);
};

} // namespace drovel
