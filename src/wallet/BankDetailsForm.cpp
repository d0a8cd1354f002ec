// The payout account form: sections, rows, headers, and what typing stores.
#include "wallet/BankDetails.h"

#include "attachments/ImageTableCell.h"
#include "fields/CreateTaskCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "util/AuxillaryDates.h"
#include "util/Localization.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "wallet/CountryCurrencyCell.h"
#include "widgets/CellButton.h"
#include "widgets/ScaledFont.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/View.h"

#include <QHash>
#include <QToolBar>

namespace drovel {
namespace {

// Black at alpha 128 of 255, about half strength. titleWithRequiredMark writes it into the markup
// through HexArgb, so the alpha goes along as "#80000000".
const QColor captionGrey(0, 0, 0, 128);
const QColor accentBlue(70, 149, 246);

// The answer for a row that can't be built. cellForRow falls back on it whenever a section, a row
// or a dequeued cell is missing, so the table always gets a widget and never null. Each call makes
// a new widget with no parent.
QWidget *plainCell() { return new QWidget; }

// A stored number of four characters is shown behind this; the row shows it, the form never holds it.
const QString accountMask = QStringLiteral("xxxx xxxx xxxx ");

// City leaves the switch by break and is served by the last return, which also covers a value
// outside the enumeration. With no default label, a compiler can still warn when a new part is
// added without a title.
QString addressTitle(AddressDetails part)
{
    switch (part) {
    case AddressDetails::line1: return line1Text();
    case AddressDetails::line2: return line2Text();
    case AddressDetails::postalCode: return postalCodeText();
    case AddressDetails::state: return stateText();
    case AddressDetails::city: break;
    }
    return cityText();
}

} // namespace

// Turns a section index from the table into its kind, or nothing when the index is negative or
// past the end. With three sections, 2 gives the last kind and 3 gives nothing. Rows, headers and
// typing all go through here, so a stale index ends in an empty answer and not in a read outside
// the array.
std::optional<BankDetailsType> BankDetails::sectionKind(int section) const
{
    if (section < 0 || section >= sectionsArray.size())
        return std::nullopt;
    return sectionsArray.at(section);
}

// Picks the local name of the routing number by the country code in the stored payout settings,
// not by the country now held in the form. "GB" gives "Sort Code"; a code that isn't in the table
// gives the general, localized text.
QString BankDetails::routingNumberLabel()
{
    // Built once, on the first call, and kept. Keys are matched exactly, so a lower-case code
    // would miss and get the general text.
    static const QHash<QString, QString> labels{
        {"AU", "BSB Number"}, {"AT", "BLZ"}, {"BE", "Rekeningnummer"}, {"BR", "Codigo COMPE"}, {"CA", "Transit number"},
        {"DK", "Registreringsnummer"}, {"FI", "Bank Code"}, {"FR", "Code Banque/Guichet"}, {"DE", "BLZ"},
        {"HK", "Clearing Code"}, {"US", "ABA Routing Number"}, {"GB", "Sort Code"},
        {"CH", "Swiss Interbank Clearing Number (SIC/euroSIC)"}, {"SE", "Clearingnummer"}, {"ES", "Spanish Bank Code"},
        {"SG", "Clearing Code"}, {"PT", "NIB"}, {"NO", "Registernummer"}, {"NZ", "Bk Code"}, {"NL", "Rekeningnummer"},
        {"MX", "ABM Bank/Locality Number"}, {"LU", "Bank Code"}, {"JP", "Zengin Code"}, {"IT", "ABI/CAB"},
        {"IE", "Sort Code"}};
    // Loaded once into a local, so that the test and the read below work on the same details even
    // if the session's are replaced meanwhile.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent || !agent->stripeDetails)
        return routingNumberText();
    return labels.value(agent->stripeDetails->country, routingNumberText());
}

// Builds the caption as markup, since the title and the red star need different fonts and colours
// in one label. A label that shows it has to be in rich text format, or the tags would appear as
// text.
QString BankDetails::titleWithRequiredMark(const QString &title, bool required, const QColor &colour)
{
    const QFont light = scaledFont(QStringLiteral("Montserrat-Light"), 16);
    // The title is escaped so that characters such as < or & stay text. It goes in together with
    // the colour in one arg call, which fills both places in a single pass; a title that itself
    // held something like "%3" would not be filled in again.
    QString html = QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; color:%3\">%4</span>")
                       .arg(light.family())
                       .arg(light.pixelSize() > 0 ? light.pixelSize() : int(light.pointSizeF()))
                       .arg(colour.name(QColor::HexArgb), title.toHtmlEscaped());
    if (required) {
        const QFont bold = scaledFont(QStringLiteral("Montserrat-Bold"), 16);
        html += QStringLiteral("<span style=\"font-family:'%1'; font-weight:bold; color:#ff0000\"> *</span>").arg(bold.family());
    }
    return html;
}

