#pragma once
#include "attachments/GetImageFromPicker.h"
#include "attachments/ImageCaptionViewController.h"
#include "attachments/ImagesPreview.h"
#include "attachments/SignatureView.h"
#include "widgets/CustomSliderDelegate.h"
#include "detail/FieldUploads.h"
#include "detail/JobDetailsDelegate.h"
#include "detail/NotesModelDelegate.h"
#include "detail/StatusModelDelegate.h"
#include "detail/StatusControls.h"
#include "state/StatusType.h"
#include "state/StatusViewClear.h"
#include "notify/TaskActions.h"
#include "state/InvoiceControllerDelegate.h"
#include "widgets/PhoneCalls.h"
#include "state/TaskOTPControllerDelegate.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "net/NoInternetConnectionView.h"
#include "state/Constants.h"
#include "state/ScannerView.h"
#include "state/Singleton.h"
#include "state/TaskDetailScreen.h"
#include "store/OfflineDataModel.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/TemplateControllerDelegate.h"
#include "widgets/navigationBar.h"

#include "kit/chat/ChatKitTypes.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/IndexPath.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSizeF>
#include <QStringList>
#include <memory>
#include <optional>

namespace kit {
class Storyboard;
} // namespace kit

namespace drovel {

class ChangeStatusViewController;
class TaskEditDropDownViewController;
enum class EditType;
class DetailModel;
class ImageCollectionCell;
struct TaskDetailAnswer;
struct ActionAnswer;
class InvoiceModel;
class JobDetailView;
class NoInternetConnectionView;
class OfflineDataModel;
class TemplateController;


// The task detail: the task's table on a sheet over the route, which the agent drags between open
// and minimised, the status controls under it (buttons with a fan, or the swipe slider), and the
// answers the status workflow, the table model and the sheet ask of a screen. Storyboard "Home",
// identifier "DetailController"; presented over the home for the session's selected task.
class DetailController : public kit::ViewController,
                         public TaskDetailScreen,
                         public StatusModelDelegate,
                         public NotesModelDelegate,
                         public JobDetailsDelegate,
                         public SignatureDelegate,
                         public CustomSliderDelegate,
                         public StatusViewClear,
                         public ScannerDelegate,
                         public NavigationDelegate,
                         public ImageCaptionViewControllerDelegate,
                         public ImagePreviewDelegate,
                         public CustomPickerDelegate,
                         public TemplateControllerDelegate,
                         public NoInternetConnectionDelegate,
                         public TaskOTPControllerDelegate,
                         public InvoiceControllerDelegate,
                         public FieldUploadsScreen,
                         public kit::MurmoDelegate {
    Q_OBJECT
public:
    explicit DetailController(QObject *parent = nullptr);
    ~DetailController() override;

    // Where the sheet rests and when a drag minimises it, for a screen of this size: the drag
    // threshold, the minimised offset before and after the task is known, and the offset under a
    // capture view.
    struct SheetGeometry {
        double maxTranslatingPointToMinimize = 0;
        double initialMinimizeOrigin = 0;
        double minimizeOrigin = 0;
        double signatureDetailViewOrigin = 0;
    };
    static SheetGeometry sheetGeometry(QSizeF screen, bool finishedTask, bool pad);

    // ---- Data ----
    QPointer<JobDetailView> jobDetailsView;
    QPointer<SignatureView> signatureView;
    std::optional<bool> panUpward; // the sheet's pan, once its way is fixed
    QPointer<navigationBar> navigation;
    QPointer<NoInternetConnectionView> internetToast;
    QPointer<DetailModel> model;
    const std::shared_ptr<OfflineDataModel> offlineModel;
    QPointer<ImagesPreview> imagesPreview;
    QPointer<QWidget> scanView;
    QPointer<TemplateController> drowDownWithSearch;
    GetImageFromPicker *getImagePicker = nullptr;
    QPointer<ImageCaptionViewController> imageCaptionViewController;
    QSizeF keyboardSize{0, 0};
    double leftRightMargin = 5;
    static constexpr double jobOrigin = 75;
    const double maxTranslatingPointToMinimize;
    double minimizeOrigin;
    static constexpr double keyboardMargin = 30;
    static constexpr double defaultBottomConstraint = 70;
    static constexpr double defaultHeightOfButtons = StatusControls::buttonHeight;
    static constexpr double sliderHeight = StatusControls::sliderHeight;
    static constexpr int tagForBottomAlertView = 200;
    double signatureDetailViewOrigin;
    std::optional<qint64> jobId;
    std::optional<QString> pickupDeliveryRelationship;
    QPointer<QPushButton> directionButton;
    QPointer<SignatureView> audioView;
    // The document types offered when a document is attached, and their file extensions in order.
    const QStringList allowedUTIs;
    static const QStringList allowedExtensions;
    QPointer<QLabel> firstMenuImage;
    QPointer<QLabel> secondMenuImage;
    QPointer<QLabel> thirdMenuImage;
    QPointer<ChangeStatusViewController> changeStatusVC;
    TaskActions taskActions{*this, *this, changeStatusVC};
    ImageType currentImageType = ImageType::image;
    int currentSection = -1;
    QList<int> innderConditionalIndex;
    // The status buttons with their fan and waiting view, or the slider; the screen keeps the workflow.
    const std::unique_ptr<StatusControls> statusControls;
    TaskPtr currentTask;
    // The invoice requests of the status follow-up.
    QPointer<InvoiceModel> invoiceModel;

    // ---- TaskDetailScreen ----
    void showTaskControls() override;
    void dismissDetail() override;
    void rebuildDetailTable() override;
    void endEditing() override;
    void checkAutoArrival() override;
    void setNavigationBarAlpha(double alpha) override;

    // ---- The shell ----
    void setUpNavigationBar();
    void setUpJobDetailView();
    void setUpDirectionButton();
    void moveDetailSheet(QWidget *view, double offset);
    void directionAction();
    void enableDirectionButton();
    void reloadImageSection() override;
    void reloadDetailTable() override;
    void closeDetailScreen() override;
    void confirmCloseWhileUploading(int runningCount);
    void cancelUploadsAndClose();
    void keyboardWillShow(const QVariantMap &info);
    void keyboardWillHide(const QVariantMap &info);
    void scrollToCurrentField();
    void showSessionExpiredAlert(const QString &message) override;
    void valueChanged(kit::PanGestureRecognizer &gesture);
    void moveSheetForTaskEditing();
    void moveSheetForCaptureView() override;
    void toggleDetailSheet() override;
    void restoreDetailScroll() override;
    void revealCaptureView();
    void concealCaptureView();
    void openTaxiController();
    // ---- The overflow menu ----
    void setupEditMenuItems(std::optional<qint64> relatedJobType);
    void applyNavigationBarStyle();
    void layoutMenuDots();
    void colourMenuDots(double cornerRadius);
    void editAction();
    void handleEditMenuAction(EditType choice);
    void removeBottomAlertView();
    void openTaskEditing();
    void taskEditingFinished(const QString &result);
    QPointer<TaskEditDropDownViewController> editDropdown;

    // ---- The task's PDF ----
    void exportTaskPDF() { taskActions.exportTaskPDF(); }

    // ---- Related tasks ----
    void openRelatedTasks();
    void showRelatedTasks(bool fetchFirst);
    void fetchRelatedTasks();
    void enableEditButton();
    void backAction() override { closeDetailScreen(); }
    // Whether the sheet is lowered from its open place.
    bool isSheetMinimised() const;

    // ---- Status controls ----
    void setUpStatusControls();
    void positiveAction();
    void negativeAction(const QString &title);
    void moreOptionAction() { statusControls->moreOptionAction(); }
    void checkPickupBeforeStatusChange();
    void showWaitingView() override { statusControls->showWaitingView(); }
    void hideWaitingView() override { statusControls->hideWaitingView(); }
    void showLocationPermissionAlert() { taskActions.showLocationAlert(); }
    void sliderDidSwipePositive() override { positiveAction(); }
    void sliderDidSwipeNegative() override { sliderNegative(); }
    void sliderNeedsLocationPermission() override { showLocationPermissionAlert(); }
    void sliderNegative();
    void validateStatusAction();
    // The delivery scanner, opened with the frame of the screen; the status it may restore.
    void openDeliveryScanner();
    // The barcode scanner over the screen, answering with the table position; none without its nib.
    QWidget *openScanner(const kit::IndexPath &path);
    // The scan of the delivery barcode belongs to no table row.
    static constexpr kit::IndexPath deliveryScanPath{-1, -1};
    void showChangeStatusScreen(StatusType kind, const QStringList &reasons, qint64 status, bool fromSlider)
    {
        taskActions.showChangeStatus(kind, reasons, status, fromSlider);
    }
    void requestStatusChange(qint64 status, const QString &prompt);
    void changeJobStatus(qint64 status, const QString &reason);
    // What the task, the store and the session keep of a status change, screen or not; then what the
    // screen shows of it.
    static ActionAnswer settleStatusChange(const TaskPtr &task, qint64 status, bool success, const QJsonObject &reply);
    void drawStatusChange(const ActionAnswer &answer, const QJsonObject &reply, qint64 status);
    void submitNegativeReason(qint64 previousStatus, const QString &reason);

    // ---- StatusModelDelegate ----
    kit::ViewController *statusViewController() override { return this; }
    void refreshStatusButtons() override;
    void stopStatusProgress() override { statusControls->stopStatusProgress(); }
    void askFailOrCancelReason(qint64 previousStatus, const QString &prompt) override;
    void askOpenPickupTask(const QString &message, qint64 pickupJobId) override;
    void refreshAndMinimiseSheet() override;
    void handleStatusChanged(bool skipInvoice) override;
    bool advanceToNextRelatedTask();
    bool fetchInvoiceIfDue(bool skip);
    void invoiceControllerDidClose() override;
    void onCompletionSummaryDismissed(bool flag);
    void presentCompletedTaskEarnings(const QList<FormulaFieldsPtr> &earnings, const QList<FormulaFieldsPtr> &pricing,
                                      const QString &totalDistance, const QString &totalDuration, bool flag,
                                      qint64 ratingComments) override;
    void presentInvoice() override;
    void presentTaskOTP(const TaskPtr &task) override;
    void showStatusSyncAlert(qint64 status, const QString &reason, const QString &message) override;
    void showNoInternetView() override;
    void runRefreshHandle() override;

    // ---- StatusViewClear ----
    void clearStatusView() override { taskActions.closeChangeStatus(); }
    void didSelectJobStatus(qint64 status, const QString &prompt) override { requestStatusChange(status, prompt); }
    void didSubmitReason(qint64 status, const QString &reason) override { changeJobStatus(status, reason); }
    void didSubmitSliderReason(qint64 status, const QString &reason) override { submitNegativeReason(status, reason); }
    void didCancelSliderReason(qint64 status) override { restoreStatusAfterCancel(status); }

    // ---- Notes and barcodes ----
    void openBarcodeScanner(const kit::IndexPath &path);
    void cameraAccessAnswered(bool granted, const kit::IndexPath &path);
    void handleScannedCode(const QString &code, const kit::IndexPath &path);
    void scannerClosed();
    void verifyBarcodeField(int fieldIndex, const QString &code);
    void handleDeleteTaskDetailReply(bool success, const QJsonObject &reply, ADDED_DETAILS_TYPE kind,
                                     const TaskPtr &task, std::optional<int> removedRow) override;
    void noteRowDropped(bool note, int row, qsizetype listed) override;

    // ---- Contact ----
    void placeCall(const QUrl &url);
    void openWebDirections(const QString &mode, double currentLatitude, double currentLongitude,
                           double destinationLatitude, double destinationLongitude);

    // ---- NotesModelDelegate ----
    void showCallSheet(const QUrl &url, int senderTag) override;
    void messageCustomer() override;
    void checkVideoCallPermissions() override;
    void presentVideoCall() override;
    void askOpenWebDirections(const QString &appName, const QString &mode, double currentLatitude,
                              double currentLongitude, double destinationLatitude, double destinationLongitude) override;
    void deleteNoteOrBarcode(int row, ADDED_DETAILS_TYPE kind) override { uploads->removeTaskDetail(row, kind); }
    void deleteImage(int itemIndex);
    void scanBarcodeWithCameraCheck(const kit::IndexPath &path) override;
    void syncThenAddTaskDetail(const QString &creationDatetime, const QString &text, ADDED_DETAILS_TYPE kind) override
    {
        uploads->syncThenAddTaskDetail(creationDatetime, text, kind);
    }
    void keepNoteRowOffline(ADDED_DETAILS_TYPE kind) override;
    void noteRowKept(ADDED_DETAILS_TYPE kind, StoredCopy stored) override;

    // ---- JobDetailsDelegate ----
    void showSignatureView(ImageType type, int index) override;
    void showAudioRecorder(int fieldIndex) override;
    void imageHeaderAction(ImageType type, int tag) override;
    void openDocumentMenu(int fieldIndex) override;
    void toggleCheckboxField(int fieldIndex, bool selected) override;
    void updateChecklistField(int fieldIndex, int row) override;
    void presentTaskTableController(int fieldIndex) override;
    void showTaskEarnings() override;
    void showImagesPreview(int itemIndex, int fieldIndex, ImageType type) override;
    void confirmImageDelete(int imageIndex) override;
    void deleteImageActionFromCustomField(int itemIndex, int fieldIndex, ImageType type) override;
    void showCustomDatePicker(CustomFields &field, int fieldIndex) override;
    void openDropdownFieldAfterDelay(int fieldIndex) override;
    void callTelephoneField(const QString &number, int fieldIndex) override;
    void composeMail(const QString &address) override;
    void saveTextCustomField(int fieldIndex, const QString &value, std::optional<int> rowIndex,
                             const QString &kind) override;
    void saveNotesCustomField(int fieldIndex, const QString &text) override;

    // ---- SignatureDelegate ----
    void signatureCancelled() override;
    void signatureSaved(const QString &fileName, const QImage &image, ImageType type, int index) override;
    void recordingResetRequested(int fieldIndex) override;
    void audioRecorded(const QUrl &fileURL, int tag) override;

    // ---- Scanner, caption, preview, pickers, chat ----
    void barcodeScanned(const QString &code, const kit::IndexPath &indexPath) override;
    void scannerDismissed() override;
    void checkDeliveryBarcode(const QString &code, qint64 previousStatus);
    void restoreStatusAfterCancel(qint64 previousStatus);
    void verifyDeliveryBarcodeThenProceed();
    void otpVerified() override { verifyDeliveryBarcodeThenProceed(); }
    void otpCancelled() override { refreshStatusButtons(); }
    void saveImageWithCaption(const QString &caption, const QImage &image, int tag) override;
    void dismissImagePreview() override;
    void deleteImageActionFromImages(int index, std::optional<int> collectionViewIndex) override;
    void deleteImageActionFromCustomField(int index, std::optional<int> collectionViewIndex) override;
    void pickerDidCancel() override { pickerCancelled(); }
    void pickerDidSelectDate(const QString &date) override { pickerDone(date); }
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 typeForCountryOrCurreny,
                       int index) override;
    void peerChatUnreadCountChanged(const QString &uniqueChatId, int count) override;

