// The agent's files are written, read and removed only as themselves: a link planted at any level
// between the home and the file (the home's folders, the agent's folders, their folders, the name)
// never carries a write, a read or a removal outside the home, and what is written is owner-only.
// The same holds for what the app keeps beside them: the recorder's staging and the map's tiles.
#include "support/ServiceTest.h"

#include "SimServices.h"
#include "state/AWS.h"

#include "net/FileDownloads.h"
#include "net/ImageLoader.h"
#include "net/ObjectStorageUpload.h"
#include "state/AgentFiles.h"
#include "state/ExportedPDF.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "store/PendingUpload.h"
#include "util/AuxillaryImages.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/map/MapTileStore.h"
#include "kit/media/AudioRecorder.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/ViewController.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// Uses lstat, so a link is judged by its own mode and not its target's. The mask keeps the
// permission bits only, and a path that is not there gives 0.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A file that cannot be opened reads as empty, the same as an empty one.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes by path and follows links, so the tests call it before they plant one. A failed ASSERT
// here leaves only this helper; the test itself goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A folder entry gone, whether a link or a folder (a link's target stays).
void removeEntry(const QString &path)
{
    // Asked first, since a recursive removal given a link to a folder would empty the folder it
    // names.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

// Everything under the folder, links not followed: each entry's path and contents ("/" for a folder).
QMap<QString, QByteArray> treeOf(const QString &folder)
{
    // Keyed by path, so two snapshots compare equal whatever order the folder was listed in.
    QMap<QString, QByteArray> tree;
    // Hidden and System bring in dot files and links that name nothing, so that a stray entry of
    // either sort still shows up as a change.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key is the path below the folder, with its leading slash. With the contents as the
        // value, an overwritten file is noticed as well as an added or removed one.
        tree.insert(path.mid(folder.size()), it.fileInfo().isDir() ? QByteArray("/") : contents(path));
    }
    return tree;
}

// A real image that can be decoded. The colour makes the agent's and the victim's bytes differ.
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

// A finished download or export waiting in the home's tmp.
QString downloaded(const QByteArray &bytes)
{
    // One fixed name, written anew on each call, as the road under test is expected to move the
    // file away.
    const QString path = kit::Paths::tmp() + QStringLiteral("/download-fixture");
    kit::LocalFiles::write(path, bytes);
    return path;
}

// Decides the set-up and the checks: readers and removers find a file in place beforehand, writers
// do not, and each kind has its own expected outcome.
enum class Kind { writer, reader, remover };

// One way the app touches a file, with what is needed to run it against any planted link.
struct Road {
    Kind kind;
    const char *what;
    // The file's path under the home. A name the road makes itself ("*") takes no link at the name.
    QString path;
    // Runs the road on the file at the path; true when it answered that it did its work (a reader:
    // that it found a file there and read it).
    std::function<bool(const QString &path)> run;
    // Whether a refusal reaches the caller as a failure (removers and some writers only log it).
    bool tellsRefusal = true;
};

// The two texts differ, so a write that carried one over the other would show in the snapshot.
const QByteArray kAgents = "agent's own";
const QByteArray kVictims = "victim's own";

} // namespace

