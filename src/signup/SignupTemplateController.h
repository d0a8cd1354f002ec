/*
 * Presents a sign-up form from SignupModel and takes back what its rows, pickers and overlays
 * report. The table asks by section; sectionOf and fieldIndexOf translate between sections and
 * template positions, and fieldAt turns a position into the shared CustomFields object that the
 * handlers change. Many delegate overrides just forward to a named method, which updates the
 * field, redraws its row and, for files, starts an upload. Answers arrive later, so widgets are
 * held through QPointer, and m_uploads and m_copying carry the state between the start of a file
 * operation and its end.
 */
#pragma once
#include "attachments/ImageTableDelegate.h"
#include "attachments/ImagesPreview.h"
#include "attachments/SignatureView.h"
#include "signup/SignupModel.h"
#include "signup/SignupTemplateCells.h"
#include "state/ScannerView.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/KeyboardToolbar.h"
#include "widgets/TemplateControllerDelegate.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace drovel {

class CustomFields;
class GetImageFromPicker;
class TemplateController;

// The platform's sign-up template: a row per field (text, numbers, dates, lists, check boxes,
// checklists, barcodes, documents, photos, a signature) and the team, then "Continue", which checks
// the required fields, waits for every upload and sends the template. In the profile
// ("fromProfileVC") the fields are locked until "Edit". Every control carries its field's template
// position as its tag (-1 for the team row).
class SignupTemplateController : public kit::ViewController,
                                 public kit::TableViewDataSource,
                                 public kit::TableViewDelegate,
                                 public SignupTemplateDelegate,
                                 public CustomBarCodeCellDelegate,
                                 public SignupImageDelegate,
                                 public ImageTableDelegate,
                                 public ImagePreviewDelegate,
                                 public SignatureDelegate,
                                 public ScannerDelegate,
                                 public CustomPickerDelegate,
                                 public TemplateControllerDelegate,
                                 public KeyboardDelegate,
                                 public NavigationDelegate {
    Q_OBJECT
    Q_PROPERTY(bool fromProfileVC MEMBER fromProfileVC)
    Q_PROPERTY(QString templateName MEMBER templateName)
    Q_PROPERTY(bool isEditable MEMBER isEditable)
public:
    static inline const QString identifier = QStringLiteral("SignupTemplateController");
    explicit SignupTemplateController(QObject *parent = nullptr);
    ~SignupTemplateController() override;

    double bottomConstraint = 50;
    // The QPointer members turn null by themselves when their widget is destroyed, so a null test
    // is enough to learn whether the widget still exists.
    QPointer<QWidget> signupView;
    QPointer<kit::TableView> signupTable;
    double tableTopConstraint = 0;
    double headerHeight;
    static constexpr double footerHeight = 110;
    double signatureDetailViewOrigin;
    SignupModel signupModel;
    QPointer<KeyboardToolbar> keyboardToolbar;
    // Set while the pad is open. showSignaturePad returns at once when it is set, so two pads
    // cannot lie on top of each other, and closeSignaturePad clears it without waiting for the
    // widget's deletion.
    QPointer<SignatureView> signatureView;
    // Set while the photo preview is open. Besides blocking a second preview, it supplies the
    // field index, kept in its "tag" property, when a delete request comes without one.
    QPointer<ImagesPreview> imagesPreview;
    // While a date picker is set, showExpiryDatePicker does nothing.
    QPointer<CustomDatePicker> customPicker;
    QPointer<TemplateController> drowDownWithSearch;
    static constexpr double defaultBottomConstraintValue = 50;
    QPointer<QPushButton> continueButton;
    QPointer<navigationBar> navigation;
    static constexpr double headerHeightForSection = 80;
    QPointer<QWidget> scanView;
    bool fromProfileVC = false;
    bool isEditable = false;
    double headerHeightForTags = 50;
    bool isSearching = false;
    QStringList filteredData;
    GetImageFromPicker *getImagePicker = nullptr;
    // The field a document picker is answering for. It has to be set before the picker opens,
    // because acceptPickedDocument receives just the file's address and reads the field from here.
    int docIndex = 0;
    QString templateName;
    // Matters only in the profile: together with fromProfileVC it decides whether the remove
    // buttons on documents and photos are shown. isEditable is a separate flag.
    bool isEditingEnabled = false;
    std::optional<int> currentBarCodeIndex;
    QStringList allowedUTIs;
    // Given to the document picker and compared again with the picked file's extension. The
    // comparison is case-sensitive, so an entry admits a single spelling.
    static const QStringList acceptedDocumentExtensions;

    // Not the opposite of canEditFields, which looks at isEditingEnabled. In the profile with
    // isEditable true and isEditingEnabled false, both return false: the form is not read-only,
    // yet its fields cannot be edited at the moment. Outside the profile this is false and
    // canEditFields is true, whatever the two flags say.
    bool isReadOnly() const { return fromProfileVC && !isEditable; }
    bool canEditFields() const { return !fromProfileVC || isEditingEnabled; }
    // Profile view mode, or a field the agent may not change.
    bool isLocked(const CustomFields &field) const;
    // May return null, so test the result before use. The object is shared, so a change made
    // through the pointer is a change to the field itself, and callbacks fetch the field again by
    // index instead of keeping the pointer.
    std::shared_ptr<CustomFields> fieldAt(int fieldIndex) const;
    std::shared_ptr<CustomFields> onlineFieldAt(int fieldIndex) const;
    // An uploaded file's address, as opposed to a name or path on the device.
    static bool isStorageAddress(const QString &entry);

    // ---- shell and submission ----
    virtual void setUpTableView();
    virtual void setUpContinueButton();
    virtual void setUpTableHeader();
    virtual void setUpNavigationBar();
    virtual void continueAction();
    virtual void showDatePicker(const CustomFields &field, int fieldIndex);
    QJsonObject submissionBody() const;
    void onSubmitTemplateResponse(bool success, const QJsonObject &reply);
    void keyboardWillShow(double height);
    void keyboardWillHide();

    // ---- rows ----
    void checkAction(CellButton *button);
    void showDropdownList(int fieldIndex);
    void showTeamPicker();
    void focusNextField(QWidget *current);
    void focusPreviousField(QWidget *current);
    // The date text of a date field as the row shows it.
    static QString displayedDate(const CustomFields &field);

    // ---- barcodes and checklists ----
    void scanCustomBarcode(CellButton *button);
    void scanBarcodeWithCameraCheck(int fieldIndex);
    void openBarcodeScanner(int fieldIndex);
    void storeScannedBarcode(const QString &code);
    void closeScanner();
    void toggleChecklistRows(int fieldIndex);

    // ---- documents ----
    void openDocPicker(QPushButton *sender);
    void presentDocumentPicker(int fieldIndex);
    void acceptPickedDocument(const QUrl &url);
    // count is the first number tried for the copy's name, not a limit; the search goes upwards
    // from it until a path is free.
    void storePickedDocument(const QUrl &url, int fieldIndex, int count, const QString &fileName);
    void uploadPickedDocument(int fieldIndex, const QString &path, const QByteArray &data, const QString &fileName);
    void onDocumentUploaded(bool success, const QString &address, int fieldIndex, const QString &path);
    void refreshFieldAttachments(int fieldIndex);
    void openAttachment(ImageType type, int item, int fieldIndex);
    void openDocument(const QString &entry, int fieldIndex, int item);
    void confirmDeleteDocument(int item, int fieldIndex);
    void deleteDocument(int fieldIndex, int item);
    void showExpiryDatePicker(int fieldIndex);

    // ---- photos and signatures ----
    void addImageAction(int fieldIndex, bool forDocument);
    // forDocument chooses the list that receives the photo: addedDocumentArray when true,
    // imageArray when false. The same flag must travel with the upload so that its answer looks in
    // the same list.
    void storePickedImage(const QImage &image, int fieldIndex, bool forDocument);
    void uploadPickedImage(const QImage &image, int fieldIndex, bool forDocument, const QString &name);
    void onImageUploaded(bool success, const QString &address, int fieldIndex, bool forDocument, const QString &name,
                         const QImage &image);
    // documentEntry is read only when forDocument is true; otherwise the preview takes its
    // pictures from the field's imageArray.
    void showImagePreview(int item, int fieldIndex, bool forDocument, const QString &documentEntry = {});
    void confirmDeleteImage(int fieldIndex, int item);
    void deleteImage(int fieldIndex, int item);
    void showSignaturePad(int fieldIndex);
    void closeSignaturePad();
    void storeSignature(const QString &name, const QImage &image, ImageType type, int fieldIndex);
    void onSignatureUploaded(bool success, const QString &address, int fieldIndex, const QImage &image, const QString &name);

    // ---- picker answers ----
    void applyPickedDate(const QString &text, int fieldIndex);
    void applyListChoice(const QString &value, int tag);

    // Table.
    int numberOfSections(kit::TableView &) override;
    int numberOfRows(kit::TableView &, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &, const kit::IndexPath &path) override;
    QWidget *viewForHeader(kit::TableView &, int section) override;
    double heightForHeader(kit::TableView &, int section) override;
    QWidget *viewForFooter(kit::TableView &, int section) override;
    double heightForFooter(kit::TableView &, int section) override;
    void didSelectRow(kit::TableView &, const kit::IndexPath &path) override;

    // Rows.
    bool shouldBeginEditingField(FieldTextView *view) override;
    void fieldTextChanged(FieldTextView *view) override;
    void storeFieldText(FieldTextView *view) override;
    void barcodeEditingBegan(int tag) override;
    void barcodeTextChanged(FieldTextView *view) override;
    void imageItemSelected(ImageType type, int item, int fieldIndex) override { openAttachment(type, item, fieldIndex); }
    // Mind the argument order: the photo methods take the field first and the item second, while
    // confirmDeleteDocument takes the item first. Both are plain ints, so the compiler does not
    // notice a swap.
    void imageRemoveTapped(int fieldIndex, int item) override { confirmDeleteImage(fieldIndex, item); }
    void showItem(ImageType type, int itemIndex, int fieldIndex) override { openAttachment(type, itemIndex, fieldIndex); }
    // Does nothing here: a document is removed through deleteItem, which also carries the index of
    // its field.
    void deleteTaskImage(int) override {}
    void deleteItem(int itemIndex, int fieldIndex, ImageType) override { confirmDeleteDocument(itemIndex, fieldIndex); }
    void expiryDateTapped(int tag) override { showExpiryDatePicker(tag); }
    void dismissImagePreview() override;
    // The second argument is the field index when the caller knows it; without it the open
    // preview's tag is used.
    void deleteImageActionFromCustomField(int index, std::optional<int> collectionViewIndex) override;
    void signatureCancelled() override { closeSignaturePad(); }
    void signatureSaved(const QString &fileName, const QImage &image, ImageType type, int index) override
    {
        storeSignature(fileName, image, type, index);
    }
    void recordingResetRequested(int) override;
    void audioRecorded(const QUrl &, int) override;
    void barcodeScanned(const QString &code, const kit::IndexPath &) override { storeScannedBarcode(code); }
    void scannerDismissed() override { closeScanner(); }
    void pickerDidCancel() override;
    void pickerDidSelectDate(const QString &date) override;
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 listType, int index) override;
    void doneTapped() override;
    void moveToNextField(QWidget *current) override { focusNextField(current); }
    void moveToPreviousField(QWidget *current) override { focusPreviousField(current); }
    void backAction() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    // Opposite of fieldIndexOf. Attachment cells are looked up at row 0 of the section returned
    // here, so a template position must not be used directly as a section number.
    int sectionOf(int fieldIndex) const { return signupModel.sectionOfField(fieldIndex); }
    // Gives -1 for a section that has no entry in fieldIndexes, so check the result before using
    // it as a position.
    int fieldIndexOf(int section) const { return signupModel.fieldIndexes.value(section, -1); }
    void reloadField(int fieldIndex);
    void endEditing();
    void observeKeyboard(bool show, bool hide);
    void storeChecklist(CustomFields &field);
    // Call with 1 when a file operation starts and with -1 when it ends, whatever its outcome. A
    // missed -1 would leave the field counted as uploading.
    void setUploading(int fieldIndex, int delta);
    QWidget *configureTextRow(int fieldIndex, DETAIL_SECTION kind);
    QWidget *configureBarcodeRow(int fieldIndex);
    QWidget *configureImageRow(int fieldIndex);
    QWidget *configureDocumentRow(int fieldIndex);
    QWidget *configureChecklistRow(int fieldIndex, int row);
    QWidget *documentHeader(int fieldIndex);
    QWidget *checklistHeader(int fieldIndex);
    void focusField(int fieldIndex, bool forward);
    // The uploads running, per field: the template waits for all of them.
    QHash<int, int> m_uploads;
    // Paths of the agent folder that picked documents are being copied to.
    QSet<QString> m_copying;
};

} // namespace drovel
