// The detail screen's roads against the stand-in: custom-field files to storage and then to the
// platform, voice notes, task details, removals, and what is kept on the device when an answer
// never comes.
#include "DetailScreenFixture.h"
#include "SimServices.h"

#include "attachments/AudioTableViewCell.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "model/Caption.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "state/AWS.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "support/TestEnvironment.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

namespace drovel::test {
namespace {

// Opens the detail screen on the showcase task, which is also in the store, and offers ways to
// break storage and to write files where the screen looks for them. Tests then wait with settle
// until a condition holds.
class DetailRoads : public StoredTasksFixture {
protected:
    // User defaults outlive a single test, and some tests turn keeping on the device off. It is
    // turned on again here so that the next test does not inherit the change.
    void TearDown() override
    {
        StoredTasksFixture::TearDown();
        kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    }

    // The showcase task open on the screen, also stored as the day's copy.
    DetailController *openShowcase()
    {
        // Each call replaces task with a new showcase at status 4. References and field pointers
        // taken before the call belong to the previous task, so take them again afterwards.
        task = showcase(4);
        DatabaseManager::shared().saveTask(*task, 990001, NetworkingHelper::shared().currentDate.value_or(QString()), 1);
        return open(task);
    }
    // The reference points into the current task's field and holds no share of it, so it is good
    // only while that task is kept.
    CustomFields &fieldNamed(const QString &label) { return *task->customFieldArray->at(fieldIndex(*task, label)); }

    // A wrong secret key makes storage refuse uploads while the platform still answers. Called
    // with the right key, the same function puts storage back in order.
    static void breakStorage(const QString &key = QStringLiteral("not-the-key"))
    {
        // Both the agent and its AWS part are copied before the key is changed. The AWS part sits
        // behind a shared pointer, so copying the agent alone would alter the key in the object
        // that others still hold.
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->aws = std::make_shared<AWS>(*agent->aws);
        agent->aws->aws_secret_key = key;
        Singleton::shared().fleetDetails = agent;
    }
    // A picked document written where the picker puts it.
    static QString writeDocument(const QString &name, const QByteArray &bytes = QByteArray(2048, 'd'))
    {
        const QString path = Singleton::agentFilePath(name);
        // The file closes when this object goes out of scope, so the bytes are on disk by the time
        // the caller passes the path on.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    TaskPtr task;
};

} // namespace

// A document first enters the field under its local path. Once storage and platform have accepted
// it, the address must replace that entry, so the list grows by one and not by two.
TEST_F(DetailRoads, AnAcceptedDocumentTakesItsAddressInPlaceOfItsLocalPath)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    const int index = fieldIndex(*task, QStringLiteral("Delivery_Note"));
    CustomFields &field = fieldNamed(QStringLiteral("Delivery_Note"));
    const int before = int(field.addedDocumentArray.size());
    const QString path = writeDocument(QStringLiteral("990001_note.pdf"));
    screen->uploads->handlePickedDocument(index, path, QUrl::fromLocalFile(path), QByteArray(2048, 'd'), QStringLiteral("note.pdf"));
    ASSERT_TRUE(settle([&] { return field.fleetData == QStringLiteral("DocAdded"); }));
    ASSERT_EQ(field.addedDocumentArray.size(), before + 1);
    EXPECT_TRUE(field.addedDocumentArray.last().startsWith(sim.baseUrl() + QStringLiteral("s3/")));
    // The local list keeps the file URL at the matching position, so the device can still find its
    // own copy after the address has taken over.
    EXPECT_EQ(field.addedLocalDocumentArray.last(), QUrl::fromLocalFile(path).toString());
    const auto sent = sim.requests(QStringLiteral("update_custom_fields"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].parameters.value("custom_field_label").toString(), QStringLiteral("Delivery_Note"));
    EXPECT_EQ(sent[0].parameters.value("custom_url").toString(), field.addedDocumentArray.last());
}

// The same dropped answer ends in two ways. With keeping on, the path stays in the field, a row
// waits, the file remains and no message shows. With keeping off, all of it is undone and the
// agent is told.
TEST_F(DetailRoads, ADocumentThatGetsNoAnswerIsKeptOnlyWhenItCanWait)
{
    struct Case {
        bool caching;
        bool kept;
    };
    for (const Case &c : {Case{true, true}, Case{false, false}}) {
        kit::UserDefaults::standard().setInteger(keys::appCaching, c.caching ? 1 : 0);
        // Rows from the case before would be counted again, so the store is emptied at the start
        // of each case.
        DatabaseManager::shared().deleteAllPendingImages();
        DetailController *screen = openShowcase();
        ASSERT_TRUE(screen);
        sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::dropConnection);
        messages.clear();
        const int index = fieldIndex(*task, QStringLiteral("Delivery_Note"));
        CustomFields &field = fieldNamed(QStringLiteral("Delivery_Note"));
        const int before = int(field.addedDocumentArray.size());
        const QString path = writeDocument(QStringLiteral("990001_kept.pdf"));
        screen->uploads->handlePickedDocument(index, path, QUrl::fromLocalFile(path), QByteArray(2048, 'd'), QStringLiteral("kept.pdf"));
        // The field leaves this state in both cases, so it marks the end of the upload whichever
        // way it went.
        ASSERT_TRUE(settle([&] { return field.fleetData != QStringLiteral("Doc Uploading"); })) << c.caching;
        // The waiting row may be written after the field's state has changed, so a kept document
        // gets a second wait. Without keeping there is nothing to wait for and the condition holds
        // at once.
        settle([&] { return !pendingOfType(5).isEmpty() || !c.kept; });
        EXPECT_EQ(field.addedDocumentArray.contains(path), c.kept) << c.caching;
        EXPECT_EQ(pendingOfType(5).size(), c.kept ? 1 : 0) << c.caching;
        EXPECT_EQ(QFile::exists(path), c.kept) << c.caching;
        EXPECT_EQ(messages.isEmpty(), c.kept) << c.caching;
        if (!c.kept) {
            EXPECT_EQ(field.addedDocumentArray.size(), before);
        }
        // The failure is lifted and the screen closed before the next case, which opens its own
        // screen and sets the failure again.
        sim.setFailure(QStringLiteral("update_custom_fields"), std::nullopt);
        screen->dismiss(false);
        settle();
    }
}

