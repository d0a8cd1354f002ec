// The end of a session: what goes, what stays for the same agent, and what another agent's sign-in
// discards.
#include "SyncFixture.h"

#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "attachments/AudioTableViewCell.h"
#include "state/ExportedPDF.h"
#include "net/FileDownloads.h"
#include "state/AgentFiles.h"
#include "store/AuxillarySession.h"
#include "store/DatabaseManager.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"
#include "widgets/PickedDocument.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/SecureStore.h"
#include "kit/media/AudioRecorder.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace drovel;
using Auxillary::SessionEnd;

namespace {

// Sets up both kinds of stored work: job 1 in step with the platform, and for job 2 a status
// change and a photo not sent yet. The two helpers are not each other's opposite. A clean-up that
// drops the records but leaves the photo's file satisfies neither of them, so half-finished work
// fails whichever one a test asks for.
class CleanUp : public test::SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        auto &d = kit::UserDefaults::standard();
        d.setString(keys::accessToken, "token");
        d.setInteger(keys::fleetID, 77);
        d.setArray(keys::locationArray, {1, 2});
        d.setString(keys::lastUserLocation, "30,76");
        d.setString(keys::searchTextForFilter, "abc");
        d.setString(keys::deviceToken, "device");
        // Starts as false, so the true expected after a clean-up must have been written by the
        // clean-up.
        d.setBool(keys::skipOfBankDetails, false);
        auto &state = Singleton::shared();
        state.selectedTaskDetails = task(1);
        // Filled with three tasks, so an empty list afterwards shows that the clean-up emptied it.
        state.selectedTaskRelatedArray = QList<TaskPtr>{task(2), task(3), task(4)};
        state.isShowPoolTaskSortOption = true;
        NetworkingHelper::shared().dayTasksListArray = {{task(1)}};
        NetworkingHelper::shared().notificationCount = 4;

        // Work in step with the platform, and work not sent yet.
        auto &store = DatabaseManager::shared();
        // Saved with sync 1, so it holds nothing unsent and an expired session may delete it.
        ASSERT_TRUE(store.saveTask(*task(1), 1, "2024-03-01", 1));
        ASSERT_TRUE(store.saveUserInfo(FleetInfoDetails(QJsonObject()), 1));
        saveStatusChange(2, 1);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(Auxillary::imageFilePath("pending.jpg"), "PNG"));
        // The record carries the same name as the file written above. Record and file have to be
        // kept or dropped together, and the helpers below look at both.
        ASSERT_TRUE(store.savePendingImage(2, "pending.jpg", "", "", 1, ""));
    }

    // Wants exactly one of each, so work that was lost and work that was doubled both fail.
    static bool unsentWorkKept()
    {
        auto &store = DatabaseManager::shared();
        return store.countTasksToSync() == 1 && store.countUnsyncedTasks() == 1 && store.countPendingImages() == 1
            && QFileInfo::exists(Auxillary::imageFilePath("pending.jpg"));
    }
    // Checks the disk as well as the tables, since deleting the record alone would leave the
    // agent's photo behind.
    static bool unsentWorkGone()
    {
        auto &store = DatabaseManager::shared();
        return store.countTasksToSync() == 0 && store.countUnsyncedTasks() == 0 && store.countPendingImages() == 0
            && !QFileInfo::exists(Auxillary::imageFilePath("pending.jpg"));
    }
};

} // namespace

