/*
 * Checks two voice note players, the table row and the collection item, from the tap to playback
 * and back to rest. A tap plays the field's local file if there is one and otherwise downloads it
 * first, with the task's isAudioDownloading set in the meantime. The first fixture puts files on
 * disk and moves a manual clock, so playback positions can be predicted; the second removes the
 * file and serves it from a simulated service. Both reach the recording through the task selected
 * in Singleton and a field index, and starting one player stops the other.
 */
#include "AttachmentFixture.h"

#include "attachments/ImageTableCell.h"
#include "attachments/RecordingCollectionCell.h"
#include "attachments/SavedAudioTableViewCell.h"
#include "support/HeldReply.h"
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "PlatformSim.h"

#include "kit/core/Clock.h"
#include "kit/core/Paths.h"
#include "kit/media/AudioPlayer.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/View.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// The explicit length is needed because the data starts with zero bytes: taken as a C string it
// would be empty. The literal is split after \x18 because the f that follows would otherwise be
// read as another hex digit.
const QByteArray m4a("\0\0\0\x18" "ftypM4A \0\0\0\0", 16);

// A recording of the field already on the device.
void keepRecording(qint64 jobId, int fieldIndex)
{
    QFile file(VoiceNoteView::localAudioPath(jobId, fieldIndex));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(m4a);
}

class VoiceNotePlayers : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Clock::useManual();
        device = std::make_shared<kit::AudioPlayerProvider>();
        // With a 40 second note, progress is easy to follow: 10 seconds are 0.25 and the middle is
        // 20.
        device->duration = 40;
        kit::AudioPlayer::setProvider(device);
        auto memo = field("Audio");
        memo->addedAudioArray = {"http://127.0.0.1:1/memo.m4a"};
        auto other = field("Audio");
        other->addedAudioArray = {"http://127.0.0.1:1/other.m4a"};
        task = selectTask(5120, 1, {memo, other});
        // Both fields get a file on disk, so playing them needs no download from the addresses
        // above.
        keepRecording(5120, 0);
        keepRecording(5120, 1);
        row.sectionNo = 0;
        row.resize(360, 56);
        row.show();
    }
    void TearDown() override
    {
        kit::AudioPlayer::setProvider(nullptr);
        Singleton::shared().selectedTaskDetails.reset();
        kit::Clock::useSystem();
    }
    std::shared_ptr<kit::AudioPlayerProvider> device;
    TaskPtr task;
    SavedAudioTableViewCell row;
};

TEST_F(VoiceNotePlayers, TheRowPlaysPausesResumesAndFinishes)
{
    row.playPauseAction();
    kit::Dispatch::drainMain();
    ASSERT_TRUE(row.player) << "the local file plays at once";
    EXPECT_EQ(row.playPauseButton->property("imageName"), "pauseAudio");
    EXPECT_EQ(row.sliderMaximum(), 40);
    kit::Clock::advance(10.2);
    EXPECT_NEAR(row.sliderValue(), 10.2, 0.02);
    EXPECT_EQ(row.timerLabel->text(), "00:10");

    row.playPauseAction();
    EXPECT_EQ(row.playPauseButton->property("imageName"), "playAudio");
    // Five seconds pass while paused and must not count, so the position is still 10.2 after the
    // resume.
    kit::Clock::advance(5);
    row.playPauseAction();
    EXPECT_EQ(row.playPauseButton->property("imageName"), "pauseAudio");
    EXPECT_NEAR(row.player->currentTime(), 10.2, 0.02) << "resumes where it paused";

    // Half the slider's width maps to half the duration, 40 / 2 = 20 seconds; the tolerance of 0.5
    // leaves room for pixel rounding.
    row.tapActionWithTap(row.progressSlider->x() + row.progressSlider->width() / 2);
    EXPECT_NEAR(row.player->currentTime(), 20, 0.5) << "a tap at the middle of a 40 s note";

    // From 20, another 25 seconds runs past the end at 40, and draining delivers the finish. A
    // slider move after that has no player to seek and must not bring one back.
    kit::Clock::advance(25);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(row.player) << "finished";
    EXPECT_EQ(row.timerLabel->text(), "00:00");
    EXPECT_EQ(row.sliderValue(), 0);
    EXPECT_EQ(row.playPauseButton->property("imageName"), "playAudio");
    EXPECT_FALSE(row.timer) << "no timer runs after a finish";
    row.progressSlider->setValue(1500);
    row.changeAudioPositionAction();
    EXPECT_FALSE(row.player);
}