// A file that storage took but whose address got no answer after the screen went waits for the sync,
// and its field says it was added.
TEST_F(DetailRoads, AFileWithoutAnAnswerAfterTheScreenWentWaitsForTheSync)
{
    // One row per sort of file: the field it goes to, the type of its waiting row, the state the
    // field must end in, and a function that starts the upload and returns the path or name the
    // row must carry.
    struct Kind {
        const char *label;
        qint64 pendingType;
        const char *added;
        std::function<QString(DetailController &, int)> start;
    };
    const Kind kinds[] = {
        {"Delivery_Note", 5, "DocAdded",
         [](DetailController &screen, int index) {
             const QString path = writeDocument(QStringLiteral("990001_late.pdf"));
             // This enters at the online step directly, past the handling of a fresh pick that
             // other tests go through.
             screen.uploads->addPickedDocumentOnline(index, path, QUrl::fromLocalFile(path), QByteArray(64, 'd'),
                                            QStringLiteral("late.pdf"));
             return path;
         }},
        {"Shelf_Photos", 3, "ImageAdded",
         [](DetailController &screen, int index) {
             // saveImageFile returns the name it stored the picture under. The upload and the
             // waiting row both use that name.
             const QString name = Auxillary::saveImageFile(QStringLiteral("990001_late.jpg"), photo());
             screen.uploads->uploadImage(FieldUploads::ImageKind::photo, index, name, photo(), QStringLiteral("Late"));
             return name;
         }},
        {"Manager_Sign", 3, "ImageAdded",
         [](DetailController &screen, int index) {
             const QString name = Auxillary::saveImageFile(QStringLiteral("990001_late_sign.jpg"), photo());
             screen.uploads->uploadImage(FieldUploads::ImageKind::signature, index, name, photo(), QString());
             return name;
         }},
    };
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.label);
        DatabaseManager::shared().deleteAllPendingImages();
        DetailController *screen = openShowcase();
        ASSERT_TRUE(screen);
        sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::dropConnection);
        const int index = fieldIndex(*task, QString::fromUtf8(kind.label));
        // Holding the shared pointer keeps the field alive, so its end state can be read after the
        // screen has gone.
        CustomFieldsPtr started = task->customFieldArray->at(index);
        const QString path = kind.start(*screen, index);
        home->dismiss(false);
        // Qt frees objects passed to deleteLater only when their deferred delete events are
        // handled. Sending those now makes sure the screen is really destroyed before the answer
        // fails, which the check on detail confirms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(detail);
        ASSERT_TRUE(settle([&] { return !pendingOfType(kind.pendingType).isEmpty(); }));
        EXPECT_EQ(pendingOfType(kind.pendingType).first().image, path);
        EXPECT_TRUE(settle([&] { return started->fleetData == QString::fromUtf8(kind.added); })) << started->fleetData.toStdString();
        sim.setFailure(QStringLiteral("update_custom_fields"), std::nullopt);
    }
}

// A row that stayed behind after a successful pass would send the document again on each later
// sync. Two passes in a row must therefore lead to exactly one request.
TEST_F(DetailRoads, AKeptDocumentIsSentOnceByTheNextPasses)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::dropConnection);
    const int index = fieldIndex(*task, QStringLiteral("Delivery_Note"));
    const QString path = writeDocument(QStringLiteral("990001_once.pdf"));
    screen->uploads->handlePickedDocument(index, path, QUrl::fromLocalFile(path), QByteArray(2048, 'd'), QStringLiteral("once.pdf"));
    ASSERT_TRUE(settle([&] { return pendingOfType(5).size() == 1; }));
    sim.setFailure(QStringLiteral("update_custom_fields"), std::nullopt);
    // The failed first attempt was recorded as well. Clearing here means the count below covers
    // only what the sync passes send.
    sim.clearRequests();
    for (int pass = 0; pass < 2; ++pass) {
        OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
        // Each pass is waited out, so the second starts from what the first left in the store and
        // does not overlap with it.
        ASSERT_TRUE(settle([] { return !OfflineDataModel::isSyncRunning(); }));
    }
    int sent = 0;
    // The comparison yields 0 or 1, so the sum counts only requests for this field and ignores
    // updates for others.
    for (const auto &r : sim.requests(QStringLiteral("update_custom_fields")))
        sent += r.parameters.value("custom_field_label").toString() == QStringLiteral("Delivery_Note");
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(pendingOfType(5).isEmpty());
}

// Four kinds of offline work go through the store together. The first pass must send each of them
// once, and the second must find nothing left.
TEST_F(DetailRoads, WhatWasKeptOfflineGoesOnceWithTheNextStartsPasses)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    kit::Reachability::shared().force(false);
    // A value, a task picture, a field's signature and a voice note, each kept on the device.
    screen->toggleCheckboxField(fieldIndex(*task, QStringLiteral("Chilled")), false);
    screen->saveImageWithCaption(QStringLiteral("Porch"), photo(), 2000);
    screen->signatureSaved(QStringLiteral("990001_Manager_Sign.png"), photo(), ImageType::SignatureImage,
                           fieldIndex(*task, QStringLiteral("Manager_Sign")));
    QTemporaryDir dir;
    QFile take(dir.filePath(QStringLiteral("take.m4a")));
    take.open(QIODevice::WriteOnly);
    take.write(QByteArray(1000, 'a'));
    // Closing writes the buffered bytes out, so uploadAudio finds the full recording on disk.
    take.close();
    screen->uploads->uploadAudio(QUrl::fromLocalFile(take.fileName()), fieldIndex(*task, QStringLiteral("Voice_Memo")));
    // The rows are written in the background. Closing the screen before they are there would test
    // something else, so the test waits for type 1, the task picture, type 4, the voice note, and
    // a row of type 6.
    ASSERT_TRUE(settle([&] { return pendingOfType(1).size() == 1 && pendingOfType(4).size() == 1 && !pendingOfType(6).isEmpty(); }));
    screen->dismiss(false);
    settle();

    // The process ends here; the next start's passes find the work in the store.
    kit::Reachability::shared().force(true);
    // From here on the record shows only what the passes send, which is what the counts below rely
    // on.
    sim.clearRequests();
    for (int pass = 0; pass < 2; ++pass) {
        OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
        ASSERT_TRUE(settle([] { return !OfflineDataModel::isSyncRunning(); }));
    }
    // Counts the requests to one path whose given parameter has the given value, so several kinds
    // of upload to update_custom_fields can be told apart by their label.
    const auto count = [&](const QString &path, const QString &key, const QString &value) {
        int n = 0;
        for (const auto &r : sim.requests(path))
            n += r.parameters.value(key).toString() == value;
        return n;
    };
    const auto offline = sim.requests(QStringLiteral("update_offline_data"));
    // The changed value travels in a single update_offline_data request for the task, even though
    // two passes run. The size is asserted first because the next line reads the first element.
    ASSERT_EQ(offline.size(), 1);
    EXPECT_EQ(offline[0].parameters.value("job_id").toInteger(), 990001);
    EXPECT_EQ(count(QStringLiteral("add_task_details"), QStringLiteral("type"), QStringLiteral("image_added")), 1);
    EXPECT_EQ(count(QStringLiteral("update_custom_fields"), QStringLiteral("custom_field_label"), QStringLiteral("Voice_Memo")), 1);
    EXPECT_EQ(count(QStringLiteral("update_custom_fields"), QStringLiteral("custom_field_label"), QStringLiteral("Manager_Sign")), 1);
    EXPECT_EQ(DatabaseManager::shared().countPendingImages(), 0);
}

