// The one door to the home's files: what a killed write leaves goes when its folder is next opened,
// and the home's folders are owner-only.
#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}
} // namespace

// Only the door's own temporaries go: in a folder of the home and in the home itself, which a host
// may have named at a folder of its user's own files.
TEST(PrivateFolder, TheTemporariesOfAKilledWriteGoWhenTheFolderIsOpenedAndNothingElse)
{
    for (const QString &folder : {kit::Paths::home() + "/Library/Settings-" + QString::number(::getpid()), kit::Paths::home()}) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(folder + "/settings.json", "live");
        // Copies a killed write left: whole or half written, under the names the writes give them.
        writeFile(folder + "/.drovel-partial.settings.json.03k9z1aq0x2ab", QByteArray(300 * 1024, 'x'));
        writeFile(folder + "/.drovel-partial.settings.json.zzzzzzzzzzzzz", "half");
        // One another process is writing now: it holds its temporary locked.
        writeFile(folder + "/.drovel-partial.settings.json.7q00000000000", "under way");
        const int held = ::open(QFile::encodeName(folder + "/.drovel-partial.settings.json.7q00000000000").constData(),
                                O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // The user's and other programs' files, some named much alike.
        const QStringList others{".bashrc.bak", ".notes.txt", ".config.2024", ".settings.json.3k9z1aq0x2",
                                 ".drovel-partial.settings.json.UPPER00000000", ".drovel-partial.settings.json.7q",
                                 ".drovel-partial.settings.json", "settings.json.bak1"};
        for (const QString &name : others)
            writeFile(folder + "/" + name, "not ours");

        kit::PrivateFolder opened(folder, kit::PrivateFolder::Access::OwnerOnly);
        ASSERT_TRUE(opened.isOpen()) << opened.error().toStdString();
        QStringList kept = others + QStringList{".drovel-partial.settings.json.7q00000000000", "settings.json"};
        kept.sort();
        QStringList found = entriesOf(folder);
        found.removeAll("Library");
        EXPECT_EQ(found, kept);
        EXPECT_EQ(opened.read("settings.json"), QByteArray("live"));

        // A write of this process under way is never taken for stale, and leaves nothing behind.
        ::close(held);
        ASSERT_TRUE(opened.write("settings.json", "next"));
        kit::PrivateFolder again(folder, kit::PrivateFolder::Access::OwnerOnly);
        EXPECT_EQ(again.read("settings.json"), QByteArray("next"));
        found = entriesOf(folder);
        found.removeAll("Library");
        EXPECT_EQ(found, kept) << "a folder is swept once in a process";
    }
}

// Another process's sweep, run at each step of a write (the moment its temporary first stands in the
// folder, and once it is filled, just before the rename), leaves it: the write lands whole. The sweep
// it put off runs at a later open and takes a killed write's leftover. A second open of the folder by
// another path stands for that process: a lock belongs to the open file, and a process sweeps each
// path once.
TEST(PrivateFolder, AnotherProcesssSweepNeverTakesATemporaryBeingMade)
{
    using Step = kit::PrivateFolder::WriteStep;
    for (const Step sweptAt : {Step::made, Step::filled}) {
        SCOPED_TRACE(sweptAt == Step::made ? "swept as the temporary is made" : "swept just before the rename");
        QTemporaryDir outside;
        ASSERT_TRUE(outside.isValid());
        const QString folder = outside.path() + "/settings";
        const QString sameFolder = outside.path() + "/by-another-road/settings";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(outside.path(), outside.path() + "/by-another-road"));
        const QString leftover = folder + "/.drovel-partial.settings.json.03k9z1aq0x2ab";
        writeFile(leftover, "killed midway");

        kit::PrivateFolder writer(folder, kit::PrivateFolder::Access::AsItIs, kit::PrivateFolder::Temporaries::leave);
        ASSERT_TRUE(writer.isOpen()) << writer.error().toStdString();
        QStringList swept;
        kit::PrivateFolder::setWriteStepForTests([&](Step step, const QString &path) {
            if (step != sweptAt)
                return;
            swept << path;
            const kit::PrivateFolder other(sameFolder, kit::PrivateFolder::Access::AsItIs);
            EXPECT_TRUE(QFileInfo::exists(path)) << "the temporary being made is left";
        });
        const bool written = writer.write("settings.json", "whole");
        kit::PrivateFolder::setWriteStepForTests(nullptr);
        EXPECT_TRUE(written) << writer.error().toStdString();
        ASSERT_EQ(swept.size(), 1);
        EXPECT_EQ(writer.read("settings.json"), QByteArray("whole"));

        const kit::PrivateFolder later(sameFolder, kit::PrivateFolder::Access::AsItIs);
        EXPECT_EQ(entriesOf(folder), QStringList{"settings.json"}) << "the leftover goes at a later open";
    }
}

TEST(LocalFiles, TheHomesFoldersAndFilesAreOwnerOnly)
{
    const QString home = kit::Paths::home();
    // Folders an earlier version made open to others are repaired too.
    for (const char *made : {"/Documents", "/tmp", "/Library", "/Library/Preferences"}) {
        ASSERT_TRUE(QDir().mkpath(home + made));
        ASSERT_EQ(::chmod(QFile::encodeName(home + made).constData(), 0755), 0);
    }
    for (const QString &folder : {kit::Paths::documents(), kit::Paths::tmp(), kit::Paths::library(),
                                  kit::Paths::preferences(), kit::Paths::caches()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();

    const QString staged = kit::Paths::tmp() + "/ObjectUploads/copy";
    ASSERT_TRUE(kit::LocalFiles::write(staged, "bytes"));
    EXPECT_EQ(modeOf(kit::Paths::tmp() + "/ObjectUploads"), 0700u);
    EXPECT_EQ(modeOf(staged), 0600u);

    // A folder outside the home is not the app's to change.
    const QString outside = QDir::tempPath() + "/drovel-outside-" + QString::number(::getpid());
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0755), 0);
    writeFile(outside + "/picked.pdf", "%PDF");
    EXPECT_EQ(kit::LocalFiles::read(outside + "/picked.pdf"), QByteArray("%PDF"));
    EXPECT_EQ(modeOf(outside), 0755u);
    QDir(outside).removeRecursively();
}
