// The host's heap is the host's: a host that keeps its freed working set (a high trim threshold)
// finds it still resident after the library has read a large task list, whose reading gives the
// reply's pages back as it goes. Run in a process of its own, as the threshold holds for the rest
// of the process once set.
#include "ChildRun.h"
#include "support/RawHttpPeer.h"
#include "support/TestEnvironment.h"

#include "net/APIPaths.h"
#include "net/MainThreadRequests.h"
#include "net/NetworkingHelper.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace drovel;
using drovel::test::RawHttpPeer;
using drovel::test::residentHeldKiB;
using drovel::test::residentKiB;
using drovel::test::runChild;
using drovel::test::waitUntil;

namespace {

const char *kChild = "DROVEL_HOST_HEAP_CHILD";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPlainAllocator = false;
#else
constexpr bool kPlainAllocator = true;
#endif
#else
constexpr bool kPlainAllocator = true;
#endif

long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Small blocks allocated, touched and freed, as a host's working set: 64 MiB, more than the
// reply's buffer, which the allocator would otherwise serve from them.
void hostWorkingPass(std::vector<char *> &blocks)
{
    constexpr size_t kBlock = 1024;
    for (char *&block : blocks) {
        block = static_cast<char *>(std::malloc(kBlock));
        block[0] = 1;
        block[kBlock - 1] = 1;
    }
    for (char *block : blocks)
        std::free(block);
}

QByteArray taskList(qint64 bytes, int *records)
{
    // One block past the most glibc raises its thresholds to, for the answer as the peer keeps it:
    // the test's own blocks must not move them, or what is measured would be the test's doing.
    QByteArray body;
    body.reserve(std::max<qint64>(bytes + 4096, 33 * 1024 * 1024));
    body += R"({"status":200,"message":"ok","data":[)";
    int count = 0;
    for (; body.size() < bytes; ++count)
        body += (count ? "," : "") + QByteArray(R"({"job_id":)") + QByteArray::number(1000 + count)
            + R"(,"job_status":1,"job_address":")" + QByteArray(40, 'a' + count % 26)
            + R"(","customer_username":"Ann","customer_phone":"+15550100","job_pickup_name":"Depot",)"
              R"("job_latitude":"52.5","job_longitude":"13.4","order_id":"A-1","has_pickup":0,"tags":"x"})";
    *records = count;
    body += "]}";
    return body;
}

// The roads that read a large reply for the caller. Each asks for the task list the peer holds and
// answers with the count of its records (of the bytes, for the body road), or 0; what the road made
// goes once the completion has run.
struct Road {
    const char *name;
    std::function<qsizetype()> read;
};

qsizetype waitForCount(const qsizetype &count)
{
    if (!waitUntil([&] { return count >= 0; }, 60000))
        return 0;
    return count;
}

QList<Road> roads()
{
    const QJsonObject parameters{{"access_token", "token"}};
    return {
        {"the task list's records", [parameters] {
             qsizetype count = -1;
             sendTasksRequest(api::viewTaskViaId, parameters, QStringLiteral("POST"),
                              [&](bool ok, const QJsonObject &, const std::optional<QList<TaskPtr>> &tasks) {
                                  count = ok && tasks ? tasks->size() : 0;
                              });
             return waitForCount(count);
         }},
        {"the whole reply as one object", [parameters] {
             qsizetype count = -1;
             NetworkingHelper::shared().sendRequest(api::viewTaskViaId, parameters, QStringLiteral("POST"),
                                                    [&](bool ok, const QJsonObject &reply) {
                                                        count = ok ? reply.value("data").toArray().size() : 0;
                                                    });
             return waitForCount(count);
         }},
        {"the reply's bytes", [parameters] {
             qsizetype count = -1;
             sendBodyRequest(api::viewTaskViaId, parameters, QStringLiteral("POST"),
                             [&](bool ok, const QJsonObject &, const QByteArray &body) { count = ok ? body.size() : 0; });
             return waitForCount(count);
         }},
    };
}

// Has the peer answer every request with a 24 MiB task list, the platform pointed at it; the body's
// size, or 0.
qint64 serveTaskList(RawHttpPeer &peer, int &records)
{
    if (!peer.isListening() || !ServerSettings::setLoopbackOverride(peer.url().toString()))
        return 0;
    Singleton::shared().setUpOnLaunch();
    QByteArray body = taskList(24 * 1024 * 1024, &records);
    const qint64 size = body.size();
    body.prepend(RawHttpPeer::head(200, {"Content-Type: application/json", "Content-Length: " + QByteArray::number(size)}));
    peer.answerWith(body);
    return size;
}

} // namespace

