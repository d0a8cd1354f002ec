/*
 * Tests the strip of attachments in a task: how many items it shows, which of them can be removed,
 * what each looks like and what it reports when tapped. The strip reads the selected task from the
 * Singleton, and its kind and tag choose the list to show, so a test sets up the task before it
 * creates the strip. The later tests fetch documents from a local test service and follow a file
 * from its address to the agent's folder. Network reachability can be forced offline and is shared
 * by the whole process, so tests that force it release it again.
 */
#include "AttachmentFixture.h"

#include "attachments/ImageCollectionCell.h"
#include "attachments/ImageTableCell.h"
#include "attachments/RecordingCollectionCell.h"
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "PlatformSim.h"

#include "kit/core/Reachability.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/ImageView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// A shown strip together with the owner that records its reports.
struct Strip {
    ImageTableCell cell;
    RecordingOwner owner;
    // The task, kind, tag and owner are set before reloadCollection, because the items are built
    // from them. A task must therefore be selected first. The tests create a new strip after
    // changing the status or the network state.
    Strip(ImageType type, int tag)
    {
        cell.taskData = Singleton::shared().selectedTaskDetails;
        cell.imageType = type;
        cell.setCollectionTag(tag);
        cell.delegate = &owner;
        cell.resize(600, 140);
        cell.reloadCollection();
        cell.show();
        kit::Dispatch::drainMain();
    }
    int count() { return cell.imageCollectionView->numberOfItems(0); }
    // Gives null when the row has no cell or the cell is of another class, so recordings have to
    // be asked for as RecordingCollectionCell.
    template <typename Item = ImageCollectionCell>
    Item *item(int row) { return qobject_cast<Item *>(cell.imageCollectionView->cellForItem({0, row})); }
};

// A file of that name in the image folder, as a capture not yet sent leaves it.
void keepLocalImage(const QString &name)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format is named explicitly, so the content is a JPEG whatever extension the name
    // carries.
    image.save(Singleton::imageFilePath(name), "JPEG");
}

class ImageStrip : public testing::Test {
protected:
    // The selected task outlives a test, so it is dropped to keep the next one from seeing it.
    void TearDown() override { Singleton::shared().selectedTaskDetails.reset(); }
};

TEST_F(ImageStrip, CountsFollowTheKindAndTheField)
{
    // The field indexes used as tags below are 0 for three images, 1 for two documents, 2 for one
    // recording and 3 for an audio field without recordings.
    auto images = field("Image");
    images->imageArray = QJsonArray{"a.jpg", "b.jpg", "c.jpg"};
    auto docs = field("Document");
    docs->addedDocumentArray = {"x.pdf", "y.pdf"};
    auto audio = field("Audio");
    audio->addedAudioArray = {"http://127.0.0.1:1/memo.m4a"};
    auto task = selectTask(4711, 1, {images, docs, audio, field("Audio")});
    task->addedImagesArray = QList<TaskHistoryPtr>{historyEntry("one.jpg"), historyEntry("two.jpg")};
    task->addedSignatureArray = QList<TaskHistoryPtr>{historyEntry("sig.png")};

    // For field kinds the tag is an index into the task's fields, and 9 or 4 is past the end of
    // four fields and gives 0. Task images ignore it, as 2000 shows. Two kinds differ in the case
    // of one letter: signatureImage counts the task's own signatures, while SignatureImage also
    // needs the tag to name an existing field, so 3 gives 1 and 4 gives 0.
    const struct {
        ImageType type;
        int tag;
        int count;
    } cases[] = {
        {ImageType::image, 2000, 2},          {ImageType::customFieldImage, 0, 3}, {ImageType::customFieldImage, 9, 0},
        {ImageType::document, 1, 2},          {ImageType::signatureImage, 0, 1},   {ImageType::SignatureImage, 3, 1},
        {ImageType::SignatureImage, 4, 0},    {ImageType::audio, 2, 1},            {ImageType::audio, 3, 0},
        {ImageType::bankDocuments, 0, 1},     {ImageType::bankDocImage, 0, 1},     {ImageType::none, 0, 0},
        {ImageType::dropDownImage, 0, 0},     {ImageType::signupImage, 0, 0},      {ImageType::taskDescription, 0, 0},
    };
    for (const auto &c : cases) {
        Strip strip(c.type, c.tag);
        EXPECT_EQ(strip.count(), c.count) << "kind " << int(c.type) << " tag " << c.tag;
    }
    // Here neither a kind nor a task has been set, and the count still has to be answered.
    ImageTableCell unset;
    EXPECT_EQ(unset.imageCollectionView->numberOfItems(0), 0) << "no kind, no items";
}