    void removeInternetToast() override;

    // ---- Custom-field data ----
    using ConditionalData = NetworkingHelper::ConditionalData;
    ConditionalData conditionalFieldData(int section) const;
    ConditionalData nestedConditionalData(const QList<int> &conditionalIndices, int governingIndex, int section) const;
    QPair<QString, QString> conditionalFieldLabelAndValue(int fieldIndex) const;
    QString checkboxValueText(int fieldIndex) const;
    // The conditional data as the pretty JSON text kept with an offline row ("image" added when given);
    // empty when the field has none.
    QString conditionalJSONText(int fieldIndex, const QString &image = QString(), bool markDeleted = false) const override;

    // ---- Custom-field uploads ----
    // What settles a field's files whatever the screen does; the screen draws it while it is open.
    const std::shared_ptr<FieldUploads> uploads;
    using FieldTarget = FieldUploads::Target;
    using AttachmentList = FieldFileList;
    FieldTarget fieldTarget(int fieldIndex) const { return uploads->target(fieldIndex); }
    bool shows(const FieldTarget &target) const { return shows(target.task); }
    bool shows(const TaskPtr &task) const override;
    void reloadCustomFieldCell(int fieldIndex, AttachmentList list) override;
    void reloadCustomImageCell(int fieldIndex) { reloadCustomFieldCell(fieldIndex, AttachmentList::images); }

