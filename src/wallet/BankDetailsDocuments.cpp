// The payout account's verification document and the rows that are picked rather than typed: date
// of birth, currency, account type and document purpose; and the provider's privacy page.
#include "wallet/BankDetails.h"

#include "fields/CreateTaskCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "net/Completion.h"
#include "net/MultipartUploads.h"
#include "state/AgentFiles.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/AuxillaryImages.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/PickedDocument.h"
#include "widgets/TemplateController.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Dispatch.h"
#include "kit/media/ImagePicker.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/DocumentPicker.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrl>

namespace drovel {
namespace {

Q_LOGGING_CATEGORY(lcPayout, "drovel.payout")

const QStringList everyExtension{"docx", "xlsx", "jpg", "doc", "xls", "png", "pdf", "jpeg", "csv", "gif"};

// Gives "0" to "99". It varies the names of local copies but does not make them unique.
QString randomPart() { return QString::number(QRandomGenerator::global()->bounded(100)); }

} // namespace

// Both the file dialog's filter and the check after picking use this list, so a purpose's rules
// are changed in one place. The keys compared are the provider's purpose keys, not the translated
// titles the agent sees.
QStringList BankDetails::acceptedExtensions() const
{
    const QString purpose = registerBankDetails.selectedPurposeKey();
    if (purpose == QLatin1String("identity_document") || purpose == QLatin1String("customer_signature"))
        return {"jpg", "png", "jpeg"};
    if (purpose == QLatin1String("business_logo"))
        return {"jpg", "png", "jpeg", "gif"};
    if (purpose == QLatin1String("dispute_evidence"))
        return {"jpg", "png", "pdf", "jpeg"};
    if (purpose == QLatin1String("pci_document"))
        return {"pdf"};
    // With another purpose, or none chosen yet, the whole list is allowed.
    return everyExtension;
}

void BankDetails::addDocAction(QPushButton *sender)
{
    // The button's "tag" property carries its section. A missing sender or an unset property gives
    // 0.
    const int section = sender ? sender->property("tag").toInt() : 0;
    const QString purpose = registerBankDetails.selectedPurposeKey();
    // This purpose takes PDF only, which neither the photo library nor the camera can supply, so
    // the source sheet is skipped and the file dialog opens at once.
    if (purpose == QLatin1String("pci_document")) {
        openDocumentMenu(section);
        return;
    }
    // For these purposes the sheet leaves out "Select File" and offers just photos and camera.
    // With "dispute_evidence", for example, imagesOnly is false and all three sources appear.
    const bool imagesOnly = purpose == QLatin1String("identity_document") || purpose == QLatin1String("business_logo")
                            || purpose == QLatin1String("customer_signature");
    showDocumentSourceSheet(!imagesOnly, section);
}

void BankDetails::showDocumentSourceSheet(bool offerFile, int section)
{
    auto *sheet = new kit::AlertController(QStringLiteral("DOCUMENT"), QString(), kit::AlertController::Style::actionSheet);
    // The actions run later, when the agent taps, so they hold a guarded pointer and do nothing if
    // the screen has gone by then.
    QPointer<BankDetails> self(this);
    if (offerFile)
        sheet->addAction(kit::AlertAction(QStringLiteral("Select File"), kit::AlertAction::Style::normal,
                                          [self, section](const kit::AlertAction &) {
                                              if (self)
                                                  self->openDocumentMenu(section);
                                          }));
    sheet->addAction(kit::AlertAction(QStringLiteral("Photos"), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->openPhotoLibrary();
    }));
    sheet->addAction(kit::AlertAction(QStringLiteral("Camera"), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->openCamera();
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::destructive,
                                      [](const kit::AlertAction &) { qCDebug(lcPayout) << "User click cancel button"; }));
    present(sheet, true, [] { qCDebug(lcPayout) << "completion block"; });
}

