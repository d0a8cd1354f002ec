/*
 * Runs the three payout forms, for a bank account, a Paytm wallet and a UPI address, on one shared
 * controller. The table asks the controller for cells, configureCell draws them from the form's
 * row(), and the row's value pointer leads typed text back into the form's own model. Saving reads
 * that model rather than the fields: validateFields must pass, then payoutParameters supplies the
 * form's keys for the registration request. Prefilled values come from the method the session
 * singleton holds. A successful reply updates the agent's record, refreshes the opener and pops
 * the form.
 */
#include "wallet/PayoutForms.h"

#include "model/PaytmModel.h"
#include "net/Completion.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "wallet/WalletViews.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/CopyableLabel.h"
#include "widgets/FilledButton.h"
#include "widgets/HamburgerButton.h"
#include "widgets/ScaledFont.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace drovel {
namespace {

const QColor themeBlue(70, 149, 246);
const QString successText = QStringLiteral("Sucessfull");

// A length test only, with both ends included: 8 and 16 pass, 7 and 17 do not. All three forms use
// it, so a change here moves the limit for each of them.
bool phoneLengthValid(const QString &phone)
{
    const int length = textLength(phone);
    return length >= 8 && length <= 16;
}

QString phoneFailure() { return enterAValidText() + QLatin1Char(' ') + phoneNumberText(); }

} // namespace

// ---- Row ----

PaytmDetailTableViewCell::PaytmDetailTableViewCell(QWidget *parent) : QWidget(parent)
{
    // The bordered, rounded bgView is the visible box of the field, which is why the line edit's
    // own frame is switched off below.
    bgView = new QWidget(this);
    kit::View::setBackgroundColor(bgView, Qt::white);
    kit::View::setBorder(bgView, 1, QColor(0, 0, 0, 30));
    kit::View::setCornerRadius(bgView, 20);
    paytmField = new QLineEdit(bgView);
    paytmField->setFrame(false);
    paytmField->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 14));
    diffLabel = new QLabel(this);
    diffLabel->setTextFormat(Qt::PlainText);
    diffLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 12));
    decpLabel = new QLabel(this);
    decpLabel->setTextFormat(Qt::PlainText);
    decpLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 10));
    kit::View::setTextColor(decpLabel, QColor(0, 0, 0, 128));
    // Both labels start hidden. configureCell shows the title on every row and the description
    // only where the row has one.
    diffLabel->hide();
    decpLabel->hide();
    auto *inside = new QVBoxLayout(bgView);
    inside->setContentsMargins(15, 4, 15, 4);
    inside->addWidget(paytmField);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(15, 2, 15, 2);
    column->setSpacing(2);
    column->addWidget(diffLabel);
    // The stretch of 1 hands bgView the height the labels leave over. A hidden label takes no room
    // in the layout, so a row without a description gets a taller box instead of a gap.
    column->addWidget(bgView, 1);
    column->addWidget(decpLabel);
}

// ---- Shared form ----

PayoutFormController::PayoutFormController(QObject *parent) : kit::ViewController(parent) {}

// The keyboard callbacks set in viewWillAppear capture this, so no registration may outlive the
// form. viewWillDisappear stops them in the normal course; this covers a form destroyed without
// disappearing first.
PayoutFormController::~PayoutFormController() { kit::NotificationCenter::defaultCenter().removeObserver(this); }

// Builds the widgets without their texts or positions; viewDidLoad's set-up steps and
// layoutContent supply those. The children belong to root through Qt parenthood, and the members
// are QPointers that turn null when the widgets go.
QWidget *PayoutFormController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addDarkBackdrop(root);
    contentView = new QWidget(root);
    kit::View::setBackgroundColor(contentView, Qt::white);
    kit::View::setCornerRadius(contentView, 15);
    headingLabel = new QLabel(contentView);
    headingLabel->setTextFormat(Qt::PlainText);
    headingLabel->setWordWrap(true);
    detailTableView = new kit::TableView(contentView);
    saveBtn = new QPushButton(contentView);
    connect(saveBtn, &QPushButton::clicked, this, [this] { saveBtnAction(); });
    return root;
}

