// A secret removed stays removed however the process that removed it ends, and that process ends,
// whatever the keyring does. Each trial runs in processes of their own (drovel-secrets-child).
#include "support/TestEnvironment.h"

#include "kit/core/SecureStore.h"
#include "kit/core/Shared.h"

#include <QDir>
#include <QProcess>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Only to tell a hang from a slow machine: far beyond any keyring's bound.
constexpr int kHangMs = 60000;

struct Child {
    QString home;
    QString keyring; // the stand-in's folder; empty: the system's keyring, with no session bus

    void start(QProcess &process, const QStringList &arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DROVEL_HOME"), home);
        environment.insert(QStringLiteral("DROVEL_SECRETS"), QStringLiteral("keyring"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.warning=false"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList all = arguments;
        if (!keyring.isEmpty())
            all << QStringLiteral("--keyring") << keyring;
        process.start(QStringLiteral(DROVEL_SECRETS_CHILD), all);
    }

    // What a fresh start reads: "none", "value:...", or why it could not tell.
    QString freshRead() const
    {
        QProcess reader;
        start(reader, {QStringLiteral("--read")});
        if (!reader.waitForFinished(kHangMs)) {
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
