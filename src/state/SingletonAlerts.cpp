// The message banner, the alerts and the routing between top-level screens.
#include "state/Singleton.h"

#include "net/NetworkingHelper.h"
#include "util/Texts.h"
#include "widgets/ErrorView.h"

#include "kit/AlertController.h"
#include "kit/Animation.h"
#include "kit/Application.h"
#include "kit/Clock.h"
#include "kit/DateFormatter.h"
#include "kit/Dispatch.h"
#include "kit/Nib.h"
#include "kit/NotificationCenter.h"
#include "kit/Storyboard.h"
#include "kit/View.h"
#include "kit/ViewController.h"

#include <QDebug>

namespace drovel {
namespace {
struct Seams {
    std::function<Singleton::LocationServicesState()> locationServices;
    std::function<Singleton::BackgroundRefresh()> backgroundRefresh;
    std::function<void()> clearUserSession;
};
Seams &seams()
{
    static Seams s;
    return s;
}

// The banner reports to the state object through this, as its delegate.
class BannerRemover : public ErrorDelegate {
public:
    void removeErrorView(ErrorView *banner) override { Singleton::shared().removeErrorView(banner); }
};
BannerRemover g_bannerRemover;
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

void Singleton::showErrorMessage(const QString &message, ERROR_TYPE type)
{
    kit::Dispatch::main([message, type] {
        auto &self = shared();
        if (ErrorView *banner = self.errorMessageView) {
            banner->showMessage(message, type);
            return;
        }
        auto *banner = kit::Nib::loadFirst<ErrorView>(QStringLiteral("ErrorView"));
        if (!banner)
            return;
        self.errorMessageView = banner;
        banner->delegate = &g_bannerRemover;
        // Just below the bottom of the root screen (the screen's height while there is none).
        double bottom = constants::screenBounds().height();
        const auto windows = kit::Window::windows();
        if (!windows.isEmpty() && windows.first()->rootViewController())
            bottom = windows.first()->rootViewController()->view()->height();
        kit::View::setFrame(banner, QRect(0, int(bottom), int(constants::screenBounds().width()), 43));
        if (kit::Window *key = kit::Window::keyWindow())
            key->addSubview(banner);
        banner->showMessage(message, type);
    });
}

void Singleton::removeErrorView(ErrorView *banner)
{
    if (!banner)
        return;
    banner->setParent(nullptr);
    banner->deleteLater();
    if (banner == errorMessageView)
        errorMessageView = nullptr;
}

void Singleton::moveErrorMessageWithKeyboard(bool keyboardGone)
{
    QPointer<ErrorView> banner = errorMessageView;
    if (!banner)
        return;
    if (keyboardGone)
        kit::animate(0.5, 0.1, [banner] {
            if (banner)
                ErrorView::slideUp(banner);
        });
    else
        kit::animate(0.3, [banner] {
            if (banner)
                ErrorView::slideUpAboveKeyboard(banner);
        });
}

std::pair<QString, QString> Singleton::locationWarningMessage() const
{
    const QString common = backgroundLocationDisabledText() + QLatin1Char('\n') + locationPathText();
    if (isLocationEnabled) {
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
    if (!services.servicesEnabled)
        return {backgroundLocationDisabledText(), locationDisabledText() + QLatin1Char('\n') + allLocationDisabledText()};
    if (services.authorizationRestrictedOrDenied)
        return {backgroundLocationDisabledText(), common};
    return {QString(), common};
}

void Singleton::showLocationWarningAlert()
{
    const auto [title, message] = locationWarningMessage();
    auto *alert = new kit::AlertController(title, message);
    auto handler = [](const kit::AlertAction &action) {
        if (action.title() != openSettingsText())
            return;
        const QUrl settings(kit::Application::openSettingsURLString);
        if (kit::Application::canOpenURL(settings))
            kit::Application::openURL(settings);
    };
    alert->addAction(kit::AlertAction(openSettingsText(), kit::AlertAction::Style::normal, handler));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::normal, handler));
    kit::ViewController *root = appWindow ? appWindow->rootViewController() : nullptr;
    if (!root) {
        delete alert;
        return;
    }
    root->present(alert, true);
}

namespace {
// The screen on top of the app window: the visible screen of its navigation root, or for any other
// root the window's top screen.
kit::ViewController *visibleScreen(kit::Window *window)
{
    if (!window)
        return nullptr;
    if (auto *nav = qobject_cast<kit::NavigationController *>(window->rootViewController()))
        return nav->visibleViewController();
    return window->topViewController();
}
} // namespace

void Singleton::showLogoutAlert(const QString &message)
{
    kit::ViewController *visible = visibleScreen(appWindow);
    if (!visible)
        return;
    auto *alert = new kit::AlertController(QString(), message);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [](const kit::AlertAction &) {
        kit::Dispatch::main([] {
            if (seams().clearUserSession)
                seams().clearUserSession();
            kit::NotificationCenter::defaultCenter().removeObserver(&shared());
        });
    }));
    visible->present(alert, true);
}

void Singleton::showHomeScreen()
{
    NetworkingHelper::shared().currentDate =
        kit::DateFormatter(QStringLiteral("yyyy-MM-dd")).string(kit::Clock::now());
    if (!appWindow)
        return;
    kit::ViewController *home = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("HomeNavigation"));
    if (!home) {
        qWarning() << "No home screen is registered; the window keeps its screen";
        return;
    }
    appWindow->setRootViewController(home);
    appWindow->makeKeyAndVisible();
}

} // namespace drovel
