/*
 * Records analytics and crash events in memory and, unless memory-only mode is on, as lines of
 * JSON in one file for each kind. Both classes share a single Sink, and their methods hold its
 * mutex while they touch it. The user id and email stay in memory and are not written with the
 * events.
 */
#include "kit/Analytics.h"
#include "kit/Clock.h"
#include "kit/Paths.h"
#include "kit/Shared.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace kit {
namespace {
struct Sink {
    std::mutex mutex;
    bool memoryOnly = false;
    QList<LoggedEvent> analytics;
    QList<LoggedEvent> crash;
    QString userId;
    QString userEmail;
};

Sink &sink()
{
    // Deliberately never deleted, so events can still be logged while other statics are destroyed
    // at exit. The reset hook is registered once, together with the sink's creation.
    static Sink *s = [] {
        auto *n = new Sink;
        Shared::registerReset([] {
            Analytics::clear();
            CrashReports::clear();
        });
        return n;
    }();
    return *s;
}

// Keeps a bounded tail in memory; the file holds the full record.
constexpr int kMemoryLimit = 10000;

// The caller must hold the sink's mutex, which also keeps lines from different threads apart in
// the file. If the file cannot be opened, the event stays in memory only and no error is reported.
void append(QList<LoggedEvent> &list, const QString &file, const LoggedEvent &event, bool memoryOnly)
{
    list.append(event);
    // The oldest go first: the 10,001st event pushes out the first.
    if (list.size() > kMemoryLimit)
        list.remove(0, list.size() - kMemoryLimit);
    if (memoryOnly)
        return;
    QFile f(Paths::library() + QLatin1Char('/') + file);
    if (!f.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    QJsonObject line{{QStringLiteral("time"), Clock::now().toString(Qt::ISODateWithMs)},
                     {QStringLiteral("event"), event.name},
                     {QStringLiteral("parameters"), QJsonObject::fromVariantMap(event.parameters)}};
    f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}
} // namespace

void Analytics::logEvent(const QString &name, const QVariantMap &parameters)
{
    auto &s = sink();
    std::lock_guard lock(s.mutex);
    append(s.analytics, QStringLiteral("analytics.jsonl"), {name, parameters}, s.memoryOnly);
}

QList<LoggedEvent> Analytics::events()
{
    std::lock_guard lock(sink().mutex);
    // The list is copied while the lock is still held, so the caller's copy is unaffected by later
    // events.
    return sink().analytics;
}

void Analytics::setMemoryOnly(bool memoryOnly)
{
    std::lock_guard lock(sink().mutex);
    sink().memoryOnly = memoryOnly;
}

// Empties the memory list only; the file and the memory-only setting stay as they are.
void Analytics::clear()
{
    std::lock_guard lock(sink().mutex);
    sink().analytics.clear();
}

void CrashReports::logCustomEvent(const QString &name, const QVariantMap &attributes)
{
    auto &s = sink();
    std::lock_guard lock(s.mutex);
    append(s.crash, QStringLiteral("crash-events.jsonl"), {name, attributes}, s.memoryOnly);
}

void CrashReports::setUserIdentifier(const QString &id)
{
    std::lock_guard lock(sink().mutex);
    sink().userId = id;
}

void CrashReports::setUserEmail(const QString &email)
{
    std::lock_guard lock(sink().mutex);
    sink().userEmail = email;
}

QString CrashReports::userIdentifier()
{
    std::lock_guard lock(sink().mutex);
    return sink().userId;
}

QString CrashReports::userEmail()
{
    std::lock_guard lock(sink().mutex);
    return sink().userEmail;
}

QList<LoggedEvent> CrashReports::events()
{
    std::lock_guard lock(sink().mutex);
    return sink().crash;
}

// Also forgets the user's id and email, so they must be set again after a reset.
void CrashReports::clear()
{
    std::lock_guard lock(sink().mutex);
    sink().crash.clear();
    sink().userId.clear();
    sink().userEmail.clear();
}

} // namespace kit
