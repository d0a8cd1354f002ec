/*
 * Drives two ways to record a voice note, holding the microphone in a table row and a panel with
 * start, pause and stop buttons, against a recorder provider the test controls. A press, slide or
 * click goes in, the queue is drained or the clock moved, and the delegates' calls, labels and
 * made files are compared. One receiver implements both delegates, and the panel's fixture builds
 * on the row's. Files are named after the job id and field index, so the fixture selects the task
 * before anything records.
 */
#include "AttachmentFixture.h"

#include "attachments/AudioTableViewCell.h"
#include "attachments/RecordingView.h"
#include "attachments/SaveAudioDelegate.h"
#include "attachments/VoiceNoteView.h"
#include "support/TestEnvironment.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Paths.h"
#include "kit/media/AudioRecorder.h"
#include "kit/ui/ImageView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using State = kit::GestureRecognizer::State;

// One list takes the calls of both interfaces, so their order can be compared as a whole. Flags
// print as 0 or 1: "stopped 1" means stopped by the button, "stopped 0" a stop from elsewhere.
struct Receiver : SaveAudioDelegate, RecordingDelegate {
    QStringList calls;
    void audioRecordingDiscarded(int section) override { calls << QStringLiteral("discarded %1").arg(section); }
    void audioRecordingSaved(const QUrl &url, int section) override
    {
        calls << QStringLiteral("saved %1 %2").arg(url.fileName()).arg(section);
    }
    void recordingStopped(bool byButton) override { calls << QStringLiteral("stopped %1").arg(byButton); }
    void recordingStarted() override { calls << QStringLiteral("started"); }
    void recordingFailedToStart() override { calls << QStringLiteral("failed"); }
    void recordingPauseChanged(bool recording) override { calls << QStringLiteral("pause %1").arg(recording); }
};

class VoiceRecording : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Clock::useManual();
        device = std::make_shared<kit::AudioRecorderProvider>();
        kit::AudioRecorder::setProvider(device);
        selectTask(4711, 1, {field("Text"), field("Text"), field("Audio")});
        // Counts the requests to stop players. The callback captures this, so TearDown must remove
        // the observer before the fixture is destroyed.
        kit::NotificationCenter::defaultCenter().addObserver(this, VoiceNoteView::stopAudioNotification,
                                                             [this](const kit::Notification &) { ++stops; });
        cell.sectionIndex = 2;
        cell.saveAudioDelegate = &receiver;
        cell.resize(375, 64);
        cell.setUpCell();
        clearBanner();
    }
    void TearDown() override
    {
        kit::NotificationCenter::defaultCenter().removeObserver(this);
        kit::AudioRecorder::setProvider(nullptr);
        Singleton::shared().selectedTaskDetails.reset();
        kit::Clock::useSystem();
    }
    // Hold the mic until the recorder runs.
    void holdToRecord()
    {
        cell.pressActionWithTap(State::began);
        // The press has to last before recording starts; half a second covers that wait, and
        // draining runs what was queued.
        kit::Clock::advance(0.5);
        kit::Dispatch::drainMain();
    }
    void release()
    {
        cell.pressActionWithTap(State::ended);
        kit::Dispatch::drainMain();
    }
    std::shared_ptr<kit::AudioRecorderProvider> device;
    Receiver receiver;
    AudioTableViewCell cell;
    int stops = 0;
};

TEST_F(VoiceRecording, HoldRecordsAndReleaseHandsTheFileOver)
{
    const int vibrations = kit::Device::vibrationCount();
    holdToRecord();
    EXPECT_EQ(kit::Device::vibrationCount(), vibrations + 1);
    ASSERT_EQ(device->madeFiles.size(), 1);
    EXPECT_EQ(device->madeFiles.first(), kit::Paths::documents() + "/DrovelAgent/Recordings/4711_2.m4a") << "the agent's folder";
    EXPECT_EQ(stops, 1) << "players stop";
    EXPECT_EQ(cell.placeholderLabel->text(), slideToCancelText());
    EXPECT_EQ(cell.micScale(), 1.25);
    // 3665 seconds are 1 h 1 min 5 s, of which the row shows 01:05. The extra 0.05 keeps the check
    // clear of the exact second.
    kit::Clock::advance(3665.05);
    EXPECT_EQ(cell.timerLabel->text(), "01:05") << "whole hours dropped";
    release();
    EXPECT_EQ(receiver.calls, QStringList{"saved 4711_2.m4a 2"});
    kit::Clock::advance(0.5);
    EXPECT_EQ(cell.placeholderLabel->text(), tapAndHoldTheMicText());
    EXPECT_TRUE(cell.timerLabel->text().isEmpty());
    EXPECT_FALSE(cell.isRecording);
    EXPECT_FALSE(cell.timer);
}

