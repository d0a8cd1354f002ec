/*
 * Declares one view controller that is data source and delegate for its own table and also the
 * delegate of the cells, pickers and previews it opens, so edits come back to a single object. The
 * order of sectionsArray gives a section index its meaning, the two row arrays do the same for
 * rows, and registerBankDetails collects what is entered. List pickers carry a tag of section
 * times ten plus row, which their callback decodes to find what to store and redraw. A document
 * goes from its source through an extension check and a copy in the agent's folder into the form.
 */
#pragma once
#include "attachments/ImageTableDelegate.h"
#include "attachments/ImagesPreview.h"
#include "fields/CreateTaskCell.h"
#include "fields/NotesDelegate.h"
#include "wallet/BankDataModel.h"
#include "wallet/RegisterBankDetailsModel.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/TemplateControllerDelegate.h"
#include "widgets/TermsAndConditionsView.h"
#include "widgets/navigationBar.h"

#include "kit/ui/IndexPath.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace kit {
// Forward declarations are enough here because the header only holds guarded pointers to these
// classes; code that calls into them includes their own headers.
class ImagePicker;
}

namespace drovel {

class CountryCurrencyCell;
class NotesCell;
class TemplateController;

// The agent's Stripe Connect payout account: the registration form for a new account, or the
// fetched account with its verification status, the sections the provider still needs, document
// upload, update and deletion. Opened at start-up (presented, "Skip" leaves) or pushed from the side
// menu and the transfer history (QObject property "fromSideMenu"); the home screen hands itself over
// as "delegate".
class BankDetails : public kit::ViewController,
                    public kit::TableViewDataSource,
                    public kit::TableViewDelegate,
                    public NavigationDelegate,
                    public TermsAndConditionsProtocol,
                    public CreateTaskCellDelegate,
                    public NotesDelegate,
                    public CustomPickerDelegate,
                    public TemplateControllerDelegate,
                    public ImageTableDelegate,
                    public ImagePreviewDelegate {
    Q_OBJECT
    Q_PROPERTY(bool fromSideMenu MEMBER fromSideMenu)
    Q_PROPERTY(QObject *delegate READ delegateObject WRITE setDelegateObject)
public:
    static inline const QString identifier = QStringLiteral("BankDetails");
    explicit BankDetails(QObject *parent = nullptr);
    ~BankDetails() override;

    // The QPointer members do not own their widgets: each turns null when its object is destroyed,
    // so code that runs later has to test before use.
    QPointer<QWidget> outerTableView;
    QPointer<kit::TableView> bankDetailsTable;
    QPointer<QPushButton> submitButton;
    double tableBottomConstraint = 0;
    QPointer<QLabel> statusLabel;
    QPointer<QPushButton> deleteButton;
    QPointer<QWidget> topBarOuterView;
    double topBarHeight = 50;
    QPointer<navigationBar> navigation;
    bool fromSideMenu = false;
    // Holds the fetched account. Its accountType is compared with a newly picked type to decide
    // whether the tax id field appears, so it has to keep the fetched value while the form is
    // being edited.
    std::shared_ptr<BankDataModel> bankDataModel = std::make_shared<BankDataModel>();
    BankDetailsModel bankDetails = BankDetailsModel::initWithJSON({});
    // The form's working state: the currency, account type, purpose, birth date and document
    // picked on this screen are written here, not to the fetched model.
    RegisterBankDetailsModel registerBankDetails;
    // Position is meaning: a table section index is an index into this list, and
    // numberOfSections() is its size. The table must be reloaded when the list is rebuilt, or its
    // indexes no longer match.
    QList<BankDetailsType> sectionsArray;
    // Rows of the personal section in display order. A row number is checked against the size
    // before it is looked up here, since a tag can outlive the row it was made for.
    QList<PersonalDetails> personalDetailsArray;
    QList<BankDetailTypes> bankDetailsArray;
    double headerHeight = 30;
    // Set by openRowPicker() as soon as the section is known to exist, even when that row turns
    // out to have no list to show.
    kit::IndexPath currentIndexPath{0, 0};
    // While this is set, showDatePicker() refuses to open a second picker; applyPickedDate()
    // clears it after a choice or a cancel.
    QPointer<CustomDatePicker> customPicker;
    static constexpr double defaultTableBottomConstraint = -50;
    QPointer<TemplateController> drowDownWithSearch;
    bool isRegistered = false;
    bool isStripeDetail = false;
    // The full-size image preview on screen, if there is one. It stays set until the closing
    // animation ends, which keeps another preview from opening over it.
    QPointer<ImagesPreview> imagesPreview;
    QPointer<TermsAndConditionsView> footerView;
    static constexpr double tableFooterHeight = 50;
    QPointer<kit::ImagePicker> imagePicker;
    bool isAdditionalDocument = false;

    // The home screen when it opened this screen.
    QObject *delegateObject() const { return m_delegate; }
    // Kept as a guarded pointer, so this screen neither owns the object nor keeps it alive.
    void setDelegateObject(QObject *delegate) { m_delegate = delegate; }

    // ---- Screen ----
    void setUpNavigationBar();
    void keyboardWillShow(double keyboardHeight);
    void keyboardWillHide();
    void addTermsFooter();
    void setUpTable();
    void configureDeleteButton();
    void buildSections();
    void getStripeDetails();
    void onStripeDetailsResponse(bool success, const QJsonObject &reply);
    void fillFormFromModel();
    void skipAction();
    void backAction() override;
    // The routing number's title for the agent's country.
    static QString routingNumberLabel();

    // ---- Form ----
    void configureTextCell(const kit::IndexPath &path, CreateTaskCell *cell, bool required, const QString &title,
                           const QString &value);
    QWidget *configureAddressCell(const std::shared_ptr<AddressModel> &address, const kit::IndexPath &path);
    static QString titleWithRequiredMark(const QString &title, bool required, const QColor &colour);
    QWidget *makeSectionHeader(const QString &title, bool showAddButton, int section, bool required);
    void storeCellText(const QString &text, int section, int row);
    QJsonObject dobDictionary() const;
    static QJsonObject addressDictionary(const AddressModel &address);
    void tapDone();
    // The section's kind, or none outside the list.
    std::optional<BankDetailsType> sectionKind(int section) const;

    // ---- Documents and pickers ----
    void addDocAction(QPushButton *sender);
    // offerFile adds the file dialog to the photo library and the camera. The section is used only
    // by that file choice; the two photo sources do not carry it.
    void showDocumentSourceSheet(bool offerFile, int section);
    void openDocumentMenu(int section);
    void openPhotoLibrary();
    void openCamera();
    void checkPickedDocument(const QString &path, int section);
    void storePickedFile(const QString &path, int section, const QString &fileName, const QString &extension);
    void acceptPickedImage(const QImage &image);
    void showDocumentPreview(ImageType type, int section);
    void deleteDocument(int section);
    void showDatePicker(int tag);
    void applyPickedDate(const QString &date, int tag);
    // listKind comes back unchanged in meaning through didSelectItem(): 1 marks a currency choice,
    // 0 the document purpose and account type lists. mayEmpty lets the agent clear the field.
    void showListPicker(const QStringList &items, const QString &title, int tag, bool mayEmpty, int listKind);
    void currencyAction(int tag);
    void countryAction();
    void openRowPicker(int section, int row);
    void onListItemPicked(const QString &value, int tag, bool dismissed, int listKind);
    void openPrivacyPage();
    // The extensions the file picker accepts for the chosen purpose.
    QStringList acceptedExtensions() const;

    // ---- Saving and deleting ----
    void saveAction();
    void registerStripeAccount();
    void onRegisterStripeAccountResponse(bool success, const QJsonObject &reply);
    void uploadVerificationDocument();
    void onDocumentUploadResponse(bool success, const QJsonObject &reply);
    bool validateForm();
    bool validateBankFields();
    bool validateTaxId();
    void updateStripeDetails();
    void onUpdateStripeDetailsResponse(bool success, const QJsonObject &reply);
    void confirmDeleteAccount();
    void deleteStripeAccount();
    void onDeleteStripeAccountResponse(bool success, const QJsonObject &reply);
    // The update's body without the access token.
    QJsonObject updateParameters() const;

    // ---- Table ----
    int numberOfSections(kit::TableView &) override { return int(sectionsArray.size()); }
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    double heightForHeader(kit::TableView &table, int section) override;

    // ---- Cells, pickers, footer ----
    void textChangedAtIndex(FieldTextView *view, int section, int row) override;
    void moveToNextField(FieldTextView *view, int nextRow) override;
    void refreshRowHeight(const QString &text) override;
    void didBeginEditingAtIndex(int section, int row) override;
    void restoredOldText(const QString &text, int section, int row) override;
    void notesTextChanged(const QString &, int, int) override {}
    void notesDidEndEditing(int, int) override {}
    void notesWillBeginEditing(FieldTextView &textView, int section) override;
    void notesWillBeginEditingEmpty(FieldTextView &, int) override {}
    void pickerDidCancel() override;
    void pickerDidSelectDate(const QString &date) override;
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 typeForCountryOrCurreny, int index) override;
    void showItem(ImageType type, int itemIndex, int fieldIndex) override;
    void deleteTaskImage(int) override {}
    void deleteItem(int itemIndex, int fieldIndex, ImageType type) override;
    void expiryDateTapped(int) override {}
    void dismissImagePreview() override;
    void deleteImageActionFromCustomField(int index, std::optional<int> collectionViewIndex) override;
    // The tick goes straight into the form state, so there is no separate copy to keep in step.
    void termsCheckboxChanged(bool checked) override { registerBankDetails.tncCheckBox = checked; }
    void termsLinkTapped() override { openPrivacyPage(); }
    // The payout account's status an accepted reply carries, kept as the agent's.
    static void storeStripeStatus(const QJsonObject &reply);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void layoutContent() override;

private:
    // Calls come in pairs: false before a file dialog or list picker opens, true first thing in
    // its callback, before any early return for a cancelled choice.
    void observeKeyboard(bool observe);
    // The country and currency the agent's payout settings hold.
    void applyStripeCountry();
    static void setBankInfoRequired(qint64 required);
    QPointer<QObject> m_delegate;
    QPointer<QWidget> m_footerContainer;
    // The date callbacks bring no tag, so the one given to showDatePicker() is remembered here for
    // them. It holds section * 10 + row.
    int m_dateTag = 0;
};

} // namespace drovel