// Storage comes before the platform, so a refusal there must undo the local entry, delete the
// copied file, clear the field's state and send nothing to the platform.
TEST_F(DetailRoads, AFailedStorageUploadTakesTheDocumentOutOfBothLists)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    breakStorage();
    const int index = fieldIndex(*task, QStringLiteral("Delivery_Note"));
    CustomFields &field = fieldNamed(QStringLiteral("Delivery_Note"));
    // A copy of the list from before the pick. Comparing the whole list afterwards also shows that
    // the earlier documents kept their order.
    const QStringList documents = field.addedDocumentArray;
    const QString path = writeDocument(QStringLiteral("990001_lost.pdf"));
    screen->uploads->handlePickedDocument(index, path, QUrl::fromLocalFile(path), QByteArray(64, 'd'), QStringLiteral("lost"));
    ASSERT_TRUE(settle([&] { return !QFile::exists(path); })) << "the refused document's copy is taken away";
    // value(0) gives an empty string when no message has come, so the check fails in the ordinary
    // way and does not read out of range.
    EXPECT_EQ(messages.value(0), QStringLiteral("Unable to upload doc in Delivery_Note. Please try again"));
    EXPECT_EQ(field.addedDocumentArray, documents);
    // Positions stay aligned: the platform's documents hold placeholders in the local list.
    EXPECT_EQ(field.addedLocalDocumentArray.size(), documents.size());
    EXPECT_TRUE(field.fleetData.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(sim.requests(QStringLiteral("update_custom_fields")).isEmpty());
}

// Pictures and captions are two lists matched by position. An accepted picture adds one to each,
// and a refused one must leave the picture count where it was.
TEST_F(DetailRoads, ARefusedImageLeavesTheFieldAndAnAcceptedOneTakesItsAddressAndCaption)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    const int index = fieldIndex(*task, QStringLiteral("Shelf_Photos"));
    CustomFields &field = fieldNamed(QStringLiteral("Shelf_Photos"));
    const int before = int(field.imageArray.size());
    const QString name = Auxillary::saveImageFile(QStringLiteral("990001_shelf.jpg"), photo());
    screen->uploads->uploadImage(FieldUploads::ImageKind::photo, index, name, photo(), QStringLiteral("Top row"));
    ASSERT_TRUE(settle([&] { return field.fleetData == QStringLiteral("ImageAdded"); }));
    ASSERT_EQ(field.imageArray.size(), before + 1);
    const QString address = field.imageArray.last().toString();
    EXPECT_TRUE(address.startsWith(sim.baseUrl() + QStringLiteral("s3/")));
    // The caption entry is found by its place and also carries the picture's address, so both must
    // be updated when the platform accepts the picture.
    ASSERT_TRUE(field.captionArray && field.captionArray->size() == before + 1);
    EXPECT_EQ(field.captionArray->last()->image_url, address);
    EXPECT_EQ(field.captionArray->last()->caption_data, QStringLiteral("Top row"));
    EXPECT_EQ(sim.requests(QStringLiteral("update_custom_fields")).last().parameters.value("caption").toString(),
              QStringLiteral("Top row"));

    // The refusal is in the body: storage still takes the picture, and only the platform's status
    // 400 turns it down. That tests a later step than a broken storage key does.
    sim.setReply(QStringLiteral("update_custom_fields"),
                 sim::SimReply::json({{"status", 400}, {"message", "Field closed"}, {"data", QJsonObject()}}));
    const QString second = Auxillary::saveImageFile(QStringLiteral("990001_second.jpg"), photo());
    screen->uploads->uploadImage(FieldUploads::ImageKind::photo, index, second, photo(), QString());
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("Field closed")); }));
    // The message can come before the field is cleaned up, so there is a further wait before the
    // count is read.
    settle([&] { return field.fleetData.isEmpty(); });
    EXPECT_EQ(field.imageArray.size(), before + 1);
    EXPECT_TRUE(field.fleetData.isEmpty());
}

// A signature has no earlier entry to go back to, so a failed upload must leave the field empty
// and idle, with the overlay taken down.
TEST_F(DetailRoads, ASignatureWhoseStorageFailsHidesTheIndicatorAndClearsTheField)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    breakStorage();
    const int index = fieldIndex(*task, QStringLiteral("Manager_Sign"));
    CustomFields &field = fieldNamed(QStringLiteral("Manager_Sign"));
    const QString name = Auxillary::saveImageFile(QStringLiteral("990001_sign.jpg"), photo());
    screen->uploads->uploadImage(FieldUploads::ImageKind::signature, index, name, photo(), QString());
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("Unable to upload image in Manager_Sign. Please try again")); }));
    EXPECT_TRUE(field.addedSignatureArray.isEmpty());
    EXPECT_TRUE(field.fleetData.isEmpty());
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
}

