// The agent's folders ("Image", "DrovelAgent") are written, read and emptied only as themselves: a
// link planted at a folder or at a file's name never carries a write, a read or a removal elsewhere,
// and what is written is owner-only.
#include "state/ExportedPDF.h"
#include "net/FileDownloads.h"
#include "net/ImageLoader.h"
#include "state/AgentFiles.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "store/OfflineDataModel.h"
#include "store/PendingUpload.h"
#include "util/AuxillaryImages.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/media/AudioRecorder.h"
#include "kit/ui/DocumentPreview.h"

#include <QBuffer>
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
        {"voice recording", "DrovelAgent", [](const QString &name) {
             kit::AudioRecorder::setProvider(std::make_shared<kit::AudioRecorderProvider>());
             const auto recorder = kit::AudioRecorder::make(Singleton::agentFilePath(name), {});
             ASSERT_TRUE(recorder && recorder->record());
             recorder->stop();
             kit::AudioRecorder::setProvider(nullptr);
         }},
        {"recording kept as the note", "DrovelAgent", [](const QString &name) {
             const QString recording = Singleton::agentFilePath(QStringLiteral("recording_") + name);
             kit::LocalFiles::write(recording, "recorded");
             kit::LocalFiles::move(recording, Singleton::agentFilePath(name));
         }},
    };
}

enum class Plant { nothing, folderLink, danglingFileLink, fileLink };
const Plant kPlants[] = {Plant::nothing, Plant::folderLink, Plant::danglingFileLink, Plant::fileLink};
const char *const kPlanted[] = {"nothing", "a link at the folder", "a dangling link at the name", "a link at the name"};

// Sets the folder up as planted; with nothing planted, the agent's own file holds the name. The
// victim, when there is one, is outside/name.
void plantIn(Plant plant, const QString &folder, const QString &outside, const QString &name, const QByteArray &agents,
             const QByteArray &victims)
{
    removeEntry(folder);
    removeEntry(outside);
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString victim = outside + QLatin1Char('/') + name;
    switch (plant) {
    case Plant::nothing:
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(folder + QLatin1Char('/') + name, agents);
        break;
    case Plant::folderLink:
        writeFile(victim, victims);
        ASSERT_TRUE(QFile::link(outside, folder));
        break;
    case Plant::danglingFileLink:
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(victim, folder + QLatin1Char('/') + name));
        break;
    case Plant::fileLink:
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(victim, victims);
        ASSERT_TRUE(QFile::link(victim, folder + QLatin1Char('/') + name));
        break;
    }
}

