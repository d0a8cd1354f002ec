// The payout account screen: building it, its bar, keyboard and terms footer, the fetch of the
// account and leaving it.
#include "wallet/BankDetails.h"

#include "attachments/ImageTableCell.h"
#include "fields/CreateTaskCell.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "fields/NotesCell.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/BankDetailsDelegate.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "wallet/CountryCurrencyCell.h"
#include "widgets/CopyableLabel.h"
#include "widgets/ErrorView.h"
#include "widgets/FilledButton.h"
#include "widgets/HamburgerButton.h"
#include "widgets/ScaledFont.h"
#include "widgets/ScreenChrome.h"
#include "widgets/TemplateController.h"

#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/media/ImagePicker.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>

namespace drovel {
namespace {

// The platform's answer to the fetch when the agent has no payout account yet.
constexpr qint64 noAccountYet = 202;

} // namespace

BankDetails::BankDetails(QObject *parent) : kit::ViewController(parent) {}

BankDetails::~BankDetails() { kit::NotificationCenter::defaultCenter().removeObserver(this); }

// Only builds the tree; layoutContent gives the views their places. The bar and the table share
// outerTableView, while the submit button is its sibling, so the button can rise with the keyboard
// as the card above it shrinks.
QWidget *BankDetails::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    outerTableView = new QWidget(root);
    topBarOuterView = new QWidget(outerTableView);
    kit::View::setBackgroundColor(topBarOuterView, Qt::white);
    statusLabel = new QLabel(topBarOuterView);
    statusLabel->setTextFormat(Qt::PlainText);
    deleteButton = new QPushButton(topBarOuterView);
    deleteButton->setFlat(true);
    deleteButton->setFixedSize(40, 40);
    connect(deleteButton, &QPushButton::clicked, this, [this] { confirmDeleteAccount(); });
    auto *bar = new QHBoxLayout(topBarOuterView);
    bar->setContentsMargins(20, 0, 10, 0);
    bar->addWidget(statusLabel, 1);
    bar->addWidget(deleteButton);
    bankDetailsTable = new kit::TableView(outerTableView);
    submitButton = new QPushButton(root);
    connect(submitButton, &QPushButton::clicked, this, [this] { saveAction(); });
    return root;
}

// There are two ways in. Opened from the side menu by an agent with bankInfoRequired 0, the screen
// fetches the account and builds the form when the reply comes. Otherwise, also when no agent is
// loaded, it builds a blank form at once, with the country and currency of the agent's settings if
// there are any, and hides the bar above the table.
void BankDetails::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setBackgroundColor(view(), Qt::black);
    kit::View::setBackgroundColor(outerTableView, Qt::black);
    setUpNavigationBar();
    kit::View::setCornerRadius(outerTableView, 10);
    setUpTable();
    const auto agent = Singleton::shared().fleetDetails.load();
    if (fromSideMenu && agent && agent->bankInfoRequired == 0) {
        // The width is the screen's less 10, matching the 5 that layoutContent leaves free on each
        // side.
        roundCorners(topBarOuterView, topLeft | topRight, 10, constants::screenBounds().width() - 10, topBarHeight);
        getStripeDetails();
    } else {
        buildSections();
        applyStripeCountry();
        addTermsFooter();
        topBarOuterView->hide();
        // With a height of 0, layoutContent starts the table at the top of the card, so the table
        // takes over the rounded top corners.
        topBarHeight = 0;
        roundCorners(bankDetailsTable, topLeft | topRight, 10, constants::screenBounds().width() - 10, 5000);
    }
    addTapToDismissKeyboard(this);
    layoutContent();
}

// Works from the bottom up: the button is placed first, and the card gets what is left between it
// and the navigation bar. In a view 667 high with no keyboard, the button's y is 667 - 50 - 5 =
// 612. With tableBottomConstraint at 300 it is 312, and the card loses the same 300.
void BankDetails::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!outerTableView)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::navigationBarHeight()) + 10;
    const int buttonHeight = 50;
    const int keyboard = tableBottomConstraint > 0 ? int(tableBottomConstraint) : 0;
    submitButton->setGeometry(5, bounds.height() - buttonHeight - 5 - keyboard, std::max(0, bounds.width() - 10), buttonHeight);
    // Clamped at 0, since a short view with a tall keyboard would give a negative height.
    outerTableView->setGeometry(5, top, std::max(0, bounds.width() - 10), std::max(0, submitButton->y() - top - 5));
    topBarOuterView->setGeometry(0, 0, outerTableView->width(), int(topBarHeight));
    bankDetailsTable->setGeometry(0, int(topBarHeight), outerTableView->width(),
                                  std::max(0, outerTableView->height() - int(topBarHeight)));
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
}