// An upload must find its field by what it was started with and not by what the screen shows when
// the answer arrives. Four kinds of file, two ways for the screen to go and two storage outcomes
// make sixteen runs.
TEST_F(DetailRoads, AnUploadAnswerAppliesToTheTaskAndFieldItStartedFor)
{
    // stored describes the started field after a successful upload, dropped the same field after
    // storage has refused. The loop picks one of the two by whether storage works in that run.
    struct Kind {
        const char *label;
        std::function<void(DetailController &, int)> start;
        std::function<bool(const CustomFields &)> stored;
        std::function<bool(const CustomFields &)> dropped;
    };
    const QString bucket = sim.baseUrl() + QStringLiteral("s3/");
    QTemporaryDir dir;
    const Kind kinds[] = {
        {"Delivery_Note",
         [&](DetailController &screen, int index) {
             const QString path = writeDocument(QStringLiteral("990001_race.pdf"));
             screen.uploads->addPickedDocumentOnline(index, path, QUrl::fromLocalFile(path), QByteArray(64, 'd'),
                                            QStringLiteral("race.pdf"));
         },
         [&](const CustomFields &f) { return f.fleetData == "DocAdded" && f.addedDocumentArray.last().startsWith(bucket); },
         [](const CustomFields &f) { return f.fleetData.isEmpty() && !f.addedDocumentArray.contains(Singleton::agentFilePath("990001_race.pdf")); }},
        {"Shelf_Photos",
         [](DetailController &screen, int index) {
             screen.uploads->uploadImage(FieldUploads::ImageKind::photo, index, Auxillary::saveImageFile(QStringLiteral("990001_race.jpg"), photo()),
                                                 photo(), QStringLiteral("Top"));
         },
         [&](const CustomFields &f) { return f.fleetData == "ImageAdded" && f.imageArray.last().toString().startsWith(bucket); },
         [](const CustomFields &f) { return f.fleetData.isEmpty() && !f.imageArray.contains(QStringLiteral("990001_race.jpg")); }},
        {"Manager_Sign",
         [](DetailController &screen, int index) {
             screen.uploads->uploadImage(FieldUploads::ImageKind::signature, index, Auxillary::saveImageFile(QStringLiteral("990001_race_sign.jpg"), photo()),
                                          photo(), QString());
         },
         [](const CustomFields &f) { return f.fleetData == "ImageAdded" && !f.addedSignatureArray.isEmpty(); },
         [](const CustomFields &f) { return f.fleetData.isEmpty() && f.addedSignatureArray.isEmpty(); }},
        {"Voice_Memo",
         [&](DetailController &screen, int index) {
             // The recording lives in a temporary directory. It is written again at the start of
             // each run, so it does not matter whether the upload before has moved it away.
             const QString path = dir.filePath(QStringLiteral("take.m4a"));
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(512, 'a'));
             file.close();
             screen.uploads->uploadAudio(QUrl::fromLocalFile(path), index);
         },
         [&](const CustomFields &f) { return f.addedAudioArray.size() == 1 && f.addedAudioArray.first().startsWith(bucket); },
         [](const CustomFields &f) { return f.addedAudioArray.isEmpty(); }},
    };
    enum class Screen { movedOn, closed };
    for (const Kind &kind : kinds) {
        for (const Screen gone : {Screen::movedOn, Screen::closed}) {
            for (const bool storageWorks : {true, false}) {
                SCOPED_TRACE(testing::Message() << kind.label << (gone == Screen::movedOn ? " moved on" : " closed")
                                                << (storageWorks ? " stored" : " refused"));
                DetailController *screen = openShowcase();
                ASSERT_TRUE(screen);
                if (!storageWorks)
                    breakStorage();
                sim.clearRequests();
                const int index = fieldIndex(*task, QString::fromUtf8(kind.label));
                // Taken before the screen moves on, because the field must be watched
                // independently of the selected task and the open screen.
                CustomFieldsPtr started = task->customFieldArray->at(index);
                kind.start(*screen, index);
                // Before storage answers, the screen moves on to another task or closes.
                TaskPtr other = showcase(4);
                // The other task has the same fields at the same positions and differs in its id.
                // An answer applied by index to the selected task would therefore hit a matching
                // field and show up in the comparison below.
                other->jobId = 990002;
                if (gone == Screen::movedOn) {
                    // The shared selection and the screen's own id are both switched, so neither
                    // can lead the late answer back to the first task.
                    Singleton::shared().selectedTaskDetails = other;
                    screen->jobId = other->jobId;
                } else {
                    home->dismiss(false);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    ASSERT_FALSE(detail);
                }
                const auto &settled = storageWorks ? kind.stored : kind.dropped;
                EXPECT_TRUE(settle([&] { return settled(*started); })) << "the started field is left as it was sent";
                // The started field may settle while other replies are still on their way. Waiting
                // for them gives a stray change to the other task time to appear.
                settleReplies();
                // No field of the task shown meanwhile heard the answer.
                const TaskPtr fresh = showcase(4);
                // The loop reads both lists with one index, so their sizes must match first. A new
                // showcase serves as the picture of an untouched task.
                ASSERT_EQ(other->customFieldArray->size(), fresh->customFieldArray->size());
                for (qsizetype i = 0; i < fresh->customFieldArray->size(); ++i) {
                    const CustomFields &shown = *other->customFieldArray->at(i);
                    const CustomFields &untouched = *fresh->customFieldArray->at(i);
                    EXPECT_EQ(shown.fleetData, untouched.fleetData) << shown.label.toStdString();
                    EXPECT_EQ(shown.addedDocumentArray, untouched.addedDocumentArray) << shown.label.toStdString();
                    EXPECT_EQ(shown.imageArray, untouched.imageArray) << shown.label.toStdString();
                    EXPECT_EQ(shown.addedSignatureArray, untouched.addedSignatureArray) << shown.label.toStdString();
                    EXPECT_EQ(shown.addedAudioArray, untouched.addedAudioArray) << shown.label.toStdString();
                }
                // Whatever was sent must name the first task and the started field. When storage
                // refuses an upload there may be no request at all, and the loop then has nothing
                // to check.
                for (const sim::RecordedRequest &sent : sim.requests(QStringLiteral("update_custom_fields"))) {
                    EXPECT_EQ(sent.parameters.value("job_id").toVariant().toLongLong(), 990001);
                    EXPECT_EQ(sent.parameters.value("custom_field_label").toString(), QString::fromUtf8(kind.label));
                }
                // Only the runs where the screen moved on still have one open here; in the others
                // it has already been destroyed.
                if (detail)
                    home->dismiss(false);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // Puts the working key back, so that the next run decides for itself whether
                // storage is broken.
                breakStorage(sim::SimServices::storageSecretKey);
            }
        }
    }
}