    // ---- FieldUploadsScreen ----
    bool hasFieldModel(bool counted = false) const override;
    ConditionalData fieldConditions(int fieldIndex) const override { return conditionalFieldData(sectionOf(fieldIndex)); }
    void reloadFieldSection(int fieldIndex) override;
    bool drawsImageCell(int fieldIndex) const override;
    void reloadTableRows() override;
    void enableRecorder() override
    {
        if (audioView)
            audioView->setEnabled(true);
    }
    void enableAudioRow(int fieldIndex) override;
    // ---- Signatures and recordings ----
    void confirmRecordingDiscard(int fieldIndex);
    void discardRecording(int fieldIndex);

    // ---- Field values ----
    // Sends the value, or keeps it for the next sync when there is no network.
    void updateCustomField(const QString &label, qint64 jobId, const QString &value, int fieldIndex,
                           std::optional<int> rowIndex, const QString &kind, const ConditionalData &conditional,
                           const ConditionalData &extra);
    // Swaps the rows of a conditional checkbox's groups for its new state; the new group's position.
    int exchangeCheckboxRows(int fieldIndex, const QString &state);
    void pickerCancelled();
    void pickerDone(const QString &dateText);
    void saveDateField(const QString &dateText, int fieldIndex);
    void openDropdownField(int fieldIndex);
    void applyDropdownChoice(const QString &value, int fieldIndex, int position);
    ConditionalData dropdownConditionalData(int fieldIndex) const;
    void exchangeDropdownRows(int fieldIndex, int position);
    // The open date sheet; the field it edits is its "tag".
    QPointer<CustomDatePicker> customPicker;

