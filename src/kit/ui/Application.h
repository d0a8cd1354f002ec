#pragma once
#include <QList>
#include <QString>
#include <QUrl>

namespace kit {

// The application object: opening links in other apps, the status bar and the life-cycle state.
// Every opened link is recorded; a headless run records without launching anything.
class Application {
public:
    enum class State { active, inactive, background };
    static inline const QString openSettingsURLString = QStringLiteral("app-settings:");

    static bool canOpenURL(const QUrl &url);
    // False when the link cannot be opened; nothing is recorded then.
    static bool openURL(const QUrl &url);
    static QList<QUrl> openedURLs();
    // Schemes of other applications count as installed only once declared (demo and tests).
    static void setSchemeInstalled(const QString &scheme, bool installed);

    static bool isStatusBarHidden();
    static void setStatusBarHidden(bool hidden);
    static State applicationState();
    // Posts the notification of the state entered (active or background) when the state changes.
    static void setApplicationState(State state);
    static inline const QString didBecomeActiveNotification = QStringLiteral("UIApplicationDidBecomeActiveNotification");
    static inline const QString didEnterBackgroundNotification =
        QStringLiteral("UIApplicationDidEnterBackgroundNotification");
};

} // namespace kit