// Answers that come after the detail has closed still settle what the task and the app hold.
TEST_F(DetailRoads, AnswersAfterTheDetailHasClosedStillSettleTheTaskAndTheOverlay)
{
    // path names the request to wait for after the screen has gone, and settled tells what the
    // task must look like in the end. The last three cases change nothing in the task, so they
    // check only that the overlay goes away.
    struct Case {
        const char *name;
        const char *path;
        std::function<void(DetailController &)> start;
        std::function<bool()> settled;
    };
    // No task is open yet when the table is built, so the index comes from a showcase of its own.
    // The lambdas read task when they run and thus see the one opened for their case.
    const int memo = fieldIndex(*showcase(4), QStringLiteral("Voice_Memo"));
    const Case cases[] = {
        {"voice-note removal", "update_custom_fields",
         [&](DetailController &screen) {
             // Gives the field a stored note, so there is something to remove and the emptied list
             // means that the answer was applied.
             task->customFieldArray->at(memo)->addedAudioArray = {sim.baseUrl() + QStringLiteral("s3/bucket/memo.m4a")};
             screen.uploads->deleteAudio(memo);
         },
         [&] { return !task->isAudioDownloading && task->customFieldArray->at(memo)->addedAudioArray.isEmpty(); }},
        {"task image removal", "delete_task_detail",
         [&](DetailController &screen) {
             // The entry has an id, which makes it a picture the platform already knows. Its
             // removal therefore goes out as a request.
             task->addedImagesArray = QList<TaskHistoryPtr>{
                 std::make_shared<TaskHistory>(QJsonObject{{"id", 77}, {"description", "990001_porch.png"}})};
             task->addedCaptionArray = QList<CaptionPtr>{};
             screen.deleteImage(0);
         },
         [&] { return !task->imageDeletingStatus.value_or(false) && task->addedImagesArray->isEmpty(); }},
        {"task image upload", "add_task_details",
         [&](DetailController &screen) {
             // Both lists start empty, so the last entry is the picture just added, and its id
             // 5001 can only come from the platform's answer.
             task->addedImagesArray = QList<TaskHistoryPtr>();
             task->addedCaptionArray = QList<CaptionPtr>();
             screen.saveImageWithCaption(QStringLiteral("Porch"), photo(), 2000);
         },
         [&] { return !task->imageUploadingStatus.value_or(true) && task->addedImagesArray->last()->IDs == 5001; }},
        {"note removal", "delete_task_detail",
         [&](DetailController &screen) {
             task->addedNotesArray = QList<TaskHistoryPtr>{std::make_shared<TaskHistory>(
                 QJsonObject{{"id", 5002}, {"description", "Gate code 4411"}, {"type", "text_added"}})};
             screen.deleteNoteOrBarcode(0, ADDED_DETAILS_TYPE::text_deleted);
         },
         [&] { return task->addedNotesArray->isEmpty(); }},
        {"document removal", "update_custom_fields",
         [&](DetailController &screen) {
             const int index = fieldIndex(*task, QStringLiteral("Delivery_Note"));
             task->customFieldArray->at(index)->addedDocumentArray = {sim.baseUrl() + QStringLiteral("s3/bucket/note.pdf")};
             screen.uploads->deleteDocument(0, index);
         },
         [&] { return fieldNamed(QStringLiteral("Delivery_Note")).addedDocumentArray.isEmpty(); }},
        {"value without an answer", "update_custom_fields",
         [&](DetailController &screen) {
             // The failure is set inside the case so that the other cases get answers. A filled
             // timestamp on the field then shows that the value was taken care of without one; the
             // loop lifts the failure afterwards.
             sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::dropConnection);
             screen.updateCustomField(QStringLiteral("Notes_Text"), 990001, QStringLiteral("Ring twice"),
                                      fieldIndex(*task, QStringLiteral("Notes_Text")), std::nullopt, QStringLiteral("Text"),
                                      {}, {});
         },
         [&] { return !fieldNamed(QStringLiteral("Notes_Text")).timestamp.value_or(QString()).isEmpty(); }},
        {"task export", "fleet/export_task_pdf", [](DetailController &screen) { screen.exportTaskPDF(); }, [] { return true; }},
        {"earnings report", "fetch_fleet_job_report", [](DetailController &screen) { screen.fetchJobReport(false); },
         [] { return true; }},
        {"video call", "generate_fleet_to_customer_opentok_session",
         [](DetailController &screen) { screen.model->startVideoCall(); }, [] { return true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetailController *screen = openShowcase();
        ASSERT_TRUE(screen);
        // Opening the screen may send requests of its own. They are cleared so that the wait below
        // sees the one this case starts.
        sim.clearRequests();
        c.start(*screen);
        // The screen closes straight after the start, before the test has let any answer through,
        // so the answer has to settle things without it.
        home->dismiss(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(detail);
        ASSERT_TRUE(settle([&] { return !sim.requests(QString::fromUtf8(c.path)).isEmpty(); }));
        EXPECT_TRUE(settle(c.settled)) << "the task is left as it was while the request ran";
        settleReplies();
        // The overlay appears only after a delay. Moving the clock by twice that delay would bring
        // up one that was still due, so finding none now means none is left over.
        kit::Clock::advance(ActivityIndicator::showDelay * 2);
        kit::Dispatch::drainMain();
        EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
        sim.setFailure(QStringLiteral("update_custom_fields"), std::nullopt);
        // Runs off whatever timers remain, so that an overlay from this case cannot appear in the
        // next one.
        kit::Clock::advance(ActivityIndicator::showDelay * 2);
        kit::Dispatch::drainMain();
    }
}

// The note's file name is made of the task id and the field index, so a field has one file and a
// new recording takes the place of the last.
TEST_F(DetailRoads, AVoiceNoteIsNamedByTaskAndFieldAndLimitedInSize)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    const int index = fieldIndex(*task, QStringLiteral("Voice_Memo"));
    CustomFields &field = fieldNamed(QStringLiteral("Voice_Memo"));
    QTemporaryDir dir;
    // Makes a recording of exactly the asked size, named by that size so the two takes do not
    // overwrite each other.
    const auto recording = [&](qint64 bytes) {
        const QString path = dir.filePath(QStringLiteral("take-%1.m4a").arg(bytes));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(bytes, 'a'));
        return QUrl::fromLocalFile(path);
    };
    // The limit is decimal and exclusive: 5,000,000 bytes are refused and 4,999,999 pass. A limit
    // of 5 × 1024 × 1024 would have let both through.
    screen->uploads->uploadAudio(recording(5'000'000), index);
    EXPECT_EQ(messages.value(0), QStringLiteral("File size should not greater than 5 MB"));
    EXPECT_NE(field.fleetData, QStringLiteral("AudioAdded"));

    screen->uploads->uploadAudio(recording(4'999'999), index);
    const QString expected = Singleton::agentFilePath(QStringLiteral("990001_%1.m4a").arg(index));
    // There is no wait before this check: the local copy and the field's entry must be in place
    // when uploadAudio returns, ahead of any answer.
    EXPECT_EQ(field.addedAudioArray, QStringList{expected});
    EXPECT_EQ(QFile(expected).size(), 4'999'999);
    EXPECT_EQ(field.fleetData, QStringLiteral("AudioAdded"));
    ASSERT_TRUE(settle([&] { return !sim.requests(QStringLiteral("update_custom_fields")).isEmpty(); }));
    const QString address = sim.requests(QStringLiteral("update_custom_fields")).last().parameters.value("custom_url").toString();
    EXPECT_TRUE(address.startsWith(sim.baseUrl() + QStringLiteral("s3/")));
    // The platform's answer names where the note is kept; the device keeps its own copy beside it.
    ASSERT_TRUE(settle([&] { return field.addedAudioArray == QStringList{address}; }));
    // For voice notes the state ends as the address itself, unlike documents and pictures, which
    // end in a fixed word.
    EXPECT_EQ(field.fleetData, address);
    EXPECT_EQ(field.addedLocalAudioArray, QStringList{QUrl::fromLocalFile(expected).toString()});

    // A recording made on the device becomes the note: no copy of it stays beside.
    const QUrl made = AudioTableViewCell::recordingURL(990001, index);
    EXPECT_EQ(QFileInfo(made.toLocalFile()).absolutePath(), QFileInfo(expected).absolutePath() + "/Recordings");
    ASSERT_TRUE(kit::LocalFiles::write(made.toLocalFile(), QByteArray(10, 'b')));
    // Recordings made by the app lie in a subfolder next to the final place. The upload must move
    // such a file and not leave a second copy there.
    screen->uploads->uploadAudio(made, index);
    EXPECT_FALSE(QFileInfo(made.toLocalFile()).exists());
    // Ten bytes where there were 4,999,999: the new note has replaced the file of the first, since
    // both have the same name.
    EXPECT_EQ(QFile(expected).size(), 10);
    // The test ends with the platform's answer to this note, not while it is on its way.
    ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("update_custom_fields")).size() == 2; }));
    ASSERT_TRUE(settleReplies());
    // Still a single entry, now with the second note's address, so the new note replaced the old
    // address instead of joining it.
    EXPECT_EQ(field.addedAudioArray,
              QStringList{sim.requests(QStringLiteral("update_custom_fields")).last().parameters.value("custom_url").toString()});
}

