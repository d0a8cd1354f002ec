#pragma once
#include <QString>
#include <QVariantMap>
#include <QList>

namespace kit {

struct LoggedEvent {
    QString name;
    QVariantMap parameters;
};

// The analytics service's event logger: JSON lines in the home folder, or only in memory (tests).
class Analytics {
public:
    static void logEvent(const QString &name, const QVariantMap &parameters = {});
    static QList<LoggedEvent> events();
    static void setMemoryOnly(bool memoryOnly);
    static void clear();
};

// The crash-report service: custom events, the user's id and e-mail.
class CrashReports {
public:
    static void logCustomEvent(const QString &name, const QVariantMap &attributes = {});
    static void setUserIdentifier(const QString &id);
    static void setUserEmail(const QString &email);
    static QString userIdentifier();
    static QString userEmail();
    static QList<LoggedEvent> events();
    static void clear();
};

} // namespace kit
