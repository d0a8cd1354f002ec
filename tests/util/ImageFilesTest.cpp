/*
 * Checks where saveImageFile puts a picture and what it answers. The tests share the Image folder
 * under documents and turn that path into a link, a real folder or a plain file, so one state has
 * to be cleared before the next is set up. A picture counts as saved when it is a regular file
 * inside the folder, and its name is returned just in that case.
 */
#include "util/AuxillaryImages.h"

#include "kit/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace drovel;

TEST(ImageFiles, APlantedFolderLinkNeverReceivesTheAgentsPhotos)
{
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::red);
    const QString elsewhere = kit::Paths::home() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, kit::Paths::documents() + QStringLiteral("/Image")));

    Auxillary::saveImageFile(QStringLiteral("proof.jpg"), photo);
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files).isEmpty());

    // In a folder of its own the photo is saved, owner-only, and a link at its name is replaced.
    ASSERT_TRUE(QFile::remove(kit::Paths::documents() + QStringLiteral("/Image")));
    const QString victim = elsewhere + QStringLiteral("/victim.jpg");
    // The temporary file object closes at the end of the statement and leaves an empty file. Its
    // size still being 0 after the save shows that nothing was written through the link.
    ASSERT_TRUE(QFile(victim).open(QIODevice::WriteOnly));
    Auxillary::imageFilePath(QStringLiteral("proof.jpg")); // makes the folder
    ASSERT_TRUE(QFile::link(victim, Auxillary::imageFilePath(QStringLiteral("proof.jpg"))));
    Auxillary::saveImageFile(QStringLiteral("proof.jpg"), photo);
    const QString saved = Auxillary::imageFilePath(QStringLiteral("proof.jpg"));
    EXPECT_FALSE(QFileInfo(saved).isSymLink());
    EXPECT_FALSE(QImage(saved).isNull());
    EXPECT_EQ(QFileInfo(victim).size(), 0);
    const auto perms = QFile::permissions(saved);
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// The write tells its caller whether the picture is on disk: the name once written, nothing otherwise.
TEST(ImageFiles, TheWriteSaysWhetherThePictureIsOnDisk)
{
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    const QString folder = kit::Paths::documents() + QStringLiteral("/Image");
    struct Case {
        const char *name;
        QString file;
        QImage image;
        bool blockFolder;
        bool written;
    };
    const Case cases[] = {
        {"a picture in the folder", QStringLiteral("proof.jpg"), photo, false, true},
        {"a name outside the folder", QStringLiteral("../proof.jpg"), photo, false, false},
        {"an image with nothing to encode", QStringLiteral("proof.jpg"), QImage(), false, false},
        {"a folder that takes no file", QStringLiteral("proof.jpg"), photo, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Between them these calls clear what came before: remove takes a plain file,
        // removeRecursively a real folder. Otherwise the proof.jpg of the first case would still
        // be there when later cases expect none.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        // A plain file at the folder's path keeps the folder from being made.
        if (c.blockFolder)
            ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));
        const QString answer = Auxillary::saveImageFile(c.file, c.image);
        EXPECT_EQ(answer, c.written ? c.file : QString());
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/proof.jpg")).isFile(), c.written);
    }
    // The last case leaves its plain file here, and the other test needs this name free for its
    // link.
    QFile::remove(folder);
}
