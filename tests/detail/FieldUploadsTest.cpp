// The field uploads without the detail screen: a small stand-in screen draws nothing and only says
// which task it shows, so what each road leaves in the task's field and in the store is the object's
// own doing, with the screen there, without a network, and after the screen has gone.
#include "DetailScreenFixture.h"

#include "detail/FieldUploads.h"
#include "model/CustomFields.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "store/PendingUpload.h"
#include "support/HeldReply.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace drovel::test {
namespace {

// Runs FieldUploads against a simulated platform and the real local store, and compares the task's
// lists, the rows waiting for the sync, the stored task and the files on disk. The fixture stores
// task 990001 and gives FieldUploads a StandInScreen, whose answers are fixed or set by the test.
// A test sets up the network or a failure first, starts an upload, waits with settle until a
// condition holds, and only then reads the results. Failures, replies and pending rows outlast a
// single pass, so tests with several passes reset them between passes.
class StandInScreen : public QObject, public FieldUploadsScreen {
public:
    explicit StandInScreen(TaskPtr task) : shown(std::move(task)) {}
    // Compares job ids, not pointers, so another copy of the same task also counts as shown. A
    // null task on either side is never shown.
    bool shows(const TaskPtr &task) const override { return task && shown && task->jobId == shown->jobId; }
    bool hasFieldModel(bool) const override { return true; }
    NetworkingHelper::ConditionalData fieldConditions(int) const override { return {}; }
    QString conditionalJSONText(int, const QString &, bool) const override { return QString(); }
    void reloadFieldSection(int) override {}
    void reloadCustomFieldCell(int, FieldFileList) override {}
    // Read at each call, so a test can change drawsImages after the uploads object has been made.
    bool drawsImageCell(int) const override { return drawsImages; }
    void reloadTableRows() override {}
    void reloadDetailTable() override {}
    void restoreDetailScroll() override {}
    void runRefreshHandle() override {}
    void showSessionExpiredAlert(const QString &) override { ++sessionAlerts; }
    void showNoInternetView() override {}
    void leaveForFirstStoredCopy() override { ++leftForFirstCopy; }
    void enableRecorder() override {}
    void enableAudioRow(int) override {}
    void reloadImageSection() override {}
    std::optional<int> answeredRow(const TaskDetailAnswer &) const override { return std::nullopt; }
    void finishAnsweredRow(const TaskDetailAnswer &) override {}
    void noteRowSent(bool, int) override {}
    void noteRowRefused(bool, int, qsizetype) override {}
    void noteRowKept(ADDED_DETAILS_TYPE, StoredCopy) override {}
    // Hands the result of the sync pass on to the test. With no callback set the detail goes no
    // further, which suits the tests that only upload field files.
    void detailSynced(bool success, const PendingDetail &item) override
    {
        if (synced)
            synced(success, item);
    }
    void noteRowDropped(bool, int, qsizetype) override {}
    void handleDeleteTaskDetailReply(bool, const QJsonObject &, ADDED_DETAILS_TYPE, const TaskPtr &, std::optional<int>) override {}

    TaskPtr shown;
    // What the detail does once the sync pass before a task's picture or signature has run.
    std::function<void(bool, const PendingDetail &)> synced;
    int sessionAlerts = 0;
    // Has to stay 0 when a file is kept offline: keeping it must not send the agent away from the
    // screen.
    int leftForFirstCopy = 0;
    // A drawn picture cell shows the cached image: an uploaded picture's local file goes.
    bool drawsImages = false;
};

// The values of Kind and Road index the name tables in rowName, so a new one needs its entry at
// the same position there.
enum class Kind { photo, signature, document, voiceNote };
enum class Road { online, offline, screenGone };

struct Row {
    Kind kind;
    Road road;
};

// Makes the readable end of the test's name; Row{Kind::photo, Road::offline} gives "PhotoOffline".
// The names must be unique and free of spaces, or GoogleTest rejects the suite.
std::string rowName(const testing::TestParamInfo<Row> &info)
{
    static const char *kinds[] = {"Photo", "Signature", "Document", "VoiceNote"};
    static const char *roads[] = {"Online", "Offline", "ScreenGone"};
    return std::string(kinds[int(info.param.kind)]) + roads[int(info.param.road)];
}

QImage picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; the fill makes the picture the same at each call.
    image.fill(Qt::darkCyan);
    return image;
}

