#include "support/NetTest.h"

#include "net/NSURLSession.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <memory>
#include <mutex>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// A loopback HTTP/1.1 peer that counts connections and the requests it read whole. "/close" is read
// and then the connection closes without an answer; any other path gets "ok", keeping the connection.
class Peer : public QTcpServer {
public:
    int connections = 0;
    QList<QByteArray> requestLines;

    Peer()
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                auto pending = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] { read(socket, *pending); });
            }
        });
    }

    QUrl url(const char *path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path)); }

private:
    void read(QTcpSocket *socket, QByteArray &pending)
    {
        pending += socket->readAll();
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : pending.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (pending.size() < end + 4 + length)
                return;
            const QByteArray line = pending.left(pending.indexOf("\r\n"));
            pending.remove(0, end + 4 + length);
            requestLines.append(line);
            if (line.contains(" /close ")) {
                socket->close();
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        }
    }
};

struct Finished {
    std::mutex mutex;
    int calls = 0;
    DataTaskResult result;
};

std::shared_ptr<Finished> send(const QUrl &url, const QByteArray &method, const QByteArray &body = {})
{
    auto finished = std::make_shared<Finished>();
    URLRequest request;
    request.url = url;
    request.method = method;
    request.body = body;
    NSURLSession::shared().dataTask(request, [finished](const DataTaskResult &result) {
        std::lock_guard lock(finished->mutex);
        finished->result = result;
        ++finished->calls;
    });
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(finished->mutex);
        return finished->calls > 0;
    }));
    return finished;
}

} // namespace

// Qt's HTTP layer sends a request again when the peer closes before answering. For a request that is
// not safe to repeat that would act twice (a status changed twice), so it fails instead, whether
// the connection was new or kept from an earlier request.
TEST(URLSession, ARequestNotSafeToRepeatReachesAClosingPeerOnce)
{
    struct Case {
        QByteArray method;
        QByteArray body;
        bool reusedConnection;
    };
    const QList<Case> cases{
        {"POST", "{\"job_status\":2}", false}, {"POST", "{\"job_status\":2}", true}, {"POST", {}, false},
        {"PUT", "object", true},               {"PATCH", "{}", false},              {"DELETE", {}, true},
    };
    for (const Case &c : cases) {
        const std::string name = (c.method + (c.reusedConnection ? " on a kept connection" : "")).toStdString();
        Peer peer;
        if (c.reusedConnection) {
            ASSERT_TRUE(send(peer.url("/warm"), "GET")->result.data) << name;
        }

        const auto finished = send(peer.url("/close"), c.method, c.body);
        waitUntil([] { return false; }, 100); // a request sent again would have arrived by now
        EXPECT_EQ(peer.requestLines.count(c.method + " /close HTTP/1.1"), 1) << name;
        std::lock_guard lock(finished->mutex);
        EXPECT_EQ(finished->calls, 1) << name;
        EXPECT_FALSE(finished->result.response) << name;
        EXPECT_TRUE(finished->result.error) << name;
    }
}

TEST(URLSession, RequestsToAnAnsweringPeerShareOneConnection)
{
    Peer peer;
    for (const QByteArray method : {"GET", "GET", "POST", "GET"}) {
        const auto finished = send(peer.url("/ok"), method, method == "POST" ? QByteArray("{}") : QByteArray());
        std::lock_guard lock(finished->mutex);
        EXPECT_EQ(finished->result.data, "ok") << method.toStdString();
    }
    EXPECT_EQ(peer.requestLines.size(), 4);
    EXPECT_EQ(peer.connections, 1) << "kept alive";
}