// Runs the clean-up two times over the same state and checks everything after each round. The
// second round starts with the keys already removed, which is where a clean-up that relies on them
// would go wrong.
TEST_F(CleanUp, ExpiryWipesTheSessionAndKeepsTheUnsentWork)
{
    int trackerStops = 0;
    int chatClears = 0;
    const int tracker = Auxillary::addSessionHook(Auxillary::SessionHook::locationTracking, [&] { ++trackerStops; });
    const int chat = Auxillary::addSessionHook(Auxillary::SessionHook::chatKit, [&] { ++chatClears; });

    for (int i = 0; i < 2; ++i) { // twice: the same state as once
        Auxillary::clearUserSession(SessionEnd::expired);
        auto &d = kit::UserDefaults::standard();
        auto &state = Singleton::shared();
        EXPECT_FALSE(d.contains(keys::accessToken));
        EXPECT_FALSE(d.contains(keys::fleetID));
        EXPECT_FALSE(d.contains(keys::lastUserLocation));
        EXPECT_FALSE(d.contains(keys::locationArray));
        EXPECT_EQ(d.string(keys::searchTextForFilter), QString(""));
        EXPECT_TRUE(d.boolValue(keys::skipOfBankDetails));
        // Set beside the session's keys in SetUp, but it has to outlast them.
        EXPECT_EQ(d.string(keys::deviceToken), QString("device"));
        EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
        EXPECT_FALSE(state.selectedTaskDetails);
        EXPECT_FALSE(state.fleetDetails.load());
        // The list must still be there, only empty. ASSERT stops the test before the next line
        // would dereference a missing one.
        ASSERT_TRUE(state.selectedTaskRelatedArray);
        EXPECT_TRUE(state.selectedTaskRelatedArray->isEmpty());
        EXPECT_FALSE(state.isShowPoolTaskSortOption);
        EXPECT_TRUE(NetworkingHelper::shared().dayTasksListArray.isEmpty());
        EXPECT_EQ(NetworkingHelper::shared().notificationCount, 0);
        auto &store = DatabaseManager::shared();
        EXPECT_FALSE(store.fetchUserInfo());
        EXPECT_FALSE(store.taskExists(1));
        EXPECT_TRUE(unsentWorkKept());
        // The owner of the kept work is remembered under a key of its own, because fleetID is gone
        // by now. In the second round there is no fleetID left to copy, and the 77 must not be
        // overwritten by that absence.
        EXPECT_EQ(d.integer(keys::offlineWorkFleetId), 77);
    }
    // One call for each of the two rounds: a repeated clean-up still tells its hooks.
    EXPECT_EQ(trackerStops, 2);
    EXPECT_EQ(chatClears, 2);
    // The hooks hold references to this function's counters, and a later clean-up would write to
    // them after they had gone.
    Auxillary::removeSessionHook(tracker);
    Auxillary::removeSessionHook(chat);
}

// Follows the kept work to its end: the session expires, agent 77 comes back, and one pass sends
// the status change and the photo.
TEST_F(CleanUp, TheSameAgentsNextSignInSendsTheKeptWork)
{
    // Taken before the clean-up, which clears the shared fleet details; they are put back by hand
    // before the pass.
    const auto agent = Singleton::shared().fleetDetails.load();
    Auxillary::clearUserSession(SessionEnd::expired);
    // The same number as the one remembered with the kept work, so nothing is discarded.
    Auxillary::beginSession(77);
    EXPECT_TRUE(unsentWorkKept());

    // The clean-up emptied the token too, so the pass needs a new one.
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    Singleton::shared().fleetDetails = agent;
    runPass();
    // One status change and one photo were waiting, so the platform must have applied one of each.
    // A count of 2 would mean that something was sent twice.
    EXPECT_EQ(applied("statuses"), 1);
    EXPECT_EQ(applied("add_task_details"), 1);
    EXPECT_EQ(OfflineDataModel::unsyncedObjectCount(), 0);
}

// The expiry keeps the work under 77. Signing in as 78 does not match that number, and this is the
// moment the work goes.
TEST_F(CleanUp, AnotherAgentsSignInDiscardsTheKeptWork)
{
    Auxillary::clearUserSession(SessionEnd::expired);
    Auxillary::beginSession(78);
    EXPECT_TRUE(unsentWorkGone());
}

// No second sign-in is needed here. The remembered owner goes as well, since no work is left that
// could belong to anyone.
TEST_F(CleanUp, AConfirmedLogOutDiscardsEverything)
{
    Auxillary::clearUserSession(SessionEnd::loggedOut);
    EXPECT_TRUE(unsentWorkGone());
    EXPECT_FALSE(kit::UserDefaults::standard().contains(keys::offlineWorkFleetId));
}

