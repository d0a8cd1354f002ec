/*
 * Runs file downloads against local servers and checks what the completion receives, what the
 * error banner shows and which temporary files remain. A download goes to a temporary file, and
 * the caller moves it to its destination; a file already at the destination ends the call without
 * a request. Some tests wait for the completion in a nested event loop, while others keep a
 * request unanswered and then cancel it, let it time out or end its session. Two clocks are in
 * play: waiting for sockets takes real time, while the idle time-out follows the kit clock that
 * the tests advance by hand.
 */
#include "PlatformSim.h"
#include "net/FileDownloads.h"
#include "state/SessionEpoch.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/ErrorView.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace drovel;
using drovel::sim::Failure;

namespace {
// The message the error banner shows now, once the main queue has run; empty without a banner.
QString bannerText()
{
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

// Turns the callback interface into a blocking call. An empty source or destination is passed on
// as it is, so refusals can be tested the same way as real transfers.
Singleton::FileDownload download(const std::optional<QUrl> &source, const std::optional<QUrl> &destination)
{
    std::optional<Singleton::FileDownload> result;
    QEventLoop loop;
    Singleton::downloadFileIfNeeded(source, destination, [&](const Singleton::FileDownload &r) {
        result = r;
        loop.quit();
    });
    // The completion may already have run inside the call, for example when the file is there. A
    // quit sent before exec has no effect, so entering the loop then would sit out the full ten
    // seconds.
    if (!result) {
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(result) << "the completion ran";
    return result.value_or(Singleton::FileDownload{});
}

// A file that cannot be opened reads as empty, so a comparison with expected text fails rather
// than crashes.
QByteArray contents(const QUrl &url)
{
    QFile f(url.toLocalFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop until pred holds; false after limitMs of real time.
bool eventually(const std::function<bool()> &pred, int limitMs = 10'000)
{
    QDeadlineTimer deadline(limitMs);
    // Short nested loops of 2 ms let sockets, timers and queued calls make progress between
    // checks. The final check after the loop also catches a condition that came true in the last
    // slice.
    while (!pred() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pred();
}

// Downloads in progress or finished, in the temporary folder.
QStringList downloadFiles()
{
    return QDir(kit::Paths::tmp()).entryList({QStringLiteral("download-*")}, QDir::Files);
}

QUrl destination(const QString &name)
{
    return QUrl::fromLocalFile(Singleton::agentFilePath(name));
}

// A download started now, and what its completion received.
struct Running {
    // Counts completions instead of just noting one, so a test can also detect a second call.
    int calls = 0;
    Singleton::FileDownload result;

    explicit Running(const QUrl &source)
    {
        // The callback writes through this, so the object has to stay at one address for as long
        // as the completion can still run.
        Singleton::downloadFileIfNeeded(source, destination(source.fileName()), [this](const Singleton::FileDownload &r) {
            result = r;
            ++calls;
        });
    }
    bool finished() { return eventually([this] { return calls > 0; }); }
};

// A download of "files/held.pdf" the stand-in holds unanswered.
struct HeldDownload {
    sim::PlatformSim sim;
    std::unique_ptr<Running> running;

    bool start()
    {
        if (!sim.start())
            return false;
        sim.setFailure(QStringLiteral("files/held.pdf"), Failure::timeout);
        running = std::make_unique<Running>(QUrl(sim.baseUrl() + "files/held.pdf"));
        return eventually([this] { return sim.heldCount() == 1; });
    }
};

// Answers any request with a body of the given size and no declared length: the body ends when the
// connection closes.
class UndeclaredLengthServer : public QTcpServer {
public:
    explicit UndeclaredLengthServer(qint64 bytes)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this, bytes] {
            // One signal can stand for several waiting connections, so the queue is emptied here.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] {
                    socket->readAll();
                    // Without a Content-Length the client cannot refuse the body from its headers
                    // and has to count bytes as they arrive.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n"
                                  + QByteArray(bytes, 'y'));
                    // Closing waits for the pending bytes to be written, so the whole body can go
                    // out before the end of the connection marks its end.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString &name) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(name)); }
};
} // namespace

TEST(Download, FromALoopbackServer)
{
    QHttpServer server;
    int hits = 0;
    server.route("/manual.pdf", [&hits] {
        ++hits;
        return QByteArray("%PDF-1.4 test document");
    });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    ASSERT_NE(port, 0);
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const QUrl destination = QUrl::fromLocalFile(Singleton::agentFilePath("manual.pdf"));

    const auto fetched = download(base.resolved(QUrl("/manual.pdf")), destination);
    EXPECT_TRUE(fetched.done);
    EXPECT_FALSE(fetched.alreadyThere);
    EXPECT_EQ(fetched.httpStatus, 200);
    ASSERT_TRUE(fetched.fileURL);
    EXPECT_EQ(contents(*fetched.fileURL), "%PDF-1.4 test document");
    // The result names the temporary file. Until the caller moves it, the destination is still
    // empty and a repeated call would fetch again.
    EXPECT_NE(fetched.fileURL, destination) << "moving it is the caller's work";
    EXPECT_EQ(bannerText(), "");

    // Once the file is where it belongs, nothing is fetched.
    ASSERT_TRUE(QFile::rename(fetched.fileURL->toLocalFile(), destination.toLocalFile()));
    const auto again = download(base.resolved(QUrl("/manual.pdf")), destination);
    EXPECT_TRUE(again.done);
    EXPECT_TRUE(again.alreadyThere);
    EXPECT_EQ(again.fileURL, destination);
    // The counter is the proof that the second call sent no request: it is still 1 from the first.
    EXPECT_EQ(hits, 1);

    // A missing file is a failure, reported and shown.
    const auto missing = download(base.resolved(QUrl("/missing.pdf")), QUrl::fromLocalFile(Singleton::agentFilePath("m.pdf")));
    EXPECT_FALSE(missing.done);
    // The server has no route for this path and answers 404. The status is passed on, but the body
    // of the error page is not offered as a file.
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_FALSE(missing.fileURL);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(bannerText(), *missing.error);
}

TEST(Download, OfflineAndUnsupportedAddresses)
{
    kit::Reachability::shared().force(false);
    const auto offline = download(QUrl("http://127.0.0.1:1/x"), QUrl::fromLocalFile(Singleton::agentFilePath("x")));
    EXPECT_FALSE(offline.done);
    EXPECT_FALSE(offline.fileURL);
    // Being offline is told apart from a failed download: the result carries no error text,
    // although the banner still informs the user.
    EXPECT_FALSE(offline.error);
    EXPECT_EQ(bannerText(), unableToConnectText());
    // Restored before the next cases, so that their refusals come from the address and not from
    // the missing connection.
    kit::Reachability::shared().force(true);

    // No address, a local file and a bundled resource are refused alike: the source has to be
    // present and has to be a web address.
    for (const auto &source : {std::optional<QUrl>(), std::optional<QUrl>(QUrl::fromLocalFile("/etc/hostname")),
                               std::optional<QUrl>(QUrl("qrc:/drovel/Info.json"))}) {
        const auto refused = download(source, QUrl::fromLocalFile(Singleton::agentFilePath("y")));
        EXPECT_FALSE(refused.done);
        EXPECT_FALSE(refused.fileURL);
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(bannerText(), *refused.error);
    }
}

TEST(Download, TheSizeLimitIsASettingOfAHundredMegabytesByDefault)
{
    auto &defaults = kit::UserDefaults::standard();
    EXPECT_EQ(FileDownloads::maxBytes(), 100ll * 1024 * 1024);
    defaults.setInteger(FileDownloads::maxBytesKey, 4096);
    EXPECT_EQ(FileDownloads::maxBytes(), 4096);
    // Zero and negative settings fall back to the default, so a bad value can neither block all
    // downloads nor lift the limit.
    for (const qint64 unusable : {0ll, -1ll}) {
        defaults.setInteger(FileDownloads::maxBytesKey, unusable);
        EXPECT_EQ(FileDownloads::maxBytes(), FileDownloads::defaultMaxBytes) << unusable;
    }
    defaults.setString(FileDownloads::maxBytesKey, QStringLiteral("4096"));
    EXPECT_EQ(FileDownloads::maxBytes(), FileDownloads::defaultMaxBytes) << "text is no limit";
}

// Declared or not, a body past the limit stops the download, is reported and leaves no file.
TEST(Download, ABodyPastTheSizeLimitStopsAndLeavesNothingBehind)
{
    sim::PlatformSim sim;
    ASSERT_TRUE(sim.start());
    UndeclaredLengthServer undeclared(1024 * 1024);
    kit::UserDefaults::standard().setInteger(FileDownloads::maxBytesKey, 100'000);

    const auto within = download(QUrl(sim.baseUrl() + "files/within.pdf?bytes=100000"), destination("within.pdf"));
    ASSERT_TRUE(within.done);
    EXPECT_EQ(contents(*within.fileURL).size(), 100'000) << "exactly the limit is allowed";
    // A finished download also sits in the temporary folder. Removing it lets the empty listing at
    // the end speak for the refused ones.
    QFile::remove(within.fileURL->toLocalFile());

    // The first source is one byte over the limit, which tests the boundary; the second sends
    // 1,048,576 bytes without announcing them.
    for (const QUrl &source : {QUrl(sim.baseUrl() + "files/over.pdf?bytes=100001"), undeclared.url("endless.bin")}) {
        const auto over = download(source, destination(source.fileName()));
        EXPECT_FALSE(over.done) << source.toString().toStdString();
        EXPECT_FALSE(over.fileURL);
        ASSERT_TRUE(over.error);
        EXPECT_TRUE(over.error->contains("larger than 100000 bytes")) << over.error->toStdString();
        // A query can carry signatures or other private values, so the message shown to the user
        // must leave it out.
        EXPECT_FALSE(over.error->contains("bytes=")) << "no query in the message";
        EXPECT_EQ(bannerText(), *over.error);
    }
    EXPECT_EQ(downloadFiles(), QStringList());
}

// A download that never finishes is a session transfer: log-out cancels it, and it has the idle
// time-out on the kit clock. Either way the partial file goes.
TEST(Download, LogOutCancelsARunningDownload)
{
    HeldDownload held;
    ASSERT_TRUE(held.start());
    Running &running = *held.running;

    Singleton::shared().cancelRunningRequests();
    ASSERT_TRUE(running.finished());
    EXPECT_FALSE(running.result.done);
    EXPECT_FALSE(running.result.fileURL);
    ASSERT_TRUE(running.result.error);
    EXPECT_TRUE(running.result.error->contains("OperationCanceledError")) << running.result.error->toStdString();
    EXPECT_EQ(downloadFiles(), QStringList());
    // Cancelling also makes the network reply finish, yet the caller must hear of the end just
    // once.
    EXPECT_EQ(running.calls, 1);
}

TEST(Download, AnIdleDownloadFailsAfterAMinuteOnTheClock)
{
    HeldDownload held;
    ASSERT_TRUE(held.start());
    Running &running = *held.running;
    kit::Dispatch::drainMain();

    kit::Clock::advance(59.9);
    kit::Dispatch::drainMain();
    // The 200 ms are real time, in which a failure that came too early would show up. The kit
    // clock stands at 59.9 seconds meanwhile.
    EXPECT_FALSE(eventually([&] { return running.calls > 0; }, 200)) << "still within the time-out";

    // This brings the kit clock to 60 seconds after the start, which is where the idle time-out
    // falls.
    kit::Clock::advance(0.1);
    ASSERT_TRUE(running.finished());
    EXPECT_FALSE(running.result.done);
    ASSERT_TRUE(running.result.error);
    EXPECT_TRUE(running.result.error->contains("TimeoutError")) << running.result.error->toStdString();
    EXPECT_EQ(downloadFiles(), QStringList());
}

// A file fetched for a session that ended while it came is neither handed on nor kept for the next.
TEST(Download, AFileFetchedForASessionThatEndedIsNeitherHandedOnNorKept)
{
    HeldDownload held;
    ASSERT_TRUE(held.start());
    Running &running = *held.running;
    // The session has to end before the answer is released; otherwise this would be an ordinary
    // successful download.
    SessionEpoch::advance();
    held.sim.setFailure(QStringLiteral("files/held.pdf"), std::nullopt);
    held.sim.answerHeld(sim::SimReply{200, "%PDF-1.4 the last agent's", "application/pdf"});
    // The reply is a complete 200, so the ended session is the reason for the silence. The
    // completion does not run even with an error, and callers cannot count on it after a session
    // change.
    EXPECT_FALSE(eventually([&] { return running.calls > 0; }, 500));
    EXPECT_EQ(downloadFiles(), QStringList());
    EXPECT_FALSE(QFile::exists(destination("held.pdf").toLocalFile()));
}