QByteArray png(Qt::GlobalColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Reader {
    const char *what;
    QString folder;
    QString name;
    QByteArray agents, victims; // what the agent's file and a victim hold
    // What the road took for the file at the name: its bytes, or empty.
    std::function<QByteArray(const QString &path)> read;
};

QList<Reader> readers()
{
    const QByteArray agentsImage = png(Qt::green), victimsImage = png(Qt::red);
    const auto colourOf = [agentsImage, victimsImage](const QImage &image) {
        if (image.isNull())
            return QByteArray();
        return qGreen(image.pixel(0, 0)) > 200 ? agentsImage : victimsImage;
    };
    return {
        {"the downloaded-already check", "DrovelAgent", "4711_2_0.pdf", "%PDF-agent", "%PDF-victim",
         [](const QString &path) {
             QByteArray seen;
             Singleton::downloadFileIfNeeded(std::nullopt, QUrl::fromLocalFile(path), [&](const Singleton::FileDownload &d) {
                 if (d.alreadyThere)
                     seen = contents(path);
             });
             return seen;
         }},
        {"the document preview", "DrovelAgent", "4711_2_1.txt", "agent's notes", "victim's notes",
         [](const QString &path) { return kit::DocumentPreview(path).text().toUtf8(); }},
        {"the document preview's check", "DrovelAgent", "4711.pdf", "%PDF-agent", "%PDF-victim",
         [](const QString &path) {
             kit::ViewController presenter;
             return kit::DocumentPreview::present(&presenter, path) ? contents(path) : QByteArray();
         }},
        {"the thumbnail of a photo", "Image", "4711_photo.png", agentsImage, victimsImage,
         [colourOf](const QString &path) { return colourOf(ImageLoader::thumbnail(path, QSize(4, 4))); }},
        {"the voice-note player and the uploads", "DrovelAgent", "4711_3.m4a", "agent's note", "victim's note",
         [](const QString &path) { return kit::LocalFiles::read(path).value_or(QByteArray()); }},
    };
}

struct Remover {
    const char *what;
    QString folder;
    std::function<void(const QString &name)> remove;
};

QList<Remover> removers()
{
    return {
        {"a photo's removal", "Image", [](const QString &name) { Auxillary::removeImageFile(name); }},
        {"a signature's removal", "Image", [](const QString &name) { Singleton::deleteImageFile(name); }},
        {"the discarded work's image", "Image", [](const QString &name) { PendingUpload::removeStoredFile(name); }},
        {"the discarded work's file", "DrovelAgent",
         [](const QString &name) { PendingUpload::removeStoredFile(Singleton::agentFilePath(name)); }},
        {"a screen's own file", "DrovelAgent", [](const QString &name) { Auxillary::removeFile(Singleton::agentFilePath(name)); }},
        {"a sent file", "DrovelAgent", [](const QString &name) { OfflineDataModel::removePendingFile(name); }},
        {"the image cache's clean-up", "Image", [](const QString &) {
             Auxillary::setPendingImageNamesSource([] { return QSet<QString>(); });
             Auxillary::removeCachedImageFiles();
             Auxillary::setPendingImageNamesSource(nullptr);
         }},
        {"the log-out", "Image", [](const QString &) { AgentFiles::removeAll(); }},
        {"the log-out", "DrovelAgent", [](const QString &) { AgentFiles::removeAll(); }},
    };
}

} // namespace

TEST(AgentFolders, NoReaderTakesALinkForTheAgentsFile)
{
    const QString outside = kit::Paths::home() + QStringLiteral("/outside");
    for (const Reader &reader : readers()) {
        for (const Plant plant : kPlants) {
            const std::string label = std::string(reader.what) + " with " + kPlanted[int(plant)];
            const QString folder = kit::Paths::documents() + QLatin1Char('/') + reader.folder;
            plantIn(plant, folder, outside, reader.name, reader.agents, reader.victims);
            const QByteArray seen = reader.read(folder + QLatin1Char('/') + reader.name);
            EXPECT_EQ(seen, plant == Plant::nothing ? reader.agents : QByteArray()) << label;
        }
    }
}

TEST(AgentFolders, NoRemoverReachesThroughALink)
{
    const QString outside = kit::Paths::home() + QStringLiteral("/outside");
    const QString name = QStringLiteral("4711_Signature.png");
    for (const Remover &remover : removers()) {
        for (const Plant plant : kPlants) {
            const std::string label = std::string(remover.what) + " with " + kPlanted[int(plant)];
            const QString folder = kit::Paths::documents() + QLatin1Char('/') + remover.folder;
            plantIn(plant, folder, outside, name, "agent's own", "victim's own");
            remover.remove(name);
            if (plant == Plant::folderLink || plant == Plant::fileLink)
                EXPECT_EQ(contents(outside + QLatin1Char('/') + name), "victim's own") << label;
            if (plant != Plant::folderLink)
                EXPECT_FALSE(QFileInfo(folder + QLatin1Char('/') + name).exists()
                             || QFileInfo(folder + QLatin1Char('/') + name).isSymLink())
                    << label << ": the file, or the link in its place, goes";
        }
    }
}

TEST(AgentFolders, NoWriterFollowsALinkAndEveryFileIsOwnerOnly)
{
    const QString documents = kit::Paths::documents();
    const QString outside = kit::Paths::home() + QStringLiteral("/outside");
    const QString name = QStringLiteral("4711.pdf");
    for (const Writer &writer : writers()) {
        for (const Plant plant : kPlants) {
            const std::string label = std::string(writer.what) + " with " + kPlanted[int(plant)];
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