// The count for each section. The document sections have a row only while the form holds document
// bytes; until then there is just the header, with its add button. Both address sections read
// bankDataModel, which must have its addresses set before such a section is listed.
int BankDetails::numberOfRows(kit::TableView &, int section)
{
    const std::optional<BankDetailsType> kind = sectionKind(section);
    if (!kind)
        return 0;
    switch (*kind) {
    case BankDetailsType::personalDetails: return int(personalDetailsArray.size());
    case BankDetailsType::bankDetails: return int(bankDetailsArray.size());
    case BankDetailsType::address: return int(bankDataModel->address->addressArray.size());
    case BankDetailsType::personalAddress: return int(bankDataModel->personalAddress->addressArray.size());
    case BankDetailsType::ssn:
    case BankDetailsType::personalIdNo:
    case BankDetailsType::documentPurpose: return 1;
    case BankDetailsType::document:
    case BankDetailsType::additionalDocumnet: return registerBankDetails.documentData ? 1 : 0;
    }
    return 0;
}

// Sets up a text row completely, whatever it was used for before. Rows are reused, so the arrow,
// the input hints, the number restriction and the keyboard bar are all put back to their plain
// state here. A caller that wants one of them must set it after this call, or it is wiped.
void BankDetails::configureTextCell(const kit::IndexPath &path, CreateTaskCell *cell, bool required, const QString &title,
                                    const QString &value)
{
    cell->delegate = this;
    // Section and row packed in one number: section 2, row 3 gives 23. This is unambiguous only
    // while a section has at most ten rows; row 10 of section 1 would give 20, the same as row 0
    // of section 2.
    cell->textViewCell->tag = path.section * 10 + path.row;
    cell->isRowCountGreaterThanNine = false;
    // cellForRow has already turned away an unknown section, so the fallback kind only serves to
    // unwrap the optional.
    cell->typeForBankDetails = sectionKind(path.section).value_or(BankDetailsType::personalDetails);
    cell->forCreateTask = false;
    cell->imageHolder->hide();
    cell->leadingFromImageTOTextView = -12;
    cell->placeHolderLabel->setTextFormat(Qt::RichText);
    cell->placeHolderLabel->setText(titleWithRequiredMark(title, required, captionGrey));
    cell->downArrowImage->hide();
    // A guarded pointer, because the posted block below runs later, when the row may already be
    // destroyed. It then finds null and does nothing.
    QPointer<FieldTextView> text = cell->textViewCell;
    cell->textViewCell->setPlainText(value);
    // The value also goes in once the row is placed, as the row may be re-measured for it.
    kit::Dispatch::main([text, value] {
        if (text && text->toPlainText() != value)
            text->setPlainText(value);
    });
    cell->isRestrictNumnber = false;
    cell->textViewCell->setInputMethodHints(Qt::ImhNone);
    kit::Keyboard::setInputAccessoryView(cell->textViewCell, nullptr);
    // A filled row passes true and an empty one false, so the caption's place follows the value
    // that was just set.
    cell->animatePlaceholder(!value.isEmpty());
}

