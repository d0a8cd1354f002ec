// Pictures, previews, removals and picked documents on the detail screen: where an image goes
// online and offline, the caption step, the pager's rules, a task image's removal with its offline
// marker, and which documents are taken and under what name.
#include "DetailScreenFixture.h"
#include "SimServices.h"

#include "attachments/SignatureView.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "model/Caption.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DocumentPicker.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/TableView.h"

#include <QDir>
#include <QThread>
#include <mutex>
#include <QFile>
#include <QTemporaryDir>

namespace drovel::test {
namespace {

// Opens the job detail screen on a stored sample task and checks attachments in three places: the
// task's own lists, the rows the store keeps for a later sync, and the files on disk. Every test
// starts with openShowcase(), then switches the network through Reachability and offline keeping
// through the appCaching setting before it calls the screen. The test and the screen work on the
// same task object, so a change made on one side shows on the other. Files and rows arrive from
// workers or queued steps, which is why many checks first wait with settle() or
// settleBackgroundWork().
class DetailAttachments : public StoredTasksFixture {
protected:
    // The document provider and the appCaching setting are process-wide, so a test that changed
    // them would affect the next one. The provider also captures locals of its test by reference
    // and must not outlive it.
    void TearDown() override
    {
        kit::DocumentPicker::setProvider({});
        StoredTasksFixture::TearDown();
        kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    }

    // Call this first in a test: it sets task and screen, which the other helpers dereference. The
    // image and caption lists start as present but empty, so tests can count from zero. The task
    // is saved under job 990001 before the screen opens, and messages are cleared last, so
    // messages.value(0) is the first one the test itself causes.
    DetailController *openShowcase()
    {
        task = showcase(4);
        task->addedImagesArray = QList<TaskHistoryPtr>();
        task->addedCaptionArray = QList<CaptionPtr>();
        DatabaseManager::shared().saveTask(*task, 990001, NetworkingHelper::shared().currentDate.value_or(QString()), 1);
        screen = open(task);
        messages.clear();
        return screen;
    }
    // Reads the store anew on each call, so it can be polled inside settle(). In these tests type
    // 1 is a kept task picture, 2 a task signature and 3 a removal marker. Rows stay in the
    // store's order, which callers rely on when they use last() or an index.
    QList<PendingImageRecord> pending(qint64 type) const
    {
        QList<PendingImageRecord> rows;
        for (const PendingImageRecord &r : DatabaseManager::shared().fetchPendingImages())
            if (r.type == type)
                rows << r;
        return rows;
    }
    // Gives the task one image as the platform lists it (with an id) or as it was added offline.
    void addImage(std::optional<qint64> id, const QString &name)
    {
        QJsonObject entry{{"description", name}};
        if (id)
            entry.insert("id", *id);
        // Images and captions are parallel lists: the caption of image i sits at position i, so
        // both must grow together. Both are optionals that openShowcase() has filled; using them
        // before that would be undefined behaviour.
        task->addedImagesArray->append(std::make_shared<TaskHistory>(entry));
        task->addedCaptionArray->append(std::make_shared<Caption>(QJsonObject{{"image_url", name}, {"caption_data", ""}}));
    }
    // Gives an empty string when nothing is presented or when the presented screen is not an
    // alert, so a comparison fails cleanly instead of crashing. The screen itself must still
    // exist.
    QString alertMessage() const
    {
        auto *alert = qobject_cast<kit::AlertController *>(screen->presentedViewController());
        return alert ? alert->message() : QString();
    }