void BankDetails::openPhotoLibrary()
{
    // Availability is tested before a picker is created, so a device without the source gets a
    // message and imagePicker keeps its earlier value.
    if (!kit::ImagePicker::isSourceTypeAvailable(kit::ImagePicker::SourceType::photoLibrary)) {
        Singleton::shared().showErrorMessage(noPhotoLibraryText(), ERROR_TYPE::error);
        return;
    }
    imagePicker = new kit::ImagePicker;
    imagePicker->setSourceType(kit::ImagePicker::SourceType::photoLibrary);
    QPointer<BankDetails> self(this);
    // An empty info means no picture was chosen, and the form's current document stays as it is.
    imagePicker->setCompletion([self](const std::optional<kit::ImagePicker::Info> &info) {
        if (self && info)
            self->acceptPickedImage(info->originalImage);
    });
    present(imagePicker, true);
}

void BankDetails::openCamera()
{
    if (!kit::ImagePicker::isSourceTypeAvailable(kit::ImagePicker::SourceType::camera)) {
        Singleton::shared().showErrorMessage(noSupportCameraText(), ERROR_TYPE::error);
        return;
    }
    imagePicker = new kit::ImagePicker;
    imagePicker->setSourceType(kit::ImagePicker::SourceType::camera);
    // The camera starts on the front lens; the remaining steps match the photo library's, and both
    // end in acceptPickedImage().
    imagePicker->setCameraDevice(kit::ImagePicker::CameraDevice::front);
    QPointer<BankDetails> self(this);
    imagePicker->setCompletion([self](const std::optional<kit::ImagePicker::Info> &info) {
        if (self && info)
            self->acceptPickedImage(info->originalImage);
    });
    present(imagePicker, true);
}

void BankDetails::acceptPickedImage(const QImage &image)
{
    // A null image would have nothing to encode, so the document already in the form is left
    // untouched.
    if (image.isNull())
        return;
    // A photo has no name of its own: it goes up as the JPEG it is, never under an earlier file's name.
    const QString local = Singleton::agentFilePath(Singleton::safeFileName(randomPart() + QStringLiteral("-photo.jpeg")));
    // Encoding a camera photo takes longer than a frame: on a worker, under the overlay.
    QThreadPool::globalInstance()->start([self = QPointer<BankDetails>(this), image, local,
                                          overlay = ActivityIndicator::hold()] {
        const QByteArray data = jpegData(image, 50);
        const bool written = AgentFiles::write(local, data);
        // The form and the table belong to the main thread, so the worker only encodes and writes,
        // then hands the results over. The guarded pointer is first tested there, and the overlay
        // handle is captured again so that it lasts until this step has run.
        answerOnMain(CompletionContext(), [self, image, data, local, written, overlay] {
            // Nothing will ever name a photo written for a screen that has closed: it goes.
            if (!self) {
                if (written)
                    Auxillary::removeFile(local);
                return;
            }
            self->registerBankDetails.documentData = data;
            self->registerBankDetails.documentImage = image;
            self->registerBankDetails.docType = ImageType::bankDocImage;
            self->registerBankDetails.documentURL = local;
            // The whole table is reloaded because the photo pickers never learned which section
            // asked for the document.
            self->bankDetailsTable->reloadData();
        });
    });
}

void BankDetails::openDocumentMenu(int section)
{
    // The keyboard is not followed while the file dialog is up.
    observeKeyboard(false);
    QPointer<BankDetails> self(this);
    kit::DocumentPicker::pick(view(), acceptedExtensions(), [self, section](const std::optional<QString> &path) {
        if (!self)
            return;
        // Comes before the test of the path, so that keyboard following resumes after a cancelled
        // dialog too.
        self->observeKeyboard(true);
        if (path)
            self->checkPickedDocument(*path, section);
    }, this);
}

void BankDetails::checkPickedDocument(const QString &path, int section)
{
    // Takes what follows the last dot: "scan.final.pdf" gives "pdf". Without a dot, section()
    // returns the whole string, which is why the next test also asks for a dot; otherwise a bare
    // "pdf" would pass as its own extension.
    const QString extension = path.section(QLatin1Char('.'), -1);
    // Exactly as written: "PDF" is not "pdf".
    if (!path.contains(QLatin1Char('.')) || !acceptedExtensions().contains(extension)) {
        Singleton::shared().showErrorMessage(unsupportedFormatText(), ERROR_TYPE::error);
        return;
    }
    // The text after the last slash is the file name, and a path ending in a slash leaves it
    // empty.
    QString fileName = path.section(QLatin1Char('/'), -1);
    if (fileName.isEmpty())
        fileName = QStringLiteral("unnamed");
    storePickedFile(path, section, fileName, extension);
}