class FieldUploadsFixture : public DetailScreenFixture {
protected:
    void SetUp() override
    {
        DetailScreenFixture::SetUp();
        DatabaseManager::shared().deleteAllTasks();
        DatabaseManager::shared().deleteAllPendingImages();
        task = showcase(4);
        // Stored with sync mark 1, so a later 0 can only come from a change that waits for the
        // sync.
        DatabaseManager::shared().saveTask(*task, 990001, NetworkingHelper::shared().currentDate.value_or(QString()), 1);
        Singleton::shared().selectedTaskDetails = task;
        // The screen has no parent, so the fixture deletes it. The QPointer turns null if a test
        // deletes it earlier.
        screen = new StandInScreen(task);
        uploads = FieldUploads::make(screen, screen, OfflineDataModel::make());
    }
    void TearDown() override
    {
        kit::Reachability::shared().force(true);
        // Deleting null does nothing, so this also holds after a test in which the screen has
        // already gone. The uploads object is let go after its screen, the same order as on the
        // screenGone road.
        delete screen.data();
        uploads.reset();
        DetailScreenFixture::TearDown();
        DatabaseManager::shared().deleteAllTasks();
        DatabaseManager::shared().deleteAllPendingImages();
    }

    // The labels find the fields in the showcase task and come back as custom_field_label in the
    // request.
    static const char *label(Kind kind)
    {
        switch (kind) {
        case Kind::photo: return "Shelf_Photos";
        case Kind::signature: return "Manager_Sign";
        case Kind::document: return "Delivery_Note";
        case Kind::voiceNote: return "Voice_Memo";
        }
        return "";
    }
    // The pending-file row each kind is kept as for the sync.
    static qint64 pendingType(Kind kind)
    {
        // Types 3 to 6 belong to a field's files. A task's own picture and signature are kept as 1
        // and 2, so a search by type does not mix the two.
        switch (kind) {
        case Kind::photo: return 3;
        case Kind::signature: return 6;
        case Kind::document: return 5;
        case Kind::voiceNote: return 4;
        }
        return 0;
    }
    // The marker that fleetData holds once a file is attached. Photo and signature share one
    // marker, so it cannot tell these two apart; an accepted voice note has its address there
    // instead.
    static QString added(Kind kind)
    {
        switch (kind) {
        case Kind::photo:
        case Kind::signature: return QStringLiteral("ImageAdded");
        case Kind::document: return QStringLiteral("DocAdded");
        case Kind::voiceNote: return QStringLiteral("AudioAdded");
        }
        return QString();
    }

    // Starts the kind's upload as the screen asks for it; the local path the field lists first.
    QString start(Kind kind, int index)
    {
        // Pictures are listed by the name that saveImageFile returns, documents and voice notes by
        // a full path. The offline test compares this result with both the field's list and the
        // pending row.
        switch (kind) {
        case Kind::photo: {
            const QString name = Auxillary::saveImageFile(QStringLiteral("990001_shelf.jpg"), picture());
            uploads->uploadImage(FieldUploads::ImageKind::photo, index, name, picture(), QStringLiteral("Top shelf"));
            return name;
        }
        case Kind::signature: {
            const QString name = Auxillary::saveImageFile(QStringLiteral("990001_sign.jpg"), picture());
            uploads->uploadImage(FieldUploads::ImageKind::signature, index, name, picture(), QString());
            return name;
        }
        case Kind::document: {
            const QString path = Singleton::agentFilePath(QStringLiteral("990001_note.pdf"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(2048, 'd'));
            // Closed before the upload starts, so that all 2048 bytes are on disk and agree with
            // the data passed along.
            file.close();
            uploads->handlePickedDocument(index, path, QUrl::fromLocalFile(path), QByteArray(2048, 'd'),
                                          QStringLiteral("note.pdf"));
            return path;
        }
        case Kind::voiceNote: {
            // The recording lies in a temporary folder, outside the agent's folder, as a fresh
            // take would.
            const QString path = recordings.filePath(QStringLiteral("take.m4a"));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(512, 'a'));
            file.close();
            uploads->uploadAudio(QUrl::fromLocalFile(path), index);
            // The field does not list the recording's own path but one in the agent's folder,
            // built from the task id, the field index and the extension. The expected path is
            // worked out here with the same helpers.
            return Singleton::agentFilePath(Singleton::attachmentFileName(990001, index, std::nullopt, QStringLiteral("m4a")));
        }
        }
        return QString();
    }
    // Brings the four lists to one type: photos are kept as JSON values, the others as strings. It
    // returns a copy, so call it again after an upload to see the change.
    static QStringList listed(Kind kind, const CustomFields &field)
    {
        QStringList out;
        switch (kind) {
        case Kind::photo:
            for (const QJsonValue &v : field.imageArray)
                out << v.toString();
            break;
        case Kind::signature: out = field.addedSignatureArray; break;
        case Kind::document: out = field.addedDocumentArray; break;
        case Kind::voiceNote: out = field.addedAudioArray; break;
        }
        return out;
    }
    // Gives -1 when the task is not in the store, which cannot be confused with the marks 0
    // (waiting) and 1 (in step).
    qint64 storedSync() const
    {
        const std::optional<TaskRecord> record = DatabaseManager::shared().fetchTask(990001);
        return record ? record->sync : -1;
    }