    TaskPtr task;
    // A plain pointer that does not notice deletion. A test that deletes the screen has to set
    // this to null as well.
    DetailController *screen = nullptr;
};

TEST_F(DetailAttachments, ATaskImageIsListedAtOnceAndEitherSentOrKept)
{
    ASSERT_TRUE(openShowcase());
    // Online: listed, and blocking removals until the platform has it.
    screen->saveImageWithCaption("Porch", photo(), 2000);
    ASSERT_EQ(task->addedImagesArray->size(), 1);
    EXPECT_EQ(task->imageUploadingStatus, true);
    const QString online = *task->addedImagesArray->at(0)->taskDescription;
    EXPECT_TRUE(online.startsWith("990001_") && online.endsWith(".png")) << online.toStdString();
    EXPECT_EQ(task->addedCaptionArray->at(0)->caption_data, "Porch");
    // The request has to be out before the network is forced off, because the two pending rows
    // counted further down must come from the offline pictures alone.
    settle([&] { return !sim.requests("add_task_details").isEmpty(); });

    // Offline with keeping: listed, not blocking, and waiting as a pending upload. Two pictures in
    // one second keep two files.
    kit::Reachability::shared().force(false);
    screen->saveImageWithCaption("Gate", photo(), 2000);
    screen->saveImageWithCaption("Gate", photo(), 2000);
    ASSERT_EQ(task->addedImagesArray->size(), 3);
    EXPECT_EQ(task->imageUploadingStatus, false);
    const QString first = *task->addedImagesArray->at(1)->taskDescription;
    const QString second = *task->addedImagesArray->at(2)->taskDescription;
    EXPECT_NE(first, second);
    // The files are written by a worker, so their existence can only be checked once the
    // background work is done.
    ASSERT_TRUE(settleBackgroundWork());
    EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(first)));
    EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(second)));
    // The rows are awaited separately from the files. The result of settle() is ignored on purpose
    // of the next check: if the wait runs out, that check reports the actual count.
    settle([&] { return pending(1).size() == 2; });
    EXPECT_EQ(pending(1).size(), 2);

    // Offline without keeping: nothing is added.
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    screen->saveImageWithCaption("Gate", photo(), 2000);
    // Still three: one picture added online and two kept offline.
    EXPECT_EQ(task->addedImagesArray->size(), 3);
}

// Which threads reported a picture the file system refused, while it is alive.
class RefusedWriteThreads {
public:
    RefusedWriteThreads()
    {
        // The list is static and outlives each instance, so it is emptied here to drop what an
        // earlier instance recorded. A second instance alive at the same time would wipe the first
        // one's findings.
        std::lock_guard lock(mutex);
        seen.clear();
        previous = qInstallMessageHandler(&RefusedWriteThreads::handle);
    }
    // Puts back the handler that was active before, so logging works as usual again once the
    // object leaves its scope.
    ~RefusedWriteThreads() { qInstallMessageHandler(previous); }
    // Returns a copy taken under the lock, so the caller can go through it while a worker may
    // still be adding entries.
    static QList<QThread *> threads()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

private:
    // Qt calls the handler on the thread that logs, so the current thread here is the one whose
    // write failed. It recognises the failure by the start of the message; if that wording changes
    // in the application, nothing is recorded and the test fails on the count. Other messages are
    // swallowed while the handler is installed, since nothing is passed on to the previous one.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (!message.startsWith(QStringLiteral("The image was not saved")))
            return;
        std::lock_guard lock(mutex);
        seen << QThread::currentThread();
    }
    QtMessageHandler previous = nullptr;
    // Static because a Qt message handler is a plain function without an instance, so handle() can
    // only reach shared state. The mutex guards the list between the logging threads and the test.
    static inline std::mutex mutex;
    static inline QList<QThread *> seen;
};

