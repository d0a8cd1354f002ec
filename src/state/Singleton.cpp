/*
 * Creates the process-wide state object on first use and fills in what it needs from outside: the
 * first host window, a status model from the installed factory, and two sources that let date
 * display and task reading follow the signed-in profile. The launch step then writes the user
 * defaults that the getters here, among others, read back. Profile edits go through a copy that
 * replaces the old one, so a snapshot taken earlier stays as it was.
 */
#include "state/Singleton.h"

#include "model/TaskReadingSettings.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "util/AuxillaryDates.h"
#include "util/CustomDictionaries.h"

#include "kit/core/Bundle.h"
#include "kit/core/Device.h"
#include "kit/map/MapServices.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <mutex>

namespace drovel {
namespace {
// Read once, in the constructor.
std::function<std::shared_ptr<StatusModel>()> g_statusModelFactory;

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// The code the launch set-up derives from the device's language, or "en".
QString deviceLanguageChoice()
{
    // Codes are tried from short to long, and the first supported one wins. Language "zh", script
    // "Hant" and region "TW" give "zh", then "zh-Hant", then "zh-Hant-TW"; without a script the
    // last try is "zh-TW".
    const auto device = kit::Device::preferredLanguage();
    if (!device || device->language.isEmpty())
        return QStringLiteral("en");
    QString code = device->language;
    if (CustomDictionaries::isSupportedLanguageCode(code))
        return code;
    if (!device->script.isEmpty()) {
        code = device->language + QLatin1Char('-') + device->script;
        if (CustomDictionaries::isSupportedLanguageCode(code))
            return code;
    }
    if (!device->region.isEmpty()) {
        // Appends to the code built so far, so the script stays in when there is one.
        code += QLatin1Char('-') + device->region;
        if (CustomDictionaries::isSupportedLanguageCode(code))
            return code;
    }
    return QStringLiteral("en");
}
} // namespace

Singleton &Singleton::shared()
{
    static kit::SharedInstance<Singleton> instance([] { return new Singleton; });
    return instance.get();
}

Singleton::Singleton()
    : callId(QUuid::createUuid()),
      walletDict{{QStringLiteral("credit"), false}, {QStringLiteral("wallet"), false}, {QStringLiteral("hourly"), false}},
      transactionDict{{QStringLiteral("credit"), false}, {QStringLiteral("debit"), false}}
{
    // Without a host window yet, alerts and overlays have nowhere to go until one is set.
    const auto windows = kit::Window::windows();
    // With several windows open the first in the list is taken.
    if (!windows.isEmpty())
        appWindow = windows.first();
    if (g_statusModelFactory)
        statusModel = g_statusModelFactory();
    // Display dates and the task reader follow the session profile.
    setAgentDateFormatSource([]() -> std::optional<QString> {
        const auto profile = Singleton::shared().fleetDetails;
        return profile ? std::optional<QString>(profile->dateFormat) : std::nullopt;
    });
    // The profile is looked up at each call, not captured, so one installed or changed later
    // counts without setting the source again. With no profile, default settings are returned.
    TaskReadingSettings::setSource([] {
        const auto profile = Singleton::shared().fleetDetails;
        if (!profile)
            return TaskReadingSettings();
        // An absent rating_comments is read as 0.
        return TaskReadingSettings{true, profile->timeFormat, profile->rating_comments.value_or(0)};
    });
}

Singleton::~Singleton() = default;

void Singleton::setStatusModelFactory(std::function<std::shared_ptr<StatusModel>()> factory)
{
    // Must be installed before the first shared(): an instance that already exists keeps the
    // statusModel it has.
    g_statusModelFactory = std::move(factory);
}

void Singleton::setUpOnLaunch()
{
    // Started first, so the reads can run while the defaults below are written.
    SessionSecrets::prefetch();
    auto &d = defaults();
    fromSDK = true;
    d.setString(keys::applicationMode, QStringLiteral("DidFinishLaunch"));
    // Written at each launch, so a true left by an earlier run does not carry over.
    d.setBool(keys::isHitInProgress, false);

    // A stored locale wins over the device. A derived code is not saved under keys::locale, so as
    // long as that stays empty it is worked out again at each launch and follows the device's
    // language.
    QString language;
    if (auto stored = d.string(keys::locale))
        language = *stored;
    else
        language = deviceLanguageChoice();
    d.setStringArray(keys::appleLanguages, {language});
    d.setString(keys::appLocale, language);

    // Overwritten at each launch, so a changed address setting takes effect; the values below are
    // kept once stored.
    d.setString(keys::selectedServer, ServerSettings::productionBaseAddress());

    // Tests for the key, not its value, so a stored false, 0 or empty string survives.
    auto setIfAbsent = [&d](const QString &key, const QVariant &value) {
        if (!d.contains(key))
            d.setObject(key, value);
    };
    setIfAbsent(keys::deviceToken, QStringLiteral("NoDeviceToken"));
    setIfAbsent(keys::batteryUsage, qint64(0));
    setIfAbsent(keys::layoutType, qint64(0));
    setIfAbsent(keys::skipOfBankDetails, true);
    setIfAbsent(keys::useremail, QString());
    setIfAbsent(keys::trafficlayer, true);
    setIfAbsent(keys::vibration, true);
    setIfAbsent(keys::buttonCountOnTaskDetailToShow, qint64(0));
    setIfAbsent(keys::navigationMap, qint64(0));
    setIfAbsent(keys::mapStyle, qint64(0));
    setIfAbsent(keys::userAvailableStatus, qint64(0));
    for (const QString &key : {keys::fullTutorial, keys::onlyAssignedTutorial, keys::onlyNewTaskTutorial,
                               keys::afterAcceptTutorial, keys::newTaskTutorial, keys::allClearTutorial})
        setIfAbsent(key, false);
    d.synchronize();
}

QString Singleton::getAccessToken() const
{
    return SessionSecrets::accessToken();
}

QString Singleton::getLanguageCode() const
{
    return currentLanguageCode();
}

QLocale Singleton::currentLocale() const
{
    return drovel::currentLocale();
}

QString Singleton::getDeviceToken() const
{
    return defaults().string(keys::deviceToken).value_or(QStringLiteral("NoDeviceToken"));
}

QString Singleton::getVoipDeviceToken() const
{
    // Set-up writes no default for this key, so the placeholder comes from here.
    return defaults().string(keys::voipDeviceToken).value_or(QStringLiteral("NoDeviceToken"));
}

std::optional<QString> Singleton::frameworkBundleIdentifier() const
{
    if (!frameworkBundle)
        return std::nullopt;
    const QVariant v = frameworkBundle->infoValue(QStringLiteral("CFBundleIdentifier"));
    // A missing or non-text entry gives nothing, not an empty string.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

QString Singleton::frameworkVersion() const
{
    if (!frameworkBundle)
        return QStringLiteral("433");
    const QVariant v = frameworkBundle->infoValue(QStringLiteral("CFBundleShortVersionString"));
    // Same fallback as without a bundle, so callers get a version either way.
    if (v.typeId() != QMetaType::QString)
        return QStringLiteral("433");
    return v.toString();
}

QImage Singleton::imageFromBundle(const QString &name) const
{
    return bundleImage(name);
}

void Singleton::provideMapKitKey() const
{
    kit::MapServices::provideAPIKey(ServerSettings::mapKitKey());
}

void Singleton::changeFleetDetails(const std::function<void(FleetInfoDetails &)> &change)
{
    // Load, copy and store are separate steps, so two overlapping calls could lose one change;
    // this belongs on the main thread.
    const auto current = fleetDetails.load();
    if (!current)
        return;
    auto changed = std::make_shared<FleetInfoDetails>(*current);
    change(*changed);
    // Installed only after the change has run, so no reader gets a half-changed profile from here.
    fleetDetails = changed;
}

} // namespace drovel
