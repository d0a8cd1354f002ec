/*
 * Checks where the access token lives: in the secure store's own file, and in no plain file of the
 * home folder. The tests write through SessionSecrets or the settings and read through Singleton,
 * then drop the shared objects to show that the value comes from disk. A token found in the
 * settings is moved over by the first read.
 */
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

#include "kit/core/Paths.h"
#include "kit/core/SecureStore.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
// Every file of the home folder that holds the text in the clear, the secure store's own excepted.
QStringList filesHolding(const QByteArray &text)
{
    // Compares raw bytes, so the text is found inside a file of any format that stores it
    // unencoded.
    QStringList found;
    QDirIterator it(kit::Paths::home(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(kit::SecureStore::folder()))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            found << path;
    }
    return found;
}
} // namespace

TEST(SessionSecrets, AccessTokenIsKeptOutOfTheSettingsAndReadableByItsOwnerOnly)
{
    auto &store = kit::SecureStore::shared();
    EXPECT_EQ(store.backend(), kit::SecureStore::Backend::OwnerOnlyFile) << "a test home never uses the keyring";
    EXPECT_EQ(Singleton::shared().getAccessToken(), "");

    SessionSecrets::setAccessToken("token-abc");
    EXPECT_EQ(Singleton::shared().getAccessToken(), "token-abc");
    EXPECT_FALSE(kit::UserDefaults::standard().contains("accessToken"));
    EXPECT_TRUE(filesHolding("token-abc").isEmpty());

    const QStringList stored = QDir(kit::SecureStore::folder()).entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    const auto perms = QFile::permissions(kit::SecureStore::folder() + "/" + stored.first());
    // Masks out the owner's read and write bits; whatever remains, such as group read in mode
    // 0644, fails the test.
    EXPECT_EQ(perms & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0);

    // A new process finds it again.
    kit::Shared::resetAllForTests();
    EXPECT_EQ(Singleton::shared().getAccessToken(), "token-abc");

    SessionSecrets::clear();
    EXPECT_EQ(Singleton::shared().getAccessToken(), "");
    // Without this reset the empty answer could come from memory and would not show that the
    // stored token is gone.
    kit::Shared::resetAllForTests();
    EXPECT_EQ(Singleton::shared().getAccessToken(), "");
}

TEST(SessionSecrets, TokenLeftInTheSettingsMovesToTheSecureStore)
{
    kit::UserDefaults::standard().setString("accessToken", "legacy");
    EXPECT_EQ(Singleton::shared().getAccessToken(), "legacy");
    EXPECT_FALSE(kit::UserDefaults::standard().contains("accessToken"));
    EXPECT_TRUE(filesHolding("legacy").isEmpty());
    // The settings key is gone by now, so this second read can only be answered from the moved
    // token.
    EXPECT_EQ(Singleton::shared().getAccessToken(), "legacy");

    kit::UserDefaults::standard().setInteger("accessToken", 5);
    EXPECT_EQ(Singleton::shared().getAccessToken(), "legacy") << "a value that is not text is dropped";
    EXPECT_FALSE(kit::UserDefaults::standard().contains("accessToken"));
}
