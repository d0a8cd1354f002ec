/*
 * Runs a form whose rows come from a shared list of template fields, shown either during sign-up
 * or, when fromProfileVC is set, as a profile page that opens read-only. Loading the view fills
 * signupModel.sections first, and the table callbacks then look up a section's kind and field
 * there to choose row counts, heights, headers and footers. A field's appSide steers both display
 * and input: "2" collapses its section and "0" locks it. The continue button ends typing, checks
 * the mandatory fields, holds back while photos are not uploaded, and posts the JSON from
 * submissionBody. The answer then returns the profile to reading, or moves a sign-up on to another
 * screen.
 */
#include "signup/SignupTemplateController.h"

#include "widgets/PickedDocument.h"
#include "widgets/ScaledFont.h"
#include "widgets/FilledButton.h"
#include "attachments/GetImageFromPicker.h"
#include "widgets/DetailHeaderView.h"
#include "model/CustomFields.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "signup/SignupReplies.h"
#include "signup/SignupSession.h"
#include "state/AssignedTeamDetails.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/TemplateController.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace drovel {
namespace {
const QColor blue(70, 149, 246);

} // namespace

// Entries are lower case and have no dot, so a suffix compared by equality must be brought to the
// same form first.
const QStringList SignupTemplateController::acceptedDocumentExtensions{
    QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("doc"), QStringLiteral("xls"),
    QStringLiteral("ppt"),  QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("csv")};

// Sizes are taken from the screen once, at construction: a width of 375 gives a header height of
// about 100. The signature view's origin starts at the full screen height, which is just past the
// bottom edge.
SignupTemplateController::SignupTemplateController(QObject *parent)
    : kit::ViewController(parent), headerHeight(constants::screenBounds().width() * 0.26666666666666666),
      signatureDetailViewOrigin(constants::screenBounds().height()), getImagePicker(new GetImageFromPicker(this)),
      allowedUTIs(PickedDocument::documentTypes())
{
}

SignupTemplateController::~SignupTemplateController()
{
    // Handlers kept under this object must go before it does, as one that captures this would
    // otherwise run on a destroyed controller.
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
    // Uploads still running belong to this screen: the session no longer waits for them.
    if (!m_uploads.isEmpty())
        Singleton::shared().isUploading = false;
}

// Photo and document lists mix storage addresses with local file names, and the prefix alone tells
// them apart. The match is case-sensitive, and an empty entry counts as local.
bool SignupTemplateController::isStorageAddress(const QString &entry)
{
    return entry.startsWith(QLatin1String("https://")) || entry.startsWith(QLatin1String("http://"));
}

// Gives null for a negative index and, through QList::value, for one past the end. An entry in the
// list can be null as well, so callers check the result before using it.
std::shared_ptr<CustomFields> SignupTemplateController::fieldAt(int fieldIndex) const
{
    return fieldIndex < 0 ? nullptr : SignupModel::templateFields().value(fieldIndex);
}

// Editing mode matters only on the profile, where it unlocks the rows. An appSide of "0" locks the
// field in both modes.
bool SignupTemplateController::isLocked(const CustomFields &field) const
{
    return (fromProfileVC && !isEditingEnabled) || field.appSide == QLatin1String("0");
}

QWidget *SignupTemplateController::loadView()
{
    // Only the nesting is set here, with the table inside signupView inside the root. The
    // positions come from layoutContent.
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    signupView = new QWidget(root);
    kit::View::setBackgroundColor(signupView, Qt::white);
    signupTable = new kit::TableView(signupView);
    return root;
}

void SignupTemplateController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setBackgroundColor(view(), Qt::black);
    kit::View::setCornerRadius(signupView, 20);
    // The sections must exist before the table asks for its counts. The navigation bar and
    // tableTopConstraint must in turn be set before layoutContent, which measures from them, and
    // the table is reloaded last.
    signupModel.setUpSections();
    setUpTableView();
    setUpContinueButton();
    if (fromProfileVC) {
        tableTopConstraint = 10;
        setUpNavigationBar();
    } else {
        setUpTableHeader();
    }
    layoutContent();
    signupTable->reloadData();
}

