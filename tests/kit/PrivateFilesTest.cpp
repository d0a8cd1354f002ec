/*
 * Checks how secrets, settings and private folders are kept on disk: readable by their owner
 * alone, and not reached through symbolic links. Tests plant links or loosen permissions, call the
 * kit, then inspect the files with lstat and plain Qt calls, so the check does not rest on the
 * code under test. Others cover number conversion, the choice between keyring and files, and the
 * order of keyring writes and removals. Environment variables and the shared store belong to the
 * whole process, so a test resets the store after changing them and puts them back at the end.
 */
#include "support/ConsoleCapture.h"

#include "kit/core/Dispatch.h"
#include "kit/core/IntegerConversion.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/SecureStore.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>

using drovel::test::ConsoleCapture;
using kit::SecureStore;
using kit::UserDefaults;

namespace {
// lstat describes a link itself, where stat would follow it to its target. The mask keeps the nine
// permission bits and drops the file type.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

// The mode is set after closing because the umask would take bits away from one given at creation.
// A failed ASSERT leaves this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void makeFolder(const QString &path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The file is named by the hex of the name's UTF-8 bytes, so a name with a slash still makes one
// file name: "a/b" gives 612f62. Tests plant files here, so this must agree with the store's own
// naming.
QString secretFile(const QString &name)
{
    return SecureStore::folder() + QLatin1Char('/') + QString::fromLatin1(name.toUtf8().toHex());
}

// A reference taken before the reset must not be used after it; callers take the one returned
// here.
SecureStore &freshStore()
{
    kit::Shared::resetAllForTests(); // as a new process: nothing cached
    return SecureStore::shared();
}

// The keyring switch and the session bus, put back as they were when it goes.
struct SecretsEnvironment {
    // Read when the object is made, so the object has to be declared before the test changes the
    // variable.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ~SecretsEnvironment()
    {
        // The switch goes back to "file" outright, the bus address to its earlier value, with an
        // empty one becoming unset. The reset comes last, so the next store is made under these
        // settings.
        qputenv("DROVEL_SECRETS", "file");
        if (bus.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        kit::Shared::resetAllForTests();
    }
};
} // namespace

TEST(SecureStore, NeverWritesOrReadsThroughALink)
{
    ConsoleCapture console;
    const QString victim = kit::Paths::home() + QStringLiteral("/victim");
    // Text and mode are both checked at the end: writing through the link would change the first,
    // chmod through it the second.
    writeFile(victim, "victim's own", 0644);

    // A link planted at the token file's name.
    ASSERT_TRUE(QFile::link(victim, secretFile("accessToken")));
    EXPECT_FALSE(freshStore().setValue("accessToken", "token-abc"));
    EXPECT_FALSE(freshStore().value("accessToken")) << "the target is not read as the token";
    EXPECT_TRUE(console.saw(QStringLiteral("is a symbolic link")));
    // Refusing is not the same as replacing: the link has to be left where it was.
    EXPECT_TRUE(QFileInfo(secretFile("accessToken")).isSymLink());

    // A link planted in the folder's place.
    const QString elsewhere = kit::Paths::home() + QStringLiteral("/elsewhere");
    makeFolder(elsewhere, 0755);
    // The real folder has to go first, because a link cannot take a name already in use.
    ASSERT_TRUE(QDir(SecureStore::folder()).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, kit::Paths::library() + QStringLiteral("/Secrets")));
    EXPECT_FALSE(freshStore().setValue("accessToken", "token-abc"));
    EXPECT_FALSE(freshStore().value("accessToken"));
    // Hidden entries count too, so a temporary file with a leading dot would be noticed.
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(modeOf(elsewhere), 0755u);

    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "victim's own");
    EXPECT_EQ(modeOf(victim), 0644u);
}

