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