// Serves both address sections; they differ only in the model handed in. The parts listed in
// addressArray decide which rows exist and in what order, and mandatoryFields decides which of
// them get the red star. storeCellText uses the same array to find the part a typed text belongs
// to.
QWidget *BankDetails::configureAddressCell(const std::shared_ptr<AddressModel> &address, const kit::IndexPath &path)
{
    // Two failures end here. Without a cell a plain widget is returned; with a cell but a row past
    // the end of the array, the cell goes back as it was dequeued, with nothing filled in.
    auto *cell = qobject_cast<CreateTaskCell *>(bankDetailsTable->dequeueReusableCell(CreateTaskCell::identifier, path));
    if (!cell || path.row >= address->addressArray.size())
        return cell ? static_cast<QWidget *>(cell) : plainCell();
    const AddressDetails part = address->addressArray.at(path.row);
    configureTextCell(path, cell, address->mandatoryFields.contains(part), addressTitle(part), address->text(part));
    return cell;
}

// Builds the row in two steps: the section's kind picks the case, then the section's own array
// gives the field for the row. storeCellText walks the same arrays in reverse when text is typed,
// so a field added here needs its case there too if typing is to be kept.
QWidget *BankDetails::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    const std::optional<BankDetailsType> kind = sectionKind(path.section);
    if (!kind)
        return plainCell();
    const auto textCell = [&table, &path] {
        return qobject_cast<CreateTaskCell *>(table.dequeueReusableCell(CreateTaskCell::identifier, path));
    };
    RegisterBankDetailsModel &form = registerBankDetails;
    switch (*kind) {
    case BankDetailsType::personalDetails: {
        if (path.row >= personalDetailsArray.size())
            return plainCell();
        switch (personalDetailsArray.at(path.row)) {
        case PersonalDetails::firstName:
        case PersonalDetails::lastName: {
            CreateTaskCell *cell = textCell();
            if (!cell)
                return plainCell();
            // First and last name share the set-up; this flag picks both the caption and the
            // value, so the two can't get mixed.
            const bool first = personalDetailsArray.at(path.row) == PersonalDetails::firstName;
            configureTextCell(path, cell, true, first ? firstNameText() : lastNameText(), first ? form.firstName : form.lastName);
            return cell;
        }
        case PersonalDetails::dateOfBirth: {
            auto *cell = qobject_cast<NotesCell *>(table.dequeueReusableCell(QStringLiteral("NotesCell"), path));
            if (!cell)
                return plainCell();
            cell->forBankDetails = true;
            cell->actionButton->show();
            cell->actionButton->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("customCalendar")))));
            cell->delegate = this;
            // The same packing as in configureTextCell, section times ten plus row. It is set by
            // hand because this row is a different kind of cell and doesn't go through that
            // method.
            cell->sectionTag = path.section * 10 + path.row;
            cell->descriptionView->tag = path.section * 10 + path.row;
            cell->labelLeading = 25;
            // The form keeps the date as yyyy-MM-dd and only the shown text is converted to the
            // display format and language. An empty date skips the conversion and stays empty,
            // which also decides below which caption is visible.
            const QString shown = form.dob.isEmpty() ? QString()
                                                     : changeDateFormatWithLocale(form.dob, QStringLiteral("yyyy-MM-dd"),
                                                                                  displayDateFormat(true),
                                                                                  Singleton::shared().getLanguageCode());
            cell->descriptionView->setPlainText(shown);
            // Both labels carry the same caption and exactly one is visible: the placeholder while
            // there is no date, the header above the text once there is one.
            for (QLabel *caption : {cell->placeholderLabel, cell->headerLabel}) {
                caption->setTextFormat(Qt::RichText);
                caption->setText(titleWithRequiredMark(dateOfBirthText(), true, captionGrey));
            }
            cell->placeholderLabel->setVisible(shown.isEmpty());
            cell->headerLabel->setVisible(!shown.isEmpty());
            return cell;
        }
        case PersonalDetails::countryNCurrency: {
            auto *cell = qobject_cast<CountryCurrencyCell *>(table.dequeueReusableCell(CountryCurrencyCell::identifier, path));
            if (!cell)
                return plainCell();
            cell->countryText->setText(form.country);
            cell->currencyText->setText(form.currency);
            cell->countryPlaceholder->setText(titleWithRequiredMark(countryText(), true, captionGrey));
            cell->currencyPlaceholder->setText(titleWithRequiredMark(currencyText(), true, captionGrey));
            // Written each time the row is set up, as a reused row may now stand at another path.
            // The tap handler reads the tag when it is tapped and so gets the current place.
            const int tag = path.section * 10 + path.row;
            cell->countryOuterView->setProperty("tag", tag);
            cell->currencyOuterView->setProperty("tag", tag);
            // The recognizers are added once in the cell's life, and a property on the cell
            // remembers it. Without this test each reuse would add another pair, and one tap would
            // run the action several times.
            if (!cell->property("bankTapsWired").toBool()) {
                cell->setProperty("bankTapsWired", true);
                // The cell may outlive the form, so the handlers hold it by a guarded pointer and
                // do nothing once it is gone.
                QPointer<BankDetails> self(this);
                QPointer<QWidget> currency = cell->currencyOuterView;
                new kit::TapGestureRecognizer(cell->currencyOuterView, [self, currency](kit::GestureRecognizer &) {
                    if (self && currency)
                        self->currencyAction(currency->property("tag").toInt());
                });
                new kit::TapGestureRecognizer(cell->countryOuterView, [self](kit::GestureRecognizer &) {
                    if (self)
                        self->countryAction();
                });
            }
            return cell;
        }
        }
        return plainCell();
    }
    case BankDetailsType::bankDetails: {
        if (path.row >= bankDetailsArray.size())
            return plainCell();
        const BankDetailTypes row = bankDetailsArray.at(path.row);
        // The contact rows are filled only while isStripeDetail is set. The test comes before a
        // cell is dequeued, so no reusable cell is taken for a row that ends up blank.
        const bool contact = row == BankDetailTypes::email || row == BankDetailTypes::phoneNumber
                             || row == BankDetailTypes::companyPhoneNumber;
        if (contact && !isStripeDetail)
            return plainCell();
        CreateTaskCell *cell = textCell();
        if (!cell)
            return plainCell();
        switch (row) {
        case BankDetailTypes::accountNo: {
            // Exactly four characters means that just the end of the number is known: "1234" is
            // shown as "xxxx xxxx xxxx 1234". A number of any other length is shown as it is.
            const QString shown = textLength(form.accountNo) == 4 ? accountMask + form.accountNo : form.accountNo;
            configureTextCell(path, cell, true, accountNumberText(), shown);
            // Keeps the text as shown, mask included. restoredOldText takes the mask off again
            // when such a text comes back.
            cell->oldBankAccountNo = shown;
            cell->textViewCell->setInputMethodHints(Qt::ImhPreferNumbers);
            return cell;
        }
        case BankDetailTypes::routingNumber:
            // Not marked as required, in line with registration, which sends a routing number only
            // when one is filled in.
            configureTextCell(path, cell, false, routingNumberLabel(), form.routingNo);
            cell->textViewCell->setInputMethodHints(Qt::ImhPreferNumbers);
            return cell;
        case BankDetailTypes::accountType:
            configureTextCell(path, cell, true, accountTypeText(), form.accountType);
            // Account type is chosen from a picker, hence the arrow. storeCellText has no case for
            // this row, so text typed into it would not reach the form.
            cell->downArrowImage->show();
            return cell;
        case BankDetailTypes::businessName:
            configureTextCell(path, cell, true, businessNameText(), form.businessName);
            return cell;
        case BankDetailTypes::taxId:
            // The star follows isTaxIdFieldVisible, the same flag that validateTaxId tests before
            // it insists on a value.
            configureTextCell(path, cell, form.isTaxIdFieldVisible, businessTaxIdText(), form.taxId);
            return cell;
        case BankDetailTypes::email:
            configureTextCell(path, cell, true, emailText(), form.email);
            return cell;
        case BankDetailTypes::phoneNumber: {
            configureTextCell(path, cell, true, phoneNumberText(), form.phoneNumber);
            // This and the two settings after it must come after configureTextCell, which has just
            // cleared the hints, the restriction and the keyboard bar.
            cell->textViewCell->setInputMethodHints(Qt::ImhDigitsOnly);
            cell->isRestrictNumnber = true;
            // The row's bar is made once with the row and kept as the row is reused.
            const QString barName = QStringLiteral("phoneDoneBar");
            // Looked up by name among the cell's direct children, so a reused row finds the bar it
            // made earlier and doesn't pile up new ones.
            auto *toolbar = cell->findChild<QToolBar *>(barName, Qt::FindDirectChildrenOnly);
            if (!toolbar) {
                toolbar = new QToolBar(cell);
                toolbar->setObjectName(barName);
                toolbar->setFixedSize(int(constants::screenBounds().width()), 44);
                // An empty widget that takes all the spare width and so pushes the Done action to
                // the far end of the bar.
                auto *spacer = new QWidget(toolbar);
                spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                toolbar->addWidget(spacer);
                QPointer<BankDetails> self(this);
                toolbar->addAction(QStringLiteral("Done"), toolbar, [self] {
                    if (self)
                        self->tapDone();
                });
                toolbar->hide();
            }
            kit::Keyboard::setInputAccessoryView(cell->textViewCell, toolbar);
            return cell;
        }
        case BankDetailTypes::companyPhoneNumber:
            configureTextCell(path, cell, true, QStringLiteral("Company Phone Number"), form.companyPhoneNumber);
            return cell;
        default: delete cell; return plainCell();
        }
    }
    case BankDetailsType::address: return configureAddressCell(bankDataModel->address, path);
    case BankDetailsType::personalAddress: return configureAddressCell(bankDataModel->personalAddress, path);
    case BankDetailsType::ssn:
    case BankDetailsType::personalIdNo: {
        CreateTaskCell *cell = textCell();
        if (!cell)
            return plainCell();
        // The two identity rows differ only in caption and value. Both are always marked as
        // required; validateForm insists on them only when their section is in mandatorySections.
        const bool ssn = *kind == BankDetailsType::ssn;
        configureTextCell(path, cell, true, ssn ? enterLast4DigitOfSsnText() : personalIdNumberText(),
                          ssn ? form.ssnNo : form.personalIdNo);
        cell->textViewCell->setInputMethodHints(Qt::ImhDigitsOnly);
        return cell;
    }
    case BankDetailsType::documentPurpose: {
        CreateTaskCell *cell = textCell();
        if (!cell)
            return plainCell();
        configureTextCell(path, cell, true, documentTypeText(), form.selectedPurpose);
        cell->downArrowImage->show();
        return cell;
    }
    case BankDetailsType::document:
    case BankDetailsType::additionalDocumnet: {
        auto *cell = qobject_cast<ImageTableCell *>(table.dequeueReusableCell(QStringLiteral("ImageTableCell"), path));
        if (!cell)
            return plainCell();
        // Drawing this row is what marks the upload as an additional document.
        // uploadVerificationDocument reads the flag later to choose the purpose and the field
        // name, so this assignment does more than display work.
        if (*kind == BankDetailsType::additionalDocumnet)
            isAdditionalDocument = true;
        cell->isFromSignUp = true;
        cell->docImage = form.documentImage;
        cell->imageType = form.docType;
        cell->docName = form.documentURL;
        // The section goes in before reloadCollection, as do the image, type, name and delegate,
        // so that the reload works with the values of this row.
        cell->setCollectionTag(path.section);
        cell->delegate = this;
        cell->reloadCollection();
        return cell;
    }
    }
    return plainCell();
}

