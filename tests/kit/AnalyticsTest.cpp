/*
 * Checks what the analytics and crash-report logs leave on disk and in memory. Both take events
 * from callers and write them in batches, one JSON object to a line, from a writer thread into two
 * files in the library folder, which the tests read back through linesOf. A test therefore has to
 * flush, reset or wait before it reads. The fixture switches the file sinks on, while the
 * memory-only test runs without it. Event times and the batch delay follow the kit clock, which
 * moves only when a test advances it.
 */
#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Paths.h"
#include "kit/core/Shared.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QString libraryFile(const QString &name)
{
    return kit::Paths::library() + QLatin1Char('/') + name;
}

// A file that is missing or cannot be opened gives an empty list. A line that is not valid JSON
// still counts, as an empty object, so the tests check the contents as well as the number of
// lines.
QList<QJsonObject> linesOf(const QString &name)
{
    QList<QJsonObject> lines;
    QFile f(libraryFile(name));
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd())
            lines << QJsonDocument::fromJson(f.readLine()).object();
    return lines;
}

// Gives -1 when there is no number, because 0 is a real value of n in these tests.
int numberOf(const QJsonObject &line)
{
    return line.value("parameters").toObject().value("n").toInt(-1);
}

// The sinks as in production: files, not memory only.
class AnalyticsFiles : public testing::Test {
protected:
    void SetUp() override { kit::Analytics::setMemoryOnly(false); }
};

} // namespace