void SignupTemplateController::setUpTableView()
{
    signupTable->setDataSource(this);
    signupTable->setDelegate(this);
    // Works with the -1 that heightForRow returns for visible rows, as opposed to the fixed 0.01
    // of collapsed ones.
    signupTable->automaticRowHeights = true;
}

void SignupTemplateController::setUpContinueButton()
{
    const int width = int(constants::screenBounds().width() - 70);
    auto *footer = new QWidget;
    kit::View::setBackgroundColor(footer, Qt::white);
    // A profile that may not be edited gets a blank strip and no button, so continueButton stays
    // unset in that case. Code that touches the button has to rule this out first.
    if (fromProfileVC && !isEditable) {
        footer->resize(width, 20);
        signupTable->setTableFooterView(footer);
        return;
    }
    footer->resize(width, int(footerHeight));
    continueButton = new QPushButton(footer);
    continueButton->setFlat(true);
    continueButton->setGeometry(8, 0, width, 50);
    // Centres the button in the footer. Both have the same width, so x becomes 0, and a
    // footerHeight of 110 would give y = 30.
    continueButton->move((width - continueButton->width()) / 2, (int(footerHeight) - 50) / 2);
    fillButton(continueButton, blue);
    kit::View::setCornerRadius(continueButton, 3);
    continueButton->setFont(scaledFont(QStringLiteral("Montserrat-Medium"), 18));
    // The profile starts with the edit text because the first tap there only turns editing on.
    continueButton->setText(fromProfileVC ? editText() : continueText());
    connect(continueButton, &QPushButton::clicked, this, [this] { continueAction(); });
    signupTable->setTableFooterView(footer);
}

void SignupTemplateController::setUpTableHeader()
{
    const int width = int(constants::screenBounds().width() - 70);
    auto *header = new QWidget;
    kit::View::setBackgroundColor(header, Qt::white);
    header->resize(width, int(headerHeight));
    auto *label = new QLabel(header);
    label->setGeometry(8, 0, width - 8, int(headerHeight));
    label->setWordWrap(true);
    label->setFont(scaledFont(QStringLiteral("Montserrat-ExtraLight"), 32));
    kit::View::setTextColor(label, QColor(0, 0, 0, 128));
    label->setText(enterText() + QLatin1Char(' ') + additionalInfoText());
    addCharacterSpacing(label, 0.5);
    signupTable->setTableHeaderView(header);
}

void SignupTemplateController::setUpNavigationBar()
{
    // The status bar counts as at least 20 high. An inset of 44 gives y = 24 and a height of 90,
    // an inset of 0 gives y = 0 and a height of 70, and in both cases the bar ends 70 below the
    // inset.
    const double statusBar = constants::safeAreaTopInset() > 20 ? constants::safeAreaTopInset() : 20;
    const double y = statusBar - 20;
    navigation = loadNavigationBar(view(), this, QRect(0, int(y), view()->width(), int(constants::safeAreaTopInset() + 70 - y)));
    // Without a bar, layoutContent places the panel from the safe area instead.
    if (!navigation)
        return;
    if (navigation->titleLabel) {
        navigation->titleLabel->setText(additionalInfoText());
        QFont font = scaledFont(QStringLiteral("Montserrat-Regular"), 14);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
        navigation->titleLabel->setFont(font);
        kit::View::setTextColor(navigation->titleLabel, Qt::white);
    }
    showWithBackButtonOnly(navigation);
}