TEST(UserDefaults, NeverWritesOrReadsThroughALink)
{
    ConsoleCapture console;
    const QString home = kit::Paths::home();
    const QString victim = home + QStringLiteral("/victim.cbor");
    {
        // In a block of its own, so the object is gone and its settings are on disk before the
        // file's mode and bytes are used.
        UserDefaults other(victim);
        other.setString("owner", "victim");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
    QFile original(victim);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray victimBytes = original.readAll();

    // A link at the file's name, and a link in the folder's place.
    makeFolder(home + QStringLiteral("/prefs"), 0755);
    ASSERT_TRUE(QFile::link(victim, home + QStringLiteral("/prefs/settings.cbor")));
    makeFolder(home + QStringLiteral("/elsewhere"), 0755);
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/elsewhere"), home + QStringLiteral("/linked")));
    // The first path is a link itself; the second is an ordinary name below a linked folder. Both
    // must read as empty and fail to save.
    for (const QString &path : {home + QStringLiteral("/prefs/settings.cbor"), home + QStringLiteral("/linked/settings.cbor")}) {
        UserDefaults d(path);
        EXPECT_FALSE(d.contains("owner")) << path.toStdString();
        d.setString("mine", "x");
        EXPECT_FALSE(d.synchronize()) << path.toStdString();
    }
    EXPECT_TRUE(console.saw(QStringLiteral("is a symbolic link")));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/prefs/settings.cbor")).isSymLink());
    EXPECT_TRUE(QDir(home + QStringLiteral("/elsewhere")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QFile after(victim);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), victimBytes);
    EXPECT_EQ(modeOf(victim), 0644u);
}

TEST(PrivateFiles, PermissionsFoundTooOpenAreMadeOwnerOnlyBeforeReading)
{
    const QString secrets = kit::Paths::library() + QStringLiteral("/Secrets");
    // 0755 and 0644 let other users list the folder and read the token. The read that follows has
    // to return the token and tighten both modes, with no write in between.
    makeFolder(secrets, 0755);
    writeFile(secrets + QLatin1Char('/') + QString::fromLatin1(QByteArray("accessToken").toHex()), "token-abc", 0644);
    EXPECT_EQ(freshStore().value("accessToken"), QStringLiteral("token-abc"));
    EXPECT_EQ(modeOf(secrets), 0700u);
    EXPECT_EQ(modeOf(secretFile("accessToken")), 0600u);

    const QString settings = kit::Paths::preferences() + QStringLiteral("/settings.cbor");
    {
        UserDefaults d(settings);
        d.setInteger("n", 5);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0644), 0);
    // A new instance reads from disk, so reading alone must bring the file back to 0600.
    EXPECT_EQ(UserDefaults(settings).integer("n"), 5);
    EXPECT_EQ(modeOf(settings), 0600u);
}

TEST(SecureStore, TheSecretsSwitchNotTheHomeChoosesTheKeyring)
{
    SecretsEnvironment restore;
    struct Case {
        const char *secrets; // nullptr: unset
        const char *bus;
        SecureStore::Backend expected;
    };
    using B = SecureStore::Backend;
#ifdef DROVEL_HAVE_KEYCHAIN
    const B keyring = B::Keyring;
#else
    // Without keychain support "keyring" stands for the files as well, so the four cases then
    // expect the same answer.
    const B keyring = B::OwnerOnlyFile;
#endif
    // $DROVEL_HOME is set for every test; it no longer decides.
    const Case cases[] = {
        {"file", "unix:path=/nonexistent", B::OwnerOnlyFile},
        {nullptr, "unix:path=/nonexistent", keyring},
        {nullptr, "", B::OwnerOnlyFile},
        {"keyring", "", keyring},
    };
    // The two cases with the switch unset differ in the bus address alone: an empty one means no
    // session bus and so the files. An explicit "keyring" holds even with no bus.
    for (const Case &c : cases) {
        if (c.secrets)
            qputenv("DROVEL_SECRETS", c.secrets);
        else
            qunsetenv("DROVEL_SECRETS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", c.bus);
        EXPECT_EQ(freshStore().backend(), c.expected) << (c.secrets ? c.secrets : "unset") << " " << c.bus;
    }
}

