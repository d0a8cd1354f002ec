#include "kit/core/SecureStore.h"
#include "kit/core/Logging.h"

#include "kit/core/Bundle.h"
#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Shared.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#ifdef DROVEL_HAVE_KEYCHAIN
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>
#endif

namespace kit {
namespace {

QString fileName(const QString &name)
{
    // Names are ours, but keep them to one harmless path component all the same.
    return QString::fromLatin1(name.toUtf8().toHex());
}

// Beside a name's value: a removal the keyring has not confirmed. A value's name has no dot.
QString removalNoteName(const QString &name)
{
    return fileName(name) + QStringLiteral(".removed");
}

QString secretsPath()
{
    return Paths::library() + QStringLiteral("/Secrets");
}

void warn(const QString &error)
{
    qCWarning(lcKit).noquote() << QStringLiteral("Secure store: %1").arg(error);
}

// What the files hold of a name: nothing (absent), or its word: a value, or none after a removal.
std::optional<std::optional<QString>> readFiles(const QString &name)
{
    PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    // A link planted at the note's name is refused, and counts as the removal all the same.
    if (folder.entry(removalNoteName(name)) != PrivateFolder::Entry::missing)
        return std::optional<QString>();
    const auto bytes = folder.read(fileName(name));
    if (!folder.error().isEmpty())
        warn(folder.error());
    if (!bytes)
        return std::nullopt;
    return std::optional<QString>(QString::fromUtf8(*bytes));
}

bool writeFile(const QString &name, const QString &value)
{
    PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    if (folder.write(fileName(name), value.toUtf8()) && folder.remove(removalNoteName(name)))
        return true;
    warn(folder.error());
    return false;
}

// The note goes first: until the value has gone too, the note outweighs it.
bool noteRemoval(const QString &name)
{
    PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    if (folder.write(removalNoteName(name), {}) && folder.remove(fileName(name)))
        return true;
    warn(folder.error());
    return false;
}

// The files hold nothing of the name: the keyring has the last word, or no one has any.
bool clearFiles(const QString &name)
{
    PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    if (folder.remove(fileName(name)) && folder.remove(removalNoteName(name)))
        return true;
    warn(folder.error());
    return false;
}

// A keyring that does not answer must never hold the caller, or the process's end, up for long.
// $DROVEL_KEYRING_WAIT_MS shortens it for tests.
std::chrono::milliseconds keyringWait()
{
    static const std::chrono::milliseconds wait = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("DROVEL_KEYRING_WAIT_MS", &ok);
        return std::chrono::milliseconds(ok && ms > 0 ? ms : 3000);
    }();
    return wait;
}

#ifdef DROVEL_HAVE_KEYCHAIN
// What the session bus's addresses name, as a socket connected to one of them knows its peer: a
// socket file by its device and inode (so a path through a linked folder, or written another way,
// is the same one), an abstract name, or a TCP host's addresses and port. Taken on the keyring's
// calling thread before Qt's D-Bus first uses the bus (a host name may take a while to resolve), and
// read by the end.
struct BusEnds {
    std::mutex mutex;
    bool known = false;
    QList<QPair<quint64, quint64>> files; // device, inode
    QList<QByteArray> names; // abstract names after a NUL, and paths as written
    QList<QPair<QByteArray, quint16>> hosts; // an IPv4 or IPv6 address's bytes, and the port
};

BusEnds &busEnds()
{
    static BusEnds *ends = new BusEnds;
    return *ends;
}

// libdbus's own choice when $DBUS_SESSION_BUS_ADDRESS is unset.
QByteArray sessionBusAddress()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QByteArrayLiteral("unix:runtime=yes") : address;
}

QByteArray addressBytes(const sockaddr *address)
{
    if (address->sa_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(address);
        return QByteArray(reinterpret_cast<const char *>(&in->sin_addr), sizeof in->sin_addr);
    }
    const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(address);
    // An IPv4 address as an IPv6 socket sees it is the IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
        return QByteArray(reinterpret_cast<const char *>(&in6->sin6_addr) + 12, 4);
    return QByteArray(reinterpret_cast<const char *>(&in6->sin6_addr), sizeof in6->sin6_addr);
}