// Checks the rule that decides whether an image or a recording shows its remove button, from the
// task's status, two rule values and the field's before-start flag.
TEST_F(ImageStrip, RemovalFollowsTheStatusAndTheField)
{
    // Status 0 needs a before-start field and an accept value of 2, so accept 1 is refused. Status
    // 7 needs just the before-start field. Status 1 needs a field that is not before-start and an
    // arrived value of 0. Status 4 needs such a field too, but arrived 1 does not stop it. The
    // remaining statuses allow no removal.
    const struct {
        qint64 status, arrived, accept;
        bool beforeStart, removable;
    } cases[] = {
        {0, 0, 2, true, true},   {0, 0, 1, true, false}, {0, 0, 2, false, false}, // assigned: accepted before start
        {7, 0, 0, true, true},   {7, 0, 0, false, false},                         // accepted
        {1, 0, 0, false, true},  {1, 1, 0, false, false}, {1, 0, 0, true, false}, // started
        {4, 1, 0, false, true},  {4, 1, 0, true, false},                          // arrived
        {2, 0, 0, false, false}, {3, 0, 0, false, false}, {8, 0, 0, true, false}, {9, 0, 2, true, false},
        {6, 0, 0, false, false},
    };
    for (const auto &c : cases) {
        // Both fields get the same flag, so one row of the table checks two different cell classes
        // against the same rule.
        auto images = field("Image", c.beforeStart);
        images->imageArray = QJsonArray{"http://127.0.0.1:1/a.jpg"};
        auto audio = field("Audio", c.beforeStart);
        audio->addedAudioArray = {"http://127.0.0.1:1/memo.m4a"};
        selectTask(1, c.status, {images, audio}, c.arrived, c.accept);
        Strip image(ImageType::customFieldImage, 0);
        Strip recording(ImageType::audio, 1);
        const QString where = QStringLiteral("status %1 arrived %2 accept %3 before %4").arg(c.status).arg(c.arrived).arg(c.accept).arg(c.beforeStart);
        // isHidden reads the button's own flag, whereas isVisible would also depend on its parents
        // being shown.
        EXPECT_EQ(!image.item(0)->removeButton->isHidden(), c.removable) << qPrintable(where);
        EXPECT_EQ(!recording.item<RecordingCollectionCell>(0)->removeButton->isHidden(), c.removable) << qPrintable(where);
    }
}