TEST(PrivateFolder, StreamedWritesAndEmptyingNeverReachThroughALink)
{
    const QString path = kit::Paths::home() + QStringLiteral("/private-folder");
    const QString outside = kit::Paths::home() + QStringLiteral("/outside-folder");
    // Leftovers would make the set-up below fail, since QFile::link does not replace an existing
    // name.
    QDir(path).removeRecursively();
    QDir(outside).removeRecursively();
    makeFolder(path, 0755);
    makeFolder(outside, 0755);
    writeFile(outside + "/target", "theirs", 0644);
    ASSERT_TRUE(QFile::link(outside + "/target", path + "/link"));
    // The target does not exist. A write that followed this link would create it, which is why its
    // absence is checked further down.
    ASSERT_TRUE(QFile::link(outside + "/missing", path + "/dangling"));
    makeFolder(path + "/inner", 0700);

    kit::PrivateFolder folder(path, kit::PrivateFolder::Access::OwnerOnly);
    ASSERT_TRUE(folder.isOpen()) << folder.error().toStdString();
    EXPECT_EQ(modeOf(path), 0700u);

    // Larger than one read: the whole stream arrives, owner-only.
    QByteArray big(200 * 1024, 'x');
    // The last byte differs from the rest, so a copy cut short or padded out with repeats does not
    // compare equal.
    big[big.size() - 1] = 'y';
    QBuffer source(&big);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(folder.write(QStringLiteral("big"), source)) << folder.error().toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("big")), big);
    EXPECT_EQ(modeOf(path + "/big"), 0600u);

    EXPECT_EQ(folder.entry(QStringLiteral("big")), kit::PrivateFolder::Entry::file);
    EXPECT_EQ(folder.entry(QStringLiteral("nothing")), kit::PrivateFolder::Entry::missing);
    // The dangling link is refused, not missing, because the link itself is there. A subfolder is
    // no file either and gets the same answer.
    for (const char *name : {"link", "dangling", "inner"})
        EXPECT_EQ(folder.entry(QString::fromLatin1(name)), kit::PrivateFolder::Entry::refused) << name;

    // A source that fails leaves the name as it was and no temporary behind.
    QBuffer closed;
    // A QBuffer that was not opened cannot be read, so the write fails at its source and the
    // earlier content has to survive.
    EXPECT_FALSE(folder.write(QStringLiteral("big"), closed));
    EXPECT_EQ(folder.read(QStringLiteral("big")), big);

    // Takes away files and the links themselves, not what the links lead to. A subfolder is left
    // standing, and the call still counts as a success.
    EXPECT_TRUE(folder.removeAll()) << folder.error().toStdString();
    EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"inner"});
    QFile target(outside + "/target");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "theirs");
    EXPECT_FALSE(QFileInfo::exists(outside + "/missing"));

    // A link at the folder's own place is refused whole.
    QDir(path).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, path));
    kit::PrivateFolder planted(path, kit::PrivateFolder::Access::OwnerOnly);
    EXPECT_FALSE(planted.isOpen());
    // An unopened folder must report failure here; emptying the path regardless would delete what
    // lies behind the link.
    EXPECT_FALSE(planted.removeAll());
    EXPECT_TRUE(QFileInfo::exists(outside + "/target"));
    QFile::remove(path);
}

TEST(UserDefaults, IntegerReadsOfHugeOrNaNNumbersAreHeldInRange)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    auto &d = UserDefaults::standard();
    // C++ leaves the conversion of NaN or an out-of-range double to an integer undefined, so huge
    // values are held at the nearest end and NaN reads as 0. Fractions are cut toward zero: -7.9
    // gives -7 and 42.5 gives 42. Numbers kept as text follow the same rules.
    const QList<QPair<QVariant, qint64>> cases = {
        {1e300, max},        {-1e300, min},        {std::nan(""), 0},       {HUGE_VAL, max},
        {-7.9, -7},          {QString("1e300"), max}, {QString("-1e300"), min}, {QString(" nan "), 0},
        {QString("42.5"), 42}, {9223372036854775808.0, max}, {-9223372036854775808.0, min},
    };
    for (const auto &[value, expected] : cases) {
        ASSERT_TRUE(d.setObject("n", value));
        EXPECT_EQ(d.integer("n"), expected) << value.toString().toStdString();
    }
    // The top of qint64 is 2^63 - 1, which a double cannot hold; it rounds to 2^63, so comparing
    // with the converted maximum would let this value through. -2^63 is exact in both types. Where
    // integer() adjusts, exactInteger() gives no value.
    EXPECT_FALSE(kit::exactInteger(9223372036854775808.0)) << "2^63 is one past the top";
    EXPECT_EQ(kit::exactInteger(-9223372036854775808.0), min);
    EXPECT_FALSE(kit::exactInteger(std::nan("")));
    EXPECT_FALSE(kit::exactInteger(2.5));
}

