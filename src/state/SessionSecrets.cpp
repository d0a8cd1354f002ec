/*
 * Keeps the session's two tokens in the secure store, and moves an access token still found in the
 * user defaults there the first time it is read.
 */
#include "state/SessionSecrets.h"

#include "kit/core/SecureStore.h"
#include "kit/core/UserDefaults.h"

namespace drovel {
namespace {
const QString kAccessToken = QStringLiteral("accessToken");
const QString kChatToken = QStringLiteral("chatToken");
} // namespace

void SessionSecrets::prefetch()
{
    kit::SecureStore::shared().prefetch({kAccessToken, kChatToken});
}

QString SessionSecrets::accessToken()
{
    auto &store = kit::SecureStore::shared();
    // A token left in the settings in the clear (by an older build or a host) moves to the store.
    auto &defaults = kit::UserDefaults::standard();
    // The defaults are looked at first, so a leftover here replaces whatever the store holds.
    if (const auto legacy = defaults.string(kAccessToken)) {
        store.setValue(kAccessToken, *legacy);
        defaults.remove(kAccessToken);
        return *legacy;
    }
    // Reached only when the key holds something that does not read as a string; it is dropped, not
    // moved.
    if (defaults.contains(kAccessToken))
        defaults.remove(kAccessToken);
    return store.value(kAccessToken).value_or(QString());
}

bool SessionSecrets::hasAccessToken()
{
    // Both places count, since a leftover stays in the defaults until accessToken() runs.
    return kit::UserDefaults::standard().string(kAccessToken).has_value()
        || kit::SecureStore::shared().value(kAccessToken).has_value();
}

void SessionSecrets::setAccessToken(const QString &token)
{
    kit::SecureStore::shared().setValue(kAccessToken, token);
    // Without this, the next accessToken() would put an old leftover over the new token.
    kit::UserDefaults::standard().remove(kAccessToken);
}

QString SessionSecrets::chatToken()
{
    return kit::SecureStore::shared().value(kChatToken).value_or(QString());
}

void SessionSecrets::setChatToken(const QString &token)
{
    kit::SecureStore::shared().setValue(kChatToken, token);
}

void SessionSecrets::clear()
{
    auto &store = kit::SecureStore::shared();
    store.remove(kAccessToken);
    store.remove(kChatToken);
    // A leftover would otherwise bring the token back after the log-out.
    kit::UserDefaults::standard().remove(kAccessToken);
}

} // namespace drovel