// What the library makes reading a large reply is its own: once the caller is done with what it
// was given, the allocator gives the pages back by its own rules (the host's settings left as they
// are). Each road prints what it kept.
TEST(HostHeapReturnChild, GivesBackWhatALargeReplyMadeOnceTheCallerIsDone)
{
    if (qEnvironmentVariableIsEmpty(kChild))
        GTEST_SKIP() << "run by HostHeap in a process of its own";
    RawHttpPeer peer;
    int expected = 0;
    const qint64 bodyBytes = serveTaskList(peer, expected);
    ASSERT_GT(bodyBytes, 0);
    const long bodyKiB = long(bodyBytes / 1024);
    for (const Road &road : roads()) {
        // The first read starts what lives on (threads, caches), so the second is the one measured.
        ASSERT_GT(road.read(), 0) << road.name;
        // Its reader ends and the main thread's loop settles before the baseline is taken.
        waitUntil([] { return false; }, 300);
        const long heldBefore = residentHeldKiB();
#ifdef __GLIBC__
        ::malloc_trim(0); // the test's own baseline
#endif
        const long before = residentKiB();
        // The reading thread ends just after the caller is done: what it made goes back as it does,
        // by the allocator's rules, which on a loaded machine may keep more for a while (a read that
        // starts while the last reader is still ending takes an arena of its own). So each read is
        // given a moment, and the least it left resident is what is judged.
        long leastKept = std::numeric_limits<long>::max();
        for (int i = 0; i < 7; ++i) {
            ASSERT_GT(road.read(), 0) << road.name;
            waitUntil([&] { return residentKiB() - before < bodyKiB; }, 1000);
            leastKept = std::min(leastKept, residentKiB() - before);
        }
        // What the library still holds is the rest, and is its own: a road that kept what it made
        // would hold one more reply for every read.
        waitUntil([&] { return residentHeldKiB() - heldBefore < bodyKiB / 4; }, 5000);
        std::printf("%s: kept at least %ld KiB of a %ld KiB body, and holds %ld KiB after 7 reads\n", road.name,
                    leastKept, bodyKiB, residentHeldKiB() - heldBefore);
        std::fflush(stdout);
    }
    peer.answerWith({});
    ServerSettings::clearLoopbackOverride();
}

TEST(HostHeapChild, PassesOverItsFreedHeapAfterALargeTaskList)
{
    if (qEnvironmentVariableIsEmpty(kChild))
        GTEST_SKIP() << "run by HostHeap in a process of its own";
#ifdef __GLIBC__
    ::mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
    std::vector<char *> blocks(64 * 1024);
    hostWorkingPass(blocks);

    RawHttpPeer peer;
    int expected = 0;
    ASSERT_GT(serveTaskList(peer, expected), 0);
    qsizetype records = -1;
    sendTasksRequest(api::viewTaskViaId, QJsonObject{{"access_token", "token"}}, QStringLiteral("POST"),
                     [&](bool ok, const QJsonObject &, const std::optional<QList<TaskPtr>> &tasks) {
                         records = ok && tasks ? tasks->size() : 0;
                     });
    ASSERT_TRUE(waitUntil([&] { return records >= 0; }, 60000));
    ASSERT_EQ(records, expected);
    peer.answerWith({});

    const long before = minorFaults();
    hostWorkingPass(blocks);
    std::printf("faults %ld\n", minorFaults() - before);
    std::fflush(stdout);
    ServerSettings::clearLoopbackOverride();
}

TEST(HostHeap, ALargeTaskListLeavesTheHostsFreedHeapResident)
{
    if (!kPlainAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks aside, so every pass faults";
    int exitCode = -1;
    const QString out = runChild(QStringLiteral("HostHeapChild"), kChild, exitCode);
    const QRegularExpressionMatch faults = QRegularExpression(QStringLiteral("faults (\\d+)")).match(out);
    ASSERT_TRUE(faults.hasMatch() && exitCode == 0) << out.toStdString();
    // Each page of the freed set given back would fault once: some 6,000 for the reply's buffer.
    EXPECT_LT(faults.captured(1).toLong(), 1000) << out.toStdString();
}

TEST(HostHeap, WhatALargeReplyMadeIsGivenBackOnceTheCallerIsDone)
{
    if (!kPlainAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks aside";
    int exitCode = -1;
    const QString out = runChild(QStringLiteral("HostHeapReturnChild"), kChild, exitCode);
    ASSERT_EQ(exitCode, 0) << out.toStdString();
    const QRegularExpression line(
        QStringLiteral("(.+): kept at least (-?\\d+) KiB of a (\\d+) KiB body, and holds (-?\\d+) KiB after 7 reads"));
    int roadsSeen = 0;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        ++roadsSeen;
        // What a road makes is several times the body. Once the caller is done, the allocator has it
        // back, and gives the pages back by its own rules: after a read, less than twice the body stays
        // resident. After seven reads the library holds less than one body: a road that kept what it
        // made would hold seven.
        const long kept = match.captured(2).toLong();
        const long body = match.captured(3).toLong();
        const long held = match.captured(4).toLong();
        EXPECT_LT(kept, 2 * body) << match.captured(1).toStdString();
        EXPECT_LT(held, body) << match.captured(1).toStdString();
    }
    EXPECT_EQ(roadsSeen, int(roads().size())) << out.toStdString();
}
