// One 30 MB reply (under the 32 MB cap) through NetworkingHelper::sendRequest, from a server in a
// child process so that only the client's memory is counted. The goal: the process's peak resident
// memory while the reply is read into task records stays under 4x the body above where it started,
// and what it holds once the completion has run goes back near where it started. LargeReply takes
// the whole reply as one QJsonObject and reads the records from it, on the main thread, whose blocks
// the allocator keeps for that thread by its own rules; LargeReplyObject takes the object and only
// looks into it, so what it keeps is the library's alone; LargeReplyBytes, as a caller
// that only needs the records, takes its bytes (sendBodyRequest) and reads them in place;
// LargeReplySync gets the same body as the answer to one task's offline changes (the sync pass's
// road), which is judged and dropped; LargeTaskList, as the task by id is asked for, gets the
// records read from the bytes a few tasks at a time. And the host's own memory, which the library
// leaves as it found it: a 256 KB block allocated, touched and freed before the library has read any
// reply and after a large one costs the same; and a host that keeps its freed working set (80 MiB in
// small blocks, its trim threshold at 512 MiB) passes over it as fast after a large reply as without
// one (a trim of the whole heap would hand those pages back, and so would a reply read into those
// freed blocks whose pages are given back as it is read: the pass would fault every one in).
#include "RatioReporter.h"

#include "model/TasksAssignedToDate.h"
#include "net/MainThreadRequests.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"

#include "kit/core/Analytics.h"
#include "kit/core/Reachability.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <malloc.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 kBodyBytes = 30 * 1024 * 1024;
const QString kPath = QStringLiteral("ostrel/large_reply");

qint64 g_bodyBytes = 0;

// A day of tasks as the platform sends it, padded with tasks to the size.
std::string makeBody()
{
    std::string body;
    // One block past the most glibc raises its thresholds to: building the body must not move
    // them, or what is measured after would be the bench's own doing.
    body.reserve(33 * 1024 * 1024);
    body = R"({"status":200,"message":"Success","data":[)";
    for (int i = 0; body.size() < size_t(kBodyBytes) - 2048; ++i) {
        if (i)
            body += ',';
        body += R"({"job_id":)" + std::to_string(1'000'000 + i)
            + R"(,"job_status":1,"job_type":0,"customer_username":"Customer )" + std::to_string(i)
            + R"(","job_address":")" + std::to_string(i % 400)
            + R"( Long Street, Some Suburb, Some City","job_latitude":"30.7333","job_longitude":"76.7794",)"
              R"("job_pickup_datetime":"2026-12-16 09:30:00","job_delivery_datetime":"2026-12-16 10:30:00",)"
              R"("customer_phone":"+911234567890","customer_email":"customer@example.com",)"
              R"("job_description":"Leave the parcel with the neighbour if nobody answers.","has_pickup":1,)"
              R"("fields":{"custom_field":[{"label":"Weight","data_type":"Number","data":"12"}]}})";
    }
    body += "]}";
    return body;
}