void SignupTemplateController::layoutContent()
{
    kit::ViewController::layoutContent();
    // There is nothing to place until loadView has made the panel and its table.
    if (!signupView)
        return;
    const QRect bounds = view()->rect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A bar covering rows 0
    // to 69 with a constraint of 10 puts the panel's top at 80.
    const int top = navigation ? kit::View::frame(navigation).bottom() + 1 + int(tableTopConstraint)
                               : int(constants::safeAreaTopInset()) + 20;
    // The panel keeps at least 100 of height however much room the keyboard takes. With a view 667
    // high, a top of 20 and a bottom constraint of 600, the 47 left over becomes 100.
    signupView->setGeometry(10, top, bounds.width() - 20, std::max(100, bounds.height() - top - int(bottomConstraint)));
    signupTable->setGeometry(20, 10, signupView->width() - 40, signupView->height() - 20);
}

void SignupTemplateController::backAction()
{
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(true);
}

// ---- appearing, keyboard ----

void SignupTemplateController::observeKeyboard(bool show, bool hide)
{
    kit::Keyboard::Handler willShow, willHide;
    if (show)
        willShow = [this](const kit::Notification &n) { keyboardWillShow(kit::Keyboard::endFrame(n).height()); };
    if (hide)
        willHide = [this](const kit::Notification &) { keyboardWillHide(); };
    // A side that was not asked for is passed on as an empty handler.
    kit::Keyboard::observe(this, willShow, willHide);
}

void SignupTemplateController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    KeyboardToolbar::replace(keyboardToolbar, view(), this);
    // Paired with the stop in viewWillDisappear, so a keyboard opened on a screen pushed over this
    // one does not resize the form.
    observeKeyboard(true, true);
}

void SignupTemplateController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    kit::Keyboard::stopObserving(this);
}

void SignupTemplateController::keyboardWillShow(double height)
{
    // A notification without a usable height falls back to the default keyboard height, so the
    // panel still makes room.
    const double keyboard = height > 0 ? height : kit::Keyboard::defaultHeight;
    Singleton::shared().keyboardSize = QSizeF(view()->width(), keyboard);
    // The constraint is computed afresh from the default instead of being added to, so several
    // notifications in a row, as when the keyboard changes size, do not pile up. keyboardWillHide
    // puts the default back.
    bottomConstraint = keyboard + defaultBottomConstraintValue;
    layoutContent();
}

void SignupTemplateController::keyboardWillHide()
{
    bottomConstraint = defaultBottomConstraintValue;
    layoutContent();
}

void SignupTemplateController::endEditing()
{
    // Text views give up focus through their own resignFirstResponder, and other widgets through
    // Qt's clearFocus. The keyboard is hidden afterwards even when no child had focus.
    if (QWidget *focused = view()->focusWidget()) {
        if (auto *text = qobject_cast<FieldTextView *>(focused))
            text->resignFirstResponder();
        else
            focused->clearFocus();
    }
    kit::Keyboard::hide();
}

void SignupTemplateController::reloadField(int fieldIndex)
{
    const int section = sectionOf(fieldIndex);
    // A field without a section is ignored. So is a section the table does not have yet, since the
    // model can hold more sections than the table did at its last reload.
    if (section < 0 || section >= signupTable->numberOfSections())
        return;
    kit::Animation::performWithoutAnimation([&] {
        signupTable->reloadSections({section});
    });
}

// ---- sections ----

int SignupTemplateController::numberOfSections(kit::TableView &) { return int(signupModel.sections.size()); }

int SignupTemplateController::numberOfRows(kit::TableView &, int section)
{
    // A section outside the list reads as the table kind here and in the other callbacks, so a bad
    // index falls to their default results instead of failing.
    const DETAIL_SECTION kind = signupModel.sections.value(section, DETAIL_SECTION::table);
    const std::shared_ptr<CustomFields> field = signupModel.field(section);
    // All documents of a field share one row, which is absent while there are none. A checklist
    // has a row per item only while open: four items give 4 rows or 0. Tags have rows only during
    // a search.
    if (kind == DETAIL_SECTION::document)
        return field && !field->addedDocumentArray.isEmpty() ? 1 : 0;
    if (kind == DETAIL_SECTION::checklist)
        return field && field->showChecklistRows ? int(field->checklistArray.size()) : 0;
    if (kind == DETAIL_SECTION::tags)
        return isSearching ? int(filteredData.size()) : 0;
    return 1;
}