quint16 portOf(const sockaddr *address)
{
    return ntohs(address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in *>(address)->sin_port
                                               : reinterpret_cast<const sockaddr_in6 *>(address)->sin6_port);
}

// The socket file at the path, links followed; absent when nothing is there.
std::optional<QPair<quint64, quint64>> socketFile(const QByteArray &path)
{
    const LocalFiles::Outside found = LocalFiles::inspectOutside(QString::fromLocal8Bit(path));
    if (found.kind == LocalFiles::Outside::Kind::missing)
        return std::nullopt;
    return qMakePair(found.device, found.inode);
}

void addUnixPath(BusEnds &ends, const QByteArray &path)
{
    ends.names << path;
    if (const auto file = socketFile(path))
        ends.files << *file;
}

void addTcpHost(BusEnds &ends, const QByteArray &host, const QByteArray &port, const QByteArray &family)
{
    addrinfo hints {};
    hints.ai_family = family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.isEmpty() ? "localhost" : host.constData(), port.constData(), &hints, &found) != 0)
        return;
    for (const addrinfo *at = found; at; at = at->ai_next)
        if (at->ai_family == AF_INET || at->ai_family == AF_INET6)
            ends.hosts.append({addressBytes(at->ai_addr), portOf(at->ai_addr)});
    ::freeaddrinfo(found);
}

// Once, on the keyring's calling thread: every address of the bus, however it is written (several
// are tried in turn).
void learnSessionBus()
{
    BusEnds &ends = busEnds();
    {
        std::lock_guard lock(ends.mutex);
        if (ends.known)
            return;
    }
    BusEnds learnt;
    for (const QByteArray &entry : sessionBusAddress().split(';')) {
        const qsizetype colon = entry.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray transport = entry.left(colon);
        QHash<QByteArray, QByteArray> keys;
        for (const QByteArray &pair : entry.mid(colon + 1).split(',')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals > 0)
                keys.insert(pair.left(equals), QByteArray::fromPercentEncoding(pair.mid(equals + 1)));
        }
        if (transport == "unix") {
            if (keys.contains("path"))
                addUnixPath(learnt, keys.value("path"));
            else if (keys.contains("abstract"))
                learnt.names << QByteArray(1, '\0') + keys.value("abstract");
            else if (keys.value("runtime") == "yes")
                addUnixPath(learnt, qgetenv("XDG_RUNTIME_DIR") + "/bus");
        } else if ((transport == "tcp" || transport == "nonce-tcp") && keys.contains("port")) {
            addTcpHost(learnt, keys.value("host"), keys.value("port"), keys.value("family"));
        }
    }
    std::lock_guard lock(ends.mutex);
    ends.files = learnt.files;
    ends.names = learnt.names;
    ends.hosts = learnt.hosts;
    ends.known = true;
}

// Whether the socket's peer is one of the bus's addresses.
bool reachesSessionBus(int fd, const BusEnds &ends)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    const auto *address = reinterpret_cast<const sockaddr *>(&peer);
    if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6)
        return ends.hosts.contains({addressBytes(address), portOf(address)});
    if (peer.ss_family != AF_UNIX)
        return false;
    const auto *local = reinterpret_cast<const sockaddr_un *>(&peer);
    const auto size = qsizetype(length) - qsizetype(offsetof(sockaddr_un, sun_path));
    if (size <= 0)
        return false;
    if (!local->sun_path[0])
        return ends.names.contains(QByteArray(local->sun_path, size));
    const QByteArray path(local->sun_path, qsizetype(::strnlen(local->sun_path, size_t(size))));
    if (ends.names.contains(path))
        return true;
    const auto file = socketFile(path);
    return file && ends.files.contains(*file);
}

