/*
 * Chooses the key at each call; the pattern must match the whole environment value, so even a
 * trailing line break selects the built-in one.
 */
#include "entry/SdkLoginKey.h"

#include <QRegularExpression>

namespace drovel {

QString sdkLoginKey()
{
    static const QRegularExpression form(QStringLiteral(R"(\A[0-9a-f]{52}\z)"));
    const QString configured = qEnvironmentVariable("DROVEL_SDK_LOGIN_KEY");
    if (form.match(configured).hasMatch())
        return configured;
    return QStringLiteral("3386b238f0aa10654f8b7bf7bc23307dd5bd02e8f1bb4bb88770");
}

} // namespace drovel