TEST_F(VoiceRecording, TheFiveMegabyteLimit)
{
    // The limit is exclusive: 4,999,999 bytes are handed over, 5,000,000 give a banner and no
    // call. The half second after release lets the row return to rest before the next pass.
    for (const qint64 size : {qint64(4'999'999), qint64(5'000'000)}) {
        receiver.calls.clear();
        device->fileBytes = QByteArray(size, 'a');
        holdToRecord();
        release();
        kit::Clock::advance(0.5);
        const bool handed = size < 5'000'000;
        EXPECT_EQ(receiver.calls.size(), handed ? 1 : 0) << size;
        EXPECT_EQ(bannerText(), handed ? QString() : fileSize5MBText()) << size;
        clearBanner();
    }
}

TEST_F(VoiceRecording, ASlideStopsAtOnceAndPastTheMiddleDiscards)
{
    holdToRecord();
    kit::Clock::advance(2);
    cell.panActionWithPan(State::changed, -40);
    EXPECT_FALSE(cell.audioRecorder) << "the recording ends as the finger moves";
    EXPECT_FALSE(cell.timer);
    EXPECT_EQ(cell.micTranslation(), -40);
    cell.panActionWithPan(State::changed, -150);
    // The row is 375 wide, so half is 187.5: -150 is followed, -200 is past it and leaves the mic
    // at -150. Letting go there discards, and the release that follows must not save as well.
    cell.panActionWithPan(State::changed, -200); // past the middle: the mic stays there
    EXPECT_EQ(cell.micTranslation(), -150);
    cell.panActionWithPan(State::ended, -200);
    EXPECT_EQ(receiver.calls, QStringList{"discarded 2"});
    EXPECT_EQ(cell.timerLabel->text(), "00:00");
    release();
    kit::Clock::advance(1);
    EXPECT_EQ(receiver.calls, QStringList{"discarded 2"}) << "nothing handed over after a discard";

    receiver.calls.clear();
    holdToRecord();
    cell.panActionWithPan(State::changed, -20);
    // At -20 the slide has ended the recording but not crossed the middle, so letting go still
    // saves the file.
    cell.panActionWithPan(State::ended, -20); // released short of the middle
    release();
    EXPECT_EQ(receiver.calls, QStringList{"saved 4711_2.m4a 2"});
}

TEST_F(VoiceRecording, PermissionAndRecorderFailures)
{
    device->permission = kit::AudioRecorder::Permission::undetermined;
    device->grantsPermission = true;
    holdToRecord();
    // Answering the permission question uses up the press, even when the answer is yes: recording
    // waits for a new hold.
    EXPECT_TRUE(device->madeFiles.isEmpty()) << "a yes records with the next press";
    release();
    device->permission = kit::AudioRecorder::Permission::granted;
    holdToRecord();
    EXPECT_EQ(device->madeFiles.size(), 1);
    // A second start while a recorder exists must neither make a file nor post another stop, so
    // both counts stay at 1.
    cell.startRecording();
    EXPECT_EQ(device->madeFiles.size(), 1) << "no second recorder while one runs";
    EXPECT_EQ(stops, 1);
    release();
    receiver.calls.clear();

    device->permission = kit::AudioRecorder::Permission::denied;
    device->grantsPermission = false;
    holdToRecord();
    kit::Dispatch::drainMain();
    EXPECT_EQ(bannerText(), permitAudioText());
    release();
    clearBanner();

    // A reused row whose recorder cannot be made hands over nothing of its earlier file.
    device->permission = kit::AudioRecorder::Permission::granted;
    device->canRecord = false;
    holdToRecord();
    EXPECT_FALSE(bannerText().isEmpty()) << "the reason shows";
    EXPECT_EQ(cell.timerLabel->text(), "00:00");
    EXPECT_EQ(stops, 1) << "no stop posted for a recorder never made";
    release();
    EXPECT_TRUE(receiver.calls.isEmpty());
}

