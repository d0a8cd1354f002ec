#include "support/NetTest.h"

#include "net/NSURLSession.h"

#include "kit/core/Clock.h"
#include "kit/core/Paths.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// A loopback HTTP/1.1 peer that counts connections and the requests it read whole. "/close" is read
// and then the connection closes without an answer; "/close-kept" closes a connection that answered
// before as soon as the request's head is in (as a server lets an idle connection go just as a
// request comes), and on a fresh one is read whole, its body kept in `landed`, and answered "ok";
// "/redirect" answers 302 to redirectTo; "/trickle" promises 100,000 bytes and sends one every 10 ms;
// "/declared" declares 5,000 bytes, "/large" 300,000, "/chunked" sends 3,000 in chunks without
// declaring them; any other path gets "ok", keeping the connection.
class Peer : public QTcpServer {
public:
    int connections = 0;
    QList<QByteArray> requestLines;
    QList<QByteArray> landed;
    QByteArray redirectTo;

    Peer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                auto pending = std::make_shared<QByteArray>();
                auto answered = std::make_shared<int>(0);
                connect(socket, &QTcpSocket::readyRead, socket,
                        [this, socket, pending, answered] { read(socket, *pending, *answered); });
            }
        });
    }

    QUrl url(const char *path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path)); }

private:
    void read(QTcpSocket *socket, QByteArray &pending, int &answered)
    {
        pending += socket->readAll();
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            if (answered > 0 && pending.left(pending.indexOf("\r\n")).contains(" /close-kept ")) {
                requestLines.append(pending.left(pending.indexOf("\r\n")));
                socket->close();
                return;
            }
            qsizetype length = 0;
            for (const QByteArray &line : pending.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (pending.size() < end + 4 + length)
                return;
            const QByteArray line = pending.left(pending.indexOf("\r\n"));
            const QByteArray body = pending.mid(end + 4, length);
            pending.remove(0, end + 4 + length);
            requestLines.append(line);
            if (line.contains(" /close ")) {
                socket->close();
                return;
            }
            ++answered;
            if (line.contains(" /close-kept ")) {
                landed.append(body);
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            } else if (line.contains(" /redirect")) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirectTo
                              + "\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n{\"status\": 200}");
            } else if (line.contains(" /trickle ")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
                auto *drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
                drip->start(10);
            } else if (line.contains(" /declared ")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'x'));
            } else if (line.contains(" /large ")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + QByteArray(300000, 'x'));
            } else if (line.contains(" /chunked ")) {
                QByteArray chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
                for (int i = 0; i < 3; ++i)
                    chunks += "3e8\r\n" + QByteArray(1000, 'x') + "\r\n";
                socket->write(chunks + "0\r\n\r\n");
            } else {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            }
        }
    }
};

struct Finished {
    std::mutex mutex;
    int calls = 0;
    DataTaskResult result;
};

std::shared_ptr<Finished> start(const URLRequest &request)
{
    auto finished = std::make_shared<Finished>();
    NSURLSession::shared().dataTask(request, [finished](const DataTaskResult &result) {
        std::lock_guard lock(finished->mutex);
        finished->result = result;
        ++finished->calls;
    });
    return finished;
}

bool hasFinished(const std::shared_ptr<Finished> &finished)
{
    std::lock_guard lock(finished->mutex);
    return finished->calls > 0;
}

std::shared_ptr<Finished> send(const QUrl &url, const QByteArray &method, const QByteArray &body = {})
{
    URLRequest request;
    request.url = url;
    request.method = method;
    request.body = body;
    auto finished = start(request);
    EXPECT_TRUE(waitUntil([&] { return hasFinished(finished); }));
    return finished;
}

} // namespace