// The four kinds listed here get a sliver of 0.01 in place of a real header. They are the same
// ones for which viewForHeader falls to its default and returns a blank widget; a kind that gains
// a title there must leave this list too.
double BankDetails::heightForHeader(kit::TableView &, int section)
{
    const std::optional<BankDetailsType> kind = sectionKind(section);
    if (!kind || *kind == BankDetailsType::personalDetails || *kind == BankDetailsType::ssn
        || *kind == BankDetailsType::personalIdNo || *kind == BankDetailsType::documentPurpose)
        return 0.01;
    return headerHeight;
}

// Titles for the sections that have one. Only the document sections can show the add button, and
// only while no document is held, so the button goes away once a document has been picked and the
// headers are built again.
QWidget *BankDetails::viewForHeader(kit::TableView &, int section)
{
    const std::optional<BankDetailsType> kind = sectionKind(section);
    if (!kind)
        return new QWidget;
    const bool documentSection = *kind == BankDetailsType::document || *kind == BankDetailsType::additionalDocumnet;
    switch (*kind) {
    case BankDetailsType::bankDetails: return makeSectionHeader(bankDetailsText(), false, section, false);
    case BankDetailsType::address: return makeSectionHeader(addressText(), false, section, false);
    case BankDetailsType::personalAddress: return makeSectionHeader(personalAddressText(), false, section, false);
    case BankDetailsType::document:
    case BankDetailsType::additionalDocumnet: {
        const QString title = *kind == BankDetailsType::document ? documentText() : QStringLiteral("Additional Document");
        return makeSectionHeader(title, documentSection && !registerBankDetails.documentData, section,
                                 bankDataModel->mandatorySections.contains(*kind));
    }
    default: return new QWidget;
    }
}