// The job of editButton depends on the way in. From the side menu it shows the history text and
// runs skipAction, and is hidden for a verified account. Otherwise it shows the skip text and runs
// backAction, taking the place of the hidden back button.
void BankDetails::setUpNavigationBar()
{
    navigation = addNavigationBar(this, this);
    if (!navigation)
        return;
    kit::View::setTextColor(navigation->titleLabel, Qt::white);
    navigation->titleLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 18));
    navigation->titleLabel->setText(stripeConnectText().toUpper());
    navigation->hamburgerButton->hide();
    kit::View::setTemplateImage(navigation->backButton, bundleImage(QStringLiteral("back_btn")), Qt::white);
    QPalette palette = navigation->editButton->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    navigation->editButton->setPalette(palette);
    navigation->setEditButtonTrailingConstraint(15);
    const auto agent = Singleton::shared().fleetDetails.load();
    // A missing agent or missing payout settings count as not verified. The bar is set up before
    // the fetch, so this is the state from before the reply.
    const bool accountVerified = agent && agent->bankInfoRequired != 1 && agent->stripeDetails && agent->stripeDetails->status == 1;
    if (fromSideMenu) {
        navigation->backButton->show();
        if (!accountVerified) {
            navigation->editButton->setText(historyText());
            navigation->editButton->show();
            connect(navigation->editButton, &QPushButton::clicked, this, [this] { skipAction(); });
        } else {
            navigation->editButton->hide();
        }
    } else {
        navigation->backButton->hide();
        navigation->editButton->setText(skipText());
        navigation->editButton->show();
        connect(navigation->editButton, &QPushButton::clicked, this, [this] { backAction(); });
    }
    navigation->show();
}

void BankDetails::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Paired with the stop in viewDidDisappear, so a screen that has gone out of view does not
    // react to another screen's keyboard.
    observeKeyboard(true);
}

void BankDetails::viewDidDisappear(bool animated)
{
    kit::ViewController::viewDidDisappear(animated);
    observeKeyboard(false);
}

void BankDetails::observeKeyboard(bool observe)
{
    if (!observe) {
        kit::Keyboard::stopObserving(this);
        return;
    }
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(kit::Keyboard::endFrame(n).height()); },
                           [this](const kit::Notification &) { keyboardWillHide(); });
}

void BankDetails::keyboardWillShow(double keyboardHeight)
{
    // The order matters: layoutContent reads the constraint, and the scroll needs the table's
    // reduced height to bring the current row to the top of what stays visible.
    tableBottomConstraint = keyboardHeight + defaultTableBottomConstraint;
    layoutContent();
    bankDetailsTable->scrollToRow(currentIndexPath, kit::ItemListView::ScrollPosition::top);
    if (ErrorView *banner = Singleton::shared().errorMessageView)
        ErrorView::slideUpAboveKeyboard(banner);
}

void BankDetails::keyboardWillHide()
{
    tableBottomConstraint = 0;
    layoutContent();
    Singleton::shared().moveErrorMessageWithKeyboard(true);
}

void BankDetails::addTermsFooter()
{
    // Both the blank form in viewDidLoad and the no-account reply ask for the footer, and this
    // guard builds it once. The accepted reply does not ask for it.
    if (m_footerContainer)
        return;
    auto *container = new QWidget;
    container->resize(std::max(0, bankDetailsTable->width() - 50), int(tableFooterHeight));
    footerView = kit::Nib::loadFirst<TermsAndConditionsView>(QStringLiteral("TermsAndConditionsView"));
    if (footerView) {
        footerView->setParent(container);
        footerView->setGeometry(10, 0, bankDetailsTable->width(), int(tableFooterHeight));
        // The sentence ends with the same words that are given as hyperlinkText, so the link words
        // occur in it. Both are set before setTermsText is called.
        footerView->tncText = iAgreeToStripeText() + QLatin1Char(' ') + tAndCText();
        footerView->hyperlinkText = tAndCText();
        footerView->setTermsText();
        footerView->delegate = this;
    }
    m_footerContainer = container;
    bankDetailsTable->setTableFooterView(container);
}