TEST_F(VoiceNotePlayers, OnePlayerAtATime)
{
    ImageTableCell strip;
    strip.taskData = task;
    strip.imageType = ImageType::audio;
    // The tag is the field index, so the strip plays the second field while the row, with
    // sectionNo 0, plays the first.
    strip.setCollectionTag(1);
    strip.resize(400, 120);
    strip.reloadCollection();
    strip.show();
    auto *item = qobject_cast<RecordingCollectionCell *>(strip.imageCollectionView->cellForItem({0, 0}));
    ASSERT_TRUE(item);

    row.playPauseAction();
    kit::Dispatch::drainMain();
    kit::Clock::advance(3);
    // Selecting the item starts its playback and stops the row. A stop leaves the elapsed time on
    // the label, whereas running to the end puts it back to 00:00.
    strip.didSelectItem(*strip.imageCollectionView, {0, 0});
    kit::Dispatch::drainMain();
    EXPECT_FALSE(row.player) << "the row stopped for the item";
    EXPECT_EQ(row.timerLabel->text(), "00:03") << "a stop keeps the label";
    ASSERT_TRUE(item->player);
    EXPECT_EQ(item->tileColor(), QColor(70, 149, 246));
    EXPECT_EQ(item->glyphName(), "pause");
    kit::Clock::advance(10);
    EXPECT_NEAR(item->progress(), 0.25, 0.01);

    strip.didSelectItem(*strip.imageCollectionView, {0, 0});
    EXPECT_EQ(item->tileColor(), QColor(15, 189, 52)) << "paused";
    EXPECT_TRUE(item->player);
    strip.didSelectItem(*strip.imageCollectionView, {0, 0});
    EXPECT_NEAR(item->player->currentTime(), 10, 0.02);

    row.playPauseAction();
    kit::Dispatch::drainMain();
    EXPECT_FALSE(item->player) << "the row stops the item";
    EXPECT_EQ(item->tileColor(), QColor(15, 189, 52));
    EXPECT_EQ(kit::View::alpha(item->progressView), 0);
    EXPECT_EQ(item->progress(), 0);
    // Three players: the row's first, the item's, and the row's second after its stop. Pausing and
    // resuming reuse the player at hand.
    EXPECT_EQ(device->made, 3);
    // The row playing and the item at rest, kept beside the test run for a look.
    EXPECT_TRUE(row.grab().toImage().save(QDir(testHome()).filePath("voice-note-row.png")));
    EXPECT_TRUE(strip.grab().toImage().save(QDir(testHome()).filePath("voice-note-item.png")));
}

TEST_F(VoiceNotePlayers, PlaybackTimeShowsMinutesOfTheHour)
{
    // Hours are dropped and fractions cut off: 3725 seconds are 1 h 2 min 5 s and read 02:05, and
    // 59.99 stays 00:59 without rounding up to a minute.
    const struct {
        double seconds;
        const char *text;
    } cases[] = {{0, "00:00"}, {65, "01:05"}, {3725, "02:05"}, {59.99, "00:59"}};
    for (const auto &c : cases)
        EXPECT_EQ(SavedAudioTableViewCell::formatPlaybackTime(c.seconds), c.text) << c.seconds;
}