// Builds a new header with each call; the label and the button are its children and are destroyed
// with it. The required mark is drawn only together with the add button, while the other form is
// plain text, so required has no effect when showAddButton is false.
QWidget *BankDetails::makeSectionHeader(const QString &title, bool showAddButton, int section, bool required)
{
    // The width is read once, when the header is made. A table that changes width needs its
    // headers built again for the button to stay at the edge.
    const int width = bankDetailsTable->width();
    auto *header = new QWidget;
    header->resize(width, int(headerHeight));
    kit::View::setBackgroundColor(header, Qt::white);
    auto *label = new QLabel(header);
    label->setGeometry(20, 0, width, int(headerHeight) - 15);
    label->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
    kit::View::setTextColor(label, captionGrey);
    if (showAddButton) {
        label->setTextFormat(Qt::RichText);
        label->setText(titleWithRequiredMark(title, required, captionGrey));
        auto *add = new QPushButton(header);
        add->setFlat(true);
        // The button is 30 wide and starts 50 from the right, which leaves a margin of 20 like the
        // label's on the left. On a table 375 wide it covers 325 to 355.
        add->setGeometry(width - 50, 0, 30, 30);
        kit::View::setTemplateImage(add, bundleImage(QStringLiteral("add")), accentBlue);
        // Tells addDocAction, which receives only the button, which section was tapped.
        add->setProperty("tag", section);
        QPointer<BankDetails> self(this);
        connect(add, &QPushButton::clicked, this, [self, add] {
            if (self)
                self->addDocAction(add);
        });
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(title);
    }
    return header;
}