// Qt's D-Bus thread waits, with no timeout of its own, for a bus that took the connection to
// answer its handshake, and the process's exit waits for that thread. Shutting the sockets connected
// to the bus down fails the handshake at once; nothing in the process can use such a bus anyway.
void shutSessionBus()
{
    BusEnds &ends = busEnds();
    std::lock_guard lock(ends.mutex);
    if (!ends.known)
        return; // Qt's D-Bus has not been given the bus
    for (const QString &entry : LocalFiles::listOutside(QStringLiteral("/proc/self/fd"))) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (ok && reachesSessionBus(fd, ends))
            ::shutdown(fd, SHUT_RDWR);
    }
}

// Entries of a home folder set by hand are named after it, so side-by-side instances keep apart.
QString keyringService()
{
    const QString service = QString::fromLatin1(Bundle::frameworkIdentifier);
    return qEnvironmentVariableIsEmpty("DROVEL_HOME") ? service : service + QLatin1Char(':') + Paths::home();
}

struct KeyringResult {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs a keyring job and waits for it on the keyring's calling thread (whose own event loop this
// is: the main thread's never runs nested). The bound is kept by the store's worker on a clock of its
// own; the timer here only frees this thread from a job that is merely slow (a prompt left open),
// for it never fires while Qt's D-Bus holds the thread. The job deletes itself when done, even
// after the wait has given up on it.
template <typename Job, typename Setup>
KeyringResult runKeyringJob(const QString &service, const QString &name, Setup setup)
{
    auto result = std::make_shared<KeyringResult>();
    // Once the application has gone (the process is ending) a job's event loop cannot run: refused.
    if (!QCoreApplication::instance())
        return *result;
    learnSessionBus();
    auto *job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    setup(*job);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [result, guard](QKeychain::Job *j) {
        result->finished = true;
        result->error = j->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            result->text = read->textData();
        if (guard)
            guard->quit();
    });
    // Later than the bound, so that the worker's clock, not this, says when the keyring is slow.
    QTimer::singleShot(keyringWait() * 5 / 4, &loop, &QEventLoop::quit);
    job->start();
    if (!result->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *result;
}

class SystemKeyring : public SecureStore::Keyring {
public:
    // Frees a call held up in Qt's D-Bus handshake (see shutSessionBus).
    static void release() { shutSessionBus(); }

    std::optional<QString> read(const QString &name) override
    {
        const auto r = runKeyringJob<QKeychain::ReadPasswordJob>(m_service, name, [](auto &) {});
        if (r.finished && r.error == QKeychain::NoError)
            return r.text;
        return std::nullopt;
    }
    bool write(const QString &name, const QString &value) override
    {
        const auto r = runKeyringJob<QKeychain::WritePasswordJob>(
            m_service, name, [&value](QKeychain::WritePasswordJob &job) { job.setTextData(value); });
        return r.finished && r.error == QKeychain::NoError;
    }
    bool remove(const QString &name) override
    {
        const auto r = runKeyringJob<QKeychain::DeletePasswordJob>(m_service, name, [](auto &) {});
        return r.finished && (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound);
    }

private:
    const QString m_service = keyringService();
};
#endif

struct StandIn {
    std::mutex mutex;
    std::shared_ptr<SecureStore::Keyring> keyring;
};

StandIn &standIn()
{
    static StandIn *s = [] {
        auto *made = new StandIn;
        Shared::registerReset([made] {
            std::lock_guard lock(made->mutex);
            made->keyring.reset();
        });
        return made;
    }();
    return *s;
}

std::shared_ptr<SecureStore::Keyring> keyringStandIn()
{
    StandIn &s = standIn();
    std::lock_guard lock(s.mutex);
    return s.keyring;
}

SecureStore::Backend chooseBackend()
{
    if (keyringStandIn())
        return SecureStore::Backend::Keyring;
#ifdef DROVEL_HAVE_KEYCHAIN
    const QString choice = qEnvironmentVariable("DROVEL_SECRETS");
    if (choice == QLatin1String("keyring"))
        return SecureStore::Backend::Keyring;
    if (choice.isEmpty() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return SecureStore::Backend::Keyring;
#endif
    return SecureStore::Backend::OwnerOnlyFile;
}
} // namespace

namespace {
// The thread that makes the keyring's calls, one at a time, for the worker, which waits for each
// on the steady clock: the keyring may hold this thread for ever (Qt's D-Bus handshake with a bus
// that never answers does), never the worker, a reader or the end.
struct CallLine {
    std::mutex mutex;
    std::condition_variable answered;
    bool busy = false;
    std::chrono::steady_clock::time_point since; // when the call under way began
    bool closed = false; // by the end: no call is made from then on
};
} // namespace

struct SecureStore::State {
    std::shared_ptr<Keyring> keyring;
    std::unique_ptr<SerialQueue> caller;
    std::shared_ptr<CallLine> line = std::make_shared<CallLine>();
    // Once a call has gone past its bound the keyring is refused at once: the files keep the rest.
    std::atomic<bool> givenUp = false;

