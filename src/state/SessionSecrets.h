#pragma once
#include <QString>

namespace drovel {

// The session's secrets: the access token and the chat token. They are kept in the secure store,
// never in the user defaults or in an archive, and never logged.
class SessionSecrets {
public:
    // Starts reading both off the main thread, so the first use finds them ready (start-up).
    static void prefetch();
    static QString accessToken();
    // Whether a token is stored at all; an empty one counts (a log-in record may carry none).
    static bool hasAccessToken();
    static void setAccessToken(const QString &token);
    static QString chatToken();
    static void setChatToken(const QString &token);
    // Forgets both (log-out).
    static void clear();
};

} // namespace drovel