// ---- Typing ----

void BankDetails::textChangedAtIndex(FieldTextView *view, int section, int row)
{
    if (view)
        storeCellText(view->toPlainText(), section, row);
}

// The way back from a row to the form, looking up the field through the same arrays that
// cellForRow used. Sections and rows past the end are ignored, and so are the rows that are filled
// by a picker: date of birth, country and currency, account type and document type.
void BankDetails::storeCellText(const QString &text, int section, int row)
{
    const std::optional<BankDetailsType> kind = sectionKind(section);
    if (!kind)
        return;
    RegisterBankDetailsModel &form = registerBankDetails;
    switch (*kind) {
    case BankDetailsType::personalDetails:
        if (row < personalDetailsArray.size() && personalDetailsArray.at(row) == PersonalDetails::firstName)
            form.firstName = text;
        else if (row < personalDetailsArray.size() && personalDetailsArray.at(row) == PersonalDetails::lastName)
            form.lastName = text;
        break;
    case BankDetailsType::bankDetails:
        if (row >= bankDetailsArray.size())
            break;
        switch (bankDetailsArray.at(row)) {
        case BankDetailTypes::accountNo: form.accountNo = text; break;
        case BankDetailTypes::routingNumber: form.routingNo = text; break;
        case BankDetailTypes::businessName: form.businessName = text; break;
        case BankDetailTypes::taxId: form.taxId = text; break;
        case BankDetailTypes::email: form.email = text; break;
        case BankDetailTypes::companyPhoneNumber: form.companyPhoneNumber = text; break;
        // A lone "0" counts as no number at all and is stored as empty, so the update leaves the
        // phone out. "07" is kept as typed.
        case BankDetailTypes::phoneNumber: form.phoneNumber = text == QLatin1String("0") ? QString() : text; break;
        default: break;
        }
        break;
    case BankDetailsType::address:
    case BankDetailsType::personalAddress: {
        // A reference to the model's own pointer. text(part) gives access to the field itself, so
        // the assignment below changes the model that cellForRow and updateParameters read.
        const auto &address = *kind == BankDetailsType::address ? bankDataModel->address : bankDataModel->personalAddress;
        if (row < address->addressArray.size())
            address->text(address->addressArray.at(row)) = text;
        break;
    }
    case BankDetailsType::ssn: form.ssnNo = text; break;
    case BankDetailsType::personalIdNo: form.personalIdNo = text; break;
    default: break;
    }
}