TEST_F(VoiceRecording, RightToLeftMirrorsTheRow)
{
    // The direction is set before the row is built and is global to the application, so it has to
    // be put back for the tests that follow.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    AudioTableViewCell rtl;
    rtl.setUpCell();
    EXPECT_TRUE(rtl.placeholderLabel->alignment() & Qt::AlignRight);
    EXPECT_EQ(rtl.rightArrow->image(), Singleton::shared().imageFromBundle("rightArrowLarge").mirrored(true, false));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Reuses the row fixture's clock, provider, selected task and receiver; the panel records for the
// same field, index 2.
class RecordingPanel : public VoiceRecording {
protected:
    void SetUp() override
    {
        VoiceRecording::SetUp();
        panel.delegate = &receiver;
        panel.sectionIndex = 2;
    }
    void tapMic()
    {
        panel.micButton->click();
        kit::Dispatch::drainMain();
    }
    RecordingView panel;
};

TEST_F(RecordingPanel, PauseAndResumeContinueTheTime)
{
    tapMic();
    EXPECT_EQ(receiver.calls, QStringList{"started"});
    EXPECT_EQ(device->madeFiles.size(), 1);
    EXPECT_FALSE(panel.micButton->isEnabled());
    EXPECT_EQ(RecordingView::imageName(panel.pausePlayButton), "pause");
    EXPECT_EQ(panel.recordingStatusLabel->text(), recordingAudioText());
    kit::Clock::advance(5.05);
    panel.pausePlayButton->click();
    EXPECT_EQ(panel.timerLabel->text(), "00:00:05");
    EXPECT_EQ(RecordingView::imageName(panel.pausePlayButton), "resumeRecording");
    EXPECT_EQ(panel.recordingStatusLabel->text(), recordingPausedText());
    // Ten paused seconds are left out: 5.05 + 1.05 = 6.10, shown as 00:00:06.
    kit::Clock::advance(10);
    panel.pausePlayButton->click();
    kit::Clock::advance(1.05);
    EXPECT_EQ(panel.timerLabel->text(), "00:00:06") << "paused time does not count";
    EXPECT_EQ(device->madeFiles.size(), 1) << "a resume continues the same file";
    EXPECT_EQ(receiver.calls, (QStringList{"started", "pause 0", "pause 1"}));
    // Unlike the row's label, this one keeps hours: 3725 = 3600 + 2 x 60 + 5.
    EXPECT_EQ(RecordingView::hourMinuteSecondText(3725), "01:02:05");

    panel.stopButton->click();
    EXPECT_EQ(panel.recordingStatusLabel->text(), recordingStoppedText());
    EXPECT_FALSE(panel.micButton->isEnabled()) << "until the host resets the panel";
    EXPECT_FALSE(panel.stopButton->isEnabled());
    EXPECT_EQ(receiver.calls.last(), "stopped 1");
    // The list is indexed by section: a recording for section 2 needs three entries, and its
    // address sits at position 2.
    ASSERT_EQ(panel.audioURL.size(), 3);
    bool complete = false;
    panel.whenFileComplete([&] { complete = true; });
    kit::Dispatch::drainMain();
    EXPECT_TRUE(complete);
    EXPECT_EQ(panel.audioURL.at(2)->fileName(), "4711_2.m4a");
}

TEST_F(RecordingPanel, TheHostResetAndFailedStarts)
{
    EXPECT_TRUE(panel.audioURL.isEmpty()) << "a confirm without a recording finds nothing";
    tapMic();
    panel.pauseRecording();
    panel.timerLabel->setText("00:00:00");
    // Passing false is the host's reset: it releases the recorder and leaves the mic enabled,
    // whereas the stop button keeps the mic disabled until such a reset.
    panel.stopRecording(false);
    EXPECT_FALSE(panel.audioRecorder) << "the kept recorder is released";
    EXPECT_TRUE(panel.micButton->isEnabled());
    EXPECT_EQ(receiver.calls.last(), "stopped 0");
    tapMic();
    EXPECT_EQ(device->madeFiles.size(), 2) << "a new recording replaces the file";
    panel.stopRecording(false);

    receiver.calls.clear();
    device->canRecord = false;
    tapMic();
    // The start is announced before the recorder is known to work, so a failure has to take it
    // back: "stopped 0" undoes "started" and "failed" gives the outcome.
    EXPECT_EQ(receiver.calls, (QStringList{"started", "stopped 0", "failed"}));
    EXPECT_TRUE(panel.micButton->isEnabled()) << "the panel stays idle";
    EXPECT_FALSE(panel.timer);
    EXPECT_TRUE(panel.audioURL.isEmpty()) << "no earlier file handed over";
    EXPECT_EQ(RecordingView::imageName(panel.pausePlayButton), "pauseInactive");
}

} // namespace
} // namespace drovel::test