TEST_F(DetailAttachments, APictureIsEncodedOffTheMainThreadAndWrittenWhereItWas)
{
    ASSERT_TRUE(openShowcase());
    kit::Reachability::shared().force(false);
    // A task picture lands in the image folder under the task's name, once its worker is done.
    screen->saveImageWithCaption("Porch", photo(), 2000);
    ASSERT_EQ(task->addedImagesArray->size(), 1);
    const QString name = *task->addedImagesArray->at(0)->taskDescription;
    ASSERT_TRUE(settleBackgroundWork());
    // Loading the file as an image proves more than its existence: a truncated or wrongly encoded
    // picture would give a null image.
    EXPECT_FALSE(QImage(Auxillary::imageFilePath(name)).isNull()) << name.toStdString();
    settle([&] { return pending(1).size() == 1; });
    EXPECT_EQ(pending(1).size(), 1);

    // A label too long for a file name makes the write fail: the failure is reported by the thread
    // that wrote, which is not the main one.
    RefusedWriteThreads refused;
    const int index = fieldIndex(*task, "Shelf_Photos");
    // The label becomes part of the file name, and 300 characters exceed the 255 that common file
    // systems allow for one name, so opening the file fails without touching any permissions.
    task->customFieldArray->at(index)->label = QString(300, QLatin1Char('L'));
    screen->saveImageWithCaption(QString(), photo(), index);
    ASSERT_TRUE(settleBackgroundWork());
    // Exactly one entry: the refused write is reported once, and no other picture failed since the
    // handler was installed.
    ASSERT_EQ(RefusedWriteThreads::threads().size(), 1);
    EXPECT_NE(RefusedWriteThreads::threads().first(), QThread::currentThread());

    // The screen closes before the file is there: the task keeps the picture, and the store keeps it
    // for the sync as the screen would have.
    screen->saveImageWithCaption("Late", photo(), 2000);
    const QString late = *task->addedImagesArray->last()->taskDescription;
    // Deleted straight after the save with no waiting in between, so the remaining work has to
    // finish without the screen. Nothing after this point may use the screen.
    delete screen;
    screen = nullptr;
    ASSERT_TRUE(settleBackgroundWork());
    EXPECT_TRUE(QFile::exists(Auxillary::imageFilePath(late)));
    settle([&] { return pending(1).size() == 2; });
    // The two rows are "Porch" from the start of the test and "Late". The picture whose write was
    // refused has not added a row of this type.
    ASSERT_EQ(pending(1).size(), 2);
    EXPECT_EQ(pending(1).last().caption, "Late");
}

TEST_F(DetailAttachments, AFieldImageIsNamedAfterItsLabelWithoutLeavingTheImageFolder)
{
    ASSERT_TRUE(openShowcase());
    const int index = fieldIndex(*task, "Shelf_Photos");
    // The label holds a step to the parent folder and a separator. Used unchanged in a path, it
    // would put the file outside the image folder or in a subfolder.
    task->customFieldArray->at(index)->label = "../Shelf/Photos";
    kit::Reachability::shared().force(false);
    screen->saveImageWithCaption(QString(), photo(), index);
    // Either row type ends the wait, as the test is about the file name and not about how a field
    // picture is stored.
    settle([&] { return !pending(3).isEmpty() || !pending(1).isEmpty(); });
    // The probe name serves only to learn the image folder and needs no file behind it. Subfolders
    // are not searched, so a picture written below or above the folder is not found.
    const QStringList files = QDir(QFileInfo(Auxillary::imageFilePath("probe.png")).absolutePath()).entryList(QDir::Files);
    bool found = false;
    // The job prefix, part of the label and the extension must all be in one file name. Had a
    // slash acted as a separator, the prefix and "Photos" would have ended up in different parts
    // of the path.
    for (const QString &f : files)
        found = found || (f.startsWith("990001_") && f.contains("Photos") && f.endsWith(".png"));
    EXPECT_TRUE(found) << files.join(", ").toStdString();
}

TEST_F(DetailAttachments, WithCaptionsAskedThePictureWaitsForTheCaptionScreen)
{
    ASSERT_TRUE(openShowcase());
    // The value 1 on this optional field switches the caption step on. In the other tests the
    // pictures are saved directly through saveImageWithCaption().
    task->captionOptionalField = std::make_shared<AppOptionalFields>(QJsonObject{{"value", 1}});
    screen->onImagePicked(GetImageFromPicker::Success{photo(), 2000}, ImageType::image);
    settle([&] { return screen->imageCaptionViewController; });
    ASSERT_TRUE(screen->imageCaptionViewController);
    // The tag travels with the picture to the caption screen, so the target chosen at picking time
    // is not lost during the extra step.
    EXPECT_EQ(screen->imageCaptionViewController->pickerTag, 2000);
    EXPECT_TRUE(task->addedImagesArray->isEmpty());

    // A picker's refusal is only told.
    screen->onImagePicked(GetImageFromPicker::Error{"Need permission to open camera"}, ImageType::image);
    EXPECT_EQ(messages.value(0), "Need permission to open camera");
}

