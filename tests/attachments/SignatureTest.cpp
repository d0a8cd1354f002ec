/*
 * Plays strokes, taps and button presses into the signature popup and checks the buttons, the
 * stored image and the calls its delegate gets. A finished stroke arms Done, which writes the
 * picture to an image file and reports its name; after mere taps, Done cancels. The derived
 * fixture turns the same popup into a voice note recorder, backed by a provider whose file
 * contents the test sets. Both depend on the task selected in Singleton, since file names begin
 * with its job id.
 */
#include "AttachmentFixture.h"

#include "attachments/RecordingView.h"
#include "attachments/SignatureView.h"
#include "support/TestEnvironment.h"
#include "util/ImageCache.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/media/AudioRecorder.h"
#include "kit/ui/Animation.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using Stroke = SignaturView::Stroke;

struct Owner : SignatureDelegate {
    QStringList calls;
    QImage image;
    void signatureCancelled() override { calls << "cancelled"; }
    void signatureSaved(const QString &name, const QImage &saved, ImageType type, int index) override
    {
        calls << QStringLiteral("saved %1 %2 %3").arg(name).arg(int(type)).arg(index);
        image = saved;
    }
    void recordingResetRequested(int index) override { calls << QStringLiteral("reset %1").arg(index); }
    void audioRecorded(const QUrl &url, int tag) override { calls << QStringLiteral("audio %1 %2").arg(url.fileName()).arg(tag); }
};

void drawStroke(SignaturView *pad)
{
    // The changed points zigzag: x runs from 35 to 155 in steps of 15 while y alternates between
    // 70 and 40, after a start at 20,40 and before an end at 180,50.
    pad->pan(Stroke::began, {20, 40});
    for (int i = 1; i <= 9; ++i)
        pad->pan(Stroke::changed, {20.0 + i * 15, 40.0 + (i % 2) * 30});
    pad->pan(Stroke::ended, {180, 50});
}

class Signature : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Animation::setEnabled(false);
        task = selectTask(4711, 1, {field("Text"), field("Signature")});
        // The slashes and dots would climb out of the image folder if the label went into a file
        // name unchanged.
        task->customFieldArray->at(1)->label = "Manager/../../Sign";
        popup.delegate = &owner;
        popup.resize(375, 812);
    }
    void TearDown() override
    {
        kit::Animation::setEnabled(true);
        Singleton::shared().selectedTaskDetails.reset();
    }
    TaskPtr task;
    Owner owner;
    SignatureView popup;
};

TEST_F(Signature, TapsAloneLeaveOnlyCancel)
{
    popup.imageType = ImageType::signatureImage;
    popup.signaturePlace->tap({30, 30});
    popup.signaturePlace->tap({60, 30});
    // Taps do leave marks in the path, yet they do not count as a signature: Done still reads as
    // cancel and no file is written.
    EXPECT_FALSE(popup.signaturePlace->path.isEmpty());
    EXPECT_EQ(popup.doneButton->text(), cancelCapText());
    popup.doneAction();
    EXPECT_EQ(owner.calls, QStringList{"cancelled"});
    EXPECT_FALSE(QFileInfo::exists(Singleton::imageFilePath("4711_Signature.png")));
}

TEST_F(Signature, AStrokeIsStoredAsASmallJpegAndReplacesTheLast)
{
    popup.imageType = ImageType::signatureImage;
    drawStroke(popup.signaturePlace);
    EXPECT_TRUE(popup.isDoneSelected());
    EXPECT_EQ(kit::View::alpha(popup.resetButton), 1);
    EXPECT_EQ(popup.signaturePlace->ctr, 0);
    popup.doneAction();
    ASSERT_EQ(owner.calls, QStringList{"saved 4711_Signature.png 6 -1"});
    EXPECT_EQ(owner.image.size(), QSize(popup.signaturePlace->width(), popup.signaturePlace->height() - 2));
    QFile file(Singleton::imageFilePath("4711_Signature.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\xFF\xD8")) << "JPEG under the .png name";
    EXPECT_EQ(kit::View::cornerRadius(popup.signaturePlace), 0) << "flattened for the picture";

    // A small image is planted under the same name, so that the second save has a cached copy to
    // drop. If it survived, a lookup by name could still return the earlier picture.
    ImageCache::shared().setObject("4711_Signature.png", QImage(2, 2, QImage::Format_RGB32));
    popup.doneAction();
    EXPECT_FALSE(ImageCache::shared().object("4711_Signature.png")) << "the cached copy goes with the old file";

    SignatureView empty;
    empty.delegate = &owner;
    empty.imageType = ImageType::signatureImage;
    empty.updateSignatureButtons(false);
    owner.calls.clear();
    empty.doneAction();
    EXPECT_TRUE(owner.calls.isEmpty()) << "selected with nothing drawn: only flattened";
    EXPECT_EQ(kit::View::borderWidth(empty.signaturePlace), 0);
}