    std::mutex mutex;
    std::condition_variable loaded;
    QHash<QString, std::optional<QString>> cache;
    QSet<QString> loading;
    // Each name's latest change not yet passed on to the keyring, with its number: the worker
    // leaves the files to a newer change, and the end gives the files what is left here.
    struct Change {
        quint64 number = 0;
        std::optional<QString> value;
    };
    QHash<QString, Change> unsettled;
    quint64 changes = 0;
    // Set as the store ends: readers still waiting answer from the files.
    bool ended = false;

    // Taken before `mutex` by whoever touches the files: the callers' removals, the worker, the end.
    std::mutex files;
    // Set by the end that stopped waiting for the worker: the worker leaves the files alone then.
    bool leftBehind = false;

    void giveUp()
    {
        if (!givenUp.exchange(true))
            warn(QStringLiteral("the keyring has not answered within %1 ms; the secrets are kept in the files from now on")
                     .arg(keyringWait().count()));
    }

    // On the worker: the call's answer, or nothing when the keyring was given up on or has not
    // answered within the bound (given up on then).
    template <typename R>
    std::optional<R> ask(std::function<R(Keyring &)> call)
    {
        if (givenUp.load())
            return std::nullopt;
        auto answer = std::make_shared<std::optional<R>>();
        const auto since = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(line->mutex);
            if (line->closed)
                return std::nullopt;
            line->busy = true;
            line->since = since;
        }
        const auto deadline = since + keyringWait();
        caller->async([line = line, keyring = keyring, answer, call = std::move(call)] {
            R result = call(*keyring);
            {
                std::lock_guard lock(line->mutex);
                *answer = std::move(result);
                line->busy = false;
            }
            line->answered.notify_all();
        });
        std::unique_lock lock(line->mutex);
        if (line->answered.wait_until(lock, deadline, [&] { return answer->has_value(); }))
            return *answer;
        lock.unlock();
        giveUp();
        return std::nullopt;
    }
    std::optional<QString> read(const QString &name)
    {
        return ask<std::optional<QString>>([name](Keyring &k) { return k.read(name); }).value_or(std::nullopt);
    }
    bool write(const QString &name, const QString &value)
    {
        return ask<bool>([name, value](Keyring &k) { return k.write(name, value); }).value_or(false);
    }
    bool remove(const QString &name)
    {
        return ask<bool>([name](Keyring &k) { return k.remove(name); }).value_or(false);
    }

    // At the end, once the worker is done with it: the calling thread comes back from a call within
    // its bound, or is freed once the call has outlasted it when the system's keyring holds it (where
    // nothing times it out, or only the job's own later timer), or is left behind. Nothing waits for
    // it after this.
    void closeLine()
    {
        const auto back = [this] { return !line->busy; };
        std::unique_lock lock(line->mutex);
        line->closed = true;
        bool idle = line->answered.wait_until(lock, line->since + keyringWait(), back);
#ifdef DROVEL_HAVE_KEYCHAIN
        if (!idle && dynamic_cast<SystemKeyring *>(keyring.get())) {
            lock.unlock();
            SystemKeyring::release();
            lock.lock();
            idle = line->answered.wait_for(lock, keyringWait(), back);
        }
#endif
        lock.unlock();
        caller->finish(QDeadlineTimer(idle ? keyringWait() : std::chrono::milliseconds(0)));
    }