    // ---- Pictures ----
    void onImagePicked(const GetImageFromPicker::PickerResult &result, ImageType type);
    void onImageDetailSynced(bool success, const QString &text, const QImage &image, const QString &fileName,
                             const QString &caption);
    void onTextDetailSynced(bool success, const QString &text, const QString &id, ADDED_DETAILS_TYPE kind);

    // ---- The earnings summary ----
    void fetchJobReport(bool rating);
    void handleJobReportReply(bool success, const QJsonObject &reply, bool rating);

    // ---- Documents ----
    // What a picked document may be, compared exactly.
    static const QStringList acceptedDocumentExtensions;
    void acceptPickedDocument(const QUrl &fileURL);
    void copyPickedDocument(const QUrl &fileURL, int fieldIndex, int documentCount, const QString &fileName);
    void previewDocument(const std::optional<QUrl> &address, int fieldIndex, int documentIndex, const QString &extension);
    void onDocumentDownloaded(const Singleton::FileDownload &result, ImageCollectionCell *item,
                              const CustomFieldsPtr &field, int fieldIndex, int documentIndex, const QString &path);
    // Whether the agent may still remove a document of the field from the open task.
    bool documentRemovable(int fieldIndex) const;

    // ---- Task details ----
    void addTaskDetail(const QString &timeStamp, const QString &text, ADDED_DETAILS_TYPE kind, const QImage &image,
                       const QString &imagePath, const QString &extraText, const ActivityIndicator::Hold &overlay = {})
    {
        uploads->sendTaskDetail(true, Singleton::shared().selectedTaskDetails, timeStamp, text, kind, image, imagePath,
                                extraText, overlay);
    }
    void noteRowSent(bool note, int row) override;
    void noteRowRefused(bool note, int row, qsizetype listed) override;
    void detailSynced(bool success, const PendingDetail &item) override;