// Answers every connection with the body, then closes it. Runs in the child until it is killed.
[[noreturn]] void serve(int listener)
{
    const std::string body = makeBody();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        for (const std::string *part : {&head, &body}) {
            size_t sent = 0;
            while (sent < part->size()) {
                const ssize_t n = ::write(client, part->data() + sent, part->size() - sent);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
        ::shutdown(client, SHUT_WR);
        while (::read(client, buffer, sizeof buffer) > 0) {
        }
        ::close(client);
    }
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Sends the request; the completion sets the count of records, or -1.
using Send = std::function<void(qsizetype &tasks, QEventLoop &loop)>;

void measure(benchmark::State &state, const Send &send)
{
    double peakOverBody = 0;
    double retainedMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        ::malloc_trim(0);
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();

        QEventLoop loop;
        qsizetype tasks = -1;
        send(tasks, loop);
        loop.exec();

        state.PauseTiming();
        // What the request leaves for the loop to finish (the reply's deletion, a trim), posted
        // from the session's thread just after the answer.
        QEventLoop settle;
        QTimer::singleShot(100, &settle, &QEventLoop::quit);
        settle.exec();
        if (tasks <= 0) {
            state.SkipWithError("the reply did not arrive");
            return;
        }
        const qint64 peak = statusKiB("VmHWM:");
        const qint64 after = statusKiB("VmRSS:");
        peakOverBody = std::max(peakOverBody, double(peak - before) * 1024 / double(g_bodyBytes));
        retainedMiB = std::max(retainedMiB, double(after - before) / 1024);
        state.ResumeTiming();
    }
    state.counters["bodyMiB"] = double(g_bodyBytes) / (1024 * 1024);
    state.counters["peakOverBody"] = peakOverBody;
    state.counters["retainedMiB"] = retainedMiB;
}

// The whole reply as one QJsonObject (sendRequest), its tasks read from there into records.
void LargeReply(benchmark::State &state)
{
    measure(state, [](qsizetype &tasks, QEventLoop &loop) {
        drovel::NetworkingHelper::shared().sendRequest(
            kPath, {{"access_token", "token"}}, QStringLiteral("GET"), [&](bool success, const QJsonObject &reply) {
                QList<drovel::TaskPtr> records;
                for (const QJsonValue &task : reply.value(QStringLiteral("data")).toArray())
                    records << drovel::TasksAssignedToDate::initWithJSON(task.toObject());
                tasks = success ? records.size() : -1;
                loop.quit();
            });
    });
}

// The whole reply as one QJsonObject, which the caller only looks into: what is kept after it is
// what the library itself leaves resident, the records a caller makes on its own thread aside.
void LargeReplyObject(benchmark::State &state)
{
    measure(state, [](qsizetype &tasks, QEventLoop &loop) {
        drovel::NetworkingHelper::shared().sendRequest(
            kPath, {{"access_token", "token"}}, QStringLiteral("GET"), [&](bool success, const QJsonObject &reply) {
                tasks = success ? reply.value(QStringLiteral("data")).toArray().size() : -1;
                loop.quit();
            });
    });
}

// The reply's bytes (sendBodyRequest), read in place into the task records.
void LargeReplyBytes(benchmark::State &state)
{
    measure(state, [](qsizetype &tasks, QEventLoop &loop) {
        drovel::sendBodyRequest(kPath, {{"access_token", "token"}}, QStringLiteral("GET"),
                                [&](bool success, const QJsonObject &, const QByteArray &body) {
                                    const QList<drovel::TaskPtr> records = drovel::TasksAssignedToDate::listFromReply(body);
                                    tasks = success ? records.size() : -1;
                                    loop.quit();
                                });
    });
}

// The sync road: one task's offline changes sent, the same body as its answer, judged as the sync
// pass judges it. "tasks" is 1 once an answer was read.
void LargeReplySync(benchmark::State &state)
{
    const QJsonObject changes{{"statuses", QJsonArray{QJsonObject{{"job_status", 1}}}}};
    measure(state, [&changes](qsizetype &tasks, QEventLoop &loop) {
        drovel::NetworkingHelper::shared().updateOfflineData(
            1'000'000, changes, [&](const std::optional<QJsonObject> &reply) {
                const auto verdict = drovel::OfflineDataModel::judgeOfflineReply(reply, 1'000'000);
                tasks = reply && verdict.sent ? 1 : -1;
                loop.quit();
            });
    });
}

// The records of the task list's "data" (sendTasksRequest), as the task by id is read.
void LargeTaskList(benchmark::State &state)
{
    measure(state, [](qsizetype &tasks, QEventLoop &loop) {
        drovel::sendTasksRequest(kPath, {{"access_token", "token"}}, QStringLiteral("POST"),
                                 [&](bool success, const QJsonObject &, const std::optional<QList<drovel::TaskPtr>> &read) {
                                     tasks = success && read ? read->size() : -1;
                                     loop.quit();
                                 });
    });
}

// A block of the host's, as large as a view's shadow picture: allocated, every page touched, freed.
void hostBlocks(benchmark::State &state)
{
    constexpr size_t kBlock = 256 * 1024;
    for (auto _ : state) {
        auto *block = static_cast<char *>(std::malloc(kBlock));
        for (size_t i = 0; i < kBlock; i += 4096)
            block[i] = char(i);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

// Registered first, so it runs before the library has read any reply.
void HostBlockBefore(benchmark::State &state)
{
    hostBlocks(state);
}

void HostBlockAfterLargeReply(benchmark::State &state)
{
    QEventLoop loop;
    bool answered = false;
    drovel::NetworkingHelper::shared().updateOfflineData(
        1'000'000, QJsonObject{{"statuses", QJsonArray{QJsonObject{{"job_status", 1}}}}},
        [&](const std::optional<QJsonObject> &reply) {
            answered = reply.has_value();
            loop.quit();
        });
    loop.exec();
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();
    if (!answered) {
        state.SkipWithError("the reply did not arrive");
        return;
    }
    hostBlocks(state);
}

// The host's working set: small blocks allocated, every page touched, and freed, kept by the
// allocator for the next pass as the host asked.
constexpr size_t kWorkingBlock = 1024;
constexpr size_t kWorkingSetBytes = 80u * 1024 * 1024;
char *g_working[kWorkingSetBytes / kWorkingBlock];

void hostWorkingPass()
{
    for (char *&block : g_working) {
        block = static_cast<char *>(std::malloc(kWorkingBlock));
        block[0] = 1;
        block[kWorkingBlock - 1] = 1;
    }
    benchmark::ClobberMemory();
    for (char *block : g_working)
        std::free(block);
}

void settle()
{
    QEventLoop settle;
    QTimer::singleShot(100, &settle, &QEventLoop::quit);
    settle.exec();
}

// One pass over the host's freed working set per iteration, after a large task list when asked.
long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void hostWorkingSet(benchmark::State &state, bool afterLargeReply)
{
    ::mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    hostWorkingPass(); // the set the host keeps freed
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (afterLargeReply) {
            QEventLoop loop;
            qsizetype tasks = -1;
            drovel::sendTasksRequest(kPath, {{"access_token", "token"}}, QStringLiteral("POST"),
                                     [&](bool success, const QJsonObject &, const std::optional<QList<drovel::TaskPtr>> &read) {
                                         tasks = success && read ? read->size() : -1;
                                         loop.quit();
                                     });
            loop.exec();
            if (tasks <= 0) {
                state.SkipWithError("the reply did not arrive");
                return;
            }
        }
        settle();
        const long before = minorFaults();
        state.ResumeTiming();
        hostWorkingPass();
        state.PauseTiming();
        faults += minorFaults() - before;
        state.ResumeTiming();
    }
    // Pages the pass had to fault in again: what a trim of the host's heap would have handed back.
    state.counters["pageFaults"] = double(faults) / double(state.iterations());
}

void HostWorkingSetAlone(benchmark::State &state)
{
    hostWorkingSet(state, false);
}

void HostWorkingSetAfterLargeReply(benchmark::State &state)
{
    hostWorkingSet(state, true);
}

BENCHMARK(HostBlockBefore)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LargeReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LargeReplyObject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LargeReplyBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LargeReplySync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(LargeTaskList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(HostBlockAfterLargeReply)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Last: the host's trim threshold, once set, holds for the rest of the process.
BENCHMARK(HostWorkingSetAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(HostWorkingSetAfterLargeReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The server first, before any thread exists, so the child is a plain copy.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    g_bodyBytes = qint64(makeBody().size());
    ::malloc_trim(0);
    const pid_t server = ::fork();
    if (server == 0)
        serve(listener);
    ::close(listener);

    QTemporaryDir home;
    qputenv("DROVEL_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kit::Analytics::setMemoryOnly(true);
    kit::Reachability::shared().force(true);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
    if (!drovel::ServerSettings::setLoopbackOverride(base)) {
        std::fprintf(stderr, "the server address was refused\n");
        ::kill(server, SIGKILL);
        return 1;
    }
    drovel::Singleton::shared().setUpOnLaunch();
    drovel::SessionSecrets::setAccessToken(QStringLiteral("token"));
    auto agent = std::make_shared<drovel::FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    drovel::Singleton::shared().fleetDetails = agent;
    std::printf("goal: peak under 4x the body; memory given back after the completion; the host's heap left alone\n");
    RatioReporter reporter([](const RatioReporter &r) {
        if (const auto kept = r.counter("LargeReplySync", "retainedMiB"))
            std::printf("sync road, kept after the reply: %.1f MiB (goal: under 20)\n", *kept);
        if (const auto peak = r.counter("LargeTaskList", "peakOverBody"))
            std::printf("task list read in parts, peak: %.2fx the body (goal: under 4x)\n", *peak);
        r.printRatio("host's 256 KB block after a large reply / before any (goal: about 1x)",
                     "HostBlockAfterLargeReply", "HostBlockBefore");
        r.printRatio("host's pass over its freed 80 MiB after a large reply / without one (goal: 1x within noise)",
                     "HostWorkingSetAfterLargeReply", "HostWorkingSetAlone");
        for (const char *road : {"LargeReply", "LargeReplyObject", "LargeReplyBytes", "LargeReplySync", "LargeTaskList"})
            if (const auto kept = r.counter(road, "retainedMiB"))
                std::printf("%s, resident after the reply over before it: %.1f MiB\n", road, *kept);
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    return 0;
}