// A status reads one rule value at most: the other may be absent without hiding anything.
TEST_F(ImageStrip, RemovalReadsOnlyTheRuleValueItsStatusNeeds)
{
    const std::optional<qint64> none;
    // An absent value is not the same as 0. A started task with arrived 0 allows removal although
    // the accept value is missing, but with the arrived value missing it refuses, even though
    // accept is 0.
    const struct {
        qint64 status;
        std::optional<qint64> arrived, accept;
        bool beforeStart, removable;
    } cases[] = {
        {0, none, 2, true, true},   {0, 0, none, true, false},  // assigned reads the accept value
        {7, none, none, true, true},                            // accepted reads neither
        {1, 0, none, false, true},  {1, none, 0, false, false}, // started reads the arrived value
        {4, none, none, false, true},                           // arrived reads neither
    };
    kit::Reachability::shared().force(false); // documents then only set their remove button
    for (const auto &c : cases) {
        auto images = field("Image", c.beforeStart);
        images->imageArray = QJsonArray{"http://127.0.0.1:1/a.jpg"};
        auto audio = field("Audio", c.beforeStart);
        audio->addedAudioArray = {"http://127.0.0.1:1/memo.m4a"};
        auto docs = field("Document", c.beforeStart);
        docs->addedDocumentArray = {"http://127.0.0.1:1/report.pdf"};
        auto task = selectTask(1, c.status, {images, audio, docs});
        // selectTask has set both values to 0, so the row's values, absent ones included, replace
        // them before the strips are built.
        task->setRuleValue(&TasksAssignedToDate::arrivedOptionalField, c.arrived);
        task->setRuleValue(&TasksAssignedToDate::acceptOptionalField, c.accept);
        Strip image(ImageType::customFieldImage, 0);
        Strip recording(ImageType::audio, 1);
        Strip document(ImageType::document, 2);
        const QString where = QStringLiteral("status %1 arrived %2 accept %3")
                                  .arg(c.status)
                                  .arg(c.arrived ? QString::number(*c.arrived) : "none")
                                  .arg(c.accept ? QString::number(*c.accept) : "none");
        EXPECT_EQ(!image.item(0)->removeButton->isHidden(), c.removable) << qPrintable(where);
        EXPECT_EQ(!recording.item<RecordingCollectionCell>(0)->removeButton->isHidden(), c.removable) << qPrintable(where);
        EXPECT_EQ(!document.item(0)->removeButton->isHidden(), c.removable) << qPrintable(where);
    }
    // Drops the forced state, which would otherwise carry over into the tests that follow.
    kit::Reachability::shared().force(std::nullopt);
}

// An entry that is a plain file name rather than a web address is treated as still being sent.
// While online it is covered and cannot be removed, and its neighbours with web addresses are not
// affected.
TEST_F(ImageStrip, TaskImagesShowUploadingWhileOnlineWithNothingPending)
{
    keepLocalImage(QStringLiteral("local-2.jpg"));
    auto task = selectTask(5, 1, {});
    task->addedImagesArray = QList<TaskHistoryPtr>{historyEntry("http://127.0.0.1:1/1.jpg"), historyEntry("local-2.jpg"),
                                                   historyEntry("http://127.0.0.1:1/3.jpg")};
    {
        // The block ends this strip before the network state changes, so the offline check starts
        // from a newly built one.
        Strip strip(ImageType::image, 2000);
        ImageCollectionCell *local = strip.item(1);
        EXPECT_FALSE(local->transLayer->isHidden());
        EXPECT_TRUE(local->removeButton->isHidden());
        EXPECT_TRUE(strip.item(0)->transLayer->isHidden());
        EXPECT_FALSE(strip.item(0)->removeButton->isHidden());
    }
    kit::Reachability::shared().force(false);
    {
        Strip strip(ImageType::image, 2000);
        EXPECT_TRUE(strip.item(1)->transLayer->isHidden()) << "offline: ready";
        EXPECT_FALSE(strip.item(1)->removeButton->isHidden());
    }
    kit::Reachability::shared().force(std::nullopt);
    // The strips share this task object, so the new status holds for the one created next.
    task->jobStatus = 2;
    Strip done(ImageType::image, 2000);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(done.item(i)->removeButton->isHidden()) << "a finished task removes nothing";
}