// Only gives up the focus; the index is not used and no other row is opened.
void BankDetails::moveToNextField(FieldTextView *view, int)
{
    if (view)
        view->resignFirstResponder();
}

// The begin and end pair holds no row changes. It is there to have the table settle its row
// heights while text is typed, with animation off so that the rows don't slide at every keystroke.
void BankDetails::refreshRowHeight(const QString &)
{
    kit::Animation::performWithoutAnimation([&] {
        bankDetailsTable->beginUpdates();
        bankDetailsTable->endUpdates();
    });
}

void BankDetails::didBeginEditingAtIndex(int section, int row) { openRowPicker(section, row); }

void BankDetails::restoredOldText(const QString &text, int section, int row)
{
    // The row shows the masked number again; the value is the number behind the mask.
    if (section == 1 && row == 0)
        registerBankDetails.accountNo = text.startsWith(accountMask) ? text.mid(accountMask.size()) : text;
}

void BankDetails::tapDone() { kit::Keyboard::hide(); }

// ---- Request values ----

QJsonObject BankDetails::dobDictionary() const
{
    if (registerBankDetails.dob.isEmpty())
        return {};
    const RegisterBankDetailsModel::DateParts parts = registerBankDetails.dateOfBirthParts();
    // Only the day is tested, yet month and year are read as well. This relies on dateOfBirthParts
    // filling all three or none.
    if (!parts.day)
        return {};
    return {{QStringLiteral("day"), *parts.day}, {QStringLiteral("month"), *parts.month}, {QStringLiteral("year"), *parts.year}};
}

// Takes just the filled parts, so an address with only a city gives an object with one key, and a
// wholly empty address gives an empty object. updateParameters leaves the whole address out in
// that case.
QJsonObject BankDetails::addressDictionary(const AddressModel &address)
{
    QJsonObject dictionary;
    const std::pair<const char *, AddressDetails> keys[] = {{"city", AddressDetails::city},
                                                            {"line1", AddressDetails::line1},
                                                            {"line2", AddressDetails::line2},
                                                            {"postal_code", AddressDetails::postalCode},
                                                            {"state", AddressDetails::state}};
    for (const auto &[key, part] : keys)
        if (!address.text(part).isEmpty())
            dictionary.insert(QLatin1String(key), address.text(part));
    return dictionary;
}

} // namespace drovel
