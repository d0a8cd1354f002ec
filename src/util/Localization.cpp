/*
 * Picks the language code from the user defaults, "en" when neither key yields one, and serves
 * images from a shared framework bundle looked up on first use.
 */
#include "util/Localization.h"

#include "util/DefaultsKeys.h"

#include "kit/core/Bundle.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

namespace drovel {

QString currentLanguageCode()
{
    auto &defaults = kit::UserDefaults::standard();
    if (auto locale = defaults.string(keys::locale))
        return *locale;
    if (auto appLocale = defaults.string(keys::appLocale))
        return *appLocale;
    return QStringLiteral("en");
}

QLocale currentLocale()
{
    return QLocale(currentLanguageCode());
}

std::shared_ptr<kit::Bundle> &frameworkBundle()
{
    static std::shared_ptr<kit::Bundle> bundle = [] {
        // The reset must not run until this initialiser has returned, since it calls
        // frameworkBundle() again and would re-enter the static's initialisation.
        kit::Shared::registerReset([] {
            frameworkBundle() = kit::Bundle::withIdentifier(QString::fromLatin1(kit::Bundle::frameworkIdentifier));
        });
        return kit::Bundle::withIdentifier(QString::fromLatin1(kit::Bundle::frameworkIdentifier));
    }();
    return bundle;
}

QImage bundleImage(const QString &name)
{
    // A copy, not a reference, so the bundle outlives a reset that replaces the shared pointer
    // during the load.
    const auto bundle = frameworkBundle();
    return bundle ? bundle->image(name) : QImage();
}

} // namespace drovel