TEST_F(DetailRoads, AVoiceNoteThatStorageRefusesLeavesTheFieldAndSaysSo)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    breakStorage();
    const int index = fieldIndex(*task, QStringLiteral("Voice_Memo"));
    CustomFields &field = fieldNamed(QStringLiteral("Voice_Memo"));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("take.m4a")));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(1000, 'a'));
    file.close();
    screen->uploads->uploadAudio(QUrl::fromLocalFile(file.fileName()), index);
    // The note is in the list as soon as uploadAudio returns, so an empty list means the refusal
    // has been handled and not that nothing has begun.
    ASSERT_TRUE(settle([&] { return field.addedAudioArray.isEmpty(); })) << "the refused note is put back";
    // The whole list is compared, so a second message for the same failure would show up here.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Unable to process the request. Please try again")});
    EXPECT_TRUE(field.addedLocalAudioArray.isEmpty());
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_TRUE(sim.requests(QStringLiteral("update_custom_fields")).isEmpty());
}

// With no network and no keeping on the device there is nowhere for the note to go. It must be
// turned down at once, with the toast as the only sign, and must not enter the field or the store.
TEST_F(DetailRoads, WithoutNetworkOrKeepingAVoiceNoteIsNotRecorded)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    kit::Reachability::shared().force(false);
    const int index = fieldIndex(*task, QStringLiteral("Voice_Memo"));
    CustomFields &field = fieldNamed(QStringLiteral("Voice_Memo"));
    const QStringList notes = field.addedAudioArray;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("take.m4a")));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(1000, 'a'));
    file.close();
    screen->uploads->uploadAudio(QUrl::fromLocalFile(file.fileName()), index);
    // Checked without a wait, because the refusal happens inside the call and there is no upload
    // to settle.
    EXPECT_EQ(field.addedAudioArray, notes);
    EXPECT_NE(field.fleetData, QStringLiteral("AudioAdded"));
    EXPECT_TRUE(screen->internetToast);
    EXPECT_TRUE(pendingOfType(4).isEmpty());
}

TEST_F(DetailRoads, ANoteTakesThePlatformsIdAndStopsWaiting)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    // The entry is put into the list first, with the same text, time and type as the call below.
    // The answer then fills in the id on this very object.
    auto entry = std::make_shared<TaskHistory>(QJsonObject{{"description", "Left at the door"},
                                                           {"creation_datetime", "2024-05-01 10:00:00"},
                                                           {"type", "text_added"}});
    task->addedNotesArray->append(entry);
    screen->addTaskDetail(QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("Left at the door"),
                          ADDED_DETAILS_TYPE::text_added, QImage(), QString(), QString());
    ASSERT_TRUE(settle([&] { return entry->IDs == 5001; }));
    EXPECT_EQ(entry->IDs, 5001);
    EXPECT_EQ(sim.requests(QStringLiteral("add_task_details")).last().parameters.value("text").toString(),
              QStringLiteral("Left at the door"));
}

// The answers are malformed in different ways: a web page, an empty object, numbers sent as text,
// a list where an object belongs, and an id that is no number. None may give the note an id or
// leave it marked as sending.
TEST_F(DetailRoads, AnyReplyShapeEndsTheNoteRoadWithoutACrash)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    auto entry = std::make_shared<TaskHistory>(QJsonObject{{"description", "Shape"}, {"creation_datetime", "t1"}});
    task->addedNotesArray->append(entry);
    const QList<sim::SimReply> shapes = {
        sim::SimReply{200, "<html><body>Bad gateway</body></html>", "text/html"},
        sim::SimReply::json({}),
        sim::SimReply::json({{"status", "200"}, {"data", QJsonObject{{"insertedID", "9"}}}}),
        sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", QJsonArray{1, 2}}}),
        sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", QJsonObject{{"insertedID", "text"}}}}),
    };
    for (const sim::SimReply &shape : shapes) {
        sim.setReply(QStringLiteral("add_task_details"), shape);
        // Requests add up over the loop, so each round waits for the count to pass where it stood
        // before the call.
        const int before = int(sim.requests(QStringLiteral("add_task_details")).size());
        screen->addTaskDetail(QStringLiteral("t1"), QStringLiteral("Shape"), ADDED_DETAILS_TYPE::text_added, QImage(),
                              QString(), QString());
        settle([&] { return sim.requests(QStringLiteral("add_task_details")).size() > before; });
        settleReplies();
    }
    EXPECT_FALSE(entry->IDs.has_value());
    // A note still marked as sending after a bad answer would look busy for good, so the mark must
    // be gone after the last shape.
    EXPECT_FALSE(screen->model->isSending(entry));
}

// The picture and its caption enter the task before the platform has answered. When it refuses,
// both must go, or later captions would sit beside the wrong pictures.
TEST_F(DetailRoads, ARefusedTaskImageLeavesWithItsCaption)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    sim.setReply(QStringLiteral("add_task_details"),
                 sim::SimReply::json({{"status", 400}, {"message", "No images on this task"}, {"data", QJsonObject()}}));
    const QString name = Auxillary::saveImageFile(QStringLiteral("990001_task.jpg"), photo());
    const int images = int(task->addedImagesArray->size());
    screen->saveImageWithCaption(QStringLiteral("Porch"), photo(), 2000);
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("No images on this task")); }));
    settle([&] { return task->addedImagesArray->size() == images; });
    EXPECT_EQ(task->addedImagesArray->size(), images);
    EXPECT_EQ(task->addedCaptionArray->size(), task->addedImagesArray->size());
    // The status is optional, and an unset one does not equal false. The check therefore demands
    // that the upload was explicitly marked as over.
    EXPECT_EQ(task->imageUploadingStatus, false);
    (void)name;
}

// Unlike a platform refusal, a failed storage upload keeps the picture: the blocking status is
// lifted and a type 1 row waits for the sync.
TEST_F(DetailRoads, ATaskImageWhoseUploadFailsStopsBlockingAndWaitsForTheSync)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    breakStorage();
    screen->saveImageWithCaption(QStringLiteral("Porch"), photo(), 2000);
    // Set before the call returns, which is what blocks a further picture while this one is under
    // way.
    EXPECT_EQ(task->imageUploadingStatus, true);
    ASSERT_TRUE(settle([&] { return task->imageUploadingStatus == false; }));
    settle([&] { return !pendingOfType(1).isEmpty(); });
    EXPECT_EQ(pendingOfType(1).size(), 1);
    // The platform is told of a picture only once storage has it, so a failed upload must produce
    // no request.
    EXPECT_TRUE(sim.requests(QStringLiteral("add_task_details")).isEmpty());
}