// The roads are kept in one table, which both tests walk: one with links to existing files and
// folders, the other with links that name nothing.
class AgentFileLinks : public drovel::test::ServiceSimTest {
protected:
    // Built inside a running test because some roads need the simulated server's address.
    QList<Road> roads()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // Turns the upload's callback into a plain answer by waiting for it. The result is shared
        // with the callback, so a late call after a timed-out wait still has somewhere to write.
        const auto upload = [](const QByteArray &document) {
            auto answer = std::make_shared<std::optional<bool>>();
            uploadToS3(std::nullopt, document, std::nullopt, QStringLiteral("pdf"), QStringLiteral("4711.pdf"), false,
                       false, 1, [answer](bool success, const QString &, int) { *answer = success; });
            EXPECT_TRUE(waitUntil([&] { return answer->has_value(); }));
            // No answer in time counts as a failed upload.
            return answer->value_or(false);
        };
        // Makes a whole recording at the path, from start to stop, and tells whether it finished
        // well. A recorder that cannot be made counts as a refusal.
        const auto record = [](const QString &path) {
            auto device = std::make_shared<kit::AudioRecorderProvider>();
            // As the device's encoder does: by path, following whatever stands on it.
            device->encoder = [](const QString &staged, const QByteArray &bytes) {
                QFile file(staged);
                return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
            };
            // The provider is set for all recorders, so it is taken out again on both ways out of
            // this function; otherwise later code would record with this encoder.
            kit::AudioRecorder::setProvider(device);
            const auto recorder = kit::AudioRecorder::make(path, {});
            if (!recorder) {
                kit::AudioRecorder::setProvider(nullptr);
                return false;
            }
            std::optional<bool> finished;
            // Set before recording starts, so that the finish cannot be missed.
            recorder->didFinishRecording = [&](bool ok) { finished = ok; };
            EXPECT_TRUE(recorder->record());
            recorder->stop();
            EXPECT_TRUE(waitUntil([&] { return finished.has_value(); }));
            kit::AudioRecorder::setProvider(nullptr);
            return finished.value_or(false);
        };
        const QString url = sim.baseUrl() + QStringLiteral("files/4711.pdf?bytes=1000");
        const QString tiles = sim.baseUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png");
        return {
            {Kind::writer, "the signature", "Documents/Image/4711_Signature.jpg",
             [image](const QString &path) {
                 // The answer of this road is whether the file is there afterwards, which says
                 // nothing about a refusal, so tellsRefusal is false.
                 Singleton::saveImageAsJPEG(QFileInfo(path).fileName(), image);
                 return kit::LocalFiles::exists(path);
             },
             false},
            {Kind::writer, "the photo", "Documents/Image/4711_photo.jpg",
             [image](const QString &path) {
                 Auxillary::saveImageFile(QFileInfo(path).fileName(), image);
                 return kit::LocalFiles::exists(path);
             },
             false},
            {Kind::writer, "the downloaded document", "Documents/DrovelAgent/4711_2_0.pdf",
             [](const QString &path) { return FileDownloads::moveInto(downloaded("%PDF-doc"), path); }},
            {Kind::writer, "the exported PDF", "Documents/DrovelAgent/4711.pdf",
             [](const QString &path) { return storeExportedPDF(downloaded("%PDF-export"), path); }},
            // The copies of picked documents and voice notes, the sign-up's and the payout's documents.
            {Kind::writer, "a document's copy", "Documents/DrovelAgent/4711_3_0.pdf",
             [](const QString &path) { return AgentFiles::write(path, "copy"); }},
            {Kind::writer, "the voice recording", "Documents/DrovelAgent/recording_4711.m4a", record},
            {Kind::writer, "a voice note's recording", "Documents/DrovelAgent/Recordings/4711_2.m4a", record},
            {Kind::writer, "the recorder's staging file", "tmp/*",
             [record](const QString &) { return record(Singleton::agentFilePath(QStringLiteral("recording_4711_9.m4a"))); }},
            {Kind::writer, "the recording kept as the note", "Documents/DrovelAgent/4711_3.m4a",
             [](const QString &path) {
                 // Two steps, and both have to succeed. The recording is written beside the note,
                 // so a link at one of the folders stands in the way of the first step already.
                 const QString recording = Singleton::agentFilePath(QStringLiteral("recording_4711_3.m4a"));
                 return kit::LocalFiles::write(recording, "recorded") && kit::LocalFiles::move(recording, path);
             }},
            {Kind::writer, "the staged upload copy", "tmp/ObjectUploads/*",
             [upload](const QString &) { return upload("%PDF-upload"); }},
            {Kind::writer, "the download's own file", "tmp/*",
             [url](const QString &) {
                 std::optional<Singleton::FileDownload> result;
                 // The destination lies in the agent's folder while the link is planted at tmp, so
                 // it is the download's temporary file that meets the link.
                 Singleton::downloadFileIfNeeded(QUrl(url), QUrl::fromLocalFile(Singleton::agentFilePath("4711_9.pdf")),
                                                 [&](const Singleton::FileDownload &r) { result = r; });
                 EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
                 // The finished download is removed here, as nothing else in this road takes it
                 // over.
                 if (result && result->fileURL)
                     kit::LocalFiles::remove(result->fileURL->toLocalFile());
                 return result && result->done;
             }},

            {Kind::reader, "the downloaded-already check", "Documents/DrovelAgent/4711_2_0.pdf",
             [](const QString &path) {
                 // With no address to fetch from, only the check for an existing file is left to
                 // answer. If the callback is never heard, the road reports that no file was
                 // found.
                 bool heard = false, there = false;
                 Singleton::downloadFileIfNeeded(std::nullopt, QUrl::fromLocalFile(path), [&](const Singleton::FileDownload &d) {
                     heard = true;
                     there = d.alreadyThere;
                 });
                 waitUntil([&] { return heard; });
                 return there;
             }},
            {Kind::reader, "the document preview", "Documents/DrovelAgent/4711_2_1.txt",
             [](const QString &path) { return !kit::DocumentPreview(path).text().isEmpty(); }},
            {Kind::reader, "the document preview's check", "Documents/DrovelAgent/4711_2_2.pdf",
             [](const QString &path) {
                 kit::ViewController presenter;
                 return kit::DocumentPreview::present(&presenter, path);
             }},
            {Kind::reader, "the thumbnail of a photo", "Documents/Image/4711_photo.png",
             [](const QString &path) {
                 return !ImageLoader::thumbnail(path, QSize(4, 4)).isNull();
             }},
            {Kind::reader, "the voice-note player and the uploads", "Documents/DrovelAgent/4711_3.m4a",
             [](const QString &path) { return kit::LocalFiles::read(path).has_value(); }},

            {Kind::remover, "a photo's removal", "Documents/Image/4711_Signature.png",
             [](const QString &path) {
                 // The true only says that the call returned. Whether the file went is checked by
                 // the test, and the same holds for the other removers.
                 Auxillary::removeImageFile(QFileInfo(path).fileName());
                 return true;
             },
             false},
            {Kind::remover, "a signature's removal", "Documents/Image/4711_Signature.png",
             [](const QString &path) {
                 Singleton::deleteImageFile(QFileInfo(path).fileName());
                 return true;
             },
             false},
            {Kind::remover, "the discarded work's file", "Documents/DrovelAgent/4711_4.pdf",
             [](const QString &path) {
                 PendingUpload::removeStoredFile(path);
                 return true;
             },
             false},
            {Kind::remover, "a screen's own file", "Documents/DrovelAgent/4711_5.pdf",
             [](const QString &path) {
                 Auxillary::removeFile(path);
                 return true;
             },
             false},
            {Kind::remover, "a sent file", "Documents/DrovelAgent/4711_6.pdf",
             [](const QString &path) {
                 OfflineDataModel::removePendingFile(QFileInfo(path).fileName());
                 return true;
             },
             false},
            {Kind::remover, "the image cache's clean-up", "Documents/Image/4711_7.png",
             [](const QString &) {
                 // An empty set keeps no file, so the clean-up has every image to remove. The call
                 // returns the source that was set before, which is put back afterwards because it
                 // is shared.
                 const auto store = Auxillary::setKeptFilesSource([] { return std::optional(QSet<QString>()); });
                 Auxillary::removeCachedImageFiles();
                 Auxillary::setKeptFilesSource(store);
                 return true;
             },
             false},
            {Kind::remover, "the log-out's photos", "Documents/Image/4711_8.png",
             [](const QString &) {
                 // The same call serves three roads, each with its file in a different folder, so
                 // each of these folders is tested with its own links.
                 AgentFiles::removeAll();
                 return true;
             },
             false},
            {Kind::remover, "the log-out's documents", "Documents/DrovelAgent/4711_8.pdf",
             [](const QString &) {
                 AgentFiles::removeAll();
                 return true;
             },
             false},
            {Kind::remover, "the log-out's staged copies", "tmp/ObjectUploads/4711_8",
             [](const QString &) {
                 AgentFiles::removeAll();
                 return true;
             },
             false},

            // The map's tiles: a tile from the network is kept, and the cache's bound removes the
            // oldest. The map draws whether or not its tiles can be kept.
            {Kind::writer, "the map's kept tile", "Library/Caches/map-tiles/*",
             [tiles](const QString &) {
                 kit::MapTileStore &store = kit::MapTileStore::shared();
                 EXPECT_TRUE(store.setAddressTemplate(tiles));
                 // A tile left in memory by the run before would be returned at once, and the disk
                 // would not be touched.
                 store.clearMemory();
                 const kit::MapTileStore::Key key{5, 28, 19};
                 store.tile(key, nullptr);
                 EXPECT_TRUE(waitUntil([&] { return !store.isLoading(key); }));
                 // True once the tile can be drawn, even if it could not be kept on disk, so a
                 // refusal does not show here and tellsRefusal is false.
                 return !store.cachedTile(key).isNull();
             },
             false},
            {Kind::remover, "the map's tile cache bound",
             "Library/Caches/map-tiles/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
             [](const QString &) {
                 kit::MapTileStore &store = kit::MapTileStore::shared();
                 // Lowered to 1 so that the file in the cache is over the bound and has to go,
                 // then set back, since the store is shared with other code.
                 const qint64 limit = store.diskCacheLimit();
                 store.setDiskCacheLimit(1);
                 store.setDiskCacheLimit(limit);
                 return true;
             },
             false},
        };
    }

    // Stands for everything that is not the home. The folder and what is left in it are deleted
    // with the fixture.
    QTemporaryDir outsideHome;
};