TEST_F(VoiceNotePlayers, DeleteAsksTheOwnerOnly)
{
    row.deleteAction(); // no owner
    RecordingOwner owner;
    row.delegate = &owner;
    row.sectionNo = 1;
    row.deleteAction();
    EXPECT_EQ(owner.calls, QStringList{"delete 0 1 10"});
    EXPECT_EQ(task->customFieldArray->at(1)->addedAudioArray.size(), 1) << "the row deletes nothing itself";
}

TEST_F(VoiceNotePlayers, UnplayableFilesAndMissingAddresses)
{
    QFile::remove(VoiceNoteView::localAudioPath(5120, 0));
    QFile bad(VoiceNoteView::localAudioPath(5120, 0));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<html>not audio</html>");
    // Closing flushes the text to disk before the row opens the file.
    bad.close();
    clearBanner();
    row.playPauseAction();
    kit::Dispatch::drainMain();
    EXPECT_FALSE(row.player);
    EXPECT_EQ(bannerText(), fileCorruptedText());
    EXPECT_TRUE(row.takesTouches());
    EXPECT_FALSE(row.playPauseButton->isHidden());

    clearBanner();
    row.downloadAudio(std::nullopt, 0);
    EXPECT_EQ(bannerText(), fileCorruptedText());
    EXPECT_FALSE(task->isAudioDownloading);
}

// Recordings fetched from the stand-in.
class VoiceNoteDownload : public ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        device = std::make_shared<kit::AudioPlayerProvider>();
        kit::AudioPlayer::setProvider(device);
    }
    void TearDown() override
    {
        kit::AudioPlayer::setProvider(nullptr);
        Singleton::shared().selectedTaskDetails.reset();
        ServiceSimTest::TearDown();
    }
    TaskPtr taskWithMemo(qint64 jobId)
    {
        auto memo = field("Audio");
        memo->addedAudioArray = {sim.baseUrl() + "attachments/voice-note.m4a?X-Signature=77"};
        // Removes a copy left by an earlier run, since a local file would be played without a
        // download. The task returned is also the selected one, so a second call switches the open
        // task.
        QFile::remove(VoiceNoteView::localAudioPath(jobId, 1));
        return selectTask(jobId, 1, {field("Text"), memo});
    }
    std::shared_ptr<kit::AudioPlayerProvider> device;
};

TEST_F(VoiceNoteDownload, FetchesOnceKeepsItAndPlays)
{
    TaskPtr task = taskWithMemo(4711);
    SavedAudioTableViewCell row;
    row.sectionNo = 1;
    row.playPauseAction();
    // The flag and the disabled row are checked before any waiting, so they must be set within the
    // tap itself.
    EXPECT_TRUE(task->isAudioDownloading) << "status changes wait";
    EXPECT_TRUE(row.playPauseButton->isHidden());
    EXPECT_FALSE(row.takesTouches());
    ASSERT_TRUE(waitUntil([&] { return row.player != nullptr; }));
    EXPECT_FALSE(task->isAudioDownloading);
    const QString path = VoiceNoteView::localAudioPath(4711, 1);
    EXPECT_TRUE(path.endsWith("/DrovelAgent/4711_1.m4a")) << qPrintable(path);
    EXPECT_EQ(QFileInfo(path).size(), 14184);
    EXPECT_EQ(QUrl(task->customFieldArray->at(1)->addedLocalAudioArray.value(0)).toLocalFile(), path);
    EXPECT_TRUE(row.takesTouches());

    // Task 47 field 11 would share the joined name "47111.m4a"; it has a file of its own.
    TaskPtr other = taskWithMemo(47);
    EXPECT_NE(VoiceNoteView::localAudioPath(47, 11), VoiceNoteView::localAudioPath(4711, 1));
    (void)other;
}