TEST_F(DetailRoads, ARemovalCountsOnlyWithThePlatformsSuccess)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    const int index = fieldIndex(*task, QStringLiteral("Shelf_Photos"));
    CustomFields &field = fieldNamed(QStringLiteral("Shelf_Photos"));
    // A copy of the list from before the removal, used to tell which picture went and not just
    // that one did.
    const QJsonArray images = field.imageArray;
    // With at least two pictures, removing the first leaves one to compare: the old second must
    // now be first.
    ASSERT_GE(images.size(), 2);

    screen->removeCustomFieldImageItem(ImageType::customFieldImage, index, 0);
    EXPECT_EQ(field.fleetData, QStringLiteral("Deleting"));
    ASSERT_TRUE(settle([&] { return field.imageArray.size() == images.size() - 1; }));
    EXPECT_EQ(field.imageArray.first(), images.at(1));
    EXPECT_EQ(field.captionArray->size(), field.imageArray.size());
    EXPECT_EQ(sim.requests(QStringLiteral("update_custom_fields")).last().parameters.value("status").toString(),
              QStringLiteral("delete"));

    // Last, as it ends the session: a lost session removes nothing, and the alert tells the agent.
    const QJsonArray left = field.imageArray;
    // Status 101 stands for a lost session. The removal must then be undone in the field's state,
    // the list must stay as it was, and the platform's message must come up as an alert.
    sim.setReply(QStringLiteral("update_custom_fields"),
                 sim::SimReply::json({{"status", 101}, {"message", "Session over"}, {"data", QJsonObject()}}));
    screen->removeCustomFieldImageItem(ImageType::customFieldImage, index, 0);
    ASSERT_TRUE(settle([&] { return field.fleetData.isEmpty(); }));
    EXPECT_EQ(field.imageArray, left);
    ASSERT_TRUE(qobject_cast<kit::AlertController *>(screen->presentedViewController()));
    EXPECT_EQ(qobject_cast<kit::AlertController *>(screen->presentedViewController())->message(), QStringLiteral("Session over"));
}

// While a field is uploading or deleting, its list may still change, so an index chosen now could
// soon mean another item. A removal is refused with a message that fits the state, and no question
// is shown.
TEST_F(DetailRoads, ABusyFieldRefusesAnotherRemoval)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    const int images = fieldIndex(*task, QStringLiteral("Shelf_Photos"));
    const int documents = fieldIndex(*task, QStringLiteral("Delivery_Note"));
    struct Case {
        int field;
        ImageType type;
        QString state;
        QString message;
    };
    const Case cases[] = {
        {documents, ImageType::document, QStringLiteral("Doc Uploading"), documentUploadingText()},
        {documents, ImageType::document, QStringLiteral("Doc Deleting"), documentDeletingText()},
        {images, ImageType::customFieldImage, QStringLiteral("Uploading"), imageUploadingText()},
        {images, ImageType::customFieldImage, QStringLiteral("Deleting"), imageDeletingText()},
    };
    for (const Case &c : cases) {
        // The state is set by hand, so no transfer has to be caught at the right moment. It is
        // cleared again below because two cases share each field.
        task->customFieldArray->at(c.field)->fleetData = c.state;
        messages.clear();
        screen->deleteImageActionFromCustomField(0, c.field, c.type);
        EXPECT_EQ(messages, QStringList{c.message}) << c.state.toStdString();
        EXPECT_FALSE(screen->presentedViewController());
        task->customFieldArray->at(c.field)->fleetData.clear();
    }
    // An item beyond the list: nothing at all.
    messages.clear();
    screen->deleteImageActionFromCustomField(99, images, ImageType::customFieldImage);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(screen->presentedViewController());
    // An idle field asks first.
    screen->deleteImageActionFromCustomField(0, images, ImageType::customFieldImage);
    auto *sheet = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actionTitles(), (QStringList{deleteText(), cancelActionText()}));
}

// A picture that exists only on the device already has a waiting row. Removing it offline must
// change that row and not add a second one or contact the platform.
TEST_F(DetailRoads, RemovingOfflineAnImageThatNeverLeftRewritesItsOwnRow)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    kit::Reachability::shared().force(false);
    const int index = fieldIndex(*task, QStringLiteral("Shelf_Photos"));
    CustomFields &field = fieldNamed(QStringLiteral("Shelf_Photos"));
    const QString name = Auxillary::saveImageFile(QStringLiteral("990001_offline.jpg"), photo());
    screen->uploads->uploadImage(FieldUploads::ImageKind::photo, index, name, photo(), QStringLiteral("Kept"));
    ASSERT_TRUE(settle([&] { return pendingOfType(3).size() == 1; }));
    // The count includes the picture just kept, so kept - 1 is both its index and the size
    // expected after its removal.
    const int kept = int(field.imageArray.size());
    screen->removeCustomFieldImageItem(ImageType::customFieldImage, index, kept - 1);
    settle([&] { return int(field.imageArray.size()) == kept - 1; });
    EXPECT_EQ(field.imageArray.size(), kept - 1);
    const QList<PendingImageRecord> rows = pendingOfType(3);
    // Still one row with the same picture name, but the caption "Kept" is now empty, which shows
    // that the row itself was rewritten.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].caption, QString());
    EXPECT_EQ(rows[0].image, name);
    EXPECT_TRUE(sim.requests(QStringLiteral("update_custom_fields")).isEmpty());
}

TEST_F(DetailRoads, ANoteKeptForATaskWithoutARecordCreatesOne)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    // Opening the showcase stored the task, so the record is deleted here to make the note arrive
    // without one.
    DatabaseManager::shared().deleteAllTasks();
    task->addedNotesArray->append(std::make_shared<TaskHistory>(QJsonObject{{"description", "Offline"}}));
    screen->keepNoteRowOffline(ADDED_DETAILS_TYPE::text_added);
    const auto stored = DatabaseManager::shared().fetchTask(990001);
    // The record is read through the optional on the next line, so its presence is asserted first.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->sync, 0);
}

TEST_F(DetailRoads, TheSyncAlertsChoicesActByKind)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen);
    using K = ADDED_DETAILS_TYPE;
    // Builds the item the sync alert hands over. Text and time are the same for all kinds, and
    // path and image stay empty unless a case needs them.
    const auto item = [](K kind, const QString &path = QString(), const QImage &image = QImage()) {
        DetailController::PendingItem i;
        i.kind = kind;
        i.text = QStringLiteral("Held");
        i.timeStamp = QStringLiteral("2024-05-01 10:00:00");
        i.imagePath = path;
        i.image = image;
        return i;
    };
    // Continuing offline keeps notes and task files, and never custom-field files.
    screen->continueOffline(item(K::custom_image_added, QStringLiteral("x.jpg"), photo()));
    screen->continueOffline(item(K::custom_audio_added, QStringLiteral("x.m4a")));
    // The next check expects nothing to have happened, so background writes get time to finish
    // before the store is read.
    settle();
    EXPECT_TRUE(DatabaseManager::shared().fetchPendingImages().isEmpty());
    screen->continueOffline(item(K::image_added, QStringLiteral("990001_held.jpg"), photo()));
    ASSERT_TRUE(settle([&] { return pendingOfType(1).size() == 1; }));
    // A task picture has no custom field, so the row's label holds the name of its kind instead.
    EXPECT_EQ(pendingOfType(1).first().custom_label, QStringLiteral("image_added"));
    EXPECT_EQ(DatabaseManager::shared().fetchTask(990001)->sync, 0);
    EXPECT_TRUE(sim.requests(QStringLiteral("add_task_details")).isEmpty());

    // Trying again sends.
    screen->retryUpload(item(K::barcode_added));
    ASSERT_TRUE(settle([&] { return sim.requests(QStringLiteral("add_task_details")).size() == 1; }));
    EXPECT_EQ(sim.requests(QStringLiteral("add_task_details")).first().parameters.value("type").toString(),
              QStringLiteral("barcode_added"));
    // A path without an image gives nothing to send, even with a valid field index. Trying again
    // must then end quietly.
    DetailController::PendingItem noImage = item(K::custom_image_added, QStringLiteral("none.jpg"));
    noImage.fieldIndex = fieldIndex(*task, QStringLiteral("Shelf_Photos"));
    screen->retryUpload(noImage);
    // Lets background work finish before the absence of a request is checked; otherwise the check
    // could pass simply by being early.
    settleBackgroundWork();
    EXPECT_TRUE(sim.requests(QStringLiteral("update_custom_fields")).isEmpty());
}