TEST_F(DetailAttachments, AFailedSyncWithASessionEndAsksToSignInAgain)
{
    ASSERT_TRUE(openShowcase());
    screen->offlineModel->hitFailStatus = 101;
    // With no message from the failed sync, the alert has to supply its own text for status 101,
    // which is what the last check compares.
    screen->offlineModel->hitFailMessage = std::nullopt;
    screen->onImageDetailSynced(false, "t", photo(), "a.png", QString());
    settle([&] { return screen->presentedViewController(); });
    EXPECT_EQ(alertMessage(), "Please re-login Your session has been expired.");
}

TEST_F(DetailAttachments, ThePagerOpensOnceAndNotOverTheKeyboard)
{
    ASSERT_TRUE(openShowcase());
    addImage(11, "a.png");
    addImage(12, "b.png");
    // Any height above zero stands for an open keyboard here. The request is dropped, not
    // postponed: the pager opens only through the second call, after the size is back to zero.
    screen->keyboardSize = QSizeF(375, 300);
    screen->showImagesPreview(1, 0, ImageType::image);
    EXPECT_FALSE(screen->imagesPreview);
    screen->keyboardSize = QSizeF(0, 0);
    screen->showImagesPreview(1, 0, ImageType::image);
    ASSERT_TRUE(screen->imagesPreview);
    EXPECT_EQ(screen->imagesPreview->geometry(), screen->view()->rect());
    // A QPointer turns null when its object is deleted, so the comparison after the second call
    // also fails if the pager was destroyed and built again.
    QPointer<ImagesPreview> first = screen->imagesPreview;
    screen->showImagesPreview(0, 0, ImageType::image);
    EXPECT_EQ(screen->imagesPreview, first);
    screen->dismissImagePreview();
    // The pager may go away only after the call returns, so its disappearance is awaited.
    settle([&] { return !screen->imagesPreview; });
    EXPECT_FALSE(screen->imagesPreview);
}

TEST_F(DetailAttachments, ADocumentOpensFromItsCopyOrNeedsTheNetwork)
{
    ASSERT_TRUE(openShowcase());
    const int index = fieldIndex(*task, "Delivery_Note");
    CustomFields &field = *task->customFieldArray->at(index);
    // The sample data must bring a document of its own, since position 0 is opened below.
    ASSERT_FALSE(field.addedDocumentArray.isEmpty());

    kit::Reachability::shared().force(false);
    // Local copies are listed parallel to the documents. An empty entry means there is no copy
    // yet, so opening needs the network and, offline, ends in the message.
    field.addedLocalDocumentArray = QStringList{QString()};
    screen->showImagesPreview(0, index, ImageType::document);
    EXPECT_EQ(messages.value(0), "Unable to connect with the server. Check your internet connection and try again.");

    const QString copy = Singleton::agentFilePath("990001_note.txt");
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Signed by the manager");
    file.close();
    // The entry is a file URL in text form, not a bare path.
    field.addedLocalDocumentArray = QStringList{QUrl::fromLocalFile(copy).toString()};
    screen->showImagesPreview(0, index, ImageType::document);
    settle([&] { return screen->presentedViewController(); });
    auto *preview = qobject_cast<kit::DocumentPreview *>(screen->presentedViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->text(), "Signed by the manager");
    // The copy lies in the application's own folder and not in a temporary one, so the test has to
    // remove it itself.
    QFile::remove(copy);
}

