#include "kit/core/SecureStore.h"
#include "kit/core/Logging.h"

#include "kit/core/Bundle.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Shared.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <condition_variable>
#include <mutex>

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
constexpr int kKeyringWaitMs = 3000;
// The end outwaits a call already under way by a margin, so a busy machine's late timer never leaves
// a worker running into the process's teardown; only a keyring that never answers is left behind.
constexpr int kEndWaitMs = kKeyringWaitMs + 3000;

#ifdef DROVEL_HAVE_KEYCHAIN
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

// Runs a keyring job and waits for it, within a bound, on the keyring's worker (whose own event
// loop this is: the main thread's never runs nested). The job deletes itself when done, even after
// the wait has given up on it.
template <typename Job, typename Setup>
KeyringResult runKeyringJob(const QString &service, const QString &name, Setup setup)
{
    auto result = std::make_shared<KeyringResult>();
    // Once the application has gone (the process is ending) a job's event loop cannot run: refused.
    if (!QCoreApplication::instance())
        return *result;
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
    QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
    job->start();
    if (!result->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *result;
}

class SystemKeyring : public SecureStore::Keyring {
public:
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

struct SecureStore::State {
    std::shared_ptr<Keyring> keyring;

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

    // Taken before `mutex` by whoever touches the files: the callers' removals, the worker, the end.
    std::mutex files;
    // Set by the end that stopped waiting for the worker: the worker leaves the files alone then.
    bool leftBehind = false;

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
    m_keyring->finish(QDeadlineTimer(kEndWaitMs));
    // What the worker has not passed on by now (the keyring did not answer in time, or the change
    // came as the end began) is the files' to keep; removals are noted there already.
    std::lock_guard files(m_state->files);
    m_state->leftBehind = true;
    std::lock_guard lock(m_state->mutex);
    for (auto it = m_state->unsettled.cbegin(); it != m_state->unsettled.cend(); ++it)
        if (it->value)
            writeFile(it.key(), *it->value);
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
            state->finishLoading(name, filed ? *filed : state->keyring->read(name));
            if (!filed || *filed)
                return;
            // A removal noted by a process that ended before the keyring confirmed it.
            const bool confirmed = state->keyring->remove(name);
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
        // Read on the keyring's worker; the caller only waits for it, never running other work.
        prefetch({name});
        std::unique_lock lock(s.mutex);
        s.loaded.wait(lock, [&] { return s.cache.contains(name); });
        return s.cache.value(name);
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
        const bool kept = state->keyring->write(name, value);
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
        const bool confirmed = state->keyring->remove(name);
        std::lock_guard files(state->files);
        // Refused, the note stays: the keyring may still hold the value.
        if (state->mayPassOn(name, number) && confirmed)
            clearFiles(name);
    });
    return noted;
}

} // namespace kit