namespace {
// A keyring that keeps what it is given, or refuses every call. Its first write holds until
// released, so whatever the test asks meanwhile is asked while that write is under way.
class StandInKeyring : public SecureStore::Keyring {
public:
    explicit StandInKeyring(bool accepts) : m_accepts(accepts) {}
    std::optional<QString> read(const QString &name) override
    {
        std::lock_guard lock(m_mutex);
        // A refusing keyring answers a read as if the name were not there, while write() and
        // remove() report false.
        return m_accepts && m_kept.contains(name) ? std::optional<QString>(m_kept.value(name)) : std::nullopt;
    }
    bool write(const QString &name, const QString &value) override
    {
        std::unique_lock lock(m_mutex);
        // The wait gives up the mutex while it sleeps, so other calls and release() can get in.
        // Once m_open is true it stays true, and later writes go straight through.
        m_released.wait(lock, [this] { return m_open; });
        if (m_accepts)
            m_kept.insert(name, value);
        return m_accepts;
    }
    bool remove(const QString &name) override
    {
        std::lock_guard lock(m_mutex);
        if (m_accepts)
            m_kept.remove(name);
        return m_accepts;
    }
    void release()
    {
        {
            // Set under the lock, so a writer that has just found m_open false cannot miss the
            // notification before it falls asleep.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }
    bool holdsAnything()
    {
        std::lock_guard lock(m_mutex);
        return !m_kept.isEmpty();
    }

private:
    const bool m_accepts;
    // Guards m_open and m_kept. write() has to run on another thread than the test's, or its wait
    // would block the very release() that ends it.
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    QHash<QString, QString> m_kept;
};

} // namespace

// A secret removed stays removed, whatever the keyring did with the write just before: the next
// start finds it neither in the keyring nor in the files, and a value set after the removal is kept.
TEST(SecureStore, ARemovedSecretStaysRemovedWhateverTheKeyringAnswers)
{
    SecretsEnvironment restore;
    struct Case {
        const char *keyring;
        std::shared_ptr<StandInKeyring> standIn; // none: the system's keyring, with no session bus
    };
    QList<Case> cases{{"refusing stand-in", std::make_shared<StandInKeyring>(false)},
                      {"accepting stand-in", std::make_shared<StandInKeyring>(true)}};
#ifdef DROVEL_HAVE_KEYCHAIN
    cases.append({"system keyring without a session bus", nullptr});
#endif
    for (const Case &c : cases) {
        qputenv("DROVEL_SECRETS", "keyring");
        // Nothing listens at this address, so the case with the system keyring cannot reach a real
        // one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        // The order matters: the reset ends the old store, the keyring is set next, and shared()
        // then builds a store that uses it. The reset waits for queued work, so a held write must
        // be released before this is called.
        const auto restart = [&]() -> SecureStore & {
            kit::Shared::resetAllForTests(); // the store's end waits for its queued work
            SecureStore::setKeyring(c.standIn);
            return SecureStore::shared();
        };
        SecureStore &store = restart();
        ASSERT_EQ(store.backend(), SecureStore::Backend::Keyring) << c.keyring;
        store.setValue("accessToken", "token-abc");
        // The write may still be held in the keyring at this point. When release() lets it finish,
        // it must not bring the token back.
        store.remove("accessToken");
        if (c.standIn)
            c.standIn->release();
        // The restart ends the store that the earlier reference named, so the code goes on with
        // the one it returns.
        EXPECT_FALSE(restart().value("accessToken")) << c.keyring;
        EXPECT_FALSE(QFileInfo::exists(secretFile("accessToken"))) << c.keyring;
        if (c.standIn) {
            EXPECT_FALSE(c.standIn->holdsAnything()) << c.keyring;
        }

        SecureStore &again = restart();
        again.setValue("accessToken", "token-abc");
        again.remove("accessToken");
        // The removal between the two writes must not take the later value with it, so token-def
        // is what the next start has to find.
        again.setValue("accessToken", "token-def");
        EXPECT_EQ(restart().value("accessToken"), QStringLiteral("token-def")) << c.keyring;
        // The cases share one home folder, so the token is taken out before the next case looks
        // for it.
        restart().remove("accessToken");
    }
}

#ifdef DROVEL_HAVE_KEYCHAIN
// A keyring that cannot be reached (no session bus here): every call still answers, falling back to
// the files, and none of them runs the main thread's queued work in the middle of the caller's.
TEST(SecureStore, AKeyringCallRunsNoOtherMainThreadWorkMeanwhile)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DROVEL_SECRETS", "keyring");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    auto &store = freshStore();
    ASSERT_EQ(store.backend(), SecureStore::Backend::Keyring);
    int ranMeanwhile = 0;
    const std::function<void()> steps[] = {
        [&] { EXPECT_FALSE(store.value("accessToken")); },
        [&] { store.setValue("accessToken", "token-abc"); },
        [&] { EXPECT_EQ(store.value("accessToken"), QStringLiteral("token-abc")); },
        [&] { store.remove("chatToken"); },
    };
    for (const auto &step : steps) {
        // Queued just before the call. A call that ran an event loop while waiting for the keyring
        // would run this too, and the count would be 1 on return.
        kit::Dispatch::main([&] { ++ranMeanwhile; });
        step();
        EXPECT_EQ(ranMeanwhile, 0);
        // Runs the queued block now, so it does not spill into the next step; that makes the count
        // 1, hence the reset to 0.
        kit::Dispatch::drainMain();
        ranMeanwhile = 0;
    }
    // A fresh store has nothing cached, so the value must come from disk.
    EXPECT_EQ(freshStore().value("accessToken"), QStringLiteral("token-abc")) << "kept in the files";

    qputenv("DROVEL_SECRETS", "file");
    if (bus.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    kit::Shared::resetAllForTests();
}
#endif