TEST_F(DetailAttachments, ADocumentIsFetchedOnceUnderItsSeparatedNameAndPreviewed)
{
    ASSERT_TRUE(openShowcase());
    const int index = fieldIndex(*task, "Delivery_Note");
    CustomFields &field = *task->customFieldArray->at(index);
    sim.services().storeObject("bucket/990001/report.txt", {"Delivered at 9", "text/plain", {}, {}});
    field.addedDocumentArray = {sim.baseUrl() + "s3/bucket/990001/report.txt"};
    field.addedLocalDocumentArray = {QString()};
    // The name is built from job, field index and document position, separated by underscores:
    // with field index 5, the first document becomes 990001_5_0.txt. The separators keep field 1,
    // document 10 apart from field 11, document 0.
    const QString copy = Singleton::agentFilePath(QStringLiteral("990001_%1_0.txt").arg(index));
    // A copy left by an earlier run would let the existence check below pass without any download.
    QFile::remove(copy);
    // The field's documents were replaced behind the screen's back, so the sections are rebuilt
    // and the table reloaded before the row is looked up.
    screen->model->setUpSections();
    kit::TableView &table = *screen->jobDetailsView->detailsTable;
    table.reloadData();
    // Custom fields follow the fixed entries, so the field's index is shifted by their number:
    // with 3 entries before them, field 4 is found at 7.
    const kit::IndexPath row{screen->model->countBeforeCustomFields.value_or(0) + index, 0};
    table.scrollToRow(row, kit::TableView::ScrollPosition::top);
    ASSERT_TRUE(table.cellForRow(row));

    screen->showImagesPreview(0, index, ImageType::document);
    ASSERT_TRUE(settle([&] { return screen->presentedViewController(); }));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(field.addedLocalDocumentArray.value(0), QUrl::fromLocalFile(copy).toString());
    auto *preview = qobject_cast<kit::DocumentPreview *>(screen->presentedViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->text(), "Delivered at 9");
    // The first preview must be gone before the second call; otherwise the next wait would end at
    // once on the old one.
    screen->dismiss(false);
    settle([&] { return !screen->presentedViewController(); });

    // From then on the copy opens at once, also offline.
    kit::Reachability::shared().force(false);
    // The count is taken before the second opening, so an unchanged number afterwards proves that
    // the copy was used and nothing was fetched again.
    const int fetched = int(sim.requests("s3/bucket/990001/report.txt").size());
    screen->showImagesPreview(0, index, ImageType::document);
    ASSERT_TRUE(settle([&] { return screen->presentedViewController(); }));
    EXPECT_EQ(sim.requests("s3/bucket/990001/report.txt").size(), fetched);
    QFile::remove(copy);
}

TEST_F(DetailAttachments, ATaskImageRemovalWaitsForOtherWorkAndOfflineLeavesAMarker)
{
    ASSERT_TRUE(openShowcase());
    addImage(41, "kept.png");
    // The two flags are set one at a time so that each refusal is seen alone. Both stop the
    // removal before a confirmation is presented, and the messages add up, which is why the second
    // is read at position 1.
    task->imageUploadingStatus = true;
    screen->confirmImageDelete(0);
    EXPECT_EQ(messages.value(0), "Please wait Image is uploading...");
    task->imageUploadingStatus = false;
    task->imageDeletingStatus = true;
    screen->confirmImageDelete(0);
    EXPECT_EQ(messages.value(1), "Please wait. Another image is deleting...");
    EXPECT_FALSE(screen->presentedViewController());
    task->imageDeletingStatus = false;

    // Offline, a listed image: the marker names its id; the job's own marker of that id is the one
    // rewritten, another job's stays as it was.
    kit::Reachability::shared().force(false);
    // Two markers share the image id 41 but belong to different jobs. A lookup by id alone would
    // hit the row of job 77, which was saved first.
    DatabaseManager::shared().savePendingImage(77, "41", QString(), "41", 3, QString());
    DatabaseManager::shared().savePendingImage(990001, "41", QString(), "41", 3, QString());
    // Calls the removal itself and so skips the confirmation that confirmImageDelete() would
    // present.
    screen->deleteImage(0);
    EXPECT_TRUE(task->addedImagesArray->isEmpty());
    const auto markers = pending(3);
    // Still two rows: the job's marker was rewritten in place and not added a second time.
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0].job_id, 77);
    EXPECT_TRUE(markers[0].conditionalData.isEmpty());
    EXPECT_EQ(markers[1].job_id, 990001);
    // Compared as a JSON object, so the order of the keys in the stored text does not matter.
    EXPECT_EQ(QJsonDocument::fromJson(markers[1].conditionalData.toUtf8()).object(),
              (QJsonObject{{"Delete", "1"}, {"id", "41"}}));
}