// The set-up steps use the widgets loadView made and the virtual texts of the concrete form, so
// they can't move into the constructor, where those overrides are not yet reachable. layoutContent
// runs last because the bar it places is created by setUpNavigationBar.
void PayoutFormController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpSaveButton();
    setUpHeading();
    setUpNavigationBar();
    setUpTable();
    layoutContent();
}

void PayoutFormController::layoutContent()
{
    kit::ViewController::layoutContent();
    // The widgets exist only once loadView has run, so a layout pass without them stops here. The
    // bar is made later than the rest and has its own test at the end.
    if (!contentView)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::navigationBarHeight()) + 10;
    // The gap under the white panel is 10, or the keyboard's height when that is more. With
    // bottomConstraint 300 the panel ends 300 above the bottom edge, which lifts the save button
    // with it.
    const int bottom = int(std::max(10.0, bottomConstraint));
    contentView->setGeometry(10, top, std::max(0, bounds.width() - 20), std::max(0, bounds.height() - top - bottom));
    const int width = contentView->width();
    headingLabel->setGeometry(15, 15, std::max(0, width - 30), 40);
    const int buttonHeight = 50;
    saveBtn->setGeometry(0, contentView->height() - buttonHeight, width, buttonHeight);
    // The table fills what lies between the heading and the button: in a panel 600 high it starts
    // at 60 and is 600 - 60 - 50 = 490 high. The max keeps the height from going negative when the
    // keyboard leaves little room.
    detailTableView->setGeometry(0, 60, width, std::max(0, contentView->height() - 60 - buttonHeight));
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
}

void PayoutFormController::setUpSaveButton()
{
    saveBtn->setText(saveText());
    fillButton(saveBtn, themeBlue, Qt::white);
    saveBtn->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
}

void PayoutFormController::setUpHeading()
{
    headingLabel->setText(headingText());
    headingLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), 15));
}

void PayoutFormController::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, titleText().toUpper(), scaledFont(QStringLiteral("Montserrat-Regular"), 14),
                                        int(constants::navigationBarHeight()));
}

void PayoutFormController::setUpTable()
{
    detailTableView->setDelegate(this);
    detailTableView->setDataSource(this);
    // The cell type has to be registered before reloadData, since the reload leads to cellForRow,
    // which dequeues by this identifier.
    detailTableView->registerCell(PaytmDetailTableViewCell::identifier, [] { return new PaytmDetailTableViewCell; });
    detailTableView->setAllowsSelection(false);
    detailTableView->reloadData();
}

void PayoutFormController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    KeyboardToolbar::replace(keyboardToolbar, view(), this);
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { adjustForKeyboard(kit::Keyboard::endFrame(n)); },
                           [this](const kit::Notification &) {
                               // Zero brings the bottom gap back to the minimum of 10 that
                               // layoutContent keeps.
                               bottomConstraint = 0;
                               layoutContent();
                           });
}

void PayoutFormController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    kit::Keyboard::stopObserving(this);
}

void PayoutFormController::adjustForKeyboard(const QRectF &keyboardFrame)
{
    Singleton::shared().keyboardSize = keyboardFrame.size();
    bottomConstraint = keyboardFrame.height();
    layoutContent();
}

// All three forms store a phone number under beneficiaryPhoneNo, so the mode test is what keeps a
// bank account's number out of the UPI or wallet form. The pointer is borrowed from the session's
// model: use it at once, as the row() methods do by copying the strings, and don't keep it.
const PaytmModel *PayoutFormController::storedMethod(int mode)
{
    const auto &stored = Singleton::shared().paytmDataModel;
    return stored && stored->transferMode == mode ? stored.get() : nullptr;
}

QWidget *PayoutFormController::viewForHeader(kit::TableView &, int)
{
    auto *header = new QWidget;
    kit::View::setBackgroundColor(header, Qt::transparent);
    return header;
}

QWidget *PayoutFormController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<PaytmDetailTableViewCell *>(table.dequeueReusableCell(PaytmDetailTableViewCell::identifier, path));
    // The table still gets a widget, though an empty one, when the dequeued cell is not of the
    // expected type.
    if (!cell)
        return new QWidget;
    configureCell(cell, path.row);
    return cell;
}

