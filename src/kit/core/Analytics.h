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
// Logging is cheap on any thread: a writer thread appends the lines in batches, shortly after they
// are logged, at a shared-instance reset and at exit. Each file is rotated past fileSizeLimit,
// keeping one previous file ("analytics.jsonl.1").
class Analytics {
public:
    static constexpr qint64 fileSizeLimit = 1024 * 1024;

    static void logEvent(const QString &name, const QVariantMap &parameters = {});
    // The most recent events (a bounded tail), oldest first.
    static QList<LoggedEvent> events();
    static void setMemoryOnly(bool memoryOnly);
    static void clear();
    // Puts every event logged so far, analytics and crash-report alike, on disk before returning.
    static void flush();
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
    // The same as Analytics::flush(): for a crash path that must lose nothing.
    static void flush();
};

} // namespace kit