namespace {

// Every file under the home but the store's and the settings' own.
QStringList agentFilesInHome()
{
    const QString home = QDir(kit::Paths::home()).canonicalPath();
    // Used below as a prefix without a closing slash, so it also covers the journals beside the
    // store, whose names add -wal and -shm.
    const QString store = kit::Paths::documents() + "/Drovel.sqlite";
    QStringList found;
    // Hidden brings in temporaries whose names begin with a dot, and System brings in links whose
    // target is gone. Without these filters such leftovers would go unseen.
    QDirIterator walk(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo entry(walk.next());
        // Plain folders do not count, so an emptied folder may stay. A link to a folder does
        // count, since it is an entry of its own.
        if (entry.isDir() && !entry.isSymLink())
            continue;
        const QString path = entry.absoluteFilePath();
        if (path.startsWith(store) || path.startsWith(kit::Paths::preferences() + '/')
            || path.startsWith(kit::SecureStore::folder() + '/') || path.startsWith(kit::Paths::home() + "/outside/"))
            continue;
        // Makes the path relative to the home. With a home of /h, two characters long, /h/a/b.pdf
        // is cut at 3 and gives a/b.pdf.
        found << path.mid(home.size() + 1);
    }
    // A folder is walked in no fixed order, and one test compares two of these lists.
    found.sort();
    return found;
}

// One of each kind of file the agent's work makes, each by its own road; a pending image is made
// by the fixture.
void makeEveryKindOfFile()
{
    // A failed ASSERT in here leaves this function and not the test that called it, so a caller
    // checks for itself that the files are there.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    Auxillary::saveImageFile("4711_photo.jpg", image);
    Singleton::saveImageAsJPEG("4711_Signature.png", image);
    const auto downloaded = [](const QByteArray &bytes) {
        // Named by a hash of the content, so the two downloads below do not share one temporary
        // file.
        const QString path = kit::Paths::tmp() + "/download-" + QString::number(qHash(bytes));
        EXPECT_TRUE(kit::LocalFiles::write(path, bytes));
        return path;
    };
    ASSERT_TRUE(FileDownloads::moveInto(downloaded("%PDF-document"), Singleton::agentFilePath("4711_2_0.pdf")));
    ASSERT_TRUE(storeExportedPDF(downloaded("%PDF-export of customers"), Singleton::agentFilePath("4711.pdf")));

    // A voice note recorded and kept; another recording under way.
    kit::AudioRecorder::setProvider(std::make_shared<kit::AudioRecorderProvider>());
    // The provider is installed for these two recordings and taken out again after them.
    for (const int field : {3, 5}) {
        const auto recorder = kit::AudioRecorder::make(AudioTableViewCell::recordingURL(4711, field).toLocalFile(), {});
        ASSERT_TRUE(recorder && recorder->record());
        recorder->stop();
    }
    kit::AudioRecorder::setProvider(nullptr);
    ASSERT_TRUE(AgentFiles::write(Singleton::agentFilePath("4711_3.m4a"), "note"));

    // The sign-up's and the payout's copies of documents the agent picked.
    const QString picked = kit::Paths::home() + "/outside/licence.pdf";
    ASSERT_TRUE(QDir().mkpath(kit::Paths::home() + "/outside"));
    QFile source(picked);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("%PDF-licence");
    source.close();
    QObject screen;
    int copied = 0;
    for (const char *name : {"02-licence.pdf", "bank-proof.pdf"})
        ASSERT_TRUE(PickedDocument::copy(&screen, picked, Singleton::agentFilePath(name), [&](const PickedDocument::Copied &) { ++copied; }));
    // The copies report back later through the callback. Both have to be finished before this
    // function returns, because the callback writes to the local counter and the screen object is
    // local too.
    ASSERT_TRUE(test::waitUntil([&] { return copied == 2; }));

    // What a kill leaves: an upload's staged copy, a download, a recording's folder and a write's
    // temporary.
    ASSERT_TRUE(kit::LocalFiles::write(AgentFiles::uploadStagingFolder() + "/2f1c", "staged photo"));
    ASSERT_TRUE(kit::LocalFiles::write(kit::Paths::tmp() + "/download-Xa12", "half a document"));
    ASSERT_TRUE(kit::LocalFiles::write(kit::Paths::tmp() + "/recording-Ab3/recording.m4a", "half a note"));
    ASSERT_TRUE(kit::LocalFiles::write(Singleton::agentFilePath(".4711.pdf.k2j"), "half an export"));

    // A photo waiting for its upload.
    Auxillary::saveImageFile("4711_pending.jpg", image);
    // Together with the fixture's photo this makes two pending records for job 2.
    ASSERT_TRUE(DatabaseManager::shared().savePendingImage(2, "4711_pending.jpg", "", "", 1, ""));
}

} // namespace