TEST_F(ImageStrip, LocalPicturesDecodeAtThumbnailSizeAndThePictureShowsThem)
{
    // Much larger than an item, so a picture decoded at full size would fail the height check
    // below.
    QImage camera(2000, 1500, QImage::Format_RGB32);
    camera.fill(Qt::darkCyan);
    camera.save(Singleton::imageFilePath("camera.jpg"), "JPEG");
    auto images = field("Image");
    images->imageArray = QJsonArray{"camera.jpg", "http://127.0.0.1:1/b.jpg"};
    auto docs = field("Document");
    docs->addedDocumentArray = {"http://127.0.0.1:1/files/abc-report.final.pdf"};
    kit::Reachability::shared().force(false);
    selectTask(12, 4, {images, docs});
    Strip strip(ImageType::customFieldImage, 0);
    // The picture is not there at once: the item starts with the placeholder, and a changed image
    // size is the sign that decoding has finished.
    ASSERT_TRUE(waitUntil([&] { return strip.item(0)->imageView->image().size() != Singleton::shared().imageFromBundle("imagePlaceholder").size(); }));
    const QImage shown = strip.item(0)->imageView->image();
    // The accepted range is 82 to 164 rows, against the 1500 rows in the file.
    EXPECT_LE(shown.height(), 2 * 82) << "not the camera's 1500 rows";
    EXPECT_GE(shown.height(), 82);
    // The strip as the agent sees it, kept beside the test run for a look.
    Strip documents(ImageType::document, 1);
    const QImage picture = strip.cell.grab().toImage();
    EXPECT_TRUE(picture.save(QDir(testHome()).filePath("strip.png")));
    // The first point is (56, 49), inside the first item, with 41 being half the item's width of
    // 82. The second, (2, 2), lies in the margin, so equal colours would mean that nothing was
    // drawn.
    EXPECT_NE(picture.pixel(15 + 41, 8 + 41), picture.pixel(2, 2)) << "an item is drawn";
    kit::Reachability::shared().force(std::nullopt);
}

TEST_F(ImageStrip, DocumentsShowTheirIconAndTheNameAfterTheLastDash)
{
    auto docs = field("Document");
    // The first name keeps its inner dot: "abc-report.final.pdf" becomes "report.final.pdf". In
    // the third the query has to go before the name is split, or the dash inside it would give
    // "b.pdf" and a pdf icon instead of "sheet.csv" and the csv one.
    docs->addedDocumentArray = {"http://127.0.0.1:1/files/abc-report.final.pdf", "http://127.0.0.1:1/files/scan.PDF",
                                "http://127.0.0.1:1/files/sheet.csv?sig=a-b.pdf"};
    kit::Reachability::shared().force(false); // no downloads here
    selectTask(7, 1, {docs});
    Strip strip(ImageType::document, 0);
    const Singleton &shared = Singleton::shared();
    EXPECT_EQ(strip.item(0)->imageView->image(), shared.imageFromBundle("pdf"));
    EXPECT_EQ(strip.item(0)->bottomNameLabel->text(), "report.final.pdf");
    EXPECT_FALSE(strip.item(0)->bottomNameLabel->isHidden());
    EXPECT_EQ(strip.item(1)->imageView->image(), shared.imageFromBundle("imagePlaceholder")) << "the test is case-sensitive";
    EXPECT_EQ(strip.item(2)->imageView->image(), shared.imageFromBundle("csv")) << "the query is not the extension";
    EXPECT_EQ(strip.item(2)->bottomNameLabel->text(), "sheet.csv");
    EXPECT_EQ(strip.cell.sizeForItem(*strip.cell.imageCollectionView, {0, 0}), QSize(82, 100));
    // The list of local copies lines up with the list of documents, row by row, so a finished
    // download can be stored at its own index. Offline the entries exist but are not local files
    // yet.
    EXPECT_EQ(docs->addedLocalDocumentArray.size(), 3) << "one placeholder per document";
    EXPECT_FALSE(QUrl(docs->addedLocalDocumentArray.first()).isLocalFile());
    kit::Reachability::shared().force(std::nullopt);
}