QString PayoutFormController::makePlaceholder(const QString &title, bool required)
{
    // Plain text: a field's placeholder takes no rich text, so the mark of a required row is the " *".
    return required ? title + QStringLiteral(" *") : title;
}

// Cells are reused, so everything that differs between rows is set again here, including values
// that are empty or off. The tag ties the field to its current row; storeEditedText, the arrows
// and focus moves depend on it matching the row index.
void PayoutFormController::configureCell(PaytmDetailTableViewCell *cell, int index)
{
    QLineEdit *field = cell->paytmField;
    field->setProperty("tag", index);
    field->clear();
    cell->diffLabel->show();
    // The property marks a field that is already wired. Without it each reuse would add another
    // connection and run the handler several times per edit. The handler looks the row up by tag
    // when the edit happens, so the wiring stays right after the cell moves to another row.
    if (!field->property("payoutWatched").toBool()) {
        field->setProperty("payoutWatched", true);
        field->installEventFilter(this);
        QPointer<QLineEdit> watched(field);
        connect(field, &QLineEdit::textEdited, this, [this, watched](const QString &text) {
            if (watched)
                storeEditedText(watched, text);
        });
    }
    const Row r = row(index);
    cell->diffLabel->setText(r.title);
    cell->diffLabel->setAlignment(r.titleAlignment | Qt::AlignVCenter);
    field->setPlaceholderText(makePlaceholder(r.placeholder, r.required));
    field->setInputMethodHints(r.numberPad ? Qt::ImhDigitsOnly | Qt::ImhNoAutoUppercase : Qt::ImhNone);
    cell->decpLabel->setText(r.description);
    cell->decpLabel->setAlignment(Qt::AlignLeft);
    cell->decpLabel->setVisible(!r.description.isEmpty());
    // Validation and payoutParameters read the form's values and not the fields, so the stored
    // text has to be copied there as well. That lets a prefilled form be saved without typing.
    if (r.prefill && r.value)
        *r.value = r.stored;
    field->setText(r.value ? *r.value : QString());
}

// Reached through textEdited, which Qt emits for the user's edits but not for setText or clear, so
// configureCell can fill a field without writing back. An index outside the form's rows yields a
// Row with a null value and is ignored.
void PayoutFormController::storeEditedText(QLineEdit *field, const QString &text)
{
    if (QString *value = row(field->property("tag").toInt()).value)
        *value = text;
}

// Watches for focus only to hand over the toolbar. The event goes on to the base class, so the
// field still handles its own focus.
bool PayoutFormController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *field = qobject_cast<QLineEdit *>(watched))
            attachToolbar(field);
    return kit::ViewController::eventFilter(watched, event);
}

// One toolbar serves all rows, so it is attached to whichever field takes focus and told which one
// that is.
void PayoutFormController::attachToolbar(QLineEdit *field)
{
    if (!keyboardToolbar)
        return;
    kit::Keyboard::setInputAccessoryView(field, keyboardToolbar);
    keyboardToolbar->currentTextField = field;
}

void PayoutFormController::doneTapped() { kit::Keyboard::hide(); }

// Scrolls first and looks the cell up 0.2 s later, as a row out of sight may have no cell until
// the scroll has brought it in. The form can be closed during the wait, hence the QPointer.
void PayoutFormController::focusRow(int row)
{
    detailTableView->scrollToRow({0, row}, kit::ItemListView::ScrollPosition::bottom);
    QPointer<PayoutFormController> self(this);
    kit::Dispatch::mainAfter(0.2, [self, row] {
        if (!self)
            return;
        if (auto *cell = qobject_cast<PaytmDetailTableViewCell *>(self->detailTableView->cellForRow({0, row})))
            cell->paytmField->setFocus();
    });
}

// The toolbar offers both arrows on every row; past the first or last row they do nothing.
void PayoutFormController::moveToNextField(QWidget *current)
{
    // No current field gives -1, which both arrow methods refuse. In a form of 3 rows, tag 1 moves
    // on to row 2, while tag 2 stops because 2 + 1 is not below 3.
    const int tag = current ? current->property("tag").toInt() : -1;
    if (tag >= 0 && tag + 1 < rowCount())
        focusRow(tag + 1);
}

