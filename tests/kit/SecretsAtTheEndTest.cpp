// A secret removed stays removed however the process that removed it ends, and that process ends,
// whatever the keyring does. Each trial runs in processes of their own (drovel-secrets-child).
#include "support/TestEnvironment.h"

#include "kit/core/SecureStore.h"
#include "kit/core/Shared.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <arpa/inet.h>
#include <cstddef>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// Only to tell a hang from a slow machine: far beyond any keyring's bound.
constexpr int kHangMs = 60000;

struct Child {
    QString home;
    QString keyring; // the stand-in's folder; empty: the system's keyring
    QString bus = QStringLiteral("unix:path=/nonexistent");
    int keyringWaitMs = 0; // 0: the store's own bound

    void start(QProcess &process, const QStringList &arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DROVEL_HOME"), home);
        environment.insert(QStringLiteral("DROVEL_SECRETS"), QStringLiteral("keyring"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        if (keyringWaitMs > 0)
            environment.insert(QStringLiteral("DROVEL_KEYRING_WAIT_MS"), QString::number(keyringWaitMs));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.warning=false"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList all = arguments;
        if (!keyring.isEmpty())
            all << QStringLiteral("--keyring") << keyring;
        process.start(QStringLiteral(DROVEL_SECRETS_CHILD), all);
    }

    // What a fresh start reads: "none", "value:...", or why it could not tell.
    QString freshRead(int withinMs = kHangMs) const
    {
        QProcess reader;
        start(reader, {QStringLiteral("--read")});
        if (!reader.waitForFinished(withinMs)) {
            reader.kill();
            reader.waitForFinished();
            return QStringLiteral("the reader never ended");
        }
        return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    }
};

bool saidRemoved(QProcess &process)
{
    while (!process.canReadLine())
        if (!process.waitForReadyRead(kHangMs))
            return false;
    return process.readLine().trimmed() == "removed";
}

} // namespace

TEST(SecureStore, ARemovalHoldsAndTheProcessEndsWhateverTheKeyringAndTheEnd)
{
    const QString keyrings[] = {QStringLiteral("system"), QStringLiteral("stand-in")};
    const QString changes[] = {QStringLiteral("together"), QStringLiteral("apart")};
    const QString ends[] = {QStringLiteral("runs-on"), QStringLiteral("normally"), QStringLiteral("at-once")};
    int trial = 0;
    for (const QString &keyring : keyrings) {
        for (const QString &change : changes) {
            for (const QString &end : ends) {
                const QString row = keyring + QLatin1Char(' ') + change + QLatin1Char(' ') + end;
                SCOPED_TRACE(row.toStdString());
                const QString folder = drovel::test::testHome() + QStringLiteral("/trial-%1").arg(++trial);
                const Child child{folder + QStringLiteral("/home"),
                                  keyring == QLatin1String("system") ? QString() : folder + QStringLiteral("/keyring")};
                ASSERT_TRUE(QDir().mkpath(child.home));

                QProcess changer;
                child.start(changer, {QStringLiteral("--change"), change, QStringLiteral("--end"), end});
                EXPECT_TRUE(saidRemoved(changer));
                if (end == QLatin1String("runs-on")) {
                    EXPECT_EQ(child.freshRead().toStdString(), "none") << "while the remover runs on";
                    changer.closeWriteChannel();
                }
                const bool ended = changer.waitForFinished(kHangMs);
                if (!ended) {
                    changer.kill();
                    changer.waitForFinished();
                }
                EXPECT_TRUE(ended) << "the process never ended";
                EXPECT_EQ(changer.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(changer.exitCode(), 0);
                EXPECT_EQ(child.freshRead().toStdString(), "none");
            }
        }
    }
}

namespace {
// A keyring that answers nothing until the test lets it go.
class SilentKeyring : public kit::SecureStore::Keyring {
public:
    std::optional<QString> read(const QString &) override
    {
        hold();
        return std::nullopt;
    }
    bool write(const QString &, const QString &) override { return hold(); }
    bool remove(const QString &) override { return hold(); }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    bool hold()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_released; });
        return true;
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};
} // namespace