    TaskPtr task;
    QPointer<StandInScreen> screen;
    std::shared_ptr<FieldUploads> uploads;
    QTemporaryDir recordings;
};

class FieldUploadsTest : public FieldUploadsFixture, public testing::WithParamInterface<Row> {};

TEST_P(FieldUploadsTest, TheFieldAndTheStoreHoldWhatTheRoadLeaves)
{
    const Row row = GetParam();
    const int index = fieldIndex(*task, QString::fromUtf8(label(row.kind)));
    ASSERT_GE(index, 0);
    // This is the task's own field object, not a copy, so what the upload writes shows up here
    // without another lookup.
    const CustomFieldsPtr field = task->customFieldArray->at(index);
    // An address that starts with this was uploaded; a local name or path does not, which is how
    // the test tells the two apart.
    const QString bucket = sim.baseUrl() + QStringLiteral("s3/");

    // The showcase field may already hold files, so the size is checked against this count and not
    // against a fixed number.
    const qsizetype before = listed(row.kind, *field).size();
    if (row.road == Road::offline) {
        kit::Reachability::shared().force(false);
        const QString path = start(row.kind, index);
        // The row is read with first() below, so its absence must end the test here. The next wait
        // is left unasserted because the check of fleetData after it reports the failure with both
        // values.
        ASSERT_TRUE(settle([&] { return !pendingOfType(pendingType(row.kind)).isEmpty(); }));
        settle([&] { return field->fleetData == added(row.kind); });
        EXPECT_EQ(pendingOfType(pendingType(row.kind)).first().image, path);
        EXPECT_EQ(field->fleetData, added(row.kind));
        EXPECT_TRUE(listed(row.kind, *field).contains(path));
        EXPECT_EQ(storedSync(), 0) << "the stored task waits for the sync";
        // Offline, the platform must not have been asked at all.
        EXPECT_TRUE(sim.requests(QStringLiteral("update_custom_fields")).isEmpty());
        EXPECT_EQ(screen->leftForFirstCopy, 0);
        return;
    }

    if (row.road == Road::screenGone) {
        // The platform's answer waits until the screen has gone; it still settles the field and the store.
        ASSERT_TRUE(closeWhileHeld(sim, QStringLiteral("update_custom_fields"), [&] { start(row.kind, index); },
                                   [&] { screen->deleteLater(); }, screen));
        // Proves that the answer released next really meets an uploads object without a screen.
        EXPECT_FALSE(uploads->screen());
        sim.answerHeldAsRoutes();
    } else {
        start(row.kind, index);
    }
    // A signature's address goes to the platform as the field's value; the others' into their lists.
    const auto sent = [&] {
        const QStringList files = listed(row.kind, *field);
        if (row.kind == Kind::signature)
            return field->fleetData == added(row.kind) && !files.isEmpty();
        return !files.isEmpty() && files.last().startsWith(bucket);
    };
    ASSERT_TRUE(settle(sent)) << listed(row.kind, *field).join(u',').toStdString();
    kit::Dispatch::drainMain();
    // The first drain runs what is already queued, the clock step makes delayed work due, and the
    // second drain runs that. Only then is it fair to ask whether the indicator has gone.
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    // A voice note leaves exactly one entry whatever was there before; the other kinds add one, so
    // 2 files become 3. The uploaded address must therefore replace the local entry and not stand
    // beside it.
    EXPECT_EQ(listed(row.kind, *field).size(), row.kind == Kind::voiceNote ? 1 : before + 1);
    EXPECT_TRUE(pendingOfType(pendingType(row.kind)).isEmpty()) << "nothing waits for the sync";
    const auto requests = sim.requests(QStringLiteral("update_custom_fields"));
    // Exactly one request: a second would mean that the same file was sent to the platform twice.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].parameters.value("custom_field_label").toString(), QString::fromUtf8(label(row.kind)));
    if (row.kind == Kind::voiceNote) {
        EXPECT_EQ(field->fleetData, field->addedAudioArray.first()) << "the note's address is the field's value";
        return;
    }
    EXPECT_EQ(field->fleetData, added(row.kind));
    // The store's copy holds the address the platform took.
    const std::optional<TaskRecord> stored = DatabaseManager::shared().fetchTask(990001);
    ASSERT_TRUE(stored && stored->task);
    // The mark is still 1, so an accepted upload leaves nothing for the sync, unlike the offline
    // road, where it drops to 0.
    EXPECT_EQ(stored->sync, 1);
    EXPECT_EQ(listed(row.kind, *stored->task->customFieldArray->at(index)), listed(row.kind, *field));
}

