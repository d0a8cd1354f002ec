/*
 * Decides which links can be opened, records the accepted ones and hands them to the desktop, and
 * keeps the status bar flag and life-cycle state. Everything lives in one mutex-guarded State that
 * the static methods share and a Shared reset returns to its defaults. The mutex is not recursive,
 * so no method calls another one, the desktop or an observer while holding it.
 */
#include "kit/ui/Application.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Shared.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSet>
#include <mutex>

namespace kit {
namespace {
struct State {
    std::mutex mutex;
    QList<QUrl> opened;
    QSet<QString> installed;
    bool statusBarHidden = false;
    Application::State appState = Application::State::active;
};
// Built on first use and never deleted, so calls made while static objects are being destroyed
// still find it.
State &state()
{
    static State *s = [] {
        auto *n = new State;
        Shared::registerReset([] {
            auto &st = state();
            std::lock_guard lock(st.mutex);
            st.opened.clear();
            st.installed.clear();
            st.statusBarHidden = false;
            st.appState = Application::State::active;
        });
        return n;
    }();
    return *s;
}

bool builtInScheme(const QString &scheme)
{
    static const QSet<QString> schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("tel"),
                                       QStringLiteral("mailto"), QStringLiteral("sms"), QStringLiteral("maps"),
                                       QStringLiteral("app-settings"), QStringLiteral("file")};
    return schemes.contains(scheme);
}
} // namespace

// Built-in schemes are answered without taking the lock; other schemes must have been declared
// through setSchemeInstalled, which lower-cases them as this does.
bool Application::canOpenURL(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (builtInScheme(scheme))
        return true;
    auto &s = state();
    std::lock_guard lock(s.mutex);
    return s.installed.contains(scheme);
}

bool Application::openURL(const QUrl &url)
{
    // Must come before the lock below, since canOpenURL takes the same mutex and would deadlock.
    if (!canOpenURL(url))
        return false;
    {
        auto &s = state();
        std::lock_guard lock(s.mutex);
        s.opened.append(url);
    }
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no desktop to launch on, so there the record is the
    // whole effect. Links with the app-settings scheme are recorded but not launched on any
    // platform.
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")
        && url.scheme() != QLatin1String("app-settings"))
        QDesktopServices::openUrl(url);
    return true;
}

QList<QUrl> Application::openedURLs()
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    return s.opened;
}

void Application::setSchemeInstalled(const QString &scheme, bool installed)
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    if (installed)
        s.installed.insert(scheme.toLower());
    else
        s.installed.remove(scheme.toLower());
}

bool Application::isStatusBarHidden()
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    return s.statusBarHidden;
}

void Application::setStatusBarHidden(bool hidden)
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    s.statusBarHidden = hidden;
}

Application::State Application::applicationState()
{
    auto &s = state();
    std::lock_guard lock(s.mutex);
    return s.appState;
}

void Application::setApplicationState(State st)
{
    auto &s = state();
    {
        // The lock ends with this block, before the post, so an observer may call applicationState
        // or another method here without deadlocking.
        std::lock_guard lock(s.mutex);
        // Setting the current state again posts nothing. Entering inactive is stored but has no
        // notification either.
        if (s.appState == st)
            return;
        s.appState = st;
    }
    if (st == State::active)
        NotificationCenter::defaultCenter().post(didBecomeActiveNotification);
    else if (st == State::background)
        NotificationCenter::defaultCenter().post(didEnterBackgroundNotification);
}

} // namespace kit