TEST_F(AnalyticsFiles, FlushWritesEveryEventInOrderWithTheTimeItWasLogged)
{
    // Several batches' worth, the crash-report events interleaved.
    for (int i = 0; i < 1000; ++i) {
        // Events 0 to 499 are logged at the starting time and 500 to 999 one second later.
        if (i == 500)
            kit::Clock::advance(1);
        kit::Analytics::logEvent(QStringLiteral("e%1").arg(i), {{"n", i}});
        if (i % 3 == 0)
            kit::CrashReports::logCustomEvent(QStringLiteral("c%1").arg(i), {{"n", i}});
    }
    // The clock moves on between logging and writing. Event 999 must still say 22:13:21, when it
    // was logged, and not 22:13:26, when it is flushed.
    kit::Clock::advance(5);
    kit::Analytics::flush();

    const auto analytics = linesOf("analytics.jsonl");
    ASSERT_EQ(analytics.size(), 1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(analytics[i].value("event").toString(), QStringLiteral("e%1").arg(i));
        ASSERT_EQ(numberOf(analytics[i]), i);
    }
    EXPECT_EQ(analytics[0].value("time").toString(), "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(analytics[999].value("time").toString(), "2023-11-14T22:13:21.000Z");

    const auto crash = linesOf("crash-events.jsonl");
    // Every third i from 0 to 999 gives 999 / 3 + 1 = 334 events, and line k holds c(3k), up to
    // c999 at k = 333.
    ASSERT_EQ(crash.size(), 334);
    for (int k = 0; k < crash.size(); ++k)
        ASSERT_EQ(crash[k].value("event").toString(), QStringLiteral("c%1").arg(3 * k));
}

TEST_F(AnalyticsFiles, EachLineIsTheCompactJsonOfTheEvent)
{
    // Text that JSON has to escape: quotes and backslashes, control characters with a short
    // escape, two without one (0x01 and 0x1f), and characters beyond ASCII, one of which takes two
    // UTF-16 units.
    const QStringList names{QStringLiteral("plain"), QStringLiteral("quote \" and \\ slash"),
                            QStringLiteral("tab\tnew\nline\rret\bback\fform"), QString(QChar(0x01)) + QChar(0x1f),
                            QStringLiteral("caf\u00e9 \u20ac \U0001F69A"), QString()};
    for (const QString &name : names)
        kit::Analytics::logEvent(name, {{"text", name}, {"n", 1.5}, {"on", true}});
    kit::Analytics::flush();

    QFile file(libraryFile("analytics.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QString &name : names) {
        const QByteArray line = file.readLine();
        const QJsonObject parsed = QJsonDocument::fromJson(line).object();
        ASSERT_EQ(parsed.value("event").toString(), name);
        // The time is copied from the line itself so that the rest can be compared byte for byte,
        // key order included. The time gets its own check below, against a clock that has not
        // moved since logging.
        const QJsonObject expected{{"event", name},
                                   {"parameters", QJsonObject{{"text", name}, {"n", 1.5}, {"on", true}}},
                                   {"time", parsed.value("time")}};
        EXPECT_EQ(line, QJsonDocument(expected).toJson(QJsonDocument::Compact) + '\n');
        EXPECT_EQ(QDateTime::fromString(parsed.value("time").toString(), Qt::ISODateWithMs),
                  QDateTime::fromMSecsSinceEpoch(kit::Clock::nowMSecs(), Qt::UTC));
    }
}

TEST_F(AnalyticsFiles, APartialBatchWaitsForTheDelayAndAResetWritesWhatIsLeft)
{
    kit::Analytics::logEvent("first", {{"n", 0}});
    // One event does not fill a batch, so nothing is written yet.
    EXPECT_FALSE(QFile::exists(libraryFile("analytics.jsonl")));

    // The delay runs on the kit clock; the writer is a real thread, so wait for it a bounded time.
    kit::Clock::advance(1);
    // This timer runs on real time, up to ten seconds, since the kit clock stands still while the
    // writer works.
    QDeadlineTimer limit(10000);
    while (linesOf("analytics.jsonl").size() < 1 && !limit.hasExpired())
        std::this_thread::yield();
    EXPECT_EQ(linesOf("analytics.jsonl").size(), 1);

    kit::CrashReports::logCustomEvent("last", {{"n", 1}});
    // Neither a flush nor the delay comes before this, so the line can only have been written by
    // the reset.
    kit::Shared::resetAllForTests();
    const auto crash = linesOf("crash-events.jsonl");
    ASSERT_EQ(crash.size(), 1);
    EXPECT_EQ(crash[0].value("event").toString(), "last");
}

TEST_F(AnalyticsFiles, RotationKeepsOnePreviousFileAndLosesNoLineAtTheSeam)
{
    const QString padding(8000, QLatin1Char('x'));
    const int count = 400; // about three times the limit
    for (int i = 0; i < count; ++i)
        kit::Analytics::logEvent("big", {{"n", i}, {"padding", padding}});
    kit::Analytics::flush();

    const qint64 current = QFileInfo(libraryFile("analytics.jsonl")).size();
    const qint64 previous = QFileInfo(libraryFile("analytics.jsonl.1")).size();
    EXPECT_GT(current, 0);
    EXPECT_LE(current, kit::Analytics::fileSizeLimit);
    // A line is slightly longer than its 8000 characters of padding. A file that is closed when
    // the next line no longer fits ends less than one line short of the limit, and two paddings
    // leave room for that.
    EXPECT_GT(previous, kit::Analytics::fileSizeLimit - 2 * padding.size());
    EXPECT_LE(previous, kit::Analytics::fileSizeLimit);
    EXPECT_FALSE(QFile::exists(libraryFile("analytics.jsonl.2")));

    // The previous file holds the older lines, so it is read first.
    const auto lines = linesOf("analytics.jsonl.1") + linesOf("analytics.jsonl");
    ASSERT_FALSE(lines.isEmpty());
    // The oldest lines are gone with earlier rotations, so the start is worked out from the end.
    // With 250 lines left, for instance, they must run from 150 to 399 without a gap, also where
    // the two files meet.
    const int first = count - int(lines.size());
    for (int k = 0; k < lines.size(); ++k)
        ASSERT_EQ(numberOf(lines[k]), first + k);
}

TEST_F(AnalyticsFiles, EventsLoggedFromSeveralThreadsAreAllKeptInEachThreadsOrder)
{
    const int threads = 4;
    const int each = 600;
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
        loggers.emplace_back([t] {
            for (int i = 0; i < each; ++i) {
                kit::Analytics::logEvent("tick", {{"thread", t}, {"n", i}});
                kit::CrashReports::logCustomEvent("tick", {{"thread", t}, {"n", i}});
            }
        });
    // All threads must be done before the flush, or it could miss events still to be logged.
    for (auto &l : loggers)
        l.join();
    kit::Analytics::flush();

    EXPECT_EQ(kit::Analytics::events().size(), threads * each);
    for (const QString file : {"analytics.jsonl", "crash-events.jsonl"}) {
        const auto lines = linesOf(file);
        ASSERT_EQ(lines.size(), threads * each) << file.toStdString();
        // Threads may interleave in any way, so each has its own counter of the n expected next. A
        // lost, doubled or swapped line breaks the count for its thread.
        std::vector<int> next(threads, 0);
        for (const auto &line : lines) {
            const int t = line.value("parameters").toObject().value("thread").toInt();
            ASSERT_EQ(numberOf(line), next[t]++) << file.toStdString();
        }
    }
}

TEST(Analytics, MemoryOnlyKeepsABoundedTailAndWritesNothing)
{
    for (int i = 0; i < 10050; ++i)
        kit::Analytics::logEvent("tick", {{"n", i}});
    kit::Analytics::flush();
    const auto events = kit::Analytics::events();
    // Of 10050 events the oldest 50 are dropped, which leaves n from 50 to 10049.
    ASSERT_EQ(events.size(), 10000);
    EXPECT_EQ(events.first().parameters.value("n").toInt(), 50);
    EXPECT_EQ(events.last().parameters.value("n").toInt(), 10049);
    EXPECT_FALSE(QFile::exists(libraryFile("analytics.jsonl")));
}

TEST_F(AnalyticsFiles, LinksPlantedAtTheFilesAreNeverWrittenThroughAndTheFilesAreOwnerOnly)
{
    const QString victim = kit::Paths::home() + QStringLiteral("/victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("untouched\n");
    }
    // The log's own name now leads to the victim file, so a plain open for writing would change
    // that file.
    ASSERT_TRUE(QFile::link(victim, libraryFile("analytics.jsonl")));
    kit::Analytics::logEvent(QStringLiteral("e"), {{"n", 1}});
    kit::CrashReports::logCustomEvent(QStringLiteral("c"), {{"n", 2}});
    kit::Analytics::flush();

    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "untouched\n");
    // The link itself stays too: the log neither replaces nor removes it. The crash log, whose
    // name is free, gets its line regardless.
    EXPECT_TRUE(QFileInfo(libraryFile("analytics.jsonl")).isSymLink());
    ASSERT_EQ(linesOf("crash-events.jsonl").size(), 1);
    const auto perms = QFile::permissions(libraryFile("crash-events.jsonl"));
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    // The mask is tested as a whole, so a single group or other bit is enough to fail.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}