    // ---- Deletion ----
    void removeCustomFieldImageItem(ImageType type, int fieldIndex, int itemIndex);
    void removeCustomFieldAudioItem(int fieldIndex, int itemIndex);

    // ---- Offline keeping ----
    // Asks the agent to try again or go on offline; no overlay is up while the question waits (a
    // retry raises its own).
    void showSyncInterruptedAlert(const QString &timeStamp, const QString &text, ADDED_DETAILS_TYPE kind,
                                  const QImage &image, const QString &imagePath, const QString &extraText,
                                  int fieldIndex, const std::optional<QString> &message);
    using PendingItem = PendingDetail;
    void onRetryUploadChosen(const PendingItem &item);
    void retryUpload(const PendingItem &item);
    void onContinueOfflineChosen(const PendingItem &item);
    void continueOffline(const PendingItem &item);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    void setTableBottom(double bottom);
    void addObservers();
    void removeObservers();
    void observeKeyboard();
    void stopObservingKeyboard();
    bool isSliderTask() const;
    bool isFinishedTask() const;
    static bool isFinished(const TaskPtr &task);
    kit::Storyboard homeStoryboard() const;
    // A screen of a later feature by its storyboard identifier; none while it is not registered.
    kit::ViewController *sceneOrNone(const QString &identifier) const;