// Images added offline and removed before they were sent: each removal takes exactly its own
// upload, leaves no marker, and the platform hears of none of them.
TEST_F(DetailAttachments, RemovingUnsentTaskImagesTakesExactlyTheirUploads)
{
    struct Case {
        const char *name;
        // Indexes are applied one after another to the list as it stands at that moment. In {0, 0}
        // the first removal takes "Gate", "Back" moves up to 0, and the second takes it; {1, 0}
        // takes "Back" and then "Gate".
        QList<int> removals;
        QStringList kept; // captions of the uploads left
    };
    const Case cases[] = {
        {"first, then second", {0, 0}, {}},
        {"second, then first", {1, 0}, {}},
        {"the first only", {0}, {"Back"}},
        {"the second only", {1}, {"Gate"}},
    };
    ASSERT_TRUE(openShowcase());
    kit::Reachability::shared().force(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one task and one store, so rows and both parallel lists are emptied
        // first; otherwise a kept picture of one case would be counted in the next.
        DatabaseManager::shared().deleteAllPendingImages();
        task->addedImagesArray->clear();
        task->addedCaptionArray->clear();
        screen->saveImageWithCaption("Gate", photo(), 2000);
        screen->saveImageWithCaption("Back", photo(), 2000);
        // Both uploads have to be stored before the first removal, as the test is about finding
        // the right row among two.
        settle([&] { return pending(1).size() == 2; });
        ASSERT_EQ(pending(1).size(), 2);
        for (int index : c.removals)
            screen->deleteImage(index);
        EXPECT_EQ(task->addedImagesArray->size(), c.kept.size());
        EXPECT_TRUE(pending(3).isEmpty());
        QStringList kept;
        for (const PendingImageRecord &r : pending(1))
            kept << r.caption;
        EXPECT_EQ(kept, c.kept);
        // This counts rows of every type, so it also catches a leftover that the checks on types 1
        // and 3 would not show.
        EXPECT_EQ(DatabaseManager::shared().countPendingImages(), c.kept.size());
    }
}

TEST_F(DetailAttachments, PickedDocumentsByKindSizeAndName)
{
    ASSERT_TRUE(openShowcase());
    const int index = fieldIndex(*task, "Delivery_Note");
    QTemporaryDir dir;
    // Creates a file of the given size in the temporary folder and returns it as a file URL, the
    // form acceptPickedDocument() takes. The folder and its files vanish when the test ends.
    const auto write = [&](const QString &name, qint64 size) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'd'));
        return QUrl::fromLocalFile(file.fileName());
    };
    struct Case {
        const char *name;
        qint64 size;
        const char *refusal;
    };
    // "Report.PDF" shows that the extension is compared with its case, and "README" that a name
    // without one is refused. The size limit is decimal and exclusive: 10,000,000 bytes are
    // refused, while 9,999,999 are accepted below.
    const Case cases[] = {{"Report.PDF", 10, "Unsupported Format"},
                          {"README", 10, "Unsupported Format"},
                          {"big.pdf", 10'000'000, "File size should not greater than 10 MB"}};
    // acceptPickedDocument() gets no field of its own; docIndex tells it which field the document
    // is for.
    screen->docIndex = index;
    for (const Case &c : cases) {
        messages.clear();
        screen->acceptPickedDocument(write(c.name, c.size));
        EXPECT_EQ(messages.value(0), c.refusal) << c.name;
    }
    kit::Reachability::shared().force(false);
    const qsizetype before = task->customFieldArray->at(index)->addedDocumentArray.size();
    messages.clear();
    screen->acceptPickedDocument(write("largest.pdf", 9'999'999));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    settle([&] { return task->customFieldArray->at(index)->addedDocumentArray.size() == before + 1; });
    EXPECT_EQ(task->customFieldArray->at(index)->addedDocumentArray.size(), before + 1);
    // Read and copied on a worker under the overlay, which comes down with the answer.
    kit::Clock::advance(ActivityIndicator::showDelay * 2);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());

    // The copy's name: job, field and document count, then the picked name without blanks.
    kit::DocumentPicker::setProvider([&](const QStringList &extensions) -> std::optional<QString> {
        EXPECT_EQ(extensions.size(), 9);
        return write("my file.docx", 64).toLocalFile();
    });
    task->customFieldArray->at(0)->addedDocumentArray.clear();
    task->customFieldArray->at(0)->dataType = "Document";
    // With job 7, field 0 and no documents yet, the parts 7, 0 and 0 are joined without
    // separators, and "my file.docx" loses its blank: "700-myfile.docx".
    task->jobId = 7;
    screen->openDocumentMenu(0);
    settle([] { return QFile::exists(Singleton::agentFilePath("700-myfile.docx")); });
    EXPECT_TRUE(QFile::exists(Singleton::agentFilePath("700-myfile.docx")));
    QFile::remove(Singleton::agentFilePath("700-myfile.docx"));
}