double SignupTemplateController::heightForRow(kit::TableView &, const kit::IndexPath &path)
{
    // Kinds that have a visible row. A new kind must be added here, or its row collapses to 0.01
    // even though numberOfRows counts it.
    static const QList<DETAIL_SECTION> shown{
        DETAIL_SECTION::dropdown,       DETAIL_SECTION::text,          DETAIL_SECTION::number,
        DETAIL_SECTION::customImage,    DETAIL_SECTION::date,          DETAIL_SECTION::checkbox,
        DETAIL_SECTION::telephone,      DETAIL_SECTION::email,         DETAIL_SECTION::url,
        DETAIL_SECTION::checklist,      DETAIL_SECTION::dateFuture,    DETAIL_SECTION::datePast,
        DETAIL_SECTION::dateTime,       DETAIL_SECTION::dateTimeFuture, DETAIL_SECTION::dateTimePast,
        DETAIL_SECTION::customBarcode,  DETAIL_SECTION::document,      DETAIL_SECTION::Signature};
    const DETAIL_SECTION kind = signupModel.sections.value(path.section, DETAIL_SECTION::table);
    // These two kinds are decided before the field is looked at, so appSide does not hide their
    // rows.
    if (kind == DETAIL_SECTION::teams || kind == DETAIL_SECTION::tags)
        return -1;
    if (!shown.contains(kind))
        return 0.01;
    const std::shared_ptr<CustomFields> field = signupModel.field(path.section);
    // A field the agent does not see gets a row of no height, which the list leaves hidden; its cell
    // never shows itself (before the list takes it, a shown cell is a window of its own).
    return field && field->appSide == QLatin1String("2") ? 0.01 : -1;
}

namespace {
QWidget *separatorLine()
{
    const int width = int(constants::screenBounds().width());
    auto *line = new QWidget;
    line->resize(width, 1);
    // The inner line starts 6 in, level with the header title's leading. It is as wide as its
    // parent, which clips the part that runs past the right edge.
    auto *inner = new QWidget(line);
    inner->setGeometry(6, 0, width, 1);
    kit::View::setBackgroundColor(inner, QColor(0, 0, 0, 128));
    return line;
}
} // namespace

QWidget *SignupTemplateController::viewForHeader(kit::TableView &, int section)
{
    const DETAIL_SECTION kind = signupModel.sections.value(section, DETAIL_SECTION::table);
    if (kind == DETAIL_SECTION::document)
        return documentHeader(fieldIndexOf(section));
    if (kind == DETAIL_SECTION::checklist)
        return checklistHeader(fieldIndexOf(section));
    return nullptr;
}

double SignupTemplateController::heightForHeader(kit::TableView &, int section)
{
    const DETAIL_SECTION kind = signupModel.sections.value(section, DETAIL_SECTION::table);
    const std::shared_ptr<CustomFields> field = signupModel.field(section);
    // The same appSide test stands in heightForRow and heightForFooter. All three must agree, or a
    // hidden field would leave a header, a row or a line behind.
    const bool hidden = field && field->appSide == QLatin1String("2");
    if (kind == DETAIL_SECTION::document || kind == DETAIL_SECTION::checklist)
        return hidden ? 0.01 : headerHeightForSection;
    if (kind == DETAIL_SECTION::searchTags)
        return headerHeightForTags;
    return 0.01;
}