// The store's end stops waiting for a keyring that never answers; the files keep what it had not
// been given, so the next start reads the last word of each name.
TEST(SecureStore, ItsEndLeavesAKeyringThatNeverAnswersBehind)
{
    auto silent = std::make_shared<SilentKeyring>();
    kit::SecureStore::setKeyring(silent);
    auto &store = kit::SecureStore::shared();
    store.setValue(QStringLiteral("chatToken"), QStringLiteral("chat-1")); // the worker stays in it
    store.setValue(QStringLiteral("accessToken"), QStringLiteral("token-abc"));
    store.remove(QStringLiteral("accessToken"));
    store.setValue(QStringLiteral("pushToken"), QStringLiteral("push-1"));
    kit::Shared::resetAllForTests(); // returns: the test would hang otherwise

    auto &fresh = kit::SecureStore::shared(); // the files alone ($DROVEL_SECRETS is "file")
    EXPECT_EQ(fresh.value(QStringLiteral("chatToken")), QStringLiteral("chat-1"));
    EXPECT_FALSE(fresh.value(QStringLiteral("accessToken")));
    EXPECT_EQ(fresh.value(QStringLiteral("pushToken")), QStringLiteral("push-1"));
    silent->release();
}

namespace {

// A session bus of the test's own: a dbus-daemon on a private address, stopped on request.
class Daemon {
public:
    bool start(const QString &socket)
    {
        m_process.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--address=unix:path=") + socket,
                                                        QStringLiteral("--print-address=1")});
        if (!m_process.waitForStarted(kHangMs))
            return false;
        // The address is printed once it listens.
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            if (!m_process.waitForReadyRead(kHangMs))
                return false;
        return m_process.canReadLine();
    }
    void stop() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    ~Daemon()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// A socket that takes every connection (the kernel's backlog does) and never says a word: at a path,