TEST_F(DetailAttachments, AnOfflineVoiceNoteRemovalStopsPlaybackOnlyWhenThereWasOne)
{
    ASSERT_TRUE(openShowcase());
    const int index = fieldIndex(*task, "Voice_Memo");
    CustomFields &memo = *task->customFieldArray->at(index);
    int stops = 0;
    // The observer counts into a local variable, so it has to be removed before the test returns.
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::stopAudio,
                                                         [&](const kit::Notification &) { ++stops; });
    kit::Reachability::shared().force(false);
    // With an empty list there is nothing to remove, so the call must not post the notification;
    // with one note in the list it posts exactly one.
    memo.addedAudioArray.clear();
    screen->removeCustomFieldAudioItem(index, 0);
    EXPECT_EQ(stops, 0);
    memo.addedAudioArray = {"sim://attachments/voice-note.m4a"};
    screen->removeCustomFieldAudioItem(index, 0);
    EXPECT_EQ(stops, 1);
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(DetailAttachments, TheOfflineGateClearsTheStateAndStoresOnlyWithKeepingOn)
{
    ASSERT_TRUE(openShowcase());
    const int docs = fieldIndex(*task, "Delivery_Note");
    const int photos = fieldIndex(*task, "Shelf_Photos");
    const int sign = fieldIndex(*task, "Manager_Sign");
    const int memo = fieldIndex(*task, "Voice_Memo");
    // One entry per kind of offline work. The target is looked up when the entry runs, not when
    // the list is built, so it reflects the task at that moment.
    const QList<std::function<void()>> gates = {
        [&] { screen->uploads->saveDocumentOffline(screen->uploads->target(docs), "gate.pdf", QByteArray("pdf"), QString(), -1, false, QString()); },
        [&] { screen->uploads->removeImageOffline(screen->uploads->target(photos), "gate.png", QString(), 0, QString()); },
        [&] { screen->uploads->saveSignatureOffline(screen->uploads->target(sign), "gate-sign.png", QString(), QString(), photo()); },
        [&] { screen->uploads->saveAttachmentOffline(screen->uploads->target(memo), "gate.m4a", std::nullopt, QString(), false, QString()); },
    };
    // In the same order as the gates: gates[g] works on fields[g]. A new gate needs its field at
    // the same position.
    const int fields[] = {docs, photos, sign, memo};
    // Keeping off comes first and on second, because the check after the loop relies on the four
    // rows the second round leaves behind.
    for (const int caching : {0, 1}) {
        kit::UserDefaults::standard().setInteger(keys::appCaching, caching);
        DatabaseManager::shared().deleteAllPendingImages();
        for (int g = 0; g < gates.size(); ++g) {
            // Marks the field as busy so that clearing the state is visible. It is checked only
            // with keeping off, where no row is stored.
            task->customFieldArray->at(fields[g])->fleetData = "Uploading";
            gates[g]();
            if (!caching)
                EXPECT_EQ(task->customFieldArray->at(fields[g])->fleetData, "") << g;
            // Stored in the same step as the call, whatever becomes of the screen.
            EXPECT_EQ(DatabaseManager::shared().countPendingImages(), caching ? g + 1 : 0) << caching << g;
        }
    }
    // A field that is not there changes nothing.
    screen->uploads->saveAttachmentOffline(screen->uploads->target(999), "gate.m4a", std::nullopt, QString(), false, QString());
    settle();
    EXPECT_EQ(DatabaseManager::shared().countPendingImages(), 4);
}

