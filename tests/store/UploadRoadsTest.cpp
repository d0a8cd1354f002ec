// Files saved offline: each road's request as the stand-in received it, and the reply table.
#include "SyncFixture.h"

#include "SimServices.h"
#include "state/SessionEpoch.h"
#include "store/DatabaseManager.h"
#include "store/PendingUpload.h"
#include "util/AuxillaryImages.h"

#include "kit/core/Paths.h"
#include "kit/core/Reachability.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace drovel;

namespace {

// Marks an expected value that is the address of an uploaded object. Its full text is not known
// beforehand, so only its beginning is compared.
const QString kAddress = "<address>";

// Stores files and the rows that refer to them, then runs passes from the home list. The model is
// a member, so a test can still read its failure values after the pass.
class UploadRoads : public test::SyncFixture {
protected:
    static void saveImage(const QString &name)
    {
        // The format is named in the call and does not follow from the suffix, so even photo.jpg
        // holds PNG data.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(Auxillary::imageFilePath(name), "PNG"));
    }
    static QString saveFile(const QString &relativePath, const QByteArray &bytes = "content")
    {
        // The path is taken below the documents folder, with missing folders made first. The full
        // path is returned because audio and document rows store that, while image rows store a
        // name only.
        const QString path = kit::Paths::documents() + "/" + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static void savePending(qint64 type, const QString &image, const QString &caption = QString(),
                            const QString &label = QString(), const QJsonObject &conditional = {})
    {
        // The store takes no null text (it would be stored as SQL NULL).
        const auto text = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
        // An empty object becomes a null string here and an empty text when saved, so a row
        // without conditional data is not stored with "{}".
        const QString data = conditional.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(conditional).toJson());
        ASSERT_TRUE(DatabaseManager::shared().savePendingImage(42, image, text(caption), text(label), type, text(data)));
    }
    // Runs a pass from the home list; the result its continuation received.
    std::optional<bool> runHomePass()
    {
        // Stays empty when the continuation is not called. That is a third outcome beside true and
        // false, and it is what a pass with nothing to upload gives.
        std::optional<bool> result;
        OfflineDataModel::HomeHandlers home;
        home.onHomeSyncFinished = [&](bool synced, const QString &) { result = synced; };
        model->syncUnsyncedTasksFromHome(home, "today");
        // The handler writes to a local variable, so the pass must have ended before this method
        // returns.
        EXPECT_TRUE(waitForPassEnd());
        return result;
    }
    int pendingCount() const { return DatabaseManager::shared().countPendingImages(); }

    std::shared_ptr<OfflineDataModel> model = OfflineDataModel::make();
};

} // namespace