void BankDetails::setUpTable()
{
    bankDetailsTable->registerCell(CreateTaskCell::identifier, [] { return new CreateTaskCell; });
    bankDetailsTable->registerCell(CountryCurrencyCell::identifier, [] { return new CountryCurrencyCell; });
    bankDetailsTable->registerCell(QStringLiteral("NotesCell"), [] { return new NotesCell; });
    bankDetailsTable->registerCell(QStringLiteral("ImageTableCell"), [] { return new ImageTableCell; });
    bankDetailsTable->setDelegate(this);
    bankDetailsTable->setDataSource(this);
    bankDetailsTable->automaticRowHeights = true;
    bankDetailsTable->rowHeight = 60;
    bankDetailsTable->setAllowsSelection(false);
    kit::View::setBackgroundColor(bankDetailsTable, Qt::white);
    submitButton->setText(submitText());
    fillButton(submitButton, QColor(70, 149, 246), Qt::white);
    submitButton->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
}

// Sets up the status text as well as the button. It reads bankDataModel, so it has to run after
// the reply's record is in place. The colours follow the same numbers as verificationText:
// anything but 1, 2 or 3 keeps the orange used for pending, and a new status needs a change in
// both places.
void BankDetails::configureDeleteButton()
{
    kit::View::setTemplateImage(deleteButton, bundleImage(QStringLiteral("delete")), Qt::black);
    statusLabel->setFont(scaledFont(QStringLiteral("Montserrat-SemiBold"), 16));
    statusLabel->setText(bankDataModel->verificationText);
    QColor colour(248, 147, 0);
    switch (bankDataModel->verificationStatus) {
    case 1: colour = QColor(44, 159, 44); break;
    case 2: colour = QColor(131, 131, 131); break;
    case 3: colour = QColor(229, 57, 53); break;
    default: break;
    }
    kit::View::setTextColor(statusLabel, colour);
}

// Starts the lists afresh, so it can run again without doubling rows. It reads isRegistered, the
// form's account type and its tax id flag, so those must be set first. A registered company
// account with a visible tax id gets 3 + 2 + 1 + 2 = 8 bank rows, while an unregistered one that
// is not a company gets 3.
void BankDetails::buildSections()
{
    sectionsArray = {BankDetailsType::personalDetails, BankDetailsType::bankDetails};
    sectionsArray << bankDataModel->sectionsArray;
    personalDetailsArray = {PersonalDetails::firstName, PersonalDetails::lastName, PersonalDetails::dateOfBirth,
                            PersonalDetails::countryNCurrency};
    bankDetailsArray = {BankDetailTypes::accountNo, BankDetailTypes::routingNumber, BankDetailTypes::accountType};
    if (isRegistered) {
        bankDetailsArray << BankDetailTypes::email << BankDetailTypes::phoneNumber;
        if (registerBankDetails.accountType == companyText())
            bankDetailsArray << BankDetailTypes::companyPhoneNumber;
    }
    if (registerBankDetails.isCompanyAccount()) {
        bankDetailsArray << BankDetailTypes::businessName;
        if (registerBankDetails.isTaxIdFieldVisible)
            bankDetailsArray << BankDetailTypes::taxId;
    }
}

void BankDetails::applyStripeCountry()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent || !agent->stripeDetails)
        return;
    registerBankDetails.countryCode = agent->stripeDetails->country;
    registerBankDetails.updateCountryFromCode();
    registerBankDetails.currency = agent->stripeDetails->currency;
}

// ---- Fetching the account ----