    // Writes the selected task to the store as holding offline changes.
    using Stored = FieldUploads::Stored;
    static Stored storeTaskOffline(qint64 sync = 0) { return FieldUploads::storeSelectedTaskOffline(sync); }
    static Stored storeTaskOffline(const TaskPtr &task, qint64 sync) { return FieldUploads::storeTaskOffline(task, sync); }
    void leaveForFirstStoredCopy() override;
    // Shared by the screen's own roads: keeping a field offline, and a typed or notes value leaving its
    // cell (checked, the edit ended, sent when it changed).
    bool keptInPlace(Stored stored) { return uploads->keptInPlace(stored, Singleton::shared().selectedTaskDetails); }
    QWidget *editedFieldCell(int fieldIndex) const;
    TaskPtr taskForChange();
    bool actionAccepted(const ActionAnswer &answer);
    bool saveEditedField(int fieldIndex, const QString &value, std::optional<int> rowIndex, const QString &kind);
    static CustomFieldsPtr customField(int fieldIndex) { return FieldUploads::selectedField(fieldIndex); }
    int sectionOf(int fieldIndex) const;
    std::optional<int> answeredRow(const TaskDetailAnswer &answer) const override;
    void finishAnsweredRow(const TaskDetailAnswer &answer) override;
    static bool appCachingOn() { return FieldUploads::appCachingOn(); }
    static double bottomInset() { return StatusControls::bottomInset(); }
    // A sync pass started for an added detail has ended: the detail goes now, or the agent hears why not.
    void reportDetailSync(bool success, const PendingItem &item);
    // What a negative choice the workflow did not take leaves: no waiting, the sheet open.
    void afterNegativeRefused();

    QPointer<kit::PanGestureRecognizer> m_sheetPan;
    QPointF m_panStart;
    QList<QString> m_observed;
    bool m_directionBusy = false;
    // Set while a save ends the editing that asked for it, so the ending does not save again.
    bool m_endingFieldEdit = false;
};

} // namespace drovel