TEST_F(ImageStrip, TapsAndTheExpiryField)
{
    auto sign = field("Signature");
    sign->addedSignatureArray = {"HTTP://127.0.0.1:1/sig.png"};
    auto task = selectTask(8, 1, {sign});
    task->addedSignatureArray = QList<TaskHistoryPtr>{historyEntry("http://127.0.0.1:1/task-sig.png")};
    Strip fieldSignature(ImageType::SignatureImage, 0);
    // The selection handler is called directly, which leaves out the click and tests just what the
    // strip does with a chosen row.
    fieldSignature.cell.didSelectItem(*fieldSignature.cell.imageCollectionView, {0, 0});
    EXPECT_TRUE(fieldSignature.owner.calls.isEmpty()) << "a field's signature opens nothing";
    Strip taskSignature(ImageType::signatureImage, 2000);
    taskSignature.cell.didSelectItem(*taskSignature.cell.imageCollectionView, {0, 0});
    // The report holds kind 6, item 0 and field 0: a task signature belongs to no field, so the
    // strip's tag of 2000 is not passed on.
    EXPECT_EQ(taskSignature.owner.calls, QStringList{"show 6 0 0"});

    // The report carries the date field's own tag, 3, and not the strip's tag, 0. The height is
    // set before the reload so that the field has room when it is clicked.
    fieldSignature.cell.expiryDate->setProperty("tag", 3);
    fieldSignature.cell.heightOfExpiryDate = 30;
    fieldSignature.cell.reloadCollection();
    QTest::mouseClick(fieldSignature.cell.expiryDate, Qt::LeftButton);
    EXPECT_EQ(fieldSignature.owner.calls, QStringList{"expiry 3"});
    // Refusing to edit keeps the keyboard away, so the tap has to reach the owner by the separate
    // call checked above.
    EXPECT_FALSE(fieldSignature.cell.textFieldShouldBeginEditing()) << "never a keyboard";
}

// Follows the remove button of four kinds to the owner. Task images have a call of their own that
// names just the item, while the others also pass the field and the kind.
TEST_F(ImageStrip, RemoveButtonsNameTheirList)
{
    auto images = field("Image");
    images->imageArray = QJsonArray{"http://127.0.0.1:1/a.jpg", "http://127.0.0.1:1/b.jpg"};
    auto audio = field("Audio");
    audio->addedAudioArray = {"http://127.0.0.1:1/memo.m4a"};
    auto task = selectTask(9, 1, {images, audio});
    task->addedImagesArray = QList<TaskHistoryPtr>{historyEntry("http://127.0.0.1:1/t.jpg")};
    Strip taskImages(ImageType::image, 2000);
    taskImages.item(0)->removeButton->click();
    EXPECT_EQ(taskImages.owner.calls, QStringList{"deleteTaskImage 0"});
    Strip fieldImages(ImageType::customFieldImage, 0);
    fieldImages.item(1)->removeButton->click();
    // Item 1 of field 0, kind 2. The recording further down gives item 0 of field 1, kind 10.
    EXPECT_EQ(fieldImages.owner.calls, QStringList{"delete 1 0 2"});
    Strip recording(ImageType::audio, 1);
    recording.item<RecordingCollectionCell>(0)->removeButton->click();
    EXPECT_EQ(recording.owner.calls, QStringList{"delete 0 1 10"});
    // The strip was built while the field existed, so this is a removal that arrives after the
    // task's fields have gone. The size of 1 is the earlier report alone.
    task->customFieldArray = QList<CustomFieldsPtr>{};
    recording.cell.removeRecording(0);
    EXPECT_EQ(recording.owner.calls.size(), 1) << "a task without fields asks nothing";
    // The task has no field 4: this kind takes its single item from docName and passes the tag on
    // as it is. The label again starts after the dash, so "1-statement.pdf" shows as
    // "statement.pdf".
    Strip payout(ImageType::bankDocuments, 4);
    payout.cell.docName = "1-statement.pdf";
    payout.cell.reloadCollection();
    payout.item(0)->removeButton->click();
    EXPECT_EQ(payout.owner.calls, QStringList{"delete 0 4 12"});
    EXPECT_EQ(payout.item(0)->bottomNameLabel->text(), "statement.pdf");
}