void BankDetails::getStripeDetails()
{
    // Whether the agent still owes an account is the session's: kept whether or not the screen is
    // still there.
    NetworkingHelper::shared().sendRequest(
        api::getStripeDetailsFleet,
        {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}, {QStringLiteral("stripe_connect_version"), 1}},
        QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // This part gets no screen and touches the session alone. The value matters to
                // viewDidLoad, which fetches only when the agent's bankInfoRequired is 0.
                if (ActionAnswer::read(success, reply).status == noAccountYet)
                    setBankInfoRequired(1);
            },
            [](BankDetails &screen, bool success, const QJsonObject &reply) {
                screen.onStripeDetailsResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void BankDetails::onStripeDetailsResponse(bool success, const QJsonObject &reply)
{
    // The order of the tests matters. An expired session comes first, and the no-account status is
    // tested before the accepted kind, so it leads to the blank form whichever other kind the
    // answer has. Whatever is left closes the screen and shows the reply's message.
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    if (answer.kind == ActionAnswer::Kind::sessionExpired) {
        Singleton::shared().showLogoutAlert(message);
    } else if (answer.status == noAccountYet) {
        isRegistered = false;
        buildSections();
        applyStripeCountry();
        addTermsFooter();
        bankDetailsTable->reloadData();
    } else if (answer.kind == ActionAnswer::Kind::accepted) {
        isRegistered = true;
        if (const auto data = json::object(reply, replyKey::data)) {
            // Each step feeds the next: the record yields the bank account, both fill the form,
            // the form and the record decide the rows, and the table reloads last.
            bankDataModel = BankDataModel::initWithJSON(*data);
            bankDetails = BankDetailsModel::initWithJSON(bankDataModel->bankDetails);
            fillFormFromModel();
            buildSections();
            configureDeleteButton();
            isStripeDetail = true;
            bankDetailsTable->reloadData();
        }
    } else {
        // The screen is left first; the message goes through Singleton, so it does not depend on
        // this screen staying.
        backAction();
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
    }
}

void BankDetails::fillFormFromModel()
{
    RegisterBankDetailsModel &form = registerBankDetails;
    const BankDataModel &account = *bankDataModel;
    form.accountNo = bankDetails.accountNumber;
    form.countryCode = bankDetails.country;
    form.updateCountryFromCode();
    // A lower-case usd in the reply becomes USD.
    form.currency = bankDetails.currency.toUpper();
    form.routingNo = bankDetails.routingNumber;
    form.businessName = account.businessName;
    form.dob = account.dob;
    // Any type but company, in whatever case, counts as individual, an empty one included. The
    // form stores the display text, which buildSections compares with companyText().
    form.accountType = account.accountType.toLower() == QLatin1String("company") ? companyText() : individualText();
    // The record's default of 1 hides the field, so an account whose reply has no tax id does not
    // show it.
    form.isTaxIdFieldVisible = account.taxId == 0;
    form.firstName = account.firstName;
    form.lastName = account.lastName;
    form.email = account.email;
    form.companyPhoneNumber = account.companyPhoneNumber;
    form.phoneNumber = account.phoneNumber;
    form.personalIdNo = account.personalIdNo;
    form.ssnNo = account.ssn;
    // The same objects: the form types into the account's addresses, and the update reads them there.
    form.bankAddress = account.address;
    form.personalAddress = account.personalAddress;
}

// ---- Leaving ----

void BankDetails::backAction()
{
    kit::UserDefaults::standard().setBool(keys::skipOfBankDetails, false);
    // The cast gives null when there is no delegate or it is of another kind, and closing goes on
    // without the call. The delegate is told before the screen starts to close.
    if (auto *home = dynamic_cast<BankDetailsDelegate *>(m_delegate.data()))
        home->bankDetailsDidClose();
    // From the side menu the screen is popped off a navigation stack; otherwise it dismisses
    // itself.
    if (fromSideMenu) {
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
    } else {
        dismissItself(true);
    }
}

void BankDetails::skipAction()
{
    // Tested again at the press because the fetch may have stored status 1 since the bar was set
    // up. The button then closes the screen instead of opening the history.
    const auto agent = Singleton::shared().fleetDetails.load();
    const bool accountVerified = agent && agent->bankInfoRequired != 1 && agent->stripeDetails && agent->stripeDetails->status == 1;
    if (!fromSideMenu || accountVerified) {
        backAction();
        return;
    }
    kit::ViewController *history = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("TransactionHistory"));
    if (!history)
        return;
    pushOnStack(history, true);
}

} // namespace drovel