// The sync question's item is the task's: a screen that closes with the question unanswered, or
// before it shows, leaves the signature or picture kept for the next sync.
TEST_F(DetailRoads, ASyncQuestionLeftUnansweredKeepsItsItemForTheNextSync)
{
    using K = ADDED_DETAILS_TYPE;
    // shownFirst tells whether the test waits for the question to be on screen before it closes
    // the detail. Without the wait, the close comes before the question had its chance to show.
    struct Case {
        const char *name;
        K kind;
        qint64 pendingType;
        bool shownFirst;
    };
    // A task signature waits as type 2 and a task picture as type 1. The signature is tried with
    // both timings.
    const Case cases[] = {
        {"a signature, closed under the question", K::signature_image_added, 2, true},
        {"a picture, closed under the question", K::image_added, 1, true},
        {"a signature, closed before the question shows", K::signature_image_added, 2, false},
    };
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager::shared().deleteAllPendingImages();
        DetailController *screen = openShowcase();
        ASSERT_TRUE(screen);
        const QString path = Auxillary::saveImageFile(QStringLiteral("990001_asked.jpg"), photo());
        // The -1 stands where a field index would go, since these items belong to the task and not
        // to one of its custom fields.
        screen->showSyncInterruptedAlert(QStringLiteral("2024-05-01 10:00:00"), QString(), c.kind, photo(), path, QString(), -1,
                                         std::nullopt);
        if (c.shownFirst)
            ASSERT_TRUE(settle([] { return kit::AlertController::presentedAlert() != nullptr; }));
        home->dismiss(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(detail);
        // Exactly one row: closing the screen and dropping the question must not each keep the
        // item.
        ASSERT_TRUE(settle([&] { return pendingOfType(c.pendingType).size() == 1; }));
        EXPECT_EQ(pendingOfType(c.pendingType).first().image, path);
        EXPECT_TRUE(sim.requests(QStringLiteral("add_task_details")).isEmpty());
    }
}

// Opening the pad notes the table's scroll position and closing it brings the position back, so
// the agent does not have to look for the section again.
TEST_F(DetailRoads, TheTableComesBackWhereItWasAfterTheSignaturePad)
{
    DetailController *screen = openShowcase();
    ASSERT_TRUE(screen && screen->jobDetailsView && screen->jobDetailsView->detailsTable);
    QScrollBar *scroll = screen->jobDetailsView->detailsTable->verticalScrollBar();
    scroll->setValue(scroll->maximum() / 2);
    const int before = scroll->value();
    // If the table had nothing to scroll, the position would be 0 before and after, and the last
    // check would prove nothing.
    ASSERT_GT(before, 0);
    screen->jobDetailsView->signatureHeaderAction();
    settle();
    ASSERT_TRUE(screen->signatureView);
    EXPECT_EQ(screen->lastContentOffset.y(), before);
    screen->signatureCancelled();
    settle([&] { return !screen->signatureView; });
    EXPECT_EQ(scroll->value(), before);
}

// When the store holds no copy of the task, something captured offline is kept as a waiting row
// and the screen closes. The two cases reach this through a custom field and through the task's
// own signature.
TEST_F(DetailRoads, AnOfflineCaptureOfATaskTheStoreDidNotHoldClosesTheScreen)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        std::function<void(DetailController &)> capture;
    };
    const Case cases[] = {
        {"voice note",
         [&](DetailController &screen) {
             const QString path = dir.filePath(QStringLiteral("take.m4a"));
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(256, 'a'));
             file.close();
             screen.uploads->uploadAudio(QUrl::fromLocalFile(path), fieldIndex(*task, QStringLiteral("Voice_Memo")));
         }},
        {"task signature",
         [](DetailController &screen) {
             screen.showSignatureView(ImageType::signatureImage, -1);
             screen.signatureSaved(QStringLiteral("990001_sign.png"), photo(), ImageType::signatureImage, -1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The task is opened directly and not through openShowcase, which would store it and so
        // take away the condition under test.
        DatabaseManager::shared().deleteAllTasks();
        task = showcase(4);
        // Starts the task without a signature, so the one saved in the second case is the first.
        task->addedSignatureArray = QList<TaskHistoryPtr>();
        DetailController *screen = open(task);
        ASSERT_TRUE(screen);
        kit::Reachability::shared().force(false);
        c.capture(*screen);
        // The screen slides away on the kit clock.
        EXPECT_TRUE(settle([&] {
            // The closing animation moves only when the kit clock does, so each time the condition
            // is tried it pushes the clock on by 0.1.
            kit::Clock::advance(0.1);
            return !home->presentedViewController();
        })) << "the screen stays open";
        EXPECT_EQ(DatabaseManager::shared().countPendingImages(), 1);
        // Network and store go back to their starting state for the next case, and a screen still
        // open after a failed check is closed too.
        kit::Reachability::shared().force(true);
        DatabaseManager::shared().deleteAllPendingImages();
        if (home->presentedViewController())
            home->dismiss(false);
        settle();
    }
}

// The function is called on the class, without a screen, so no fixture is needed. Coordinates go
// out as text with just the digits needed: -37.8136 with no padding zeros and no rounding tail.
TEST(BlankDetailEntry, CoordinatesAreWrittenInTheirShortestForm)
{
    kit::Location here;
    here.coordinate = QGeoCoordinate(-37.8136, 144.9631);
    const QJsonObject note = JobDetailView::blankEntry(true, 77, here);
    EXPECT_EQ(note.value("latitude").toString(), QStringLiteral("-37.8136"));
    EXPECT_EQ(note.value("longitude").toString(), QStringLiteral("144.9631"));
    // toString gives an empty string for a JSON number, so this check also shows that the id is
    // written as text.
    EXPECT_EQ(note.value("fleet_id").toString(), QStringLiteral("77"));
    EXPECT_EQ(note.value("type").toString(), QStringLiteral("text_added"));
    // Without a location the coordinates must read as empty, so that a place nobody measured, such
    // as 0, is not sent. The first argument chooses between a note and a barcode.
    const QJsonObject barcode = JobDetailView::blankEntry(false, 77, std::nullopt);
    EXPECT_EQ(barcode.value("latitude").toString(), QString());
    EXPECT_EQ(barcode.value("type").toString(), QStringLiteral("barcode_added"));
}

} // namespace drovel::test