void BankDetails::storePickedFile(const QString &path, int section, const QString &fileName, const QString &extension)
{
    // For section 3, a random part of 47 and the file "my id.png", this builds "347-my id.png",
    // and removing the spaces leaves "347-myid.png".
    QString name = QString::number(section) + randomPart() + QLatin1Char('-') + fileName;
    name.remove(QLatin1Char(' '));
    // The picked name is the agent's: it never leaves the agent's folder.
    const QString local = Singleton::agentFilePath(Singleton::safeFileName(name));
    // Decides how the document is kept and previewed. A "gif" is not among these, so it is stored
    // as a plain document although the logo purpose accepts it.
    const bool image = extension == QLatin1String("jpeg") || extension == QLatin1String("jpg") || extension == QLatin1String("png");
    QPointer<BankDetails> self(this);
    // The last argument decodes the copied bytes into a QImage for image formats and gives an
    // empty QVariant for others; its result arrives in the callback as copied.made. The form
    // changes only after a successful copy, so a failed one leaves the previous document in place.
    PickedDocument::copy(
        this, path, local,
        [self, local, section, image](const PickedDocument::Copied &copied) {
            if (!copied.ok)
                return;
            self->registerBankDetails.documentData = copied.bytes;
            self->registerBankDetails.documentURL = local;
            if (image) {
                self->registerBankDetails.documentImage = copied.made.value<QImage>();
                self->registerBankDetails.docType = ImageType::bankDocImage;
            } else {
                self->registerBankDetails.docType = ImageType::bankDocuments;
            }
            // Unlike the photo path, the section is known here, so redrawing it is enough.
            self->bankDetailsTable->reloadSections({section});
        },
        [image](const QByteArray &bytes) { return image ? QVariant(QImage::fromData(bytes)) : QVariant(); });
}

void BankDetails::showItem(ImageType type, int, int fieldIndex) { showDocumentPreview(type, fieldIndex); }

void BankDetails::showDocumentPreview(ImageType type, int section)
{
    if (type == ImageType::bankDocuments) {
        const QString path = registerBankDetails.documentURL;
        // A document is shown from its local copy, so without that file there is nothing to open.
        if (!kit::LocalFiles::exists(path))
            return;
        QPointer<BankDetails> self(this);
        // Presentation is queued on the main thread instead of happening inside the tap's own
        // call. The screen may close before the queued step runs, hence the second test of self.
        kit::Dispatch::main([self, path] {
            if (self)
                kit::DocumentPreview::present(self, path);
        });
        return;
    }
    // One preview at a time: a further tap while one is open, or still shrinking away, is ignored.
    if (type != ImageType::bankDocImage || imagesPreview)
        return;
    auto *shown = kit::Nib::loadFirst<ImagesPreview>(QStringLiteral("ImagesPreview"));
    if (!shown)
        return;
    shown->setParent(view());
    shown->delegate = this;
    // The form holds a single document, so the gallery gets a list of one and opens at index 0.
    shown->imageArray = {QVariant(registerBankDetails.documentImage)};
    shown->imageType = ImageType::bankDocImage;
    shown->collectionViewTag = section;
    shown->isDeleteButtonHidden = false;
    shown->showImage(0);
    imagesPreview = shown;
    shown->growIn();
}

void BankDetails::dismissImagePreview()
{
    QPointer<ImagesPreview> closing(imagesPreview);
    if (!closing)
        return;
    QPointer<BankDetails> self(this);
    // The member is cleared only when the animation has finished, and only if it still points at
    // the preview that was closing, so a different one set meanwhile would not be lost.
    closing->shrinkAway([self, closing] {
        if (self && self->imagesPreview == closing)
            self->imagesPreview = nullptr;
    });
}