QWidget *SignupTemplateController::viewForFooter(kit::TableView &, int section)
{
    const DETAIL_SECTION kind = signupModel.sections.value(section, DETAIL_SECTION::table);
    if (kind == DETAIL_SECTION::document || kind == DETAIL_SECTION::checklist || kind == DETAIL_SECTION::tags)
        return separatorLine();
    return nullptr;
}

double SignupTemplateController::heightForFooter(kit::TableView &, int section)
{
    const DETAIL_SECTION kind = signupModel.sections.value(section, DETAIL_SECTION::table);
    const std::shared_ptr<CustomFields> field = signupModel.field(section);
    const bool hidden = field && field->appSide == QLatin1String("2");
    if (kind == DETAIL_SECTION::document || kind == DETAIL_SECTION::checklist)
        return hidden ? 0.01 : 1;
    if (kind == DETAIL_SECTION::tags)
        return 1;
    return 0.01;
}

namespace {
void setHeaderTitle(DetailHeaderView *header, const CustomFields &field)
{
    header->headerLabelLeading = 6;
    const QFont font = scaledFont(QStringLiteral("Montserrat-Light"), 16);
    header->headerLabel->setFont(font);
    header->headerLabel->setTextFormat(Qt::RichText);
    // The label is shown as rich text, so the name is escaped first. Without that, a name such as
    // "Size <M>" would lose its last part to the markup parser.
    QString title = QStringLiteral("<span style=\"color: rgba(0,0,0,128)\">%1</span>").arg(field.displayLabelName.toHtmlEscaped());
    // A field that does not say whether it is required is treated as optional and gets no star.
    if (field.required.value_or(false))
        title += QStringLiteral("<span style=\"color: red; font-family: 'Montserrat-Bold'; font-weight: bold\"> *</span>");
    header->headerLabel->setText(title);
    header->addButtonTrailing = -10;
}

// A field's header on white with its title, without the required mark and the bottom line; left
// bare without a field.
DetailHeaderView *titledHeader(const CustomFields *field, int fieldIndex)
{
    auto *header = DetailHeaderView::instanceFromNib();
    if (!header || !field)
        return header;
    header->setProperty("tag", fieldIndex);
    kit::View::setBackgroundColor(header, Qt::white);
    header->requiredLabel->hide();
    header->bottomLine->hide();
    setHeaderTitle(header, *field);
    return header;
}
} // namespace

QWidget *SignupTemplateController::documentHeader(int fieldIndex)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    auto *header = titledHeader(field.get(), fieldIndex);
    if (!header || !field)
        return header;
    header->topLine->hide();
    header->addButton->setProperty("tag", fieldIndex);
    // During sign-up only appSide can lock the header. On the profile the form must also be
    // editable and be in editing mode, so the table has to be reloaded when that mode changes.
    const bool editable = (!fromProfileVC || (isEditable && isEditingEnabled)) && field->appSide != QLatin1String("0");
    header->setButtonImage(editable ? QStringLiteral("add") : QStringLiteral("iconPasswordActive"), Qt::black);
    // The button ignores the mouse instead of being disabled, which keeps its icon from being
    // greyed out.
    header->addButton->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
    // The button stays up to a count of five local documents, so a sixth can still be added, and
    // it goes once there are six.
    header->addButton->setVisible(field->addedLocalDocumentArray.size() <= 5);
    // The captured button is also the sender, so it exists whenever the lambda runs. Having this
    // as context drops the connection when the controller goes.
    connect(header->addButton, &QPushButton::clicked, this, [this, button = header->addButton] { openDocPicker(button); });
    return header;
}