// Documents fetched from the stand-in.
class DocumentDownload : public ServiceSimTest {
protected:
    void TearDown() override
    {
        // The override replaces the base class's TearDown, so that one has to be called explicitly
        // after the task is released.
        Singleton::shared().selectedTaskDetails.reset();
        ServiceSimTest::TearDown();
    }
    // The parts are joined without a separator, so the base address has to end with a slash.
    QString address(const QString &name) const { return sim.baseUrl() + "attachments/" + name; }
};

// Two documents are fetched when the strip is first shown. A second strip on the same task must
// use the stored files and send no request.
TEST_F(DocumentDownload, OnceIntoTheAgentFolderThenFromThere)
{
    auto other = field("Text");
    auto docs = field("Document");
    // The first address carries a query, which must reach neither the file name nor its extension.
    docs->addedDocumentArray = {address("delivery-report.final.pdf?X-Signature=4f2a&Expires=1"), address("site-checklist.docx")};
    // The same text field is listed twice just to push the document field to index 2, which then
    // appears in the file names.
    auto task = selectTask(4711, 1, {other, other, docs});
    {
        Strip strip(ImageType::document, 2);
        // An entry turns into a local file address when its download is done. The two may finish
        // in either order, so both are awaited before the items are checked.
        ASSERT_TRUE(waitUntil([&] { return QUrl(docs->addedLocalDocumentArray.value(1)).isLocalFile(); }));
        ASSERT_TRUE(waitUntil([&] { return QUrl(docs->addedLocalDocumentArray.value(0)).isLocalFile(); }));
        kit::Dispatch::drainMain();
        EXPECT_TRUE(strip.item(0)->transLayer->isHidden()) << "ready again";
    }
    // The name is made of the job id, the field index, the document's index and the extension:
    // 4711, 2, 0 and pdf.
    const QString pdf = Singleton::agentFilePath("4711_2_0.pdf");
    EXPECT_EQ(QUrl(docs->addedLocalDocumentArray.at(0)).toLocalFile(), pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks at the content as well, since a file of the right name could still hold something
    // other than the document.
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    EXPECT_TRUE(QFileInfo::exists(Singleton::agentFilePath("4711_2_1.docx")));
    const auto fetched = [this] {
        return sim.requests("attachments/delivery-report.final.pdf").size() + sim.requests("attachments/site-checklist.docx").size();
    };
    EXPECT_EQ(fetched(), 2);

    // Resets the count to 0, so the check after the second strip sees new requests alone. The
    // field still holds the local addresses from the first round.
    sim.clearRequests();
    Strip again(ImageType::document, 2);
    kit::Dispatch::drainMain();
    EXPECT_EQ(fetched(), 0) << "nothing fetched twice";
    EXPECT_FALSE(again.item(0)->removeButton->isHidden()) << "started, arrived 0, app side 1";
    (void)task;
}

TEST_F(DocumentDownload, AnItemShowsItIsDownloading)
{
    auto docs = field("Document");
    docs->addedDocumentArray = {address("site-checklist.docx")};
    selectTask(30, 1, {docs});
    sim.setFailure("attachments/site-checklist.docx", sim::Failure::timeout); // the answer never comes
    Strip strip(ImageType::document, 0);
    // One held request means the service has received it and is keeping it open, so the item is
    // looked at in the middle of the transfer.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    EXPECT_FALSE(strip.item(0)->transLayer->isHidden());
    EXPECT_TRUE(strip.item(0)->activityIndicator->isAnimating());
    EXPECT_TRUE(strip.item(0)->removeButton->isHidden());
    // The stand-in goes away: the transfer ends, and the item is ready again.
    sim.stop();
    EXPECT_TRUE(waitUntil([&] { return strip.item(0)->transLayer->isHidden(); }, 30000));
}

// Tries an error answer and then a broken connection on the same field. Each pass creates a new
// strip, and the request it sends shows that the failure before did not end the attempts.
TEST_F(DocumentDownload, AFailureLeavesThePlaceholderAndTheNextDisplayRetries)
{
    auto docs = field("Document");
    docs->addedDocumentArray = {address("delivery-report.final.pdf")};
    selectTask(31, 1, {docs});
    for (sim::Failure failure : {sim::Failure::serverError, sim::Failure::dropConnection}) {
        sim.setFailure("attachments/delivery-report.final.pdf", failure);
        sim.clearRequests();
        Strip strip(ImageType::document, 0);
        // Waiting for the request comes first: the item may look ready before the download begins,
        // and the next wait would then end too early.
        ASSERT_TRUE(waitUntil([&] { return !sim.requests("attachments/delivery-report.final.pdf").isEmpty(); }));
        ASSERT_TRUE(waitUntil([&] { return strip.item(0)->transLayer->isHidden(); })) << "ready look again";
        EXPECT_FALSE(QUrl(docs->addedLocalDocumentArray.first()).isLocalFile());
        EXPECT_FALSE(QFileInfo::exists(Singleton::agentFilePath("31_0_0.pdf"))) << "no partial file";
    }
    // Takes the failure away. The entry is still not a local file, so showing the document once
    // more fetches it.
    sim.setFailure("attachments/delivery-report.final.pdf", std::nullopt);
    Strip strip(ImageType::document, 0);
    ASSERT_TRUE(waitUntil([&] { return QUrl(docs->addedLocalDocumentArray.first()).isLocalFile(); }));
}

// Covers a file address, a malformed web address and a relative path. None of them may become a
// local copy or leave a file in the agent's folder, and the user is told through the banner.
TEST_F(DocumentDownload, HostileAndBrokenAddresses)
{
    auto docs = field("Document");
    docs->addedDocumentArray = {"file:///etc/passwd.pdf", "http://exa mple.com/%%.pdf", "../../etc/shadow.pdf"};
    selectTask(32, 1, {docs});
    // A message left by an earlier test would end the wait below at once.
    clearBanner();
    Strip strip(ImageType::document, 0);
    ASSERT_TRUE(waitUntil([&] { return !bannerText().isEmpty(); }));
    kit::Dispatch::drainMain();
    // An entry that is a local file address counts as a finished download, so the file address
    // given here must not be copied into this list.
    for (const QString &local : docs->addedLocalDocumentArray)
        EXPECT_FALSE(QUrl(local).isLocalFile()) << qPrintable(local);
    // The name "x" just serves to find the folder. Files for this task would begin with its job
    // id, so the pattern is "32_*".
    EXPECT_TRUE(QDir(QFileInfo(Singleton::agentFilePath("x")).path()).entryList({"32_*"}).isEmpty());
}

TEST_F(DocumentDownload, OfflineStartsNothingAndSetsOnlyTheRemoveButton)
{
    // The two fields hold the same document and differ in the app side alone, which makes it the
    // sole reason for the different buttons.
    auto open = field("Document");
    open->addedDocumentArray = {address("site-checklist.docx")};
    auto locked = field("Document", false, "0");
    locked->addedDocumentArray = {address("site-checklist.docx")};
    selectTask(33, 1, {open, locked});
    // Forced before the strips are created, because showing a document is what starts its
    // download.
    kit::Reachability::shared().force(false);
    sim.clearRequests();
    Strip editable(ImageType::document, 0);
    Strip readOnly(ImageType::document, 1);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(editable.item(0)->removeButton->isHidden());
    EXPECT_TRUE(readOnly.item(0)->removeButton->isHidden()) << "app side 0";
    kit::Reachability::shared().force(std::nullopt);
    EXPECT_TRUE(sim.requests("attachments/site-checklist.docx").isEmpty());
}

} // namespace
} // namespace drovel::test