void PayoutFormController::moveToPreviousField(QWidget *current)
{
    const int tag = current ? current->property("tag").toInt() : -1;
    if (tag >= 1 && tag < rowCount())
        focusRow(tag - 1);
}

void PayoutFormController::backAction()
{
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void PayoutFormController::saveBtnAction()
{
    if (validateFields())
        registerPayoutAccount();
}

void PayoutFormController::registerPayoutAccount()
{
    // The form's keys come first; the token and transfer mode are added here, so a form's
    // payoutParameters need not carry them.
    QJsonObject parameters = payoutParameters();
    parameters.insert(QStringLiteral("access_token"), Singleton::shared().getAccessToken());
    parameters.insert(QStringLiteral("transferMode"), transferMode());
    // The transfer mode is the agent's record: kept whether or not the form is still there.
    NetworkingHelper::shared().sendRequest(
        api::registerPaytmAccount, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [mode = transferMode()](bool success, const QJsonObject &) {
                // This step holds a copy of the mode and nothing of the form, as it may run after
                // the form is gone. A failed request leaves the record as it was.
                if (success)
                    keepTransferMode(mode);
            },
            [](PayoutFormController &form, bool success, const QJsonObject &reply) {
                form.onRegisterPaytmAccountResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void PayoutFormController::keepTransferMode(int mode)
{
    Singleton::shared().changeFleetDetails([mode](FleetInfoDetails &agent) { agent.paytm_transfer_mode = mode; });
}

// On failure the form stays open with its values, so the user can correct them and save again. A
// reply without a message shows an empty text.
void PayoutFormController::onRegisterPaytmAccountResponse(bool success, const QJsonObject &reply)
{
    Singleton &session = Singleton::shared();
    if (!success) {
        session.showErrorMessage(json::text(reply, replyKey::message).value_or(QString()), ERROR_TYPE::error);
        return;
    }
    session.showErrorMessage(successText, ERROR_TYPE::success);
    // The opener may leave refreshData unset, and calling an empty std::function would throw.
    if (refreshData)
        refreshData();
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

// ---- Bank account ----

QString BankDetailViewController::titleText() const { return bankDetailsTitleText(); }

PayoutFormController::Row BankDetailViewController::row(int index)
{
    const PaytmModel *stored = storedMethod(transferMode());
    // Completes a row from the stored method: the member pointer names the PaytmModel field to
    // read. An empty stored text leaves prefill off, so it never overwrites what the form holds.
    const auto prefilled = [stored](Row r, QString PaytmModel::*field) {
        r.stored = stored ? stored->*field : QString();
        r.prefill = !r.stored.isEmpty();
        return r;
    };
    switch (index) {
    // The braces fill Row in its declared order, so the {} and false stand for stored and prefill,
    // which the helper then sets, and the last true is numberPad.
    case 0: return prefilled({accountNumberText(), accountNumberText(), true, &bankVCModel.account_number, {}, false, true},
                             &PaytmModel::beneficiaryAccount);
    case 1: return prefilled({QStringLiteral("IFSC CODE"), QStringLiteral("IFSC CODE"), true, &bankVCModel.ifsc_code},
                             &PaytmModel::beneficiaryIFSC);
    case 2: return prefilled({phoneNumberText(), phoneNumberText(), true, &bankVCModel.phone_number, {}, false, true,
                              QStringLiteral("Enter phone number registered with above account")},
                             &PaytmModel::beneficiaryPhoneNo);
    default: return {};
    }
}

// The first failed check ends the validation, so only one message is raised per attempt. The phone
// number is tested before the IFSC code although its row comes after it.
bool BankDetailViewController::validateFields()
{
    if (textLength(bankVCModel.account_number) < 1)
        return refuse(enterAccountNumberText());
    if (!phoneLengthValid(bankVCModel.phone_number))
        return refuse(phoneFailure());
    if (textLength(bankVCModel.ifsc_code) < 1)
        return refuse(QStringLiteral("Please enter valid IFSC CODE"));
    return true;
}

QJsonObject BankDetailViewController::payoutParameters() const
{
    return {{QStringLiteral("beneficiaryAccount"), bankVCModel.account_number},
            {QStringLiteral("beneficiaryPhoneNo"), bankVCModel.phone_number},
            {QStringLiteral("beneficiaryIFSC"), bankVCModel.ifsc_code}};
}

// ---- Paytm wallet ----

QString PaytmDetailViewController::titleText() const { return paytmDetailsTitleText(); }

PayoutFormController::Row PaytmDetailViewController::row(int index)
{
    const PaytmModel *stored = storedMethod(transferMode());
    switch (index) {
    case 0: {
        const QString name = yourText() + QLatin1Char(' ') + nameText();
        Row r{name, name, true, &paytmVCModel.Name};
        // The name comes with the phone number it was registered with.
        r.stored = stored ? stored->beneficiaryName : QString();
        // Prefill follows the phone number here, not the name itself: a method stored by e-mail
        // alone leaves this row untouched.
        r.prefill = stored && !stored->beneficiaryPhoneNo.isEmpty();
        return r;
    }
    case 1: {
        Row r{phoneNumberText(), phoneNumberText(), false, &paytmVCModel.paytmNumber, {}, false, true};
        r.stored = stored ? stored->beneficiaryPhoneNo : QString();
        r.prefill = !r.stored.isEmpty();
        return r;
    }
    case 2: {
        Row r{QStringLiteral("OR ") + emailText(), emailText(), false, &paytmVCModel.useremail};
        r.titleAlignment = Qt::AlignHCenter;
        r.stored = stored ? stored->beneficiaryEmail : QString();
        r.prefill = !r.stored.isEmpty();
        return r;
    }
    default: return {};
    }
}

// The e-mail decides which way the wallet is identified. When it is filled in, name and phone
// number are not checked at all; payoutParameters makes the same choice, and the two must stay in
// step.
bool PaytmDetailViewController::validateFields()
{
    if (paytmVCModel.useremail.isEmpty()) {
        if (textLength(paytmVCModel.Name) < 1)
            return refuse(pleaseEnterNameText());
        if (!phoneLengthValid(paytmVCModel.paytmNumber))
            return refuse(phoneFailure());
        return true;
    }
    static const QRegularExpression email(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}")));
    if (!email.match(paytmVCModel.useremail).hasMatch())
        return refuse(enterAValidText() + QLatin1Char(' ') + emailText());
    return true;
}

QJsonObject PaytmDetailViewController::payoutParameters() const
{
    if (!paytmVCModel.useremail.isEmpty())
        return {{QStringLiteral("beneficiaryEmail"), paytmVCModel.useremail}};
    return {{QStringLiteral("beneficiaryName"), paytmVCModel.Name},
            {QStringLiteral("beneficiaryPhoneNo"), paytmVCModel.paytmNumber}};
}

// ---- UPI ----

QString UPIDETAILVC::titleText() const { return upiDetailsTitleText(); }

PayoutFormController::Row UPIDETAILVC::row(int index)
{
    const PaytmModel *stored = storedMethod(transferMode());
    Row r;
    switch (index) {
    case 0:
        r = {phoneNumberText(), phoneNumberText(), true, &upiVCModel.phoneNumber, {}, false, true};
        r.stored = stored ? stored->beneficiaryPhoneNo : QString();
        break;
    case 1:
        r = {QStringLiteral("VPA"), QStringLiteral("VPA"), true, &upiVCModel.VPA};
        r.stored = stored ? stored->beneficiaryVPA : QString();
        break;
    default: return {};
    }
    // Shared by both rows; an unknown index has already returned an empty Row above.
    r.prefill = !r.stored.isEmpty();
    return r;
}

bool UPIDETAILVC::validateFields()
{
    if (textLength(upiVCModel.VPA) < 1)
        return refuse(QStringLiteral("Please enter valid VPA"));
    if (!phoneLengthValid(upiVCModel.phoneNumber))
        return refuse(phoneFailure());
    return true;
}

QJsonObject UPIDETAILVC::payoutParameters() const
{
    return {{QStringLiteral("beneficiaryPhoneNo"), upiVCModel.phoneNumber}, {QStringLiteral("beneficiaryVPA"), upiVCModel.VPA}};
}

} // namespace drovel