// Four kinds on three roads give twelve rows; a new kind or road has to be added here by hand.
INSTANTIATE_TEST_SUITE_P(
    KindsAndRoads, FieldUploadsTest,
    testing::Values(Row{Kind::photo, Road::online}, Row{Kind::photo, Road::offline}, Row{Kind::photo, Road::screenGone},
                    Row{Kind::signature, Road::online}, Row{Kind::signature, Road::offline},
                    Row{Kind::signature, Road::screenGone}, Row{Kind::document, Road::online},
                    Row{Kind::document, Road::offline}, Row{Kind::document, Road::screenGone},
                    Row{Kind::voiceNote, Road::online}, Row{Kind::voiceNote, Road::offline},
                    Row{Kind::voiceNote, Road::screenGone}),
    rowName);


// A picture whose upload fails is kept for the sync with its file. The day list's clean-up of the
// image folder may run while the upload is still on its way, before the row that will name the file
// exists: the file must still be there when the row is written.
enum class KeptRoad { fieldPhoto, fieldSignature, taskPicture, taskSignature };

// Indexed by the enum value, so the names must keep the order of KeptRoad.
std::string keptName(const testing::TestParamInfo<KeptRoad> &info)
{
    static const char *names[] = {"FieldPhoto", "FieldSignature", "TaskPicture", "TaskSignature"};
    return names[int(info.param)];
}

class KeptPictureFileTest : public FieldUploadsFixture, public testing::WithParamInterface<KeptRoad> {};