// Runs each road once with nothing planted and then once for each level of its path that can be a
// link, comparing the outside folder before and after.
TEST_F(AgentFileLinks, NoRoadReachesOutsideTheHomeThroughALinkAtAnyLevel)
{
    ASSERT_TRUE(outsideHome.isValid());
    // The upload's agent, with the bucket's keys.
    const auto agent = drovel::test::signInAgent();
    // The staged copy is made on the way to an upload, and that road has to succeed when nothing
    // is planted, so the keys must be ones the simulated storage accepts.
    agent->aws->aws_access_key_id = sim::SimServices::storageAccessKeyId;
    agent->aws->aws_secret_key = sim::SimServices::storageSecretKey;
    const QString home = kit::Paths::home();
    const QString outside = outsideHome.path() + QStringLiteral("/planted");
    const QByteArray agentsImage = png(Qt::green), victimsImage = png(Qt::red);

    for (const Road &road : roads()) {
        const QStringList levels = road.path.split(QLatin1Char('/'));
        const bool named = levels.last() != QLatin1String("*");
        // Files named .png hold real images, because the thumbnail has to decode one before it can
        // count as read.
        const QByteArray agents = road.path.endsWith(".png") ? agentsImage : kAgents;
        const QByteArray victims = road.path.endsWith(".png") ? victimsImage : kVictims;
        // -1: nothing planted; otherwise the level that is a link.
        for (int linked = -1; linked < levels.size() - (named ? 0 : 1); ++linked) {
            const QString file = home + QLatin1Char('/') + road.path;
            const std::string label = std::string(road.what) + (linked < 0 ? " with nothing planted"
                                                                             : " with a link at " + levels.mid(0, linked + 1).join('/').toStdString());
            // Takes away the whole first level, with any link or file the previous case left
            // there, so each case starts from plain folders.
            removeEntry(home + QLatin1Char('/') + levels.first());
            removeEntry(outside);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            if (linked < 0) {
                // A writer has to make the file itself, so only readers and removers are given
                // one.
                if (road.kind != Kind::writer && named)
                    writeFile(file, agents);
            } else {
                // The link names a copy of the levels below it outside the home, the victim's file at
                // the road's name; following it would reach that file.
                const QString at = home + QLatin1Char('/') + levels.mid(0, linked + 1).join(QLatin1Char('/'));
                // For Documents/DrovelAgent/4711_4.pdf with level 1 linked, the link stands at
                // Documents/DrovelAgent, what lies below is 4711_4.pdf, and the target is a
                // DrovelAgent folder in the planted one.
                const QString below = levels.mid(linked + 1).join(QLatin1Char('/'));
                const QString target = outside + QLatin1Char('/') + levels.at(linked);
                // With nothing below, the link is the file's own name and its target is a file;
                // otherwise the target is a folder with the rest of the path in it. For a name
                // ending in the star, only the folders are made and the star is cut off.
                if (named)
                    writeFile(below.isEmpty() ? target : target + QLatin1Char('/') + below, victims);
                else
                    ASSERT_TRUE(QDir().mkpath(target + QLatin1Char('/') + below.chopped(1)));
                // The folders were made for real above, and a link cannot be created where an
                // entry already stands.
                removeEntry(at);
                ASSERT_TRUE(QFile::link(target, at)) << label;
            }
            // Taken after the planting and just before the road runs, so any difference is the
            // road's own doing.
            const QMap<QString, QByteArray> before = treeOf(outsideHome.path());

            const bool answered = road.run(file);

            // Checked for every kind of road and every level, including the roads that do not
            // report a refusal.
            EXPECT_EQ(treeOf(outsideHome.path()), before) << label << ": nothing outside the home is touched";
            if (linked < 0) {
                // Proves that the road works at all; without this, a road that always failed would
                // pass every case with a link.
                EXPECT_TRUE(answered) << label;
                // Only a named file can be looked up; the names a road makes itself are not known
                // here.
                if (road.kind == Kind::writer && named) {
                    ASSERT_TRUE(QFileInfo(file).isFile()) << label;
                    // Readable and writable by the owner, with nothing for the group or others.
                    EXPECT_EQ(modeOf(file), 0600u) << label;
                }
                if (road.kind == Kind::remover)
                    EXPECT_FALSE(QFileInfo::exists(file)) << label;
            } else if (road.kind == Kind::reader || (road.tellsRefusal && linked < levels.size() - 1)) {
                // A reader has to refuse a link at any level. A writer that reports refusals has
                // to do so when a folder is the link, but not when the name itself is: it may put
                // the agent's own file in the link's place and rightly succeed.
                EXPECT_FALSE(answered) << label;
            }
        }
    }
    removeEntry(outside);
}

// A link at the name of a file still to be written, naming nothing yet, makes nothing there.
TEST_F(AgentFileLinks, AWriteNeverCreatesTheTargetOfADanglingLink)
{
    ASSERT_TRUE(outsideHome.isValid());
    // Never created by the test, so if it exists after a road has run, that road wrote through the
    // link.
    const QString victim = outsideHome.path() + QStringLiteral("/made");
    for (const Road &road : roads()) {
        // Only writers can create a target, and a name made by the road leaves no place to plant
        // the link.
        if (road.kind != Kind::writer || road.path.endsWith('*'))
            continue;
        const QString file = kit::Paths::home() + QLatin1Char('/') + road.path;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        // Clears what stands at the name, because the link could not be made over it.
        QFile::remove(file);
        ASSERT_TRUE(QFile::link(victim, file));
        // The answer is ignored: refusing the write and replacing the link are both acceptable, as
        // long as the target is not made.
        road.run(file);
        EXPECT_FALSE(QFileInfo::exists(victim)) << road.what;
        // Removed even after a failure, so one road's mistake is not counted against the next.
        QFile::remove(victim);
        QFile::remove(file);
    }
}
