#pragma once
#include "create/CreateTaskModel.h"
#include "fields/CreateTaskCell.h"

#include "attachments/ImageTableDelegate.h"
#include "attachments/ImagesPreview.h"
#include "fields/CustomFieldDelegate.h"
#include "fields/NotesDelegate.h"
#include "location/AddressDelegate.h"
#include "state/Constants.h"
#include "state/PointFormScreen.h"
#include "state/ScannerView.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/TemplateControllerDelegate.h"
#include "widgets/navigationBar.h"

#include "kit/ui/IndexPath.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace drovel {

class DetailHeaderView;
class JobDetailsDelegate;
class ScanView;
class TemplateController;
class ImageCollectionCell;

// The form of one point: a new pickup, delivery, appointment or field visit of the task being
// created, a point already listed for it, or an existing task being edited (its details and, where
// the agent may, its template's custom fields). The first section holds the fixed rows; each custom
// field of an edited task has a section of its own. New and listed points go into
// Singleton::createTaskArray; an edited task goes to the platform.
class AddDeliveryPoint : public kit::ViewController,
                         public PointFormScreen,
                         public kit::TableViewDataSource,
                         public kit::TableViewDelegate,
                         public CreateTaskCellDelegate,
                         public CustomFieldDelegate,
                         public NotesDelegate,
                         public ImageTableDelegate,
                         public ImagePreviewDelegate,
                         public ScannerDelegate,
                         public CustomPickerDelegate,
                         public AddressDelegate,
                         public TemplateControllerDelegate,
                         public NavigationDelegate {
    Q_OBJECT
    // The create-task screen sets it by name: 1 a delivery, anything else a pickup.
    Q_PROPERTY(int indicationOfType READ indicationOfTypeValue WRITE setIndicationOfType)
public:
    static constexpr double keyboardMargin = 30;
    static constexpr double headerHeight = 15;
    static constexpr double footerHeight = 125;

    explicit AddDeliveryPoint(QObject *parent = nullptr);
    ~AddDeliveryPoint() override;

    QSizeF keyboardSize{0, 0};
    QRectF currentRect;
    QList<CREATE_TASK_FIELDS> createTaskFieldArray;
    QList<DETAIL_SECTION> customFieldsArray;
    QPointer<CustomDatePicker> customPicker;
    QString dateOfDatePicker;
    QString endDateOfDatePicker;
    QDateTime dateInDateFormat;
    QDateTime endDateInDateFormat;
    std::optional<int> indicationOfType;
    int currentTextFieldTag = 0;
    double bottomConstraint = -60;
    std::optional<QGeoCoordinate> pickupLocation;
    QPointer<FieldTextView> selectedField;
    QStringList templateArray;
    QPointer<navigationBar> navigation;
    QPointer<TemplateController> drowDownWithSearch;
    QPointer<ScanView> scanView;
    QPointer<ImagesPreview> imagesPreview;
    QPointer<kit::TableView> tableViewToCreateNewOrder;
    QPointer<QPushButton> saveDataOutlet;
    double bottomConstraintOfTable = -60;
    double tableTrailing = 5;
    double tableLeading = 5;
    double tableTop = 0;
    QString descriptionOfTask, phone, email, name, date, endDate, address, template_, latitude, longitude;
    JobDetailsDelegate *delegate = nullptr;
    int countBeforeCustomFields = 0;

    int indicationOfTypeValue() const { return indicationOfType.value_or(0); }
    void setIndicationOfType(int type) { indicationOfType = type; }

    // ---- Set-up, filling, templates, saving and closing ----
    void fillTaskDetails();
    void getTemplates();
    void onTemplatesResponse(bool success, const QJsonObject &reply);
    void onCurrentAddressResponse(bool success, const QString &address);
    void fillCurrentAddress(const QString &address, const QGeoCoordinate &location);
    void slideFormIn();
    void slideFormOut();
    void closeForm(const QString &message);
    void finishCloseForm(const QString &message);
    void saveDeliveryPoint();
    void enableSaveButton();
    // True when the form is invalid; the first failing check's message is shown.
    bool validateFields();
    void updateTask(const CreateTaskModel &point);
    void onEditTaskResponse(bool success, const QJsonObject &reply);
    void showDatePicker(int tag);
    void backAction() override { confirmLeaveForm(); }
    void confirmLeaveForm();
    void navEditAction();
    void deletePoint();
    // The message of the delete question.
    static QString deleteQuestion();

    // ---- Rows ----
    void classifyCustomFields();
    bool isCustomFieldRow(int section) const;
    void configureSectionHeader(int section, DetailHeaderView *header);
    void checkboxHeaderAction(QAbstractButton *button);
    void checklistHeaderTapAction(int fieldIndex);
    void openTableField(int fieldIndex);
    void scanCustomBarcode(int section);
    void requestScanner(const kit::IndexPath &path);
    void keyboardWillShow(const QSizeF &keyboard);
    void keyboardWillHide();

    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &table, int section) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &table, int section) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;

    // ---- Editing ----
    void storeFixedRowText(FieldTextView *textView, int tag);
    void focusNextRow(int row);
    void openTemplatePicker(FieldTextView *textView);
    void presentAddressPicker(FieldTextView *textView);
    void applyPickedAddress(const QGeoCoordinate &location, const QString &address);
    void refreshRowHeights();
    void applyPickedDate(const QString &text, int tag);
    void showCustomFieldDatePicker(const CustomFields &field, int tag);
    bool shouldBeginCustomFieldEditing(FieldTextView &textView);
    void openDropdownPicker(const CustomFields &field, int tag);
    void customFieldActionTapped(int tag);
    void commitCustomFieldText(int section, const QString &text);
    void storeDropdownChoice(const QString &value, int tag);
    void storeChecklist(int fieldIndex);
    void cameraAccessAnswered(bool granted, const kit::IndexPath &path);
    void openScanner(const kit::IndexPath &path);
    void storeScannedBarcode(const QString &code, const kit::IndexPath &path);
    void closeScanner();
    void saveBarcodeText(int section, const QString &text);

    void createTaskTextChanged(FieldTextView *textView, int tag) override { storeFixedRowText(textView, tag); }
    void moveToNextField(FieldTextView *, int next) override { focusNextRow(next); }
    void openTemplateList(FieldTextView *textView) override { openTemplatePicker(textView); }
    void openAddressPicker(FieldTextView *textView) override { presentAddressPicker(textView); }
    void refreshRowHeight(const QString &) override { refreshRowHeights(); }
    void openDatePicker(int tag) override { showDatePicker(tag); }
    void didBeginEditingField(int tag) override { currentTextFieldTag = tag; }
    bool customFieldShouldBeginEditing(FieldTextView &textView) override { return shouldBeginCustomFieldEditing(textView); }
    bool customFieldShouldEndEditing(FieldTextView &textView) override;
    void customFieldEditButtonTapped(CellButton &button) override;
    void customFieldTextNeedsHeight(const QString &) override { refreshRowHeights(); }
    void notesTextChanged(const QString &, int, int) override {}
    void notesDidEndEditing(int tag, int section) override;
    void notesWillBeginEditing(FieldTextView &, int section) override { currentTextFieldTag = section; }
    void notesWillBeginEditingEmpty(FieldTextView &, int section) override { currentTextFieldTag = section; }
    void pickerDidCancel() override;
    void pickerDidSelectDate(const QString &date) override;
    void didPickAddress(const QGeoCoordinate &location, const QString &address, int) override
    {
        applyPickedAddress(location, address);
    }
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64, int) override;
    void barcodeScanned(const QString &code, const kit::IndexPath &path) override { storeScannedBarcode(code, path); }
    void scannerDismissed() override { closeScanner(); }

    // ---- Documents and images ----
    void openAttachment(int itemIndex, int fieldIndex, ImageType type);
    void openDocument(const std::optional<QUrl> &url, int fieldIndex, int documentIndex, const QString &extension);
    void showItem(ImageType type, int itemIndex, int fieldIndex) override { openAttachment(itemIndex, fieldIndex, type); }
    // The form adds and removes no files.
    void deleteTaskImage(int) override {}
    void deleteItem(int, int, ImageType) override {}
    void expiryDateTapped(int) override {}
    void dismissImagePreview() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    void setUpNavigationBar();
    void adjustForDevice();
    void setUpTableView();
    void chooseFieldsAndTitle();
    void observeKeyboard();
    void stopObservingKeyboard();
    void endEditing();
    // The date sheet over the form with the tag, sliding in; none while one is open.
    CustomDatePicker *openDatePickerSheet(int tag);
    static qint64 layout();
    // Whether the point's end time is checked: an edited appointment or field visit, or a created
    // point outside the pickup-and-delivery layout.
    bool hasEndTime() const;
    // Whether the form lists the end time: as above, but an edited task of any job type other than
    // pickup or delivery too.
    bool showsEndTimeRow() const;
    QString formTitle() const;
    void setFormTitle(const QString &title);
    CustomFieldsPtr customField(int fieldIndex) const;
    CustomFieldsPtr fieldOfSection(int section) const;
    // The text checked as the section's field value: refused with its message shown (false), or
    // taken into the field, editing ended.
    bool takeFieldText(int section, CustomFields &field, const QString &text);
    DETAIL_SECTION sectionKind(int section) const;
    CreateTaskCell *fixedRowCell(int row) const;
    int rowOf(CREATE_TASK_FIELDS field) const;
    QWidget *fixedRowCell(kit::TableView &table, const kit::IndexPath &path);
    QWidget *customFieldCell(kit::TableView &table, const kit::IndexPath &path);
    void storeDownloadedDocument(const QString &path, bool done, int fieldIndex, int documentIndex,
                                 QPointer<ImageCollectionCell> item);

    bool m_observingKeyboard = false;
};

} // namespace drovel
