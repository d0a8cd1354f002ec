// Signatures and voice notes: the capture views over the detail, a saved signature's way to the
// platform (or the device), a recording's upload and a voice note's removal.
#include "detail/DetailController.h"

#include "attachments/SignatureView.h"
#include "detail/CustomSlider.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "net/ObjectStorageUpload.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/AuxillaryImages.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QFileInfo>
#include <QThreadPool>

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
    if (signatureView)
        return;
    auto *pad = kit::Nib::loadFirst<SignatureView>(QStringLiteral("SignatureView"));
    if (!pad)
        return;
    pad->setParent(view());
    pad->delegate = this;
    pad->imageType = type;
    pad->customSignatureIndex = index;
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
    if (audioView)
        return;
    stopAudio(this);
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
    for (QWidget *capture : {static_cast<QWidget *>(signatureView.data()), static_cast<QWidget *>(audioView.data())})
        if (capture) {
            kit::View::setAlpha(capture, 1);
            capture->raise();
        }
    if (navigation)
        kit::View::setAlpha(navigation, 0);
    const double buttonDrop = positiveStatusButton ? kit::View::frame(positiveStatusButton).height() : 0;
    for (QWidget *control : {static_cast<QWidget *>(positiveStatusButton.data()), static_cast<QWidget *>(negativeStatusButton.data()),
                             static_cast<QWidget *>(moreOptionButton.data())})
        if (control)
            kit::View::setTranslation(control, {0, buttonDrop});
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    if (slider && task && task->sliderOptionalField && task->sliderOptionalField->value == 1)
        kit::View::setTranslation(slider, {0, sliderHeight + bottomInset()});
}

void DetailController::concealCaptureView()
{
    for (QWidget *capture : {static_cast<QWidget *>(signatureView.data()), static_cast<QWidget *>(audioView.data())})
        if (capture)
            kit::View::setAlpha(capture, 0);
    if (navigation)
        kit::View::setAlpha(navigation, 1);
    for (QWidget *control : {static_cast<QWidget *>(positiveStatusButton.data()), static_cast<QWidget *>(negativeStatusButton.data()),
                             static_cast<QWidget *>(moreOptionButton.data())})
        if (control)
            kit::View::setTranslation(control, {0, 0});
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    if (slider && task && task->sliderOptionalField && task->sliderOptionalField->value == 1)
        kit::View::setTranslation(slider, {0, 0});
}

// ---- What the capture views report ----

void DetailController::signatureCancelled() { restoreDetailScroll(); }

void DetailController::signatureSaved(const QString &fileName, const QImage &image, ImageType type, int index)
{
    const TaskPtr task = taskForChange();
    if (!task)
        return;
    auto &store = DatabaseManager::shared();
    if (type == ImageType::SignatureImage) {
        const CustomFieldsPtr field = customField(index);
        if (!field)
            return;
        ActivityIndicator::show();
        // The earlier signature, if it never left, must not be sent after this one.
        if (!field->addedSignatureArray.isEmpty()) {
            store.deletePendingImage(fileName);
            field->addedSignatureArray.clear();
        }
        const bool online = IJReachability::isConnectedToNetwork();
        const std::optional<FieldUpload> upload = addFieldImage(FieldImageKind::signature, index, fileName, image, QString());
        // The overlay stays until the signature has been sent or kept.
        writePicture(fileName, image,
                     answerOrSettle(
                         this,
                         [upload, online](DetailController &screen) {
                             if (upload)
                                 screen.sendFieldImage(FieldImageKind::signature, *upload, online);
                         },
                         [upload, online] {
                             if (upload)
                                 sendFieldImageWithoutScreen(FieldImageKind::signature, *upload, online);
                         }));
        return;
    }
    if (type != ImageType::signatureImage)
        return;
    ActivityIndicator::show();
    kit::Analytics::logEvent(QStringLiteral("signature_done"), {});
    kit::CrashReports::logCustomEvent(QStringLiteral("signature_done"), {});
    const auto entry = std::make_shared<TaskHistory>(QJsonObject{{QStringLiteral("description"), fileName}});
    if (!task->addedSignatureArray)
        task->addedSignatureArray = QList<TaskHistoryPtr>();
    if (!task->addedSignatureArray->isEmpty()) {
        store.deletePendingImage(fileName);
        task->addedSignatureArray->removeLast();
    }
    task->addedSignatureArray->append(entry);
    // The pass starts off the main thread; everything it reports comes back to it.
    QPointer<DetailController> self(this);
    QThreadPool::globalInstance()->start([self, image, fileName] {
        kit::Dispatch::main([self, image, fileName] {
            if (self)
                self->syncBeforeSignatureUpload(image, fileName);
        });
    });
}

void DetailController::syncBeforeSignatureUpload(const QImage &image, const QString &fileName)
{
    if (!IJReachability::isConnectedToNetwork()) {
        keepUploadOffline(fileName, QStringLiteral("signature_image_added"), QString());
        return;
    }
    PendingItem item;
    item.kind = ADDED_DETAILS_TYPE::signature_image_added;
    item.image = image;
    item.imagePath = fileName;
    offlineModel->syncUnsyncedTasksAfterSignature(detailHandlers(item));
}