TEST_P(KeptPictureFileTest, ACleanUpWhileTheUploadIsOnItsWayLeavesTheFileTheKeptRowNames)
{
    const KeptRoad road = GetParam();
    const bool field = road == KeptRoad::fieldPhoto || road == KeptRoad::fieldSignature;
    // Runs on each way out, also when an ASSERT ends the test early, so the simulated failures do
    // not stay set.
    const auto restore = qScopeGuard([&] {
        sim.setFailure(QStringLiteral("update_custom_fields"), std::nullopt);
        sim.setFailureChooser({});
    });
    // No pending row names this file, so the clean-up must take it. Without it, a clean-up that
    // removed nothing would pass the test as well.
    const QString stale = Auxillary::saveImageFile(QStringLiteral("sent_long_ago.jpg"), picture());
    // Continues a task's picture or signature after the sync pass, as the detail screen would.
    // Without this step the two task roads would stop before reaching the bucket.
    screen->synced = [this](bool, const PendingDetail &item) {
        uploads->sendTaskDetail(true, task, item.timeStamp, item.text, item.kind, item.image, item.imagePath,
                                item.extraText, item.overlay);
    };
    // A field's picture is held at the platform, a task's at the bucket: the step whose failure keeps it.
    if (field)
        sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::timeout);
    else
        sim.setFailureChooser([](const QString &path) {
            // Only bucket paths fail; an empty optional lets other requests be answered as usual.
            return path.startsWith(QLatin1String("s3/")) ? std::optional(sim::Failure::timeout) : std::nullopt;
        });

    switch (road) {
    case KeptRoad::fieldPhoto:
    case KeptRoad::fieldSignature: {
        const bool photo = road == KeptRoad::fieldPhoto;
        const int index = fieldIndex(*task, QString::fromUtf8(label(photo ? Kind::photo : Kind::signature)));
        ASSERT_GE(index, 0);
        const QString name = Auxillary::saveImageFile(photo ? QStringLiteral("990001_shelf.jpg") : QStringLiteral("990001_sign.jpg"), picture());
        uploads->uploadImage(photo ? FieldUploads::ImageKind::photo : FieldUploads::ImageKind::signature, index, name,
                             picture(), QString());
        break;
    }
    case KeptRoad::taskPicture:
        uploads->saveTaskPicture(task, QStringLiteral("2026-12-16_08:11:13"), QStringLiteral("Porch"), picture(), true);
        break;
    case KeptRoad::taskSignature:
        uploads->saveTaskSignature(task, Singleton::saveImageAsJPEG(QStringLiteral("990001_Signature.png"), picture()),
                                   picture());
        break;
    }
    // The clean-up has to fall between the start of the upload and its failure. Waiting for the
    // held request makes sure the picture is on its way and no row names it yet.
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; })) << "the upload never reached the held step";

    Auxillary::removeCachedImageFiles();
    EXPECT_FALSE(QFile::exists(Auxillary::imageFilePath(stale))) << "the clean-up ran";

    // Lifted before the held request is settled, so that this one alone fails. The request stays
    // held, and its id is read afterwards.
    sim.setFailure(QStringLiteral("update_custom_fields"), std::nullopt);
    sim.setFailureChooser({});
    // The platform's step never answers; the bucket refuses (a dropped upload would be tried again).
    const quint64 held = sim.heldRequests().first().id;
    if (field)
        ASSERT_TRUE(sim.dropHeld(held));
    else
        ASSERT_TRUE(sim.answerHeld(held, sim::SimReply{400, QByteArrayLiteral("<Error/>"), "application/xml"}));
    ASSERT_TRUE(settle([] { return !DatabaseManager::shared().fetchPendingImages().isEmpty(); }))
        << "the failed upload was not kept";
    // A kept row may hold a bare name or a whole path, so it is cut to the file name before it is
    // looked up in the image folder.
    for (const PendingImageRecord &kept : DatabaseManager::shared().fetchPendingImages())
        EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(QFileInfo(kept.image).fileName())))
            << "kept as " << kept.image.toStdString() << " (type " << kept.type << ") without its file";
}

INSTANTIATE_TEST_SUITE_P(Roads, KeptPictureFileTest,
                         testing::Values(KeptRoad::fieldPhoto, KeptRoad::fieldSignature, KeptRoad::taskPicture,
                                         KeptRoad::taskSignature),
                         keptName);