TEST_F(UploadRoads, EachRoadSendsItsParameters)
{
    // Each case stores its file and row only when save is called in the loop, so one row at a time
    // is pending and the request found belongs to it.
    struct Case {
        const char *name;
        std::function<void()> save;
        QString path;
        QJsonObject expected; // kAddress: the stored object's address
        QStringList absent;
    };
    // Used for a field inside a conditional one, where the labels change places: "Child" is sent
    // as custom_field_label, "Parent" as child_label, and the row's own label "Photo" as
    // item_label.
    const QJsonObject sign{{"custom_field_label", "Parent"}, {"child_label", "Child"}, {"id", ""}};
    // Filled in when the audio case is saved and read again after the loop, hence the capture by
    // reference.
    QString audioPath;
    // The type alone does not decide the request. Type 3 is an upload, an upload inside a
    // conditional field or, with "Delete" in its data, a removal by id. Type 4 is a removal when
    // its caption is "delete" and otherwise an upload.
    const QList<Case> cases = {
        {"task image",
         [] {
             saveImage("photo.jpg");
             savePending(1, "photo.jpg", "front", "image_added");
         },
         "add_task_details",
         {{"text", kAddress}, {"job_id", "42"}, {"type", "image_added"}, {"lat", ""}, {"lng", ""}, {"caption", "front"}},
         {}},
        {"task signature",
         [] {
             saveImage("sig.png");
             savePending(2, "sig.png", QString(), "signature_image_added");
         },
         "add_task_details",
         {{"text", kAddress}, {"type", "signature_image_added"}},
         {}},
        {"field image",
         [] {
             saveImage("field.jpg");
             savePending(3, "field.jpg", "cap", "Photo");
         },
         "update_custom_fields",
         {{"custom_field_label", "Photo"}, {"job_id", "42"}, {"data", ""}, {"caption", "cap"}, {"custom_url", kAddress}},
         {"child_label", "item_label"}},
        {"field image inside a conditional field",
         [sign] {
             saveImage("cond.jpg");
             savePending(3, "cond.jpg", QString(), "Photo", sign);
         },
         "update_custom_fields",
         {{"custom_field_label", "Child"}, {"child_label", "Parent"}, {"item_label", "Photo"}, {"custom_url", kAddress}},
         {}},
        {"removal by id",
         [] { savePending(3, "77", QString(), "Photo", {{"Delete", "1"}, {"id", "77"}}); },
         "delete_task_detail",
         {{"type", "image_deleted"}, {"id", "77"}, {"job_id", 42}},
         {"custom_field_label", "item_label", "data", "caption"}},
        {"audio removal",
         [] { savePending(4, "/somewhere/note.m4a", "delete", "Voice"); },
         "update_custom_fields",
         {{"custom_field_label", "Voice"}, {"status", "delete"}, {"data", "/somewhere/note.m4a"}},
         {"lat", "lng", "caption"}},
        {"new audio note",
         [&audioPath] {
             audioPath = saveFile("DrovelAgent/note.m4a");
             savePending(4, audioPath, QString(), "Voice");
         },
         "update_custom_fields",
         {{"custom_field_label", "Voice"}, {"custom_url", kAddress}},
         {"lat", "caption", "status"}},
        {"new document",
         [] { savePending(5, saveFile("docs/Report.final.pdf"), QString(), "Papers"); },
         "update_custom_fields",
         {{"custom_field_label", "Papers"}, {"data", ""}, {"caption", ""}, {"custom_url", kAddress}},
         {"status"}},
        {"field signature",
         [] {
             // A field signature sends its address as data, while the other field files send
             // theirs as custom_url.
             saveImage("fsig.png");
             savePending(6, "fsig.png", QString(), "Sign");
         },
         "update_custom_fields",
         {{"custom_field_label", "Sign"}, {"data", kAddress}},
         {"custom_url"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRequests();
        c.save();
        // The comparison with true also demands that the continuation was called, since an empty
        // result is not equal to it.
        EXPECT_EQ(runHomePass(), true);
        const auto requests = sim.requests(c.path);
        ASSERT_EQ(requests.size(), 1);
        const QJsonObject sent = requests.first().parameters;
        EXPECT_EQ(sent.value("access_token").toString(), sim::PlatformSim::defaultAccessToken);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            // Both sides are turned into text, so a job_id of 42 matches whether it is a number or
            // a string.
            const QString value = sent.value(it.key()).toVariant().toString();
            if (it.value() == kAddress)
                EXPECT_TRUE(value.startsWith(sim.baseUrl() + "s3/drovel/")) << it.key().toStdString() << " " << value.toStdString();
            else
                EXPECT_EQ(value, it.value().toVariant().toString()) << it.key().toStdString();
        }
        // Parameters that belong to another kind of request must not be sent at all, not even
        // empty.
        for (const QString &key : c.absent)
            EXPECT_FALSE(sent.contains(key)) << key.toStdString();
        EXPECT_EQ(pendingCount(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(Auxillary::imageFilePath("42_Sign_Signature.png"))) << "a copy of a sent picture stays";
    // Recordings leave with their upload, by their full path.
    EXPECT_FALSE(QFileInfo::exists(audioPath));
    const QStringList objects = sim.services().objectNames();
    // Of Report.final.pdf only the part before the first dot and the last suffix are kept in the
    // object's name, which ends in -Report.pdf.
    EXPECT_EQ(objects.filter(QRegularExpression("-Report\\.pdf$")).size(), 1);
    EXPECT_EQ(sim.services().object(objects.filter("Report").first())->contentType, "application/pdf");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UploadRoads, ReplyTable)
{
    // Pairs a reply with what must be left after the pass: the row, its file, the model's failure
    // status and the messages shown to the agent.
    struct Case {
        const char *name;
        sim::SimReply reply;
        bool recordStays;
        bool fileStays;
        qint64 failStatus;
        QStringList shown;
    };
    // A refusal with remove_job 1 settles the record like a success, though the agent sees the
    // message. With remove_job 0 the record stays, so the value counts and not the presence of the
    // key. A 101 shows no message here although the reply has one. The last reply is valid JSON
    // but an array, and HTTP 200 alone does not settle a record.
    const QList<Case> cases = {
        {"200", sim::SimReply::json({{"status", 200}}), false, false, 0, {}},
        {"remove_job", sim::SimReply::json({{"status", 400}, {"message", "taken"}, {"data", QJsonObject{{"remove_job", 1}}}}),
         false, false, 0, {"taken"}},
        {"remove_job 0", sim::SimReply::json({{"status", 400}, {"message", "no"}, {"data", QJsonObject{{"remove_job", 0}}}}),
         true, true, 0, {"no"}},
        {"101", sim::SimReply::json({{"status", 101}, {"message", "expired"}}), true, true, 101, {}},
        {"not an object", {200, "[1]"}, true, true, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Some rows of the table leave their record behind, which the next pass would send along
        // with the new one.
        DatabaseManager::shared().deleteAllPendingImages();
        saveImage("photo.jpg");
        savePending(1, "photo.jpg");
        sim.setReply("add_task_details", c.reply);
        const quint64 session = SessionEpoch::current();
        runHomePass();
        // The session changes for 101 and for no other reply in the table, so an ordinary refusal
        // does not sign the agent out.
        EXPECT_EQ(SessionEpoch::current() != session, c.failStatus == 101) << "a lost session ends with the pass";
        EXPECT_EQ(pendingCount() == 1, c.recordStays);
        EXPECT_EQ(QFileInfo::exists(Auxillary::imageFilePath("photo.jpg")), c.fileStays);
        EXPECT_EQ(model->hitFailStatus, c.failStatus);
        EXPECT_EQ(messages, c.shown);
        // A lost session ended with the pass; the next row's agent signs in again.
        if (c.failStatus == 101)
            signIn();
    }
}

// A kept picture leaves the device with its upload, and only then: the pass writes no copy of it
// beside the kept file, whatever the platform or the bucket answers.
TEST_F(UploadRoads, AKeptPictureLeavesNoCopyBehind)
{
    // The four ways an upload can end: the platform takes it, the platform answers 400, the
    // connection closes without an answer, or the storage bucket fails.
    enum class End { accepted, refused, dropped, bucketRefuses };
    struct Case {
        const char *name;
        qint64 type;
        const char *file;
        const char *label;
        const char *path;
        End end;
    };
    const Case cases[] = {
        {"task picture accepted", 1, "42_2026-12-16_08:11:13.png", "", "add_task_details", End::accepted},
        {"task picture refused", 1, "42_2026-12-16_08:11:13.png", "", "add_task_details", End::refused},
        {"task picture dropped", 1, "42_2026-12-16_08:11:13.png", "", "add_task_details", End::dropped},
        {"task picture, bucket refuses", 1, "42_2026-12-16_08:11:13.png", "", "add_task_details", End::bucketRefuses},
        {"field signature accepted", 6, "42_Sign_Signature.png", "Sign", "update_custom_fields", End::accepted},
        {"field signature refused", 6, "42_Sign_Signature.png", "Sign", "update_custom_fields", End::refused},
        {"field signature dropped", 6, "42_Sign_Signature.png", "Sign", "update_custom_fields", End::dropped},
    };
    const QString folder = kit::Paths::documents() + "/Image";
    // Gives an empty array when the file cannot be opened, so a kept file that has vanished also
    // differs from the bytes read before the pass.
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager::shared().deleteAllPendingImages();
        // The folder is removed so that the listing after the pass shows only what this case left
        // there.
        QDir(folder).removeRecursively();
        saveImage(c.file);
        savePending(c.type, c.file, QString(), c.label);
        // Read before the pass, to prove afterwards that the kept file was not rewritten with
        // other content.
        const QByteArray kept = bytes(Auxillary::imageFilePath(c.file));
        sim.setFailure(c.path, c.end == End::dropped ? std::optional(sim::Failure::dropConnection) : std::nullopt);
        // Only paths below s3/ fail, so the picture itself cannot be stored while the platform's
        // own requests would still be answered.
        sim.setFailureChooser(c.end == End::bucketRefuses ? sim::PlatformSim::FailureChooser([](const QString &path) {
            return path.startsWith(QLatin1String("s3/")) ? std::optional(sim::Failure::serverError) : std::nullopt;
        })
                                                          : sim::PlatformSim::FailureChooser());
        // The reply is set in each case, but it matters only where the request gets through to it:
        // a dropped connection never delivers it.
        sim.setReply(c.path, sim::SimReply::json({{"status", c.end == End::refused ? 400 : 200}, {"message", "no"}}));
        runHomePass();
        // Both failures are lifted again, so they cannot reach into the next case, which may use
        // another path.
        sim.setFailure(c.path, std::nullopt);
        sim.setFailureChooser({});
        const QStringList left = QDir(folder).entryList(QDir::Files);
        // Only acceptance by the platform may remove the row and the picture. In the other endings
        // both stay, and the folder must hold exactly the one file, unchanged.
        if (c.end == End::accepted) {
            EXPECT_EQ(pendingCount(), 0);
            EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
        } else {
            EXPECT_EQ(pendingCount(), 1) << "the kept row went";
            EXPECT_EQ(left, QStringList{c.file}) << "the kept file alone stays";
            EXPECT_EQ(bytes(Auxillary::imageFilePath(c.file)), kept) << "the kept file was written over";
        }
    }
}

// A task's signature keeps one file name, so kept rows can share a file: each is sent, and the file
// goes with the last of them.
TEST_F(UploadRoads, AFileKeptRowsShareIsSentForEachAndGoesWithTheLast)
{
    struct Case {
        const char *name;
        qint64 type;
        const char *file;
        const char *label;
        const char *path;
    };
    const Case cases[] = {
        {"task signature", 2, "42_Signature.png", "signature_image_added", "add_task_details"},
        {"field signature", 6, "42_Sign_Signature.png", "Sign", "update_custom_fields"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager::shared().deleteAllPendingImages();
        sim.clearRequests();
        saveImage(c.file);
        // Two rows name one file. If it were deleted after the first upload, the second row would
        // point to a file that cannot be read and could not be sent.
        savePending(c.type, c.file, QString(), c.label);
        savePending(c.type, c.file, QString(), c.label);
        EXPECT_EQ(runHomePass(), true);
        EXPECT_EQ(pendingCount(), 0);
        // Sharing a file does not merge the rows: two rows make two requests.
        EXPECT_EQ(sim.requests(c.path).size(), 2);
        EXPECT_FALSE(QFile::exists(Auxillary::imageFilePath(c.file)));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u',').toStdString();
    }
}

TEST_F(UploadRoads, AnyFailedRecordFailsThePass)
{
    // Three rows, so that there is one before and one after the refused one.
    for (const QString name : {"a.jpg", "b.jpg", "c.jpg"}) {
        saveImage(name);
        savePending(1, name);
    }
    int calls = 0;
    // The counter goes up once for each request: the second gets 400, the first and third get 200.
    sim.addRoute({"add_task_details", "POST", {}, true, [&calls](const sim::RecordedRequest &, sim::PlatformSim &) {
                      return sim::SimReply::json({{"status", ++calls == 2 ? 400 : 200}, {"message", "refused"}});
                  }});
    // One refusal makes the whole result false, but it does not stop the pass. The third row is
    // still sent, and only the refused one stays.
    EXPECT_EQ(runHomePass(), false);
    EXPECT_EQ(pendingCount(), 1);
}

// A task detail that joins a pass whose upload then fails hears of the failure once, as the pass
// ends: its item is left neither unanswered nor sent as if the pass had synced.
TEST_F(UploadRoads, ADetailJoiningAPassWhoseUploadFailsHearsOfIt)
{
    saveImage("a.jpg");
    savePending(1, "a.jpg");
    sim.addRoute({"add_task_details", "POST", {}, true, [](const sim::RecordedRequest &, sim::PlatformSim &) {
                      return sim::SimReply::json({{"status", 400}, {"message", "refused"}});
                  }});
    QStringList heard;
    // The handlers below write to one list, so a second call, or the item being sent as if all
    // were well, would show beside the expected entry.
    OfflineDataModel::DetailHandlers detail;
    detail.showSyncInterruptedAlert = [&](const QString &kind, const QString &) { heard << "interrupted " + kind; };
    detail.showSessionExpiredAlert = [&](const QString &) { heard << "expired"; };
    detail.addTaskDetail = [&](const QString &) { heard << "send"; };
    detail.onDetailSynced = [&](bool synced, const QString &) { heard << (synced ? "synced" : "not synced"); };
    std::optional<bool> homeSynced;
    OfflineDataModel::HomeHandlers home;
    home.onHomeSyncFinished = [&](bool synced, const QString &) { homeSynced = synced; };
    model->syncUnsyncedTasksFromHome(home, "today");
    // Called straight after the home pass was started, so it joins that pass and does not begin
    // its own.
    OfflineDataModel::make()->syncUnsyncedTasksAfterSignature(detail);
    ASSERT_TRUE(waitForPassEnd());
    // Both listeners hear of the same failure, each through its own handler: the home list as a
    // false result, the detail as an interrupted signature.
    EXPECT_EQ(homeSynced, false);
    EXPECT_EQ(heard, QStringList{"interrupted signature_image_added"});
}

TEST_F(UploadRoads, AnUnreadableFileIsKeptAndTheAgentTold)
{
    // A row is stored without any file behind it.
    savePending(1, "missing.jpg");
    EXPECT_EQ(runHomePass(), false);
    // The row is kept even though this pass could not use it, and the agent is asked to add the
    // file again.
    EXPECT_EQ(pendingCount(), 1);
    EXPECT_EQ(messages, QStringList{"A file saved offline cannot be read and was not sent. Please add it again."});
    // The file is read before anything is sent, so neither the bucket nor the platform sees a
    // request.
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(UploadRoads, ARecordNoRoadTakesIsReportedOnceAndDropped)
{
    // The parameter cases above use types 1 to 6, and there is no request for a type 7.
    savePending(7, "x.jpg");
    saveImage("sig.png");
    // Type 2 is normally sent, but not with conditional data. Two entries are needed here for the
    // data to count as conditional at all.
    savePending(2, "sig.png", QString(), QString(), {{"a", "1"}, {"b", "2"}});
    EXPECT_EQ(runHomePass(), false);
    // One message for each of the two rows, and both rows go. Unlike an unreadable file, they are
    // not kept for another try.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(pendingCount(), 0);
    messages.clear();
    // The second pass finds no rows, so the continuation for uploads is not called and the agent
    // is not told again.
    EXPECT_EQ(runHomePass(), std::nullopt) << "nothing is left to upload";
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(UploadRoads, OfflineEveryRecordStaysAndTheAgentHearsOfEach)
{
    saveImage("a.jpg");
    savePending(1, "a.jpg");
    // This row needs no file, only a request to remove a recording. It must wait for a connection
    // like an upload does.
    savePending(4, "/x/note.m4a", "delete", "Voice");
    // The client is made to believe it is offline, although the simulator is still running.
    kit::Reachability::shared().force(false);
    EXPECT_EQ(runHomePass(), false);
    EXPECT_EQ(pendingCount(), 2);
    // Two rows give two messages: being offline is told for each record and not once for the pass.
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(UploadRoads, FoldersOfPendingFilesAreOwnerOnly)
{
    const QString folder = kit::Paths::documents() + "/Image";
    saveImage("a.jpg");
    // Others are given the right to read and enter the folder on purpose, as an existing folder
    // might have it. The steps below must take those rights away again, not just create new
    // folders correctly.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                      | QFile::ExeOther);
    savePending(1, "a.jpg");
    runHomePass();
    // The mask picks out the rights in question, and an empty set of permissions means that none
    // of them is left.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
              QFile::Permissions());
    // Asking for the path comes before the check of the folder itself, which is expected to exist
    // by then with no read right for others.
    EXPECT_EQ(QFileInfo(OfflineDataModel::pendingFilePath("x.m4a")).dir().path(), kit::Paths::documents() + "/DrovelAgent");
    EXPECT_EQ(QFileInfo(kit::Paths::documents() + "/DrovelAgent").permissions() & QFile::ReadOther, QFile::Permissions());
}

TEST_F(UploadRoads, ConditionalDataDecidesTheRoad)
{
    // Conditional data must be a JSON object with more than one entry. Broken text and plain text
    // fail, and so does [1,2], which has two entries but is an array. One entry, as in {"a":1}, is
    // too few, while {"a":1,"b":2} is accepted.
    EXPECT_FALSE(PendingUpload::conditionalDictionary("{"));
    EXPECT_FALSE(PendingUpload::conditionalDictionary("x"));
    EXPECT_FALSE(PendingUpload::conditionalDictionary("[1,2]"));
    EXPECT_FALSE(PendingUpload::conditionalDictionary(R"({"a":1})"));
    EXPECT_TRUE(PendingUpload::conditionalDictionary(R"({"a":1,"b":2})"));
}
