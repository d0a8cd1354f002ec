// The alerts, and the message banner and push queue as the layers above install them.
#include "state/Singleton.h"
#include "state/LocationWarningAlert.h"

#include "state/Logging.h"

#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/ViewController.h"


namespace drovel {
namespace {
// Hooks that other layers install through the setters below. Each one may be empty, so the code
// here tests a hook before calling it.
struct Seams {
    std::function<Singleton::LocationServicesState()> locationServices;
    std::function<Singleton::BackgroundRefresh()> backgroundRefresh;
    std::function<void()> clearUserSession;
    std::function<void(const QString &, ERROR_TYPE)> presentMessage;
    std::function<void()> openQueuedPush;
};
// The hooks live in a function-local static, built on the first call, so a setter that runs during
// static initialization still finds them constructed.
Seams &seams()
{
    static Seams s;
    return s;
}
} // namespace

void Singleton::setLocationServicesSource(std::function<LocationServicesState()> source)
{
    seams().locationServices = std::move(source);
}

void Singleton::setBackgroundRefreshSource(std::function<BackgroundRefresh()> source)
{
    seams().backgroundRefresh = std::move(source);
}

void Singleton::setUserSessionClearer(std::function<void()> clearer)
{
    seams().clearUserSession = std::move(clearer);
}

void Singleton::clearUserSession()
{
    if (seams().clearUserSession)
        seams().clearUserSession();
}

void Singleton::setMessagePresenter(std::function<void(const QString &, ERROR_TYPE)> present)
{
    seams().presentMessage = std::move(present);
}

void Singleton::setQueuedPushOpener(std::function<void()> open)
{
    seams().openQueuedPush = std::move(open);
}

// Without a presenter the text goes to the log instead, and the type is dropped there.
void Singleton::showErrorMessage(const QString &message, ERROR_TYPE type)
{
    if (seams().presentMessage)
        seams().presentMessage(message, type);
    else
        qCInfo(lcState).noquote() << message;
}

void Singleton::openQueuedPush()
{
    if (seams().openQueuedPush)
        seams().openQueuedPush();
}

void Singleton::onNotificationSettings(int authorizationStatus, const std::function<void(bool)> &completion)
{
    if (completion)
        completion(authorizationStatus == 2);
}

// Picks the two warning texts by the first condition that holds; the first text is empty unless
// location services are off or refused. With location enabled, only an active app gets the
// background refresh texts; in any other state the common text is returned.
std::pair<QString, QString> Singleton::locationWarningMessage() const
{
    const QString common = backgroundLocationDisabledText() + QLatin1Char('\n') + locationPathText();
    if (isLocationEnabled) {
        // With no source installed, refresh counts as available, so neither refresh text below can
        // be chosen.
        const BackgroundRefresh refresh =
            seams().backgroundRefresh ? seams().backgroundRefresh() : BackgroundRefresh::available;
        const bool active = kit::Application::applicationState() == kit::Application::State::active;
        if (active && refresh == BackgroundRefresh::denied)
            return {QString(), backgroundRefreshDisableText()};
        if (active && refresh == BackgroundRefresh::restricted)
            return {QString(), limitedFunctionsText()};
        return {QString(), common};
    }
    const LocationServicesState services = seams().locationServices ? seams().locationServices() : LocationServicesState{};
    // The service switch is tested before the authorization: when services are off and permission
    // is denied too, the agent is told about the services.
    if (!services.servicesEnabled)
        return {backgroundLocationDisabledText(), locationDisabledText() + QLatin1Char('\n') + allLocationDisabledText()};
    if (services.authorizationRestrictedOrDenied)
        return {backgroundLocationDisabledText(), common};
    return {QString(), common};
}

void Singleton::showLocationWarningAlert()
{
    kit::AlertController *alert = makeLocationWarningAlert();
    kit::ViewController *root = appWindow ? appWindow->rootViewController() : nullptr;
    if (!root) {
        // Nothing has been presented yet, so the alert still belongs to this method and must be
        // deleted here.
        delete alert;
        return;
    }
    root->present(alert, true);
}

} // namespace drovel