    // Past the bound, or at the end: what the files hold, kept as the answer for this process.
    std::optional<QString> fromFiles(const QString &name)
    {
        std::optional<std::optional<QString>> filed;
        {
            std::lock_guard lock(files);
            filed = readFiles(name);
        }
        std::lock_guard lock(mutex);
        if (!cache.contains(name))
            cache.insert(name, filed ? *filed : std::nullopt);
        return cache.value(name);
    }

    void remember(const QString &name, const std::optional<QString> &value)
    {
        std::lock_guard lock(mutex);
        cache.insert(name, value);
    }

    quint64 change(const QString &name, const std::optional<QString> &value)
    {
        std::lock_guard lock(mutex);
        cache.insert(name, value);
        unsettled.insert(name, {++changes, value});
        return changes;
    }

    // Under `files`: whether the worker may bring the files in line with this change, which then
    // counts as passed on.
    bool mayPassOn(const QString &name, quint64 number)
    {
        if (leftBehind)
            return false;
        std::lock_guard lock(mutex);
        const auto it = unsettled.constFind(name);
        if (it == unsettled.constEnd() || it->number != number)
            return false;
        unsettled.erase(it);
        return true;
    }

    void finishLoading(const QString &name, const std::optional<QString> &loaded)
    {
        {
            std::lock_guard lock(mutex);
            loading.remove(name);
            // A value set or removed meanwhile is newer than what was read.
            if (!cache.contains(name))
                cache.insert(name, loaded);
        }
        this->loaded.notify_all();
    }
};

namespace {
// The keyring-backed store alive now. Its calls need the application and what the process tears
// down after it, so the store ends while the application is still whole.
std::mutex g_liveMutex;
SecureStore *g_live = nullptr;
} // namespace

SecureStore &SecureStore::shared()
{
    static SharedInstance<SecureStore> instance([] { return new SecureStore; });
    return instance.get();
}

void SecureStore::setKeyring(std::shared_ptr<Keyring> keyring)
{
    StandIn &s = standIn();
    std::lock_guard lock(s.mutex);
    s.keyring = std::move(keyring);
}

SecureStore::SecureStore() : m_backend(chooseBackend()), m_state(std::make_shared<State>())
{
    if (m_backend != Backend::Keyring)
        return;
    m_state->keyring = keyringStandIn();
#ifdef DROVEL_HAVE_KEYCHAIN
    if (!m_state->keyring)
        m_state->keyring = std::make_shared<SystemKeyring>();
#endif
    m_state->caller = std::make_unique<SerialQueue>(QStringLiteral("drovelKeyringCall"));
    m_keyring = std::make_unique<SerialQueue>(QStringLiteral("drovelKeyring"));
    {
        std::lock_guard lock(g_liveMutex);
        g_live = this;
    }
    // Each application, the one running now included, ends the live store first thing as it ends.
    static std::once_flag watching;
    std::call_once(watching, [] { qAddPreRoutine([] { qAddPostRoutine(&SecureStore::endLive); }); });
}

void SecureStore::endLive()
{
    std::lock_guard lock(g_liveMutex);
    if (g_live)
        g_live->end();
}

SecureStore::~SecureStore()
{
    {
        std::lock_guard lock(g_liveMutex);
        if (g_live == this)
            g_live = nullptr;
    }
    end();
}

