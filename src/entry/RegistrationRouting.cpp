/*
 * Turns the profile's registration status into a screen and puts it in front of the agent.
 * screenFor() only decides; routeByRegistrationStatus() reads the session profile, creates the
 * screens and either extends the caller's navigation stack or builds a new root container. The
 * profile must be stored in Singleton first, otherwise nothing opens.
 */
#include "entry/RegistrationRouting.h"

#include "entry/Logging.h"

#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

namespace drovel {
namespace {
kit::Window *sessionWindow()
{
    // Falls back to the key window; the result can still be null, which the caller checks.
    kit::Window *window = Singleton::shared().appWindow;
    return window ? window : kit::Window::keyWindow();
}

kit::ViewController *instantiate(const QString &identifier)
{
    kit::ViewController *screen =
        kit::Storyboard(RegistrationRouting::storyboardName).instantiateViewController(identifier);
    if (!screen)
        qCInfo(lcEntry).noquote() << "No screen" << identifier << "is registered yet; the routing skips it";
    return screen;
}
} // namespace

RegistrationRouting::Screen RegistrationRouting::screenFor(const FleetInfoDetails &record)
{
    // A missing status counts as 0 and ends in the default branch.
    switch (record.registrationStatus.value_or(0)) {
    case 1:
        return Screen::home;
    case 2:
        return Screen::otp;
    case 3:
    case 5:
    case 6:
        return Screen::verification;
    case 4:
    case 7:
        return backgroundCheckConsentDue(record) ? Screen::consent : Screen::verification;
    default:
        return Screen::none;
    }
}

RegistrationRouting::Screen RegistrationRouting::routeByRegistrationStatus(kit::ViewController *from)
{
    const auto profile = Singleton::shared().fleetDetails.load();
    const Screen screen = profile ? screenFor(*profile) : Screen::none;
    if (screen == Screen::none)
        return Screen::none;
    if (screen == Screen::home) {
        // Checked first, so a missing home scene is reported as none and not as opened.
        if (!kit::Storyboard(QStringLiteral("Home")).hasScene(QStringLiteral("HomeNavigation"))) {
            qCInfo(lcEntry) << "No home screen is registered yet; the routing skips it";
            return Screen::none;
        }
        Singleton::shared().showHomeScreen();
        return Screen::home;
    }

    QList<kit::ViewController *> screens;
    if (screen == Screen::consent) {
        kit::ViewController *verification = instantiate(verificationIdentifier);
        // Consent lies on top of verification, so both are needed. If consent cannot be made,
        // verification is deleted here, because no navigation controller owns it yet.
        kit::ViewController *consent = verification ? instantiate(consentIdentifier) : nullptr;
        if (!consent) {
            delete verification;
            return Screen::none;
        }
        // The consent screen starts at its first page.
        consent->setProperty("currentIndex", 0);
        screens = {verification, consent};
    } else if (kit::ViewController *next = instantiate(screen == Screen::otp ? otpIdentifier : verificationIdentifier)) {
        screens = {next};
    } else {
        return Screen::none;
    }

    if (kit::NavigationController *navigation = from ? from->navigationController() : nullptr) {
        // Two screens are added in one step: a stack of [sign-in] becomes [sign-in, verification,
        // consent], so going back from consent reaches verification.
        if (screens.size() == 1)
            navigation->pushViewController(screens.first(), true);
        else
            navigation->setViewControllers(navigation->viewControllers() + screens, true);
        return screen;
    }
    // No navigation of its own (the start-up scene): the screens get a container as the window's root.
    kit::Window *window = sessionWindow();
    if (!window) {
        qCInfo(lcEntry) << "No window for the first screen";
        // Nothing has taken these screens over yet.
        qDeleteAll(screens);
        return Screen::none;
    }
    auto *container = new kit::NavigationController(screens.first());
    if (screens.size() > 1)
        container->setViewControllers(screens, false);
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    return screen;
}

} // namespace drovel
