// Signatures and voice notes: the capture views over the detail, a saved signature's way to the
// platform (or the device), a recording's upload and a voice note's removal.
#include "detail/DetailController.h"

#include "attachments/SignatureView.h"
#include "widgets/CustomSlider.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "model/CustomFields.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QFileInfo>

namespace drovel {

namespace {
void stopAudio(const DetailController *screen)
{
    kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio, {}, screen);
}
} // namespace

// ---- The capture views ----

void DetailController::showSignatureView(ImageType type, int index)
{
    endEditing();
    stopAudio(this);
    // Tested after editing and audio have been stopped, so both happen even when a pad already
    // exists and is kept.
    if (signatureView)
        return;
    auto *pad = kit::Nib::loadFirst<SignatureView>(QStringLiteral("SignatureView"));
    if (!pad)
        return;
    pad->setParent(view());
    pad->delegate = this;
    pad->imageType = type;
    pad->customSignatureIndex = index;
    // The pad is built out of sight, transparent here and lowered beneath its siblings below.
    // revealCaptureView() undoes both.
    kit::View::setAlpha(pad, 0);
    pad->setGeometry(view()->rect());
    pad->loadSavedSignature();
    pad->isRecordingFlow = false;
    pad->show();
    pad->lower();
    signatureView = pad;
}

void DetailController::showAudioRecorder(int fieldIndex)
{
    endEditing();
    // Unlike in showSignatureView(), this test precedes stopAudio(): asking again while a recorder
    // exists posts no stop notification.
    if (audioView)
        return;
    stopAudio(this);
    // The recorder comes from the same nib and class as the signature pad; showRecordingView() and
    // isRecordingFlow set it apart.
    auto *panel = kit::Nib::loadFirst<SignatureView>(QStringLiteral("SignatureView"));
    if (!panel)
        return;
    panel->setParent(view());
    panel->delegate = this;
    panel->setDoneTag(fieldIndex);
    kit::View::setAlpha(panel, 0);
    panel->setGeometry(view()->rect());
    panel->showRecordingView(fieldIndex);
    panel->isRecordingFlow = true;
    panel->show();
    panel->lower();
    audioView = panel;
}

void DetailController::revealCaptureView()
{
    // Either view may be absent, so each is tested. Whichever exist are made opaque and raised,
    // then the navigation is hidden and the status controls are told to drop.
    for (QWidget *capture : {static_cast<QWidget *>(signatureView.data()), static_cast<QWidget *>(audioView.data())})
        if (capture) {
            kit::View::setAlpha(capture, 1);
            capture->raise();
        }
    if (navigation)
        kit::View::setAlpha(navigation, 0);
    statusControls->dropForCapture(true);
}

void DetailController::concealCaptureView()
{
    // Concealing changes only the opacity. The views live on and their pointers stay set, so a
    // later showSignatureView() or showAudioRecorder() returns early while its view exists.
    for (QWidget *capture : {static_cast<QWidget *>(signatureView.data()), static_cast<QWidget *>(audioView.data())})
        if (capture)
            kit::View::setAlpha(capture, 0);
    if (navigation)
        kit::View::setAlpha(navigation, 1);
    statusControls->dropForCapture(false);
}

// ---- What the capture views report ----

void DetailController::signatureCancelled() { restoreDetailScroll(); }

void DetailController::signatureSaved(const QString &fileName, const QImage &image, ImageType type, int index)
{
    const TaskPtr task = taskForChange();
    if (!task)
        return;
    // The two enumerators differ only in the case of their first letter. SignatureImage is stored
    // under the given index, while signatureImage below is the signature of the task itself and
    // ignores the index; any other type is dropped.
    if (type == ImageType::SignatureImage) {
        uploads->saveSignature(index, fileName, image);
        return;
    }
    if (type != ImageType::signatureImage)
        return;
    kit::Analytics::logEvent(QStringLiteral("signature_done"), {});
    kit::CrashReports::logCustomEvent(QStringLiteral("signature_done"), {});
    uploads->saveTaskSignature(task, fileName, image);
}

void DetailController::recordingResetRequested(int fieldIndex) { confirmRecordingDiscard(fieldIndex); }

void DetailController::confirmRecordingDiscard(int fieldIndex)
{
    // The section is reloaded before the question is shown, so this happens whichever button is
    // chosen.
    if (model)
        model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
    auto *alert = new kit::AlertController(QString(), discardRecordingText());
    QPointer<DetailController> self(this);
    alert->addAction(kit::AlertAction(okButtonText(), kit::AlertAction::Style::normal, [self, fieldIndex](const kit::AlertAction &) {
        if (self)
            self->discardRecording(fieldIndex);
    }));
    // Cancel has no handler, so the recording stays as it is; only the OK action reaches
    // discardRecording().
    alert->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::normal));
    present(alert, true);
}

void DetailController::discardRecording(int fieldIndex)
{
    // The recorder is reset first, so that the section reloaded next is drawn after the recording
    // has been dropped. The panel itself is kept.
    if (audioView)
        audioView->resetRecording();
    if (model)
        model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
}

void DetailController::audioRecorded(const QUrl &fileURL, int tag) { uploads->uploadAudio(fileURL, tag); }

} // namespace drovel