void SecureStore::end()
{
    if (!m_keyring || m_ended.exchange(true))
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->ended = true;
    }
    m_state->loaded.notify_all();
    // Each call is bounded; the end outwaits one under way and what is queued behind it by as much
    // again, so only a worker held up beyond any bound is left behind.
    m_keyring->finish(QDeadlineTimer(2 * keyringWait()));
    {
        // What the worker has not passed on by now (the keyring did not answer in time, or the change
        // came as the end began) is the files' to keep; removals are noted there already.
        std::lock_guard files(m_state->files);
        m_state->leftBehind = true;
        std::lock_guard lock(m_state->mutex);
        for (auto it = m_state->unsettled.cbegin(); it != m_state->unsettled.cend(); ++it)
            if (it->value)
                writeFile(it.key(), *it->value);
    }
    m_state->closeLine();
}

void SecureStore::prefetch(const QStringList &names)
{
    if (!usesKeyring())
        return;
    for (const QString &name : names) {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->cache.contains(name) || m_state->loading.contains(name))
                continue;
            m_state->loading.insert(name);
        }
        m_keyring->async([state = m_state, name] {
            std::optional<std::optional<QString>> filed;
            {
                std::lock_guard files(state->files);
                filed = readFiles(name);
            }
            state->finishLoading(name, filed ? *filed : state->read(name));
            if (!filed || *filed)
                return;
            // A removal noted by a process that ended before the keyring confirmed it.
            const bool confirmed = state->remove(name);
            std::lock_guard files(state->files);
            std::lock_guard lock(state->mutex);
            if (confirmed && !state->leftBehind && !state->unsettled.contains(name))
                clearFiles(name);
        });
    }
}

QString SecureStore::folder()
{
    const PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    if (!folder.isOpen())
        warn(folder.error());
    return secretsPath();
}

std::optional<QString> SecureStore::value(const QString &name)
{
    State &s = *m_state;
    if (usesKeyring()) {
        // Read on the keyring's worker; the caller only waits for it, within the bound, never
        // running other work.
        prefetch({name});
        const auto deadline = std::chrono::steady_clock::now() + keyringWait();
        std::unique_lock lock(s.mutex);
        s.loaded.wait_until(lock, deadline, [&] { return s.cache.contains(name) || s.ended; });
        if (s.cache.contains(name))
            return s.cache.value(name);
        const bool ended = s.ended;
        lock.unlock();
        if (!ended)
            s.giveUp();
        return s.fromFiles(name);
    }
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.cache.constFind(name);
        if (it != s.cache.constEnd())
            return *it;
    }
    const auto filed = readFiles(name);
    const std::optional<QString> loaded = filed ? *filed : std::nullopt;
    std::lock_guard lock(s.mutex);
    s.cache.insert(name, loaded);
    return loaded;
}

bool SecureStore::setValue(const QString &name, const QString &value)
{
    if (!usesKeyring()) {
        m_state->remember(name, value);
        return writeFile(name, value);
    }
    // Answered from memory at once; the keyring keeps it in the background, the files when it
    // cannot. Later calls queue behind, so the last word reaches the keyring last.
    const quint64 number = m_state->change(name, value);
    m_keyring->async([state = m_state, name, value, number] {
        const bool kept = state->write(name, value);
        std::lock_guard files(state->files);
        if (!state->mayPassOn(name, number))
            return;
        if (kept)
            clearFiles(name);
        else
            writeFile(name, value);
    });
    return true;
}

bool SecureStore::remove(const QString &name)
{
    if (!usesKeyring()) {
        m_state->remember(name, std::nullopt);
        // Once the keyring's store has ended, the keyring may still hold the value: noted.
        return m_backend == Backend::Keyring ? noteRemoval(name) : clearFiles(name);
    }
    // Noted before the call returns, and after whatever an earlier write's worker step did to the
    // files: from here, no end of the process brings the value back.
    std::lock_guard files(m_state->files);
    const quint64 number = m_state->change(name, std::nullopt);
    const bool noted = noteRemoval(name);
    m_keyring->async([state = m_state, name, number] {
        const bool confirmed = state->remove(name);
        std::lock_guard files(state->files);
        // Refused, the note stays: the keyring may still hold the value.
        if (state->mayPassOn(name, number) && confirmed)
            clearFiles(name);
    });
    return noted;
}

} // namespace kit