TEST_F(VoiceNoteDownload, ADownloadBelongsToTheTaskItStartedFor)
{
    TaskPtr first = taskWithMemo(601);
    RecordingCollectionCell item;
    item.togglePlayback(1);
    EXPECT_FALSE(item.activityIndicator->isHidden());
    EXPECT_FALSE(item.playPauseButton->isHidden()) << "the glyph stays";
    // Selecting a second task while the file is on its way tests where the result lands: the path
    // and the field must come from the task held at the start, 601, and not from the one now
    // selected.
    TaskPtr second = taskWithMemo(602); // the agent opened another task meanwhile
    ASSERT_TRUE(waitUntil([&] { return !first->isAudioDownloading; }));
    kit::Dispatch::drainMain();
    EXPECT_TRUE(QFileInfo::exists(VoiceNoteView::localAudioPath(601, 1)));
    EXPECT_FALSE(QFileInfo::exists(VoiceNoteView::localAudioPath(602, 1)));
    EXPECT_TRUE(QUrl(first->customFieldArray->at(1)->addedLocalAudioArray.value(0)).isLocalFile());
    EXPECT_TRUE(second->customFieldArray->at(1)->addedLocalAudioArray.isEmpty());
    EXPECT_FALSE(item.player) << "nothing plays for a task no longer open";
    EXPECT_TRUE(item.takesTouches());
}

TEST_F(VoiceNoteDownload, AFailedOrOrphanedDownloadClearsTheFlag)
{
    TaskPtr task = taskWithMemo(603);
    sim.setFailure("attachments/voice-note.m4a", sim::Failure::serverError);
    {
        SavedAudioTableViewCell row;
        row.sectionNo = 1;
        row.playPauseAction();
        ASSERT_TRUE(waitUntil([&] { return !task->isAudioDownloading; }));
        kit::Dispatch::drainMain();
        EXPECT_FALSE(row.player);
        EXPECT_FALSE(row.playPauseButton->isHidden()) << "idle and usable";
        EXPECT_TRUE(row.takesTouches());
        EXPECT_FALSE(QFileInfo::exists(VoiceNoteView::localAudioPath(603, 1)));
    }
    // The failure is lifted, so this download can succeed. The flag has to clear even though the
    // row that started it is gone; left set, it would go on holding back status changes.
    sim.setFailure("attachments/voice-note.m4a", std::nullopt);
    auto *row = new SavedAudioTableViewCell;
    row->sectionNo = 1;
    row->playPauseAction();
    delete row; // the row went while the download ran
    ASSERT_TRUE(waitUntil([&] { return !task->isAudioDownloading; }));
}

// The recording is the task's: one fetched after its view has gone is still moved into the task's
// folder and recorded on the field, and no download is left behind.
TEST_F(VoiceNoteDownload, ARecordingFetchedAfterItsViewHasGoneIsKeptByTheTask)
{
    TaskPtr task = taskWithMemo(604);
    auto *row = new SavedAudioTableViewCell;
    row->sectionNo = 1;
    // The reply is held back until the row is deleted, which fixes an order that would otherwise
    // depend on timing. Answering afterwards must still move the file into place.
    ASSERT_TRUE(closeWhileHeld(
        sim, "attachments/voice-note.m4a", [&] { row->playPauseAction(); }, [&] { delete row; }, row));
    sim.answerHeldAsRoutes();
    ASSERT_TRUE(waitUntil([&] { return !task->isAudioDownloading; }));
    kit::Dispatch::drainMain();
    const QString path = VoiceNoteView::localAudioPath(604, 1);
    EXPECT_EQ(QFileInfo(path).size(), 14184);
    EXPECT_EQ(QUrl(task->customFieldArray->at(1)->addedLocalAudioArray.value(0)).toLocalFile(), path);
    // An empty list shows that the temporary file was moved and not just copied.
    EXPECT_EQ(QDir(kit::Paths::tmp()).entryList({"download-*"}, QDir::Files), QStringList());
}

} // namespace
} // namespace drovel::test