// The field index serves as the section number. The item index plays no part further on, as there
// is just one document to remove.
void BankDetails::deleteItem(int itemIndex, int fieldIndex, ImageType) { deleteImageActionFromCustomField(itemIndex, fieldIndex); }

void BankDetails::deleteImageActionFromCustomField(int, std::optional<int> collectionViewIndex)
{
    dismissImagePreview();
    // A missing index becomes -1, which is outside the section list and so leads deleteDocument()
    // to reload the whole table.
    deleteDocument(collectionViewIndex.value_or(-1));
}

void BankDetails::deleteDocument(int section)
{
    registerBankDetails.documentData.reset();
    // Reloading by number needs a section that exists, so the index is checked first and the full
    // reload covers the rest.
    if (sectionKind(section))
        bankDetailsTable->reloadSections({section});
    else
        bankDetailsTable->reloadData();
}

// ---- Date of birth ----

void BankDetails::notesWillBeginEditing(FieldTextView &textView, int) { showDatePicker(textView.tag); }

void BankDetails::showDatePicker(int tag)
{
    // The keyboard is put away even when a picker is already open and nothing else happens.
    dismissKeyboard(this);
    // Returning before m_dateTag is set keeps the open picker tied to the row it was opened for.
    if (customPicker)
        return;
    customPicker = CustomDatePicker::present(view(), this, tag, false);
    // A birth date is a day: the row and the registration read it as "yyyy-MM-dd".
    if (customPicker->datePicker)
        customPicker->datePicker->setDatePickerMode(kit::DatePicker::Mode::date);
    m_dateTag = tag;
}

void BankDetails::pickerDidSelectDate(const QString &date)
{
    dismissKeyboard(this);
    applyPickedDate(date, m_dateTag);
}

// Cancel empties the date of birth: the picker hands no date.
void BankDetails::pickerDidCancel() { applyPickedDate(QString(), m_dateTag); }

void BankDetails::applyPickedDate(const QString &date, int tag)
{
    // The tag is split back into section and row: 12 becomes section 1, row 2. The cast also makes
    // sure the row really is a notes cell before its labels are touched.
    if (auto *cell = qobject_cast<NotesCell *>(bankDetailsTable->cellForRow({tag / 10, tag % 10}))) {
        // The placeholder and the small header show the same title in turn: an empty date brings
        // the placeholder back, a filled one shows the header.
        cell->placeholderLabel->setVisible(date.isEmpty());
        cell->headerLabel->setVisible(!date.isEmpty());
        // The cell shows the date in the agent's language and display format while dob keeps the
        // picker's own string. An empty date skips the conversion and simply clears the text.
        cell->descriptionView->setPlainText(date.isEmpty() ? QString()
                                                           : changeDateFormatWithLocale(date, QStringLiteral("yyyy-MM-dd"),
                                                                                        displayDateFormat(true),
                                                                                        Singleton::shared().getLanguageCode()));
        registerBankDetails.dob = date;
    }
    // Releases the guard in showDatePicker(), so the picker can be opened again.
    customPicker = nullptr;
}

// ---- Lists ----

void BankDetails::showListPicker(const QStringList &items, const QString &title, int tag, bool mayEmpty, int listKind)
{
    dismissKeyboard(this);
    // Keyboard following stays off until onListItemPicked() turns it on again, so a way of closing
    // the picker has to end in that callback.
    observeKeyboard(false);
    auto *picker = new TemplateController;
    picker->itemArray = items;
    picker->placeholderValue = title;
    picker->ableToEmptyTheField = mayEmpty;
    picker->typeForCountryOrCurreny = listKind;
    picker->setDelegate(this);
    picker->tag = tag;
    // Presented over the current context, this screen stays in place underneath the list.
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    drowDownWithSearch = picker;
    present(picker, false);
}

void BankDetails::currencyAction(int tag)
{
    qCDebug(lcPayout) << "currencyAction";
    QStringList currencies;
    // Finds the form's country by name and splits its currencies at the commas: "USD,EUR" would
    // offer two items. A country that is not in the list gives an empty picker.
    for (const auto &entry : registerBankDetails.arrayForCountryAndCurreny)
        if (entry.value(QStringLiteral("name")) == registerBankDetails.country) {
            currencies = entry.value(QStringLiteral("currencies")).split(QLatin1Char(','));
            break;
        }
    showListPicker(currencies, currencyText(), tag, false, 1);
}