void DetailController::onSignatureSyncFinished(bool success, const QImage &image, const QString &fileName)
{
    PendingItem item;
    item.kind = ADDED_DETAILS_TYPE::signature_image_added;
    item.image = image;
    item.imagePath = fileName;
    reportDetailSync(success, item);
}

void DetailController::recordingResetRequested(int fieldIndex) { confirmRecordingDiscard(fieldIndex); }

void DetailController::confirmRecordingDiscard(int fieldIndex)
{
    if (model)
        model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
    auto *alert = new kit::AlertController(QString(), discardRecordingText());
    QPointer<DetailController> self(this);
    alert->addAction(kit::AlertAction(okButtonText(), kit::AlertAction::Style::normal, [self, fieldIndex](const kit::AlertAction &) {
        if (self)
            self->discardRecording(fieldIndex);
    }));
    alert->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::normal));
    present(alert, true);
}

void DetailController::discardRecording(int fieldIndex)
{
    if (audioView)
        audioView->resetRecording();
    if (model)
        model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
}

void DetailController::audioRecorded(const QUrl &fileURL, int tag) { uploadCustomFieldAudio(fileURL, tag); }

// ---- A voice note's upload ----

void DetailController::uploadRecordedAudio(const QUrl &fileURL, const QByteArray &bytes, const FieldUpload &upload,
                                           QPointer<DetailController> self)
{
    uploadToS3(std::nullopt, std::nullopt, bytes, QFileInfo(fileURL.path()).suffix(), QString(), false, false, 0,
               [self, upload, fileURL](bool success, const QString &address, int) {
                   kit::Dispatch::main([self, success, address, upload, fileURL] {
                       saveUploadedAudioField(self, success, address, upload, fileURL);
                   });
               });
}

void DetailController::saveUploadedAudioField(QPointer<DetailController> screen, bool success, const QString &address,
                                              const FieldUpload &upload, const QUrl &fileURL)
{
    if (!success) {
        // As for documents and signatures: the agent hears of it and the note is gone from the field.
        handleAudioFieldUploadReply(screen, {{replyKey::status, 0}}, upload.target, fileURL);
        return;
    }
    if (!upload.target.task || !upload.target.field)
        return;
    NetworkingHelper::shared().updateCustomFieldAttachment(
        upload.target.field, upload.target.task->jobId.value_or(0), false, address, upload.conditional,
        [screen, target = upload.target, fileURL](bool, const QJsonObject &reply) {
            handleAudioFieldUploadReply(screen, reply, target, fileURL);
        });
}

void DetailController::handleAudioFieldUploadReply(const QJsonObject &reply, int fieldIndex, const QUrl &fileURL)
{
    handleAudioFieldUploadReply(this, reply, fieldTarget(fieldIndex), fileURL);
}

void DetailController::handleAudioFieldUploadReply(QPointer<DetailController> screen, const QJsonObject &reply,
                                                   const FieldTarget &target, const QUrl &fileURL)
{
    const bool drawn = screen && screen->shows(target);
    if (drawn && screen->audioView)
        screen->audioView->setEnabled(true);
    ActivityIndicator::hide();
    const CustomFieldsPtr field = target.field;
    if (!field)
        return;
    const std::optional<qint64> status = json::wholeNumber(reply, replyKey::status);
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    if (status == 200) {
        const QJsonValue data = reply.value(replyKey::data);
        if (!data.isString())
            return;
        field->fleetData = data.toString();
        field->addedAudioArray = {data.toString()};
        field->addedLocalAudioArray = {fileURL.toString()};
        if (drawn)
            screen->restoreDetailScroll();
    } else if (status == 101) {
        if (screen)
            screen->showSessionExpiredAlert(message.isEmpty() ? invalidAccessTokenText() : message);
    } else {
        field->addedAudioArray.clear();
        field->addedLocalAudioArray.clear();
        Singleton::shared().showErrorMessage(message.isEmpty() ? somethingWrongTryAgainText() : message, ERROR_TYPE::error);
        if (drawn)
            screen->restoreDetailScroll();
    }
}

// ---- A voice note's removal ----

void DetailController::deleteAudioField(int fieldIndex)
{
    const FieldTarget target = fieldTarget(fieldIndex);
    if (!target.task)
        return;
    target.task->isAudioDownloading = true;
    target.task->errorStringForAudio = audioDeletingText();
    NetworkingHelper::shared().updateCustomFieldAttachment(
        fieldIndex, target.task->jobId.value_or(0), true, QString(), conditionalFieldData(sectionOf(fieldIndex)),
        answerOrSettle(
            this,
            [target](DetailController &screen, bool, const QJsonObject &reply) {
                screen.onAudioFieldDeleteResponse(reply, target);
            },
            [target](bool, const QJsonObject &reply) { settleAudioFieldDeleted(reply, target); }));
}

void DetailController::onAudioFieldDeleteResponse(const QJsonObject &reply, const FieldTarget &target)
{
    audioFieldDeleted(reply, target);
}

} // namespace drovel
