// The agent's folders ("Image", "DrovelAgent") are written only as themselves: a link planted at a
// folder or at a file's name never carries a write elsewhere, and what is written is owner-only.
#include "detail/ExportedPDF.h"
#include "net/FileDownloads.h"
#include "state/AgentFiles.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"

#include "kit/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drovel;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A folder entry gone, whether a link or a folder (a link's target stays).
void removeEntry(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct Writer {
    const char *what;
    QString folder; // "Image" or "DrovelAgent"
    // Writes the file of the name; the name as it is in the folder.
    std::function<void(const QString &name)> write;
};

// A finished download or export waiting outside the folders.
QString downloaded(const QByteArray &bytes)
{
    const QString path = kit::Paths::tmp() + QStringLiteral("/download-fixture");
    writeFile(path, bytes);
    return path;
}

QList<Writer> writers()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return {
        {"signature and pending upload copy", "Image", [image](const QString &name) { Singleton::saveImageAsJPEG(name, image); }},
        {"downloaded document", "DrovelAgent",
         [](const QString &name) { FileDownloads::moveInto(downloaded("%PDF-doc"), Singleton::agentFilePath(name)); }},
        {"exported PDF", "DrovelAgent",
         [](const QString &name) { storeExportedPDF(downloaded("%PDF-export"), Singleton::agentFilePath(name)); }},
        // The copies of picked documents, voice notes, the sign-up's documents and the payout document.
        {"copy", "DrovelAgent", [](const QString &name) { AgentFiles::write(Singleton::agentFilePath(name), "copy"); }},
        {"photo", "Image", [image](const QString &name) { Auxillary::saveImageFile(name, image); }},
    };
}

enum class Plant { nothing, folderLink, danglingFileLink, fileLink };

} // namespace

TEST(AgentFolders, NoWriterFollowsALinkAndEveryFileIsOwnerOnly)
{
    const QString documents = kit::Paths::documents();
    const QString outside = kit::Paths::home() + QStringLiteral("/outside");
    const QString name = QStringLiteral("4711.pdf");
    for (const Writer &writer : writers()) {
        for (const Plant plant : {Plant::nothing, Plant::folderLink, Plant::danglingFileLink, Plant::fileLink}) {
            static const char *const planted[] = {"nothing", "a link at the folder", "a dangling link at the name",
                                                  "a link at the name"};
            const std::string label = std::string(writer.what) + " with " + planted[int(plant)];
            const QString folder = documents + QLatin1Char('/') + writer.folder;
            removeEntry(folder);
            removeEntry(outside);
            ASSERT_TRUE(QDir().mkpath(outside));
            const QString victim = outside + QLatin1Char('/') + name;
            switch (plant) {
            case Plant::nothing:
                break;
            case Plant::folderLink:
                ASSERT_TRUE(QFile::link(outside, folder));
                break;
            case Plant::danglingFileLink:
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_TRUE(QFile::link(victim, folder + QLatin1Char('/') + name));
                break;
            case Plant::fileLink:
                ASSERT_TRUE(QDir().mkpath(folder));
                writeFile(victim, "victim's own");
                ASSERT_TRUE(QFile::link(victim, folder + QLatin1Char('/') + name));
                break;
            }

            writer.write(name);

            if (plant == Plant::fileLink) {
                EXPECT_EQ(contents(victim), "victim's own") << label;
                EXPECT_EQ(entriesOf(outside), QStringList{name}) << label;
            } else {
                EXPECT_TRUE(entriesOf(outside).isEmpty()) << label << ": " << entriesOf(outside).join(' ').toStdString();
            }
            const QString written = folder + QLatin1Char('/') + name;
            if (plant == Plant::nothing) {
                ASSERT_TRUE(QFileInfo(written).isFile()) << label;
                EXPECT_EQ(modeOf(written), 0600u) << label;
            } else if (QFileInfo(written).isFile() && !QFileInfo(written).isSymLink()) {
                EXPECT_EQ(modeOf(written), 0600u) << label;
            }
        }
    }
}