// Makes a full set of files before each of the two endings and then expects an empty listing, so a
// kind of file that either ending overlooks is reported by its path.
TEST_F(CleanUp, NoFileOfTheAgentOutlivesALogOutOrTheNextAgentsSignIn)
{
    const std::pair<const char *, std::function<void()>> endings[] = {
        {"a confirmed log-out", [] { Auxillary::clearUserSession(SessionEnd::loggedOut); }},
        {"another agent's sign-in after the session expired", [] {
             Auxillary::clearUserSession(SessionEnd::expired);
             Auxillary::beginSession(78);
         }},
    };
    for (const auto &[ending, end] : endings) {
        signIn();
        // The ending before removed this key. It is set to 77 again so that the sign-in as 78 is
        // another agent's in each round.
        kit::UserDefaults::standard().setInteger(keys::fleetID, 77);
        makeEveryKindOfFile();
        // Keeps the test from passing on nothing, since an ending that found no files would leave
        // none either.
        ASSERT_GE(agentFilesInHome().size(), 13) << agentFilesInHome().join(' ').toStdString();
        end();
        EXPECT_EQ(agentFilesInHome(), QStringList()) << ending;
        EXPECT_TRUE(unsentWorkGone()) << ending;
    }
}

TEST_F(CleanUp, AnExpiredSessionKeepsTheAgentsFilesForTheSameAgent)
{
    makeEveryKindOfFile();
    // Listed before the session ends, so the comparison at the end catches a file that went and
    // one that was added.
    const QStringList made = agentFilesInHome();
    Auxillary::clearUserSession(SessionEnd::expired);
    Auxillary::beginSession(77);
    EXPECT_EQ(DatabaseManager::shared().countPendingImages(), 2) << "the fixture's and one more";
    EXPECT_EQ(DatabaseManager::shared().countUnsyncedTasks(), 1);
    EXPECT_EQ(agentFilesInHome(), made);
}