TEST_F(DetailAttachments, OnePadAndOneRecorderAtATime)
{
    ASSERT_TRUE(openShowcase());
    int stops = 0;
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::stopAudio,
                                                         [&](const kit::Notification &) { ++stops; });
    // The index -1 means the task's own signature and not that of a custom field.
    screen->showSignatureView(ImageType::signatureImage, -1);
    QPointer<SignatureView> pad = screen->signatureView;
    ASSERT_TRUE(pad);
    screen->showSignatureView(ImageType::signatureImage, -1);
    EXPECT_EQ(screen->signatureView, pad);
    const int index = fieldIndex(*task, "Voice_Memo");
    screen->showAudioRecorder(index);
    ASSERT_TRUE(screen->audioView);
    EXPECT_TRUE(screen->audioView->isRecordingFlow);
    // Opening the first recorder may itself post the notification, so the second call is measured
    // against this count and not against zero.
    const int before = stops;
    screen->showAudioRecorder(index);
    EXPECT_EQ(stops, before) << "an open recorder posts nothing";
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(DetailAttachments, ANewTaskSignatureReplacesTheUnsentOne)
{
    ASSERT_TRUE(openShowcase());
    // openShowcase() resets only images and captions, so the signature list is emptied here to
    // count from zero.
    task->addedSignatureArray = QList<TaskHistoryPtr>();
    kit::Reachability::shared().force(false);
    screen->signatureSaved("990001_sign.png", photo(), ImageType::signatureImage, -1);
    settle([&] { return pending(2).size() == 1; });
    ASSERT_EQ(pending(2).size(), 1);
    screen->signatureSaved("990001_sign.png", photo(), ImageType::signatureImage, -1);
    // This condition can already hold from the first signature, so the wait may end before the
    // second one is processed. Finishing the background work afterwards makes the two counts below
    // meaningful.
    settle([&] { return pending(2).size() == 1 && task->addedSignatureArray->size() == 1; });
    settleBackgroundWork();
    EXPECT_EQ(task->addedSignatureArray->size(), 1);
    EXPECT_EQ(pending(2).size(), 1);

    // Without keeping, a signature is refused before anything is written.
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    task->addedSignatureArray->clear();
    // Checked right after the call with no waiting: the signature must not be listed even for a
    // moment, and the user sees the network toast instead.
    screen->signatureSaved("990001_sign2.png", photo(), ImageType::signatureImage, -1);
    EXPECT_TRUE(task->addedSignatureArray->isEmpty());
    EXPECT_TRUE(screen->internetToast);
}

TEST_F(DetailAttachments, AnUploadAnswerWithoutAnAddressChangesNoList)
{
    ASSERT_TRUE(openShowcase());
    const int index = fieldIndex(*task, "Voice_Memo");
    CustomFields &memo = *task->customFieldArray->at(index);
    const QStringList before = memo.addedAudioArray;
    // A success status without an address gives nothing to list, so the audio list stays as it
    // was, but the activity indicator must still be down.
    screen->uploads->audioUploaded({{"status", 200}}, screen->fieldTarget(index), QUrl::fromLocalFile("/tmp/x.m4a"));
    EXPECT_EQ(memo.addedAudioArray, before);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    // Status 101 takes the alert path even though the answer carries no message, so the text has
    // to come from the application. The audio path is a mere placeholder; the test creates no such
    // file.
    screen->uploads->audioUploaded({{"status", 101}}, screen->fieldTarget(index), QUrl::fromLocalFile("/tmp/x.m4a"));
    settle([&] { return screen->presentedViewController(); });
    EXPECT_EQ(alertMessage(), "Invalid Access Token");
}

} // namespace
} // namespace drovel::test