QWidget *SignupTemplateController::checklistHeader(int fieldIndex)
{
    const std::shared_ptr<CustomFields> field = fieldAt(fieldIndex);
    auto *header = titledHeader(field.get(), fieldIndex);
    if (!header || !field)
        return header;
    // Clicks on the arrow pass through to the header, whose tap recognizer does the toggling, so
    // the whole header acts as one target.
    header->addButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The arrow turns half a turn while the rows show.
    header->addButton->setProperty("turned", field->showChecklistRows);
    // The arrow is drawn when the header is built, so a change of showChecklistRows needs the
    // header built again to show here.
    kit::View::setTemplateImage(header->addButton,
                                Singleton::shared()
                                    .imageFromBundle(QStringLiteral("smallDownArrow"))
                                    .transformed(QTransform().rotate(field->showChecklistRows ? 180 : 0)),
                                Qt::black);
    auto *tap = new kit::TapGestureRecognizer(header, [this, fieldIndex](kit::GestureRecognizer &g) {
        if (g.state() == kit::GestureRecognizer::State::ended)
            toggleChecklistRows(fieldIndex);
    });
    tap->setCancelsTouchesInView(false);
    return header;
}

// ---- date picker ----

void SignupTemplateController::showDatePicker(const CustomFields &field, int fieldIndex)
{
    endEditing();
    // One picker at a time: a call while one is up only ends typing.
    if (customPicker)
        return;
    auto *picker = CustomDatePicker::present(view(), this, fieldIndex);
    customPicker = picker;
    picker->fitToDataType(field.dataType);
}

// ---- continue and the submission ----

void SignupTemplateController::continueAction()
{
    endEditing();
    // While an upload runs the tap does nothing more, as photos without an address would be
    // missing from the body.
    if (Singleton::shared().isUploading)
        return;
    if (fromProfileVC) {
        if (!isEditable)
            return;
        // The profile button works in two steps. The first tap opens the rows, which need the
        // reload to be rebuilt as editable, and changes the text to save; the next tap checks and
        // sends.
        if (!isEditingEnabled) {
            isEditingEnabled = true;
            signupTable->reloadData();
            continueButton->setText(saveText());
            return;
        }
        // Switched off ahead of the check and back on if it fails, so the user stays in editing
        // mode with the save text still on the button.
        isEditingEnabled = false;
        if (!signupModel.checkMandatoryFields(this)) {
            isEditingEnabled = true;
            return;
        }
    } else if (!signupModel.checkMandatoryFields(this)) {
        return;
    }
    for (const std::shared_ptr<CustomFields> &field : SignupModel::templateFields()) {
        if (!field || field->dataType != QLatin1String("Image"))
            continue;
        // A name that is no address but whose file is still in the image folder is a photo waiting
        // for upload, and it stops the submission with a message. A local name without a file does
        // not stop it, and submissionBody leaves that one out.
        for (const QJsonValue &entry : field->imageArray)
            if (!isStorageAddress(entry.toString()) && kit::LocalFiles::exists(Singleton::imageFilePath(entry.toString()))) {
                Singleton::shared().showErrorMessage(imageUploadingText(), ERROR_TYPE::error);
                return;
            }
    }
    // The answer is kept whether or not the form is still there.
    NetworkingHelper::shared().sendRequest(
        api::submitSignupTemplate, submissionBody(), QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) { keepRegistration(ActionAnswer::read(success, reply)); },
            [](SignupTemplateController &form, bool success, const QJsonObject &reply) {
                form.onSubmitTemplateResponse(success, reply);
            }),
        Ask().showingOverlay());
}

