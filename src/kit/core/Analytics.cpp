#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Shared.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace kit {
namespace {

// The tail kept in memory; the files hold the longer record.
constexpr std::size_t kMemoryLimit = 10000;
// A full batch goes to the writer at once; a partial one waits at most about kWriteDelay.
constexpr std::size_t kBatchSize = 256;
constexpr double kWriteDelay = 0.5;
// Past this many unwritten events a logger waits for the writer rather than drop events.
constexpr std::size_t kPendingLimit = 8192;

struct PendingLine {
    bool crash;
    qint64 loggedAtMSecs;
    LoggedEvent event;
};

struct Sink {
    std::mutex mutex;
    std::condition_variable roomLeft;
    bool memoryOnly = false;
    std::deque<LoggedEvent> analytics;
    std::deque<LoggedEvent> crash;
    QString userId;
    QString userEmail;
    std::vector<PendingLine> pending;
    bool writeQueued = false;
    bool delayedWriteArmed = false;
    std::unique_ptr<SerialQueue> writer; // made on the first write

    // Held from taking a batch until it is on disk, so batches land in the order they were logged.
    std::mutex fileMutex;
};

void writePending();

// Writes what is left when the process ends normally, application or not.
struct ExitWrite {
    ~ExitWrite() { writePending(); }
};

Sink &sink()
{
    static Sink *s = [] {
        auto *n = new Sink;
        Shared::registerReset([] {
            writePending();
            Analytics::clear();
            CrashReports::clear();
        });
        return n;
    }();
    static ExitWrite exitWrite;
    return *s;
}

void appendJsonText(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (uchar(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uchar(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The line QJsonDocument would write for {"event", "parameters", "time"}, put together directly: a
// busy connection logs two events a request.
QByteArray jsonLine(const PendingLine &p)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(p.loggedAtMSecs, Qt::UTC);
    const QDate day = at.date();
    const QTime time = at.time();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", day.year(), day.month(), day.day(),
                  time.hour(), time.minute(), time.second(), time.msec());
    QByteArray line;
    line.reserve(128);
    line += "{\"event\":";
    appendJsonText(line, p.event.name);
    line += ",\"parameters\":";
    line += QJsonDocument(QJsonObject::fromVariantMap(p.event.parameters)).toJson(QJsonDocument::Compact);
    line += ",\"time\":\"";
    line += stamp;
    line += "\"}\n";
    return line;
}

// Appends the lines, moving the file aside to "<name>.1" whenever the next line would take it past
// the limit, so the two files together stay within twice the limit. Through the private folder: a
// link planted at either name is never written through, and the files are owner-only.
void appendLines(PrivateFolder &folder, const QString &name, const QByteArrayList &lines)
{
    if (lines.isEmpty())
        return;
    const auto existing = folder.fileSize(name);
    if (!existing)
        return;
    qint64 size = *existing;
    QByteArray chunk;
    for (const QByteArray &line : lines) {
        if (size > 0 && size + line.size() > Analytics::fileSizeLimit) {
            if (!chunk.isEmpty() && !folder.append(name, chunk))
                return;
            chunk.clear();
            if (!folder.rename(name, name + QStringLiteral(".1")))
                return;
            size = 0;
        }
        chunk += line;
        size += line.size();
    }
    folder.append(name, chunk);
}

// Any thread; the writer's work, and flush().
void writePending()
{
    auto &s = sink();
    std::lock_guard files(s.fileMutex);
    std::vector<PendingLine> batch;
    {
        std::lock_guard lock(s.mutex);
        batch.swap(s.pending);
        s.writeQueued = false;
        s.delayedWriteArmed = false;
    }
    s.roomLeft.notify_all();
    if (batch.empty())
        return;
    QByteArrayList analytics;
    QByteArrayList crash;
    for (const PendingLine &p : batch)
        (p.crash ? crash : analytics).append(jsonLine(p));
    PrivateFolder folder(Paths::library(), PrivateFolder::Access::AsItIs);
    appendLines(folder, QStringLiteral("analytics.jsonl"), analytics);
    appendLines(folder, QStringLiteral("crash-events.jsonl"), crash);
}

// With the sink's mutex held.
void queueWriteLocked(Sink &s)
{
    if (s.writeQueued)
        return;
    s.writeQueued = true;
    if (!s.writer)
        s.writer = std::make_unique<SerialQueue>(QStringLiteral("drovel.analytics"));
    s.writer->async(writePending);
}

void armDelayedWrite()
{
    auto writeNow = [] {
        auto &s = sink();
        std::lock_guard lock(s.mutex);
        s.delayedWriteArmed = false;
        if (!s.pending.empty())
            queueWriteLocked(s);
    };
    // Without an application there is no main loop to run the timer: write at once, still off
    // the caller's thread.
    if (!QCoreApplication::instance()) {
        writeNow();
        return;
    }
    // The application's end comes before the exit-time write, while Qt is still whole.
    static std::once_flag atApplicationEnd;
    std::call_once(atApplicationEnd, [] { qAddPostRoutine(writePending); });
    Dispatch::mainAfter(kWriteDelay, writeNow);
}

void record(bool crash, LoggedEvent event)
{
    auto &s = sink();
    bool arm = false;
    {
        std::unique_lock lock(s.mutex);
        if (!s.memoryOnly) {
            s.roomLeft.wait(lock, [&s] { return s.pending.size() < kPendingLimit; });
            s.pending.push_back({crash, Clock::nowMSecs(), event});
            if (s.pending.size() >= kBatchSize)
                queueWriteLocked(s);
            else if (!s.delayedWriteArmed)
                arm = s.delayedWriteArmed = true;
        }
        auto &memory = crash ? s.crash : s.analytics;
        memory.push_back(std::move(event));
        if (memory.size() > kMemoryLimit)
            memory.pop_front();
    }
    if (arm)
        armDelayedWrite();
}

QList<LoggedEvent> listOf(const std::deque<LoggedEvent> &events)
{
    return QList<LoggedEvent>(events.begin(), events.end());
}

} // namespace

void Analytics::logEvent(const QString &name, const QVariantMap &parameters)
{
    record(false, {name, parameters});
}

QList<LoggedEvent> Analytics::events()
{
    std::lock_guard lock(sink().mutex);
    return listOf(sink().analytics);
}

void Analytics::setMemoryOnly(bool memoryOnly)
{
    std::lock_guard lock(sink().mutex);
    sink().memoryOnly = memoryOnly;
}

void Analytics::clear()
{
    std::lock_guard lock(sink().mutex);
    sink().analytics.clear();
}

void Analytics::flush()
{
    writePending();
}

void CrashReports::logCustomEvent(const QString &name, const QVariantMap &attributes)
{
    record(true, {name, attributes});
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
    return listOf(sink().crash);
}

void CrashReports::clear()
{
    std::lock_guard lock(sink().mutex);
    sink().crash.clear();
    sink().userId.clear();
    sink().userEmail.clear();
}

void CrashReports::flush()
{
    writePending();
}

} // namespace kit