// Kept rows can share a file (a signature always has one name): no removal takes a file while a
// kept row names it, whichever road removes it, and each removes it once the last row has gone.
TEST_F(FieldUploadsFixture, NoRemovalTakesAFileAKeptRowNames)
{
    struct Remover {
        const char *name;
        bool inImageFolder; // kept by its name; else by its path in the agent's folder
        std::function<void(const QString &name, const QString &path)> remove;
    };
    // Each entry calls one way of removing a file with what that way takes, a name or a path. The
    // last one is given a bare name although the row holds the full path in the agent's folder, so
    // the two must still be matched.
    const Remover removers[] = {
        {"a field's own picture", true, [](const QString &name, const QString &) { fieldFiles::removeOwnFile(name); }},
        {"a field's own document", false, [](const QString &, const QString &path) { fieldFiles::removeOwnFile(path); }},
        {"a task picture the platform took", true, [](const QString &name, const QString &) { Singleton::deleteImageFile(name); }},
        {"an image folder file", true, [](const QString &name, const QString &) { Auxillary::removeImageFile(name); }},
        {"a file at a path", false, [](const QString &, const QString &path) { Auxillary::removeFile(path); }},
        {"a sent row's file", true, [](const QString &name, const QString &) { PendingUpload::removeStoredFile(name); }},
        {"a sent document", false,
         [](const QString &name, const QString &) { OfflineDataModel::removePendingFile(name); }},
    };
    for (const Remover &r : removers) {
        SCOPED_TRACE(r.name);
        // The previous entry's rows must be gone, or they would protect this entry's file too, as
        // all entries use the same file name.
        DatabaseManager::shared().deleteAllPendingImages();
        const QString name = QStringLiteral("990001_Manager_Sign_Signature.png");
        const QString path = r.inImageFolder ? Auxillary::imageFilePath(name) : Singleton::agentFilePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sign");
        file.close();
        ASSERT_TRUE(DatabaseManager::shared().savePendingImage(990001, r.inImageFolder ? name : path, QString(),
                                                               QStringLiteral("Manager_Sign"), 6, QString()));
        // The same call is made twice, first with the row and then without it. The second has to
        // remove the file, which proves that the first was held back by the row and was not just
        // looking in the wrong place.
        r.remove(name, path);
        EXPECT_TRUE(QFile::exists(path)) << "removed while a kept row names it";
        DatabaseManager::shared().deleteAllPendingImages();
        r.remove(name, path);
        EXPECT_FALSE(QFile::exists(path)) << "left after its last row went";
    }

    // The field's own roads: a signature of the kept one's name, taken online and refused at the
    // bucket, or sent and accepted with its cell drawn, leaves the kept row its file.
    const int index = fieldIndex(*task, QString::fromUtf8(label(Kind::signature)));
    ASSERT_GE(index, 0);
    const CustomFieldsPtr field = task->customFieldArray->at(index);
    // With the cell drawn, an accepted picture's local file would be removed, so the accepted pass
    // really tries the removal that the kept row must stop.
    screen->drawsImages = true;
    const auto restore = qScopeGuard([&] { sim.setFailureChooser({}); });
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        // Both passes start from no rows, an empty list and an empty value; otherwise the accepted
        // pass could find "ImageAdded" left over and stop waiting too early.
        DatabaseManager::shared().deleteAllPendingImages();
        field->addedSignatureArray.clear();
        field->fleetData.clear();
        sim.setFailureChooser([refused](const QString &path) {
            return refused && path.startsWith(QLatin1String("s3/")) ? std::optional(sim::Failure::serverError) : std::nullopt;
        });
        const QString name = Auxillary::saveImageFile(QStringLiteral("990001_Manager_Sign_Signature.png"), picture());
        ASSERT_FALSE(name.isEmpty());
        // The earlier, still waiting signature: it has the same file name as the one uploaded
        // next.
        ASSERT_TRUE(DatabaseManager::shared().savePendingImage(990001, name, QString(), field->label, 6, QString()));
        // The log of requests is not emptied between passes, so a new request shows only as a
        // count above this one.
        const qsizetype asked = sim.requests(QStringLiteral("update_custom_fields")).size();
        uploads->uploadImage(FieldUploads::ImageKind::signature, index, name, picture(), QString());
        if (refused)
            ASSERT_TRUE(settle([&] { return field->addedSignatureArray.isEmpty(); }));
        else
            ASSERT_TRUE(settle([&] {
                return sim.requests(QStringLiteral("update_custom_fields")).size() > asked
                       && field->fleetData == added(Kind::signature);
            }));
        kit::Dispatch::drainMain();
        // Still the one row saved above: the refused upload adds none, and the accepted one does
        // not take away a row that it did not write.
        EXPECT_EQ(pendingOfType(6).size(), 1);
        EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(name))) << "the kept row lost its file";
    }
}