QJsonObject SignupTemplateController::submissionBody() const
{
    const QList<std::shared_ptr<CustomFields>> fields = SignupModel::templateFields();
    QJsonArray sent;
    for (const std::shared_ptr<CustomFields> &field : fields) {
        if (!field)
            continue;
        QJsonObject entry{{QStringLiteral("label"), field->label}};
        const QString &type = field->dataType;
        if (type == QLatin1String("Image")) {
            // Only photos that reached storage go: a local name is no address.
            QJsonArray addresses;
            for (const QJsonValue &photo : field->imageArray)
                if (isStorageAddress(photo.toString()))
                    addresses.append(photo);
            // The value is a string holding JSON text, not a nested array. With no stored photos
            // it is the text of an empty array.
            entry.insert(QStringLiteral("data"), QString::fromUtf8(QJsonDocument(addresses).toJson(QJsonDocument::Indented)));
        } else if (type == QLatin1String("Dropdown")) {
            // Sent even when empty, unlike the last branch, which falls back to the field's data.
            entry.insert(QStringLiteral("data"), field->fleetData);
        } else if (type == QLatin1String("Document") || type == QLatin1String("DocumentWithExpiry")) {
            QStringList addresses;
            // Local names are skipped here too. Two stored addresses A and B go as "A, B", and
            // none as an empty string.
            for (const QString &document : field->addedDocumentArray)
                if (isStorageAddress(document))
                    addresses << document;
            entry.insert(QStringLiteral("data"), addresses.join(QStringLiteral(", ")));
            if (type == QLatin1String("DocumentWithExpiry")) {
                // Three outcomes: no documents sends an empty date, documents with a date send it,
                // and documents without a date leave the key out. The test is on the full list,
                // local names included, not on the addresses gathered above.
                if (field->addedDocumentArray.isEmpty())
                    entry.insert(QStringLiteral("expiry_date"), QString());
                else if (field->expiryDate)
                    entry.insert(QStringLiteral("expiry_date"), *field->expiryDate);
            }
        } else {
            // The agent's own value wins over the template's: fleetData "7" with data "3" sends
            // "7", and an empty fleetData sends "3".
            entry.insert(QStringLiteral("data"), field->fleetData.isEmpty() ? field->data : field->fleetData);
        }
        sent.append(entry);
    }
    const auto agent = Singleton::shared().fleetDetails.load();
    // The screen's own template name comes first, then that of the first field, then an empty
    // string. Tags a and b go as "a, b", and without a selection the key is still sent with an
    // empty string.
    QJsonObject body{
        {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
        {QStringLiteral("fields"), sent},
        {QStringLiteral("template_name"),
         !templateName.isEmpty() ? templateName : (!fields.isEmpty() && fields.first() ? fields.first()->templateName : QString())},
        {QStringLiteral("tags"), agent && agent->selectedTags ? agent->selectedTags->join(QStringLiteral(", ")) : QString()},
    };
    // Unlike the tags, the team key is left out when there is no name. Each level is tested before
    // it is followed, as the agent, its teams and the name can each be absent.
    if (agent && agent->teams && agent->teams->teamName && !agent->teams->teamName->isEmpty())
        body.insert(QStringLiteral("team"), *agent->teams->teamName);
    if (fromProfileVC)
        body.insert(QStringLiteral("is_editable"), 1);
    return body;
}

void SignupTemplateController::onSubmitTemplateResponse(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // A refused answer ends here, leaving the form on screen.
    if (!acceptedDataElseRefusal(this, answer, reply))
        return;
    // Loaded when the answer is handled, not when the request was sent, so the checks below use
    // the agent record as it stands now.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (fromProfileVC) {
        // Editing mode was switched off before sending, so the reload rebuilds the rows as locked
        // and the button offers editing again.
        signupTable->reloadData();
        if (continueButton)
            continueButton->setText(editText());
        return;
    }
    kit::NavigationController *stack = navigationController();
    if (!stack)
        return;
    // An agent with checkr 1 and checkrAuth 0 goes on to the consent screen instead of back. If
    // that screen cannot be created, the form stays where it is, as the return below applies
    // either way.
    if (agent && agent->checkr == 1 && agent->checkrAuth == 0) {
        if (kit::ViewController *consent =
                kit::Storyboard(QStringLiteral("Main")).instantiateViewController(QStringLiteral("CheckrTNCVC"))) {
            // Set before the push so that the value is in place when the screen is shown.
            consent->setProperty("currentIndex", 0);
            stack->pushViewController(consent, true);
        }
        return;
    }
    stack->popViewController(true);
}

} // namespace drovel