// Qt's HTTP layer sends a request again when the peer closes before answering. For a request that is
// not safe to send again that would act twice (a status changed twice), so it fails instead, whether
// the connection was new or kept from an earlier request. One whose second arrival leaves what the
// first did (an object put under its key, or deleted) is sent again, and lands once.
TEST(URLSession, OnlyARequestThatMaySafelyArriveTwiceIsSentAgainWhenItsConnectionCloses)
{
    struct Case {
        QByteArray method;
        QByteArray body;
        const char *path;
        bool reusedConnection;
        bool sentAgain;
    };
    const QList<Case> cases{
        {"POST", "{\"job_status\":2}", "/close", false, false},
        {"POST", "{\"job_status\":2}", "/close", true, false},
        {"POST", {}, "/close", false, false},
        {"PATCH", "{}", "/close", false, false},
        {"POST", "{\"job_status\":2}", "/close-kept", true, false},
        {"PATCH", "{}", "/close-kept", true, false},
        {"PUT", "object", "/close-kept", true, true},
        {"DELETE", {}, "/close-kept", true, true},
        {"GET", {}, "/close-kept", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.method + " " + c.path + (c.reusedConnection ? " on a kept connection" : "")).toStdString());
        Peer peer;
        if (c.reusedConnection) {
            ASSERT_TRUE(send(peer.url("/warm"), "GET")->result.data);
        }

        const auto finished = send(peer.url(c.path), c.method, c.body);
        waitUntil([] { return false; }, 100); // a request sent again would have arrived by now
        const QByteArray line = c.method + " " + c.path + " HTTP/1.1";
        std::lock_guard lock(finished->mutex);
        EXPECT_EQ(finished->calls, 1);
        if (c.sentAgain) {
            EXPECT_EQ(peer.requestLines.count(line), 2) << "cut after its head, then sent again";
            EXPECT_EQ(peer.landed, QList<QByteArray>{c.body}) << "landed once, whole";
            EXPECT_EQ(finished->result.data, "ok");
            EXPECT_FALSE(finished->result.error);
        } else {
            EXPECT_EQ(peer.requestLines.count(line), 1);
            EXPECT_TRUE(peer.landed.isEmpty());
            EXPECT_FALSE(finished->result.response);
            EXPECT_TRUE(finished->result.error);
        }
    }
}

namespace {

// A peer that holds every request to "/hold" unanswered, until told to cut one short, and answers
// "/ok", counting them.
class HoldingPeer : public QTcpServer {
public:
    QList<QTcpSocket *> holding;
    int answered = 0;

    HoldingPeer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains(" /ok ")) {
                        holding << socket;
                        return;
                    }
                    ++answered;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                });
        });
    }
    QUrl url(const char *path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path)); }
};

