#pragma once
#include <QString>
#include <optional>

namespace kit {

// Signs a web-service address the way the directions service expects for client ids:
// HMAC-SHA1 over the path and query with the URL-safe base64 key, appended as "&signature=".
class UrlSigner {
public:
    // The URL-safe base64 signature of the address's path and query; absent on a bad key or address.
    static std::optional<QString> signature(const QString &url, const QString &urlSafeBase64Key);
    // The address with "&signature=..." appended; absent on a bad key or address.
    static std::optional<QString> sign(const QString &url, const QString &urlSafeBase64Key);
};

} // namespace kit