void BankDetails::countryAction() { qCDebug(lcPayout) << "countryAction"; }

void BankDetails::openRowPicker(int section, int row)
{
    const std::optional<BankDetailsType> kind = sectionKind(section);
    if (!kind)
        return;
    currentIndexPath = {section, row};
    // Only the purpose row and the account type row have lists here; other rows fall through
    // without opening anything. The tag has one decimal digit for the row, so rows must stay below
    // 10: section 4, row 2 becomes 42.
    if (*kind == BankDetailsType::documentPurpose) {
        showListPicker(registerBankDetails.documentPurpose.values(), documentTypeText(), section * 10 + row, false, 0);
    } else if (*kind == BankDetailsType::bankDetails && row < bankDetailsArray.size()
               && bankDetailsArray.at(row) == BankDetailTypes::accountType) {
        showListPicker(registerBankDetails.arrayForAccountType, accountTypeText(), section * 10 + row, false, 0);
    }
}

void BankDetails::didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 typeForCountryOrCurreny, int)
{
    onListItemPicked(value, int(tag), isCancelled, int(typeForCountryOrCurreny));
}

void BankDetails::onListItemPicked(const QString &value, int tag, bool dismissed, int listKind)
{
    // Must precede the returns below, since showListPicker() switched following off for a
    // dismissed list as well.
    observeKeyboard(true);
    if (dismissed)
        return;
    const int section = tag / 10;
    const int row = tag % 10;
    // The sections may have been rebuilt since the tag was made, so the kind is looked up afresh
    // and an index that is now outside the list is dropped.
    const std::optional<BankDetailsType> kind = sectionKind(section);
    if (!kind)
        return;
    // The row check alone is not enough, because this row joins country and currency; listKind 1
    // says that the value is a currency.
    if (*kind == BankDetailsType::personalDetails && row < personalDetailsArray.size()
        && personalDetailsArray.at(row) == PersonalDetails::countryNCurrency && listKind == 1) {
        registerBankDetails.currency = value;
        bankDetailsTable->reloadRows({{section, row}});
    } else if (*kind == BankDetailsType::documentPurpose) {
        // The cell may be missing, for instance when it is scrolled out of view, so the visible
        // text is updated only if it exists, while selectedPurpose is stored either way.
        if (auto *cell = qobject_cast<CreateTaskCell *>(bankDetailsTable->cellForRow({section, row}))) {
            cell->textViewCell->setPlainText(value);
            cell->animatePlaceholder(true);
        }
        registerBankDetails.selectedPurpose = value;
    } else if (*kind == BankDetailsType::bankDetails && row < bankDetailsArray.size()
               && bankDetailsArray.at(row) == BankDetailTypes::accountType) {
        registerBankDetails.accountType = value;
        // The fetched type is turned into its display text because the picked value is display
        // text too. Anything but "company" in any letter case, an empty type included, counts as
        // individual.
        const QString fetchedType = bankDataModel->accountType.toLower() == QLatin1String("company") ? companyText() : individualText();
        // The tax id is asked for when the account becomes a company: fetched individual and
        // picked company shows the field, fetched company and picked company does not.
        registerBankDetails.isTaxIdFieldVisible = value != fetchedType && registerBankDetails.isCompanyAccount();
        // The rows have to be rebuilt before the reload, because the tax id field's visibility has
        // just been decided and the table asks for its rows again.
        buildSections();
        bankDetailsTable->reloadSections({section});
    }
}

void BankDetails::openPrivacyPage()
{
    kit::ViewController *page = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("InvoiceController"));
    if (!page)
        return;
    // The page is known here only as a generic view controller, so its settings go in by property
    // name, and they are set before it is presented.
    page->setProperty("titleName", stripeConnectText());
    page->setProperty("webUrl", QUrl(ServerSettings::paymentPrivacyPageAddress()));
    page->setProperty("checkExternalConditions", false);
    present(page, true);
}

} // namespace drovel
