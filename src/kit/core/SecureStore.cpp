#include "kit/core/SecureStore.h"
#include "kit/core/Logging.h"

#include "kit/core/Bundle.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Shared.h"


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

QString secretsPath()
{
    return Paths::library() + QStringLiteral("/Secrets");
}

void warn(const QString &error)
{
    qCWarning(lcKit).noquote() << QStringLiteral("Secure store: %1").arg(error);
}

std::optional<QString> readFile(const QString &name)
{
    PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    const auto bytes = folder.read(fileName(name));
    if (!folder.error().isEmpty())
        warn(folder.error());
    return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
}

bool writeFile(const QString &name, const QString &value)
{
    PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    if (folder.write(fileName(name), value.toUtf8()))
        return true;
    warn(folder.error());
    return false;
}

bool removeFile(const QString &name)
{
    PrivateFolder folder(secretsPath(), PrivateFolder::Access::OwnerOnly);
    if (folder.remove(fileName(name)))
        return true;
    warn(folder.error());
    return false;
}

#ifdef DROVEL_HAVE_KEYCHAIN
// A keyring that does not answer must never hold the caller up for long.
constexpr int kKeyringWaitMs = 3000;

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

SecureStore::SecureStore() : m_backend(chooseBackend())
{
    if (m_backend != Backend::Keyring)
        return;
    m_keyringCalls = keyringStandIn();
#ifdef DROVEL_HAVE_KEYCHAIN
    if (!m_keyringCalls)
        m_keyringCalls = std::make_shared<SystemKeyring>();
#endif
    m_keyring = std::make_unique<SerialQueue>(QStringLiteral("drovelKeyring"));
}

// Waits for the keyring's writes still under way, each within its bound.
SecureStore::~SecureStore() = default;

void SecureStore::prefetch(const QStringList &names)
{
    if (!m_keyring)
        return;
    for (const QString &name : names) {
        {
            std::lock_guard lock(m_mutex);
            if (m_cache.contains(name) || m_loading.contains(name))
                continue;
            m_loading.insert(name);
        }
        m_keyring->async([this, name] {
            const std::optional<QString> kept = m_keyringCalls->read(name);
            finishLoading(name, kept ? kept : readFile(name));
        });
    }
}

void SecureStore::finishLoading(const QString &name, const std::optional<QString> &loaded)
{
    {
        std::lock_guard lock(m_mutex);
        m_loading.remove(name);
        // A value set or removed meanwhile is newer than what was read.
        if (!m_cache.contains(name))
            m_cache.insert(name, loaded);
    }
    m_loaded.notify_all();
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
    if (m_keyring) {
        // Read on the keyring's worker; the caller only waits for it, never running other work.
        prefetch({name});
        std::unique_lock lock(m_mutex);
        m_loaded.wait(lock, [&] { return m_cache.contains(name); });
        return m_cache.value(name);
    }
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_cache.constFind(name);
        if (it != m_cache.constEnd())
            return *it;
    }
    const auto loaded = readFile(name);
    std::lock_guard lock(m_mutex);
    m_cache.insert(name, loaded);
    return loaded;
}

bool SecureStore::setValue(const QString &name, const QString &value)
{
    {
        std::lock_guard lock(m_mutex);
        m_cache.insert(name, value);
    }
    if (m_keyring) {
        // Answered from memory at once; the keyring keeps it in the background, the files when it
        // cannot. Later calls queue behind, so the last word reaches the keyring last.
        m_keyring->async([calls = m_keyringCalls, name, value] {
            if (calls->write(name, value))
                removeFile(name);
            else
                writeFile(name, value);
        });
        return true;
    }
    return writeFile(name, value);
}

bool SecureStore::remove(const QString &name)
{
    {
        std::lock_guard lock(m_mutex);
        m_cache.insert(name, std::nullopt);
    }
    if (m_keyring) {
        // The file too, behind any write queued before: a refused write's file would outlive it.
        m_keyring->async([calls = m_keyringCalls, name] {
            calls->remove(name);
            removeFile(name);
        });
        return true;
    }
    return removeFile(name);
}

} // namespace kit