// Threads that keep every core busy while they live: Qt's connection threads then run late, as on
// a loaded machine.
class Busy {
public:
    Busy()
    {
        for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~Busy()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

// Qt opens six connections to a host; a seventh request waits for one. When the peer cuts an answer
// short on another connection, Qt may fail the waiting request with that connection's error though
// none of it left. It goes again, once, and lands once.
TEST(URLSession, ARequestFailedBeforeItLeftGoesAgainAndLandsOnce)
{
    // Without the load Qt's threads keep the order that hides it.
    Busy busy;
    for (const char *cutBy : {"closed", "reset"})
        for (int round = 0; round < 25; ++round) {
            SCOPED_TRACE(QStringLiteral("the answer cut short and the connection %1, round %2").arg(QLatin1String(cutBy)).arg(round).toStdString());
            HoldingPeer peer;
            const auto ask = [&](const char *path) {
                URLRequest request;
                request.url = peer.url(path);
                request.method = "POST";
                request.body = "{}";
                return start(request);
            };
            QList<std::shared_ptr<Finished>> held;
            for (int i = 0; i < 6; ++i)
                held << ask("/hold");
            ASSERT_TRUE(waitUntil([&] { return peer.holding.size() == 6; }));
            const auto waiting = ask("/ok");
            waitUntil([] { return false; }, 20); // queued behind the six
            QTcpSocket *cut = peer.holding.first();
            cut->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nhalf");
            if (QLatin1String(cutBy) == QLatin1String("closed")) {
                cut->disconnectFromHost();
            } else {
                cut->flush();
                cut->abort();
            }
            ASSERT_TRUE(waitUntil([&] { return hasFinished(waiting) && hasFinished(held.first()); }));
            {
                std::lock_guard lock(waiting->mutex);
                EXPECT_EQ(waiting->result.data, "ok") << waiting->result.error.value_or(QString()).toStdString();
            }
            EXPECT_EQ(peer.answered, 1);
            {
                std::lock_guard lock(held.first()->mutex);
                EXPECT_TRUE(held.first()->result.error) << "the cut answer is no answer";
            }
            for (QTcpSocket *socket : std::as_const(peer.holding))
                socket->abort();
            ASSERT_TRUE(waitUntil([&] { return std::all_of(held.cbegin(), held.cend(), hasFinished); }));
            if (testing::Test::HasFailure())
                return;
        }
}

TEST(URLSession, RequestsToAnAnsweringPeerShareTheirConnections)
{
    Peer peer;
    for (const QByteArray method : {"GET", "GET", "POST", "GET"}) {
        const auto finished = send(peer.url("/ok"), method, method == "POST" ? QByteArray("{}") : QByteArray());
        std::lock_guard lock(finished->mutex);
        EXPECT_EQ(finished->result.data, "ok") << method.toStdString();
    }
    EXPECT_EQ(peer.requestLines.size(), 4);
    // A request may go out a moment before the connection the last one used is free again (a loaded
    // machine), so Qt opens another; without keep-alive each request would have its own.
    EXPECT_LT(peer.connections, int(peer.requestLines.size())) << "kept alive";
}

// A 302 turns a POST into a GET at the new address, whose answer would stand for the POST (a sync
// would then delete changes the platform never got). Only safe requests follow, and those carrying
// the token stay with their origin.
TEST(URLSession, RedirectsAreFollowedOnlyWhereThatIsSafe)
{
    Peer elsewhere;
    struct Case {
        QByteArray method;
        const char *path;
        bool toOtherOrigin;
        bool followed;
    };
    const QList<Case> cases{
        {"POST", "/redirect", true, false},
        {"POST", "/redirect", false, false},
        {"PUT", "/redirect", true, false},
        {"GET", "/redirect", true, true},
        {"GET", "/redirect?access_token=secret", true, false},
        {"GET", "/redirect?access_token=secret", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.path + (c.toOtherOrigin ? " to another host" : " to its origin"));
        Peer peer;
        peer.redirectTo = c.toOtherOrigin
            ? QStringLiteral("http://localhost:%1/ok").arg(elsewhere.serverPort()).toLatin1()
            : peer.url("/ok").toString().toLatin1();
        elsewhere.requestLines.clear();
        const auto finished = send(peer.url(c.path), c.method, c.method == "GET" ? QByteArray() : QByteArray("{}"));
        std::lock_guard lock(finished->mutex);
        if (c.followed) {
            EXPECT_EQ(finished->result.data, "ok");
        } else {
            EXPECT_FALSE(finished->result.data) << "the redirect's own body is no answer";
            EXPECT_TRUE(finished->result.error);
            EXPECT_TRUE(elsewhere.requestLines.isEmpty());
            EXPECT_EQ(peer.requestLines.size(), 1);
        }
    }
}

// Each byte keeps the idle time-out away; the deadline ends the request all the same.
TEST(URLSession, ATricklingPeerMeetsTheDeadline)
{
    Peer peer;
    URLRequest request;
    request.url = peer.url("/trickle");
    request.timeoutInterval = 5;
    request.deadlineInterval = 30;
    const auto finished = start(request);
    for (int second = 0; second < 29; ++second) {
        waitUntil([] { return false; }, 30); // a few bytes arrive
        kit::Clock::advance(1);
    }
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(hasFinished(finished)) << "bytes keep arriving and the deadline is not yet there";
    kit::Clock::advance(2);
    ASSERT_TRUE(waitUntil([&] { return hasFinished(finished); }));
    std::lock_guard lock(finished->mutex);
    EXPECT_FALSE(finished->result.data);
    ASSERT_TRUE(finished->result.error);
    EXPECT_TRUE(finished->result.error->contains("TimeoutError"));
}

// The session's end (the process's, or a test's reset) ends what is still running as a failure, each
// transfer with its completion: no worker waits for an answer for ever, and a download leaves no part
// of its file behind.
TEST(URLSession, ATransferStillRunningWhenTheSessionEndsFailsWithItsCompletion)
{
    Peer peer;
    URLRequest request;
    request.url = peer.url("/trickle");
    const auto data = start(request);
    std::atomic<int> downloads = 0;
    DownloadTaskResult download;
    NSURLSession::shared().downloadTask(request, 1024 * 1024, [&](const DownloadTaskResult &r) {
        download = r;
        ++downloads;
    });
    const auto partials = [] {
        return QDir(kit::Paths::tmp()).entryInfoList({QStringLiteral("download-*")}, QDir::Files | QDir::Hidden);
    };
    // Both are out, their bodies coming a byte at a time; the download's file stands.
    ASSERT_TRUE(waitUntil([&] { return peer.requestLines.size() == 2; }));
    ASSERT_EQ(partials().size(), 1);
    EXPECT_FALSE(hasFinished(data));

    kit::Shared::resetAllForTests();
    EXPECT_EQ(downloads.load(), 1);
    EXPECT_FALSE(download.filePath);
    EXPECT_TRUE(download.error);
    EXPECT_TRUE(partials().isEmpty()) << "the part of the file that came is left";
    std::lock_guard lock(data->mutex);
    EXPECT_EQ(data->calls, 1);
    EXPECT_FALSE(data->result.data);
    EXPECT_TRUE(data->result.error);
}

TEST(URLSession, ReplyBodiesStopAtTheirLimit)
{
    Peer peer;
    kit::UserDefaults::standard().setInteger(NSURLSession::maxReplyBytesKey, 2000);
    for (const char *path : {"/declared", "/chunked"}) {
        SCOPED_TRACE(path);
        const auto finished = send(peer.url(path), "GET");
        std::lock_guard lock(finished->mutex);
        EXPECT_FALSE(finished->result.data);
        ASSERT_TRUE(finished->result.error);
        EXPECT_TRUE(finished->result.error->contains("larger than 2000 bytes"));
    }
    EXPECT_EQ(send(peer.url("/ok"), "GET")->result.data, "ok");
    kit::UserDefaults::standard().remove(NSURLSession::maxReplyBytesKey);
    EXPECT_EQ(NSURLSession::maxReplyBytes(), NSURLSession::defaultMaxReplyBytes);
}

// glibc serves a block of the host's from its heap once a freed mapping that large has raised its
// threshold; had the library fixed the threshold, every such block would be a fresh mapping, paid
// for at each allocation. Large bodies read and let go leave that as glibc keeps it.
TEST(URLSession, TheHostsAllocatorIsLeftAsGlibcKeepsIt)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    constexpr size_t kBlock = 256 * 1024;
    void *volatile prime = std::malloc(kBlock);
    std::free(prime);
    Peer peer;
    for (int i = 0; i < 2; ++i) {
        const auto finished = send(peer.url("/large"), "GET");
        std::lock_guard lock(finished->mutex);
        ASSERT_TRUE(finished->result.data);
        EXPECT_EQ(finished->result.data->size(), 300000);
    }
    const size_t mapped = mallinfo2().hblks;
    void *volatile block = std::malloc(kBlock);
    EXPECT_EQ(mallinfo2().hblks, mapped) << "the host's block was mapped afresh";
    std::free(block);
#endif
}