TEST_F(Signature, AFieldLabelCannotLeaveTheImageFolder)
{
    // SignatureImage and signatureImage are different enumerators that differ in one capital: this
    // one is reported as 7 and goes with the field chosen by customSignatureIndex, the other as 6,
    // here with index -1.
    popup.imageType = ImageType::SignatureImage;
    popup.customSignatureIndex = 1;
    drawStroke(popup.signaturePlace);
    popup.doneAction();
    ASSERT_EQ(owner.calls.size(), 1);
    // Takes the second word of the call, which is the file name; it relies on the name holding no
    // space.
    const QString name = owner.calls.first().section(' ', 1, 1);
    EXPECT_FALSE(name.contains('/')) << qPrintable(name);
    EXPECT_TRUE(name.startsWith("4711_") && name.endsWith("_Signature.png")) << qPrintable(name);
    EXPECT_TRUE(owner.calls.first().endsWith(" 7 1"));
    EXPECT_TRUE(QFileInfo::exists(Singleton::imageFilePath(name)));
}

TEST_F(Signature, ASavedSignatureShowsLocked)
{
    QImage saved(40, 20, QImage::Format_RGB32);
    saved.fill(Qt::blue);
    saved.save(Singleton::imageFilePath("kept.png"), "PNG");
    task->customFieldArray->at(1)->addedSignatureArray = {"kept.png"};
    popup.imageType = ImageType::SignatureImage;
    popup.customSignatureIndex = 1;
    popup.loadSavedSignature();
    EXPECT_FALSE(popup.signatureImageView->isHidden());
    EXPECT_EQ(popup.signatureImageView->image().size(), QSize(40, 20));
    EXPECT_FALSE(popup.signaturePlace->takesTouches());
    EXPECT_EQ(kit::View::alpha(popup.doneButton), 0);
    EXPECT_EQ(kit::View::alpha(popup.resetButton), 1);

    // Reset lifts the lock: the stored picture is hidden and the pad takes strokes again.
    popup.resetAction();
    EXPECT_TRUE(popup.signatureImageView->isHidden());
    EXPECT_TRUE(popup.signaturePlace->takesTouches());

    task->jobStatus = 2;
    SignatureView finished;
    finished.imageType = ImageType::SignatureImage;
    finished.customSignatureIndex = 1;
    finished.loadSavedSignature();
    EXPECT_EQ(kit::View::alpha(finished.resetButton), 0) << "a finished task's signature shows no buttons";
    EXPECT_EQ(kit::View::alpha(finished.cancelButton), 0);

    // The address test looks for "http" anywhere; anything else is a file name.
    task->customFieldArray->at(1)->addedSignatureArray = {"sig-http-copy.png"};
    SignatureView named;
    named.imageType = ImageType::SignatureImage;
    named.customSignatureIndex = 1;
    named.loadSavedSignature();
    EXPECT_EQ(named.signatureImageView->image(), Singleton::shared().imageFromBundle("imagePlaceholder"));
}

class VoiceNotePopup : public Signature {
protected:
    void SetUp() override
    {
        Signature::SetUp();
        // Clock and provider are replaced before showRecordingView, so both are in place when the
        // panel appears. The tag and the view index are both 1, which comes back in "reset 1" and
        // in the file name 4711_1.m4a.
        kit::Clock::useManual();
        device = std::make_shared<kit::AudioRecorderProvider>();
        kit::AudioRecorder::setProvider(device);
        popup.setDoneTag(1);
        popup.showRecordingView(1);
        popup.isRecordingFlow = true;
    }
    void TearDown() override
    {
        kit::AudioRecorder::setProvider(nullptr);
        kit::Clock::useSystem();
        Signature::TearDown();
    }
    void record()
    {
        // Draining the queue lets the start set off by the click finish before the clock moves on
        // by two seconds.
        popup.recordingView->micButton->click();
        kit::Dispatch::drainMain();
        kit::Clock::advance(2);
    }
    std::shared_ptr<kit::AudioRecorderProvider> device;
};

TEST_F(VoiceNotePopup, ResetWhileRecordingPausesAndNamesTheField)
{
    ASSERT_TRUE(popup.recordingView);
    EXPECT_EQ(popup.resetButton->text(), selectFileCapText());
    EXPECT_EQ(kit::View::alpha(popup.doneButton), 0);
    record();
    EXPECT_EQ(popup.titleLabel->text(), recordingAudioText());
    popup.resetAction();
    EXPECT_EQ(owner.calls, QStringList{"reset 1"}) << "the audio field's index, not 0";
    EXPECT_TRUE(popup.recordingView->audioRecorder) << "paused, not discarded";
    EXPECT_EQ(popup.titleLabel->text(), recordingPausedText());
}

TEST_F(VoiceNotePopup, TheFiveMegabyteLimitOnConfirm)
{
    // The limit is exclusive: 5,000,000 bytes are refused with a banner, 4,999,999 go through. The
    // refused size comes first, so the second pass also shows that the popup can record again
    // after a refusal.
    for (const qint64 size : {qint64(5'000'000), qint64(4'999'999)}) {
        owner.calls.clear();
        clearBanner();
        device->fileBytes = QByteArray(size, 'a');
        popup.resetRecording();
        record();
        popup.recordingView->stopButton->click();
        EXPECT_EQ(popup.resetButton->text(), resetCapText());
        popup.doneAction();
        kit::Dispatch::drainMain();
        if (size == 5'000'000) {
            EXPECT_TRUE(owner.calls.isEmpty());
            EXPECT_EQ(bannerText(), fileSize5MBText());
        } else {
            EXPECT_EQ(owner.calls, QStringList{"audio 4711_1.m4a 1"});
        }
    }
}

} // namespace
} // namespace drovel::test