// The task's signature, sent online: one the platform refuses leaves the task, so it no longer
// counts as signed; one that gets no usable answer stays on it, kept for the sync.
TEST_F(FieldUploadsFixture, ARefusedTaskSignatureLeavesTheTaskAnUnansweredOneIsKept)
{
    struct Case {
        const char *name;
        std::optional<sim::SimReply> reply; // none: no usable answer
        bool onTask;
    };
    // A readable answer with a message is a refusal, so the signature goes. An HTML body cannot be
    // read as yes or no, so the signature stays and is kept as a pending row.
    const Case cases[] = {
        {"refused with a message",
         sim::SimReply::json({{"status", 201}, {"message", "Signature not accepted"}, {"data", QJsonObject()}}), false},
        {"no usable answer", std::nullopt, true},
    };
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    const auto restore = qScopeGuard([&] {
        sim.setFailure(QStringLiteral("add_task_details"), std::nullopt);
        sim.clearReply(QStringLiteral("add_task_details"));
    });
    screen->synced = [this](bool, const PendingDetail &item) {
        uploads->sendTaskDetail(true, task, item.timeStamp, item.text, item.kind, item.image, item.imagePath,
                                item.extraText, item.overlay);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager::shared().deleteAllPendingImages();
        // An empty list and not an empty optional, since the checks below read it through the
        // arrow operator.
        task->addedSignatureArray = QList<TaskHistoryPtr>();
        if (c.reply) {
            // Any failure set earlier is lifted first, so that the prepared reply is what the
            // upload receives.
            sim.setFailure(QStringLiteral("add_task_details"), std::nullopt);
            sim.setReply(QStringLiteral("add_task_details"), *c.reply);
        } else {
            sim.setFailure(QStringLiteral("add_task_details"), sim::Failure::htmlBody);
        }
        const qsizetype asked = sim.requests(QStringLiteral("add_task_details")).size();
        const QString name = Singleton::saveImageAsJPEG(QStringLiteral("990001_Signature.png"), picture());
        uploads->saveTaskSignature(task, name, picture());
        ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("add_task_details")).size() > asked; }));
        // Counts the rows of type 2, under which a task's signature is kept. It reads the store at
        // each call, so it can be used inside settle.
        const auto pending = [] {
            qsizetype signatures = 0;
            for (const PendingImageRecord &r : DatabaseManager::shared().fetchPendingImages())
                signatures += r.type == 2 ? 1 : 0;
            return signatures;
        };
        if (c.onTask)
            ASSERT_TRUE(settle([&] { return pending() == 1; }));
        else
            EXPECT_TRUE(settle([&] { return task->addedSignatureArray->isEmpty(); }));
        EXPECT_EQ(task->addedSignatureArray->size(), c.onTask ? 1 : 0);
        EXPECT_EQ(pending(), c.onTask ? 1 : 0);
    }
}

// A picture is kept for the sync only once its file is written: with a folder that takes no file the
// agent hears it was not saved, no row waits for the sync and no list shows it; with the folder there
// each road keeps its row and the row's file.
enum class PictureRoad { taskPicture, taskSignature, fieldPhoto, fieldSignature };

struct PictureCase {
    PictureRoad road;
    bool folderWritable;
};

// For a task picture in a writable folder this gives "TaskPictureSaved", without one
// "TaskPictureNotSaved".
std::string pictureCaseName(const testing::TestParamInfo<PictureCase> &info)
{
    static const char *names[] = {"TaskPicture", "TaskSignature", "FieldPhoto", "FieldSignature"};
    return std::string(names[int(info.param.road)]) + (info.param.folderWritable ? "Saved" : "NotSaved");
}

class OfflinePictureTest : public FieldUploadsFixture, public testing::WithParamInterface<PictureCase> {};