// at an abstract name, or on a loopback TCP port.
class SilentSocket {
public:
    static SilentSocket atPath(const QString &path) { return unixSocket(QFile::encodeName(path)); }
    static SilentSocket atAbstractName(const QByteArray &name) { return unixSocket(QByteArray(1, '\0') + name); }
    static SilentSocket onTcp()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        SilentSocket made(::socket(AF_INET, SOCK_STREAM, 0), reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        if (made.listens() && ::getsockname(made.m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            made.m_port = ntohs(address.sin_port);
        return made;
    }
    SilentSocket(SilentSocket &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_port(other.m_port) {}
    ~SilentSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listens() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }

private:
    static SilentSocket unixSocket(const QByteArray &name)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return SilentSocket(-1, nullptr, 0);
        std::copy(name.cbegin(), name.cend(), address.sun_path);
        // An abstract name is as long as it is, with no NUL after it.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name.startsWith('\0') ? 0 : 1));
        return SilentSocket(::socket(AF_UNIX, SOCK_STREAM, 0), reinterpret_cast<sockaddr *>(&address), length);
    }
    SilentSocket(int fd, const sockaddr *address, socklen_t length) : m_fd(fd)
    {
        if (m_fd >= 0 && (!address || ::bind(m_fd, address, length) != 0 || ::listen(m_fd, 64) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace

// Whatever the session bus does (none, one with no secret service, one that takes the connection and
// never answers, one stopped), each keyring call gives up within its bound: the process ends within
// it however it uses the store, a read past it answers from the files, and a removal holds.
TEST(SecureStore, EveryKeyringCallIsBoundedWhateverTheBus)
{
    constexpr int kBoundMs = 1000;
    constexpr int kEndsWithinMs = 3 * kBoundMs;
    QTemporaryDir sockets; // a short path: a socket's name is bounded
    ASSERT_TRUE(sockets.isValid());
    const bool haveDaemon = !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    Daemon live;
    Daemon stopped;
    if (haveDaemon) {
        ASSERT_TRUE(live.start(sockets.filePath(QStringLiteral("live"))));
        ASSERT_TRUE(stopped.start(sockets.filePath(QStringLiteral("stopped"))));
        stopped.stop();
    }
    const SilentSocket silent = SilentSocket::atPath(sockets.filePath(QStringLiteral("silent")));
    ASSERT_TRUE(silent.listens());
    // As Debian links its old run folder to the new one: the address names the socket through a link.
    const QString linked = sockets.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(sockets.path(), linked));
    const QByteArray abstractName = "drovel-silent-" + QByteArray::number(::getpid());
    const SilentSocket silentAbstract = SilentSocket::atAbstractName(abstractName);
    ASSERT_TRUE(silentAbstract.listens());
    const SilentSocket silentTcp = SilentSocket::onTcp();
    ASSERT_TRUE(silentTcp.listens() && silentTcp.port() > 0);
    const auto at = [](const QString &socket) { return QStringLiteral("unix:path=") + socket; };

    const struct {
        const char *name;
        QString address;
        bool needsDaemon;
    } buses[] = {
        {"no bus", at(sockets.filePath(QStringLiteral("none"))), false},
        {"a bus with no secret service", at(sockets.filePath(QStringLiteral("live"))), true},
        {"a silent socket", at(sockets.filePath(QStringLiteral("silent"))), false},
        {"a silent socket through a linked folder", at(linked + QStringLiteral("/silent")), false},
        {"a silent abstract socket", QStringLiteral("unix:abstract=") + QString::fromLatin1(abstractName), false},
        {"a silent tcp socket", QStringLiteral("tcp:host=localhost,port=%1").arg(silentTcp.port()), false},
        {"several addresses, the first with no bus",
         at(sockets.filePath(QStringLiteral("none"))) + QLatin1Char(';') + at(linked + QStringLiteral("/silent")), false},
        {"a stopped bus", at(sockets.filePath(QStringLiteral("stopped"))), true},
    };
    const struct {
        const char *name;
        QStringList arguments;
        const char *says;
    } acts[] = {
        {"first read", {QStringLiteral("--read")}, "none"},
        {"set then remove just before exit", {QStringLiteral("--change"), QStringLiteral("together"), QStringLiteral("--end"), QStringLiteral("normally")}, "removed"},
        {"a reader off the main thread as the application ends", {QStringLiteral("--read-as-it-ends")}, "none"},
    };
    int trial = 0;
    for (const auto &bus : buses) {
        if (bus.needsDaemon && !haveDaemon) {
            std::fprintf(stderr, "skipped row \"%s\": dbus-daemon is not installed (Debian's dbus)\n", bus.name);
            continue;
        }
        for (const auto &act : acts) {
            SCOPED_TRACE(std::string(bus.name) + ", " + act.name);
            const QString folder = drovel::test::testHome() + QStringLiteral("/bounded-%1").arg(++trial);
            Child child{folder + QStringLiteral("/home"), QString()};
            child.bus = bus.address;
            child.keyringWaitMs = kBoundMs;
            ASSERT_TRUE(QDir().mkpath(child.home));

            QProcess process;
            QElapsedTimer clock;
            clock.start();
            child.start(process, act.arguments);
            const bool ended = process.waitForFinished(kEndsWithinMs);
            if (!ended) {
                process.kill();
                process.waitForFinished();
            }
            EXPECT_TRUE(ended) << "still running after " << clock.elapsed() << " ms";
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
            EXPECT_EQ(process.readAllStandardOutput().trimmed().toStdString(), act.says);
            EXPECT_EQ(child.freshRead(kEndsWithinMs).toStdString(), "none");
        }
    }
}