// Writes the files straight to their places, then plants links that lead out of the agent's
// folder, to see that deleting stops at the link.
TEST_F(CleanUp, AConfirmedLogOutLeavesNoFileOfTheAgent)
{
    // Signatures and photos; downloaded documents, voice notes and exported PDFs.
    const QString agentFolder = kit::Paths::documents() + "/DrovelAgent";
    const QString imageFolder = kit::Paths::documents() + "/Image";
    QStringList files{Auxillary::imageFilePath("4711_Signature.png"), Auxillary::imageFilePath("4711_photo.jpg")};
    for (const char *name : {"4711_2_0.pdf", "4711_3.m4a", "4711.pdf", "02-licence.pdf"})
        files << Singleton::agentFilePath(name);
    for (const QString &path : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("of agent A");
    }

    // A link planted among them goes, never what it names.
    const QString outside = kit::Paths::home() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile victim(outside + "/keep.txt");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    // The first argument is the target and the second is the link's own name.
    ASSERT_TRUE(QFile::link(victim.fileName(), agentFolder + "/4711_link.pdf"));

    Auxillary::clearUserSession(SessionEnd::expired);
    EXPECT_TRUE(unsentWorkKept()) << "an expired session keeps the work for the same agent";

    // Logging out after the session has already expired must still discard what the expiry kept.
    Auxillary::clearUserSession(SessionEnd::loggedOut);
    const auto entries = [](const QString &folder) {
        // Lists hidden entries and broken links too. The names are joined to one text, so a
        // failure shows what was left.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(' ').toStdString();
    };
    EXPECT_EQ(entries(imageFolder), "");
    EXPECT_EQ(entries(agentFolder), "");

    EXPECT_TRUE(victim.exists());

    // A folder planted as a link is not emptied through it.
    ASSERT_TRUE(QDir(agentFolder).removeRecursively());
    // The real folder had to go first to free its name. From here the agent folder's path leads to
    // the outside folder, where a clean-up that followed it would find keep.txt.
    ASSERT_TRUE(QFile::link(outside, agentFolder));
    Auxillary::clearUserSession(SessionEnd::loggedOut);
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
}

// Searches the raw bytes of the store's files and not its rows. SQLite can leave the content of
// deleted rows in unused pages, where a query no longer sees it but a reader of the file does.
TEST_F(CleanUp, NothingOfTheFirstAgentStaysInTheStoresFiles)
{
    // Unusual texts, so a match in the files cannot come from anything else.
    const QByteArray customer = "Wilhelmina Quarrington", address = "17 Larkspur Row, Dunmere",
                     agentName = "Oskar Vellacott", email = "oskar.vellacott@example.org";
    const auto storeFiles = [](std::initializer_list<const char *> suffixes = {"", "-wal", "-shm"}) {
        QByteArray all;
        for (const char *suffix : suffixes) {
            QFile file(DatabaseManager::storePath() + suffix);
            // A journal that does not exist is passed over and adds nothing.
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    };
    const std::pair<const char *, std::function<void()>> endings[] = {
        {"a confirmed log-out", [] { Auxillary::clearUserSession(SessionEnd::loggedOut); }},
        {"another agent's sign-in after the session expired", [] {
             Auxillary::clearUserSession(SessionEnd::expired);
             Auxillary::beginSession(78);
         }},
    };
    for (const auto &[ending, end] : endings) {
        signIn();
        kit::UserDefaults::standard().setInteger(keys::fleetID, 77);
        auto &store = DatabaseManager::shared();
        // A task in step with the platform and one changed offline, and the agent's record.
        const auto addressed = [&](TasksAssignedToDate &t) {
            t.customerUsername = QString::fromUtf8(customer);
            t.jobAddress = QString::fromUtf8(address);
        };
        const TaskPtr inStep = task(3);
        addressed(*inStep);
        ASSERT_TRUE(store.saveTask(*inStep, 3, "2024-03-01", 1));
        saveChangedTask(4, addressed);
        ASSERT_TRUE(store.saveUnsyncedTask(4, 1, "30.5", "76.25", "", "Started"));
        ASSERT_TRUE(store.saveUserInfo(FleetInfoDetails(QJsonObject{{"name", QString::fromUtf8(agentName)},
                                                                    {"email", QString::fromUtf8(email)}}),
                                       1));
        // In the file itself, as a day's checkpoints leave them: emptying the log is not enough.
        store.truncateLog();
        // Looks in the main file alone and shows that the texts can be found there as plain bytes.
        // Without this, finding none afterwards would prove nothing.
        for (const QByteArray &text : {customer, address, agentName, email})
            ASSERT_TRUE(storeFiles({""}).contains(text)) << text.toStdString();

        end();
        // Reads the journals as well, because the deletion itself may write old pages to the log.
        const QByteArray left = storeFiles();
        for (const QByteArray &text : {customer, address, agentName, email})
            EXPECT_FALSE(left.contains(text)) << text.toStdString() << " after " << ending;
    }
}