TEST_P(OfflinePictureTest, KeepsARowOnlyForAPictureWhoseFileIsWritten)
{
    const PictureCase c = GetParam();
    // Both fields are looked up whichever road runs; the closures below use the index with at(),
    // which needs a valid one.
    const int photoField = fieldIndex(*task, QString::fromUtf8(label(Kind::photo)));
    const int signatureField = fieldIndex(*task, QString::fromUtf8(label(Kind::signature)));
    ASSERT_GE(photoField, 0);
    ASSERT_GE(signatureField, 0);
    // A plain file where the image folder belongs: nothing can be written into it, as on a full disk.
    const QString folder = Auxillary::imageFolderPath();
    if (!c.folderWritable) {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile blocker(folder);
        // Opening for writing creates the file, and the end of the block closes it but leaves it
        // in place, so the folder path now leads to a plain file.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const auto restore = qScopeGuard([&] {
        // Only the blocking file is removed. In the writable cases the path is a folder or absent,
        // and it is left alone.
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
    });
    // Offline, so each road goes straight to keeping the picture, and no upload can hide whether
    // the file was written.
    kit::Reachability::shared().force(false);

    // Hides the enum of the same name within this test. It holds the pending type and name
    // expected, the action that takes the picture, and a check whether the task lists it.
    struct Road {
        qint64 type;
        QString name;
        std::function<void()> take;
        std::function<bool()> listed;
    };
    // The inner closure copies the index, kind and name because it is called after this helper has
    // returned. The list itself is read only when it is called.
    const auto fieldLists = [this](int index, Kind kind, const QString &name) {
        return [this, index, kind, name] { return listed(kind, *task->customFieldArray->at(index)).contains(name); };
    };
    // The pointer to member picks the pictures or the signatures of the task, so one search serves
    // both. A list that was never set counts as empty, and null entries are skipped.
    const auto taskLists = [this](std::optional<QList<TaskHistoryPtr>> TasksAssignedToDate::*list, const QString &name) {
        return [this, list, name] {
            for (const TaskHistoryPtr &entry : ((*task).*list).value_or(QList<TaskHistoryPtr>()))
                if (entry && entry->taskDescription == name)
                    return true;
            return false;
        };
    };
    Road road;
    switch (c.road) {
    case PictureRoad::taskPicture:
        // Only the time stamp is passed in; the expected name is the task id, "_", the stamp and
        // ".png". The other three roads are given the finished name.
        road = {1, QStringLiteral("990001_2026-12-16_08:11:13.png"),
                [this] { uploads->saveTaskPicture(task, QStringLiteral("2026-12-16_08:11:13"), QStringLiteral("Porch"), picture(), false); },
                taskLists(&TasksAssignedToDate::addedImagesArray, QStringLiteral("990001_2026-12-16_08:11:13.png"))};
        break;
    case PictureRoad::taskSignature:
        // Started empty so that a signature already on the showcase task cannot satisfy the check.
        task->addedSignatureArray = QList<TaskHistoryPtr>();
        road = {2, QStringLiteral("990001_Signature.png"),
                [this] { uploads->saveTaskSignature(task, QStringLiteral("990001_Signature.png"), picture()); },
                taskLists(&TasksAssignedToDate::addedSignatureArray, QStringLiteral("990001_Signature.png"))};
        break;
    case PictureRoad::fieldPhoto:
        road = {3, QStringLiteral("990001_Shelf_Photos_2026-12-16_08:11:13.png"),
                [this, photoField] {
                    uploads->savePhoto(photoField, QStringLiteral("990001_Shelf_Photos_2026-12-16_08:11:13.png"), picture(),
                                       QStringLiteral("Top shelf"));
                },
                fieldLists(photoField, Kind::photo, QStringLiteral("990001_Shelf_Photos_2026-12-16_08:11:13.png"))};
        break;
    case PictureRoad::fieldSignature:
        road = {6, QStringLiteral("990001_Manager_Sign_Signature.png"),
                [this, signatureField] {
                    uploads->saveSignature(signatureField, QStringLiteral("990001_Manager_Sign_Signature.png"), picture());
                },
                fieldLists(signatureField, Kind::signature, QStringLiteral("990001_Manager_Sign_Signature.png"))};
        break;
    }
    // Compared with whole messages, so a change of wording in the program has to be made here too,
    // or the check that it is absent would pass for the wrong reason.
    const QString notSaved = QStringLiteral("The picture could not be saved on this device and was not kept. Please take it again.");

    road.take();
    if (c.folderWritable) {
        // The row is the last proof needed: once it exists, its file must already be there,
        // because the file is written first.
        ASSERT_TRUE(settle([&] { return !pendingOfType(road.type).isEmpty(); })) << "the picture was not kept";
        const PendingImageRecord kept = pendingOfType(road.type).first();
        EXPECT_EQ(kept.image, road.name);
        EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(kept.image))) << "kept without its file";
        EXPECT_TRUE(road.listed());
        EXPECT_FALSE(messages.contains(notSaved));
    } else {
        ASSERT_TRUE(settle([&] { return messages.contains(notSaved); })) << messages.join(u'|').toStdString();
        // Something that must not happen can only be checked after all work has finished; a row
        // written late would otherwise be missed.
        settleBackgroundWork();
        kit::Dispatch::drainMain();
        // Looks at rows of every type, so a picture kept under the wrong type is found as well.
        EXPECT_TRUE(DatabaseManager::shared().fetchPendingImages().isEmpty()) << "a row names a file that is not there";
        EXPECT_FALSE(road.listed()) << "the task shows a picture it has not got";
    }
    // As above, delayed work must become due and run before the indicator is checked; it has to go
    // after a failed save too.
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
}

// Each of the four roads runs once with the folder writable and once with it blocked, eight cases
// in all.
INSTANTIATE_TEST_SUITE_P(Roads, OfflinePictureTest,
                         testing::Values(PictureCase{PictureRoad::taskPicture, true}, PictureCase{PictureRoad::taskPicture, false},
                                         PictureCase{PictureRoad::taskSignature, true}, PictureCase{PictureRoad::taskSignature, false},
                                         PictureCase{PictureRoad::fieldPhoto, true}, PictureCase{PictureRoad::fieldPhoto, false},
                                         PictureCase{PictureRoad::fieldSignature, true}, PictureCase{PictureRoad::fieldSignature, false}),
                         pictureCaseName);

} // namespace
} // namespace drovel::test
