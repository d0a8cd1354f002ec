/*
 * Runs a seven-row sign-up form in a table, whose rows are recycled, so the typed text lives in
 * signupVCModel and not in the cells. A row's number is its field's tag, and modelText turns that
 * tag into the model member that cellForRow reads and textFieldDidEndEditing writes. The button
 * stores the field being edited, checks the model, then posts it. The reply is handled in two
 * steps: keepCreatedAccount updates the session without touching the screen, then
 * handleSignupReply routes by registration status. The dialling code follows selectedLocale, set
 * first from the carrier and later from the country picker.
 */
#include "signup/SignupViewController.h"

#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "store/AuxillarySession.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/CustomDictionaries.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QUrl>

namespace drovel {
namespace {

// The account an accepted sign-up creates is the session's, kept whether or not the form is still
// there: the agent, its token and, for an agent already registered, the version the home expects.
// Answers the agent once the reply has signed it in (it carried a token); null otherwise.
std::shared_ptr<const FleetInfoDetails> keepCreatedAccount(bool success, const QJsonObject &reply)
{
    // A refused reply leaves here before any session state is touched, so a failed sign-up keeps
    // the agent and token as they were.
    if (!ActionAnswer::read(success, reply).accepted())
        return nullptr;
    const std::optional<QJsonObject> data = json::object(reply, replyKey::data);
    if (!data)
        return nullptr;
    std::shared_ptr<FleetInfoDetails> agent;
    if (const std::optional<QJsonObject> info = json::object(*data, QStringLiteral("fleet_info"))) {
        agent = std::make_shared<FleetInfoDetails>(*info);
    } else {
        // An accepted reply without "fleet_info" still yields an agent, with status 2. Unless the
        // reply's own registration_status overrides it below, handleSignupReply then opens the OTP
        // screen.
        agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->registrationStatus = 2;
    }
    // The agent is stored before the token is looked for. A reply without a token therefore still
    // replaces the session's agent, but answers null, and the screen does not move on.
    Singleton::shared().fleetDetails = agent;
    const std::optional<QString> token = json::text(*data, QStringLiteral("access_token"));
    if (!token)
        return nullptr;
    // The reply signs the new agent in: a session of its own begins.
    Auxillary::beginSession(agent->fleetId.value_or(0));
    // The status beside the token may come as a number or as text, so both 2 and "2" are read as
    // 2.
    const QJsonValue status = data->value(QStringLiteral("registration_status"));
    std::optional<qint64> registration = json::wholeNumber(status);
    if (status.isString())
        registration = json::parseWholeNumber(status.toString());
    // A status given here wins over the one inside "fleet_info". When it is absent, null or of
    // another JSON kind, the agent keeps the status it already has.
    if (status.isString() || status.isDouble()) {
        // The agent is already shared through the Singleton, so the change is made on a copy that
        // then takes its place. Code still holding the earlier pointer never sees it change under
        // it.
        auto changed = std::make_shared<FleetInfoDetails>(*agent);
        changed->registrationStatus = registration;
        Singleton::shared().fleetDetails = changed;
        agent = changed;
    }
    // The token is a secret: the secure store keeps it, never the user defaults.
    SessionSecrets::setAccessToken(*token);
    // Status 1 is the one handleSignupReply sends straight to the home screen, so the version has
    // to be stored by then. This step runs before the screen is routed.
    if (agent->registrationStatus == 1)
        kit::UserDefaults::standard().setString(keys::appVersion, Singleton::shared().frameworkVersion());
    return agent;
}

const QString cellIdentifier = QStringLiteral("SignupCell");
// Must stay in step with case 4 in modelText and in cellForRow, which both treat this row as the
// phone.
constexpr int phoneRow = 4;

// Anchoring makes the pattern cover the whole text, so "ab cd" fails \w{4,25} although parts of it
// are word characters. The Unicode option lets \w and the like match letters and digits beyond
// ASCII.
bool wholeMatch(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::UseUnicodePropertiesOption);
    return expression.match(text).hasMatch();
}

// Every region the platform's locale data names, with its name in the app language.
QList<QPair<QString, QString>> countriesByName()
{
    QList<QPair<QString, QString>> countries;
    const QLocale language(currentLanguageCode());
    // Starts one past AnyTerritory, which stands for no particular region, and includes
    // LastTerritory itself.
    for (int t = int(QLocale::AnyTerritory) + 1; t <= int(QLocale::LastTerritory); ++t) {
        const auto territory = QLocale::Territory(t);
        const QString code = QLocale::territoryToCode(territory);
        // Keeps two-letter region codes, the form the dial code table is looked up by. Wider areas
        // with numeric codes, such as 419 for Latin America, are left out.
        if (code.size() != 2)
            continue;
        // The territory's name in the app language, when the locale data has it.
        const QLocale local(language.language(), territory);
        // QLocale falls back to another locale when it has no data for a language and territory
        // pair. Comparing the territory catches that, since otherwise a country would be listed
        // under some other country's name. The name then stays empty and the English one is used.
        const QString name = local.territory() == territory ? local.nativeTerritoryName() : QString();
        const QString shown = !name.isEmpty() && language.language() != QLocale::English ? name
                                                                                          : QLocale::territoryToString(territory);
        if (!shown.isEmpty())
            countries.append({shown, code});
    }
    return countries;
}

} // namespace

// The star lets the empty text through, so the field can be cleared. Length is not limited here:
// validateFields checks it when the form is sent. The validator is a child of the controller and
// is shared by whichever cell shows row 0.
SignupViewController::SignupViewController(QObject *parent)
    : kit::ViewController(parent),
      m_usernameFilter(new QRegularExpressionValidator(QRegularExpression(QLatin1Char('[') + usernameAllowed + QStringLiteral("]*")), this))
{
}

SignupViewController::~SignupViewController()
{
    forgetPasswords();
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

// The label and table are children of the root and are held by QPointer, so they read as null once
// the root is deleted. layoutContent and cellAt rely on that.
QWidget *SignupViewController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(root, Qt::white);
    titleLabel = new QLabel(root);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    signupTable = new kit::TableView(root);
    signupTable->setFrameShape(QFrame::NoFrame);
    return root;
}

// The order matters. The cell must be registered and the margins chosen before layout and loading,
// and selectedLocale must be set before reloadData, because building the phone row reads it. An
// empty carrier code is fine: configurePhoneCountry then falls back to the US.
void SignupViewController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpTableView();
    setUpTitle();
    adjustForDevice();
    const QString carrier = kit::Device::carrierCountryCode().toUpper();
    selectedLocale = carrier;
    layoutContent();
    signupTable->reloadData();
}

void SignupViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    KeyboardToolbar::replace(keyboardToolbar, view(), this);
    observeKeyboard(true);
}

void SignupViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    observeKeyboard(false);
}

// Calls come in pairs: on when the form appears and off when it leaves, and likewise off while the
// country picker is up and on again in didSelectItem.
void SignupViewController::observeKeyboard(bool observe)
{
    if (!observe) {
        kit::Keyboard::stopObserving(this);
        return;
    }
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n.userInfo); },
                           [this](const kit::Notification &n) { keyboardWillHide(n.userInfo); });
}

void SignupViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    // Layout can be asked for while the views do not exist, and everything below needs them.
    if (!titleLabel)
        return;
    const int width = view()->width();
    const int top = int(constants::safeAreaTopInset() + titleLabelTop);
    // A height that is not positive means the label cannot give one for this width, so 40 is used
    // instead.
    const int titleHeight = titleLabel->heightForWidth(width - 60) > 0 ? titleLabel->heightForWidth(width - 60) : 40;
    titleLabel->setGeometry(30, top, width - 60, titleHeight);
    const int tableTop = top + titleHeight + int(titleLabelBottom);
    // The table takes what is left above the keyboard. With a view 375 by 812, an inset of 44, a
    // title 40 high and the default margins, top is 74 and tableTop 134; a keyboard of 300 leaves
    // 812 - 134 - 300 = 378. The floor of 0 keeps a short view from giving a negative height.
    signupTable->setGeometry(0, tableTop, width, std::max(0, view()->height() - tableTop - int(bottomConstraint)));
}

// Sets the margins without moving anything; they take effect at the next layoutContent.
void SignupViewController::adjustForDevice()
{
    const bool pad = kit::Device::isPad();
    titleLabelTop = pad ? 100 : defaultTopForTitleLabel;
    titleLabelBottom = pad ? 80 : defaultBottomForTitleLabel;
}

void SignupViewController::setUpTableView()
{
    signupTable->setDataSource(this);
    signupTable->setDelegate(this);
    signupTable->registerCell(cellIdentifier, [] { return kit::Nib::loadOrMake<SignupCell>(cellIdentifier); });
    signupTable->automaticRowHeights = true;
    signupTable->rowHeight = 64;
    setUpFooter();
}

void SignupViewController::setUpFooter()
{
    // The table is given a container as its footer, and the container owns the real footer view.
    // The width used here predates the first layout, so the event filter on the container corrects
    // the footer's width at each resize.
    auto *container = new QWidget;
    container->resize(signupTable->width(), int(tableFooterHeight));
    container->setMinimumHeight(int(tableFooterHeight));
    footerView = kit::Nib::loadOrMake<SignupFooterView>(QStringLiteral("SignupFooterView"));
    footerView->setParent(container);
    footerView->setGeometry(0, 0, signupTable->width(), int(tableFooterHeight));
    container->installEventFilter(this);
    connect(footerView->termAndConditionButton, &QPushButton::clicked, this, &SignupViewController::acceptTermConditionAction);
    connect(footerView->signupButton, &QPushButton::clicked, this, &SignupViewController::signupAction);
    connect(footerView->signinButton, &QPushButton::clicked, this, &SignupViewController::signinAction);
    signupTable->setTableFooterView(container);
}

void SignupViewController::setUpTitle()
{
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-ExtraLight"), constants::scaledToScreenWidth(32)));
    kit::View::setTextColor(titleLabel, QColor(0, 0, 0, 128));
    titleLabel->setText(signUpHeadingText());
    addCharacterSpacing(titleLabel, 0.5);
}

// ---- rows ----

int SignupViewController::numberOfRows(kit::TableView &, int) { return rowCount; }

double SignupViewController::heightForRow(kit::TableView &, const kit::IndexPath &) { return 64; }

// Answers a pointer into signupVCModel, so one mapping serves both reading and writing. Tags 0 to
// 6 are the rows and countryFieldTag is the dialling code; any other tag gives null, which callers
// must test for.
QString *SignupViewController::modelText(int tag)
{
    switch (tag) {
    case 0: return &signupVCModel.userName;
    case 1: return &signupVCModel.firstName;
    case 2: return &signupVCModel.lastName;
    case 3: return &signupVCModel.useremail;
    case 4: return &signupVCModel.userPhone;
    case 5: return &signupVCModel.password;
    case 6: return &signupVCModel.confirmPassword;
    case SignupCell::countryFieldTag: return &signupVCModel.countryCode;
    default: return nullptr;
    }
}

QWidget *SignupViewController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<SignupCell *>(table.dequeueReusableCell(cellIdentifier, path));
    if (!cell)
        return new QWidget;
    const int row = path.row;
    QLineEdit *field = cell->signupField;
    // Set on each pass because a recycled field may now serve another row. The handlers connected
    // below read the tag when they run, so they store into the row the field shows at that moment.
    field->setProperty("tag", row);
    // Emptied before the row's kind is set, so text left from a recycled password row is not
    // carried into a plain one.
    field->clear();
    // A recycled cell comes through here again. The mark keeps the connection from being made a
    // second time, which would run the store step once more for each reuse.
    if (!field->property("signupWatched").toBool()) {
        field->setProperty("signupWatched", true);
        field->installEventFilter(this);
        cell->countryField->installEventFilter(this);
        QPointer<QLineEdit> watched(field);
        connect(field, &QLineEdit::editingFinished, this, [this, watched] {
            if (watched)
                textFieldDidEndEditing(watched);
        });
    }
    const auto your = &SignupCell::yourPlaceholder;
    switch (row) {
    case 0: cell->setUpTextRow(your(usernameText())); break;
    case 1: cell->setUpTextRow(your(nameText())); break;
    case 2: cell->setUpTextRow(your(lastNameText())); break;
    case 3: cell->setUpEmailRow(); break;
    case 4: cell->setUpPhoneRow(); break;
    case 5: cell->setUpPasswordRow(); break;
    default: cell->setUpConfirmPasswordRow(); break;
    }
    if (row == 0)
        field->setValidator(m_usernameFilter);
    // Brings back what was typed before the row scrolled away or the table was reloaded. Text
    // whose editing has not ended is not in the model yet.
    if (const QString *text = modelText(row))
        field->setText(*text);
    if (row == phoneRow)
        configurePhoneCountry(cell);
    return cell;
}

// Shows the dialling code of selectedLocale and copies it to the model. If the table maps "GB" to
// "44", the field reads "+44". With no region, an empty one or one not in the table, it shows "+1"
// and selectedLocale becomes "US", so the region and the code agree.
void SignupViewController::configurePhoneCountry(SignupCell *cell)
{
    const QMap<QString, QString> &dialCodes = CustomDictionaries::countryDialCodes();
    if (selectedLocale && !selectedLocale->isEmpty() && dialCodes.contains(*selectedLocale)) {
        cell->countryField->setText(QLatin1Char('+') + dialCodes.value(*selectedLocale));
    } else {
        cell->countryField->setText(QStringLiteral("+1"));
        selectedLocale = QStringLiteral("US");
    }
    signupVCModel.countryCode = cell->countryField->text();
}

// Null when the table is gone or the row is not on screen, so callers must be ready to do without
// the cell.
SignupCell *SignupViewController::cellAt(int row) const
{
    return signupTable ? qobject_cast<SignupCell *>(signupTable->cellForRow({0, row})) : nullptr;
}

bool SignupViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The footer view has no layout of its own to follow the container, so it is resized by hand.
    // Answering false lets the container handle the event as well.
    if (event->type() == QEvent::Resize && watched == signupTable->tableFooterView()) {
        if (footerView)
            footerView->setGeometry(0, 0, signupTable->tableFooterView()->width(), int(tableFooterHeight));
        return false;
    }
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || (event->type() != QEvent::FocusIn && event->type() != QEvent::MouseButtonPress))
        return kit::ViewController::eventFilter(watched, event);
    // For the ordinary rows the focus event already asks the question, so a press goes on to the
    // field and places the cursor.
    if (event->type() == QEvent::MouseButtonPress && field->property("tag").toInt() != SignupCell::countryFieldTag)
        return false;
    // Refusal means the picker is taking over from the country field. The focus is dropped and the
    // event swallowed, so no typing starts there.
    if (!textFieldShouldBeginEditing(field)) {
        field->clearFocus();
        return true;
    }
    return false;
}

bool SignupViewController::textFieldShouldBeginEditing(QLineEdit *field)
{
    if (keyboardToolbar)
        keyboardToolbar->currentTextField = field;
    if (field->property("tag").toInt() == SignupCell::countryFieldTag) {
        showCountryCodePicker();
        return false;
    }
    return true;
}

// Stores the text without white space at either end, for the password rows too, so " secret1" and
// "secret1 " are stored alike.
void SignupViewController::textFieldDidEndEditing(QLineEdit *field)
{
    if (QString *text = modelText(field->property("tag").toInt()))
        *text = field->text().trimmed();
}

// ---- toolbar ----

void SignupViewController::doneTapped() { kit::Keyboard::hide(); }

void SignupViewController::focusRow(int row)
{
    // Scrolling comes first because cellAt finds only rows on screen. The focus waits 0.2 seconds
    // for the row to arrive, and the guarded pointer covers a form closed in the meantime.
    signupTable->scrollToRow({0, row}, kit::ItemListView::ScrollPosition::bottom);
    QPointer<SignupViewController> self(this);
    kit::Dispatch::mainAfter(0.2, [self, row] {
        if (!self)
            return;
        if (SignupCell *cell = self->cellAt(row))
            cell->signupField->setFocus();
    });
}

void SignupViewController::moveToNextField(QWidget *current)
{
    const int tag = current ? current->property("tag").toInt() : -1;
    // Row 6 is the last, so 5 is the highest tag with a next row. The country field's 99 and the
    // -1 for no widget fall outside the range and do nothing.
    if (tag >= 0 && tag <= 5)
        focusRow(tag + 1);
}

void SignupViewController::moveToPreviousField(QWidget *current)
{
    const int tag = current ? current->property("tag").toInt() : -1;
    // The mirror of moveToNextField: from row 0 there is nowhere to go back to.
    if (tag >= 1 && tag <= 6)
        focusRow(tag - 1);
}

// ---- country picker ----

void SignupViewController::showCountryCodePicker()
{
    kit::Keyboard::hide();
    // The picker hands back the shown name alone, so this map is what turns it into a region code
    // again. It is rebuilt at each opening, in step with the list of names.
    countryCodeAndCountryName.clear();
    QStringList names;
    for (const auto &[name, code] : countriesByName()) {
        countryCodeAndCountryName.insert(name, code);
        names << name;
    }
    if (names.isEmpty()) {
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
        return;
    }
    drowDownWithSearch = new TemplateController;
    drowDownWithSearch->itemArray = names;
    drowDownWithSearch->placeholderValue = countryText();
    drowDownWithSearch->setDelegate(this);
    drowDownWithSearch->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    // A keyboard opened over the picker must not shrink the form beneath. didSelectItem switches
    // the observing on again, on cancel too.
    observeKeyboard(false);
    present(drowDownWithSearch, false);
}

void SignupViewController::didSelectItem(const QString &value, qint64, bool isCancelled, qint64, int)
{
    if (!isCancelled) {
        const QString region = countryCodeAndCountryName.value(value);
        const QMap<QString, QString> &dialCodes = CustomDictionaries::countryDialCodes();
        QString code = QStringLiteral("+1");
        // selectedLocale has to change along with the code, because the reload below rebuilds the
        // phone row from it through configurePhoneCountry.
        if (!region.isEmpty() && dialCodes.contains(region)) {
            selectedLocale = region;
            code = QLatin1Char('+') + dialCodes.value(region);
        }
        QPointer<SignupViewController> self(this);
        kit::Dispatch::mainAfter(0.2, [self, code] {
            if (!self)
                return;
            // With the phone row off screen nothing is written here. The chosen region is already
            // in selectedLocale, and the row picks up its code when it is next built.
            if (SignupCell *cell = self->cellAt(phoneRow)) {
                cell->countryField->setText(code);
                self->signupVCModel.countryCode = code;
                self->signupTable->reloadData();
            }
        });
    }
    observeKeyboard(true);
    drowDownWithSearch = nullptr;
}

// ---- signing up ----

void SignupViewController::signupAction()
{
    // Ends editing, so the field being edited stores its text.
    if (QWidget *focused = view()->focusWidget())
        if (auto *field = qobject_cast<QLineEdit *>(focused))
            textFieldDidEndEditing(field);
    // By now the model holds the last edit, which matters because validateFields and signup read
    // the model and never the fields.
    kit::Keyboard::hide();
    if (validateFields())
        signup();
}

// Checks in the order of the form and stops at the first failure, so one message is shown at a
// time. The last name is not checked and may be empty.
bool SignupViewController::validateFields()
{
    const auto refuse = [](const QString &message) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return false;
    };
    const SignupVCModel &m = signupVCModel;
    // The bounds are inclusive: "abc" is refused and "abcd" passes.
    if (!wholeMatch(QStringLiteral("\\w{4,25}"), m.userName))
        return refuse(QStringLiteral("Username must contain between 4 to 25 characters."));
    if (m.firstName.isEmpty())
        return refuse(enterNameText());
    if (!wholeMatch(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}"), m.useremail))
        return refuse(enterAValidText() + QLatin1Char(' ') + emailText());
    // Counts characters, not digits, so spaces and dashes inside the number count too. Both 8 and
    // 16 pass, and the dialling code is not part of the count.
    if (m.userPhone.size() < 8 || m.userPhone.size() > 16)
        return refuse(enterAValidText() + QLatin1Char(' ') + phoneNumberText());
    if (m.password.size() < 6)
        return refuse(passwordTooShortText());
    if (m.password != m.confirmPassword)
        return refuse(diffPasswordText());
    return true;
}

void SignupViewController::signup()
{
    const SignupVCModel &m = signupVCModel;
    const Singleton &session = Singleton::shared();
    // The object holds its own copies of the texts, so clearing the passwords in the model later
    // does not alter a request already built. "name" joins the two names that are also sent apart:
    // "Ann" and "Lee" give "Ann Lee".
    const QJsonObject parameters{
        {QStringLiteral("device_type"), session.deviceTypeCode},
        {QStringLiteral("name"), m.firstName + QLatin1Char(' ') + m.lastName},
        {QStringLiteral("login_id"), m.userName},
        {QStringLiteral("first_name"), m.firstName},
        {QStringLiteral("last_name"), m.lastName},
        {QStringLiteral("email"), m.useremail},
        {QStringLiteral("phone"), m.userPhone},
        {QStringLiteral("country_code"), m.countryCode},
        {QStringLiteral("password"), m.password},
        {QStringLiteral("device_token"), session.getDeviceToken()},
        {QStringLiteral("voice_token"), session.getVoipDeviceToken()},
    };
    NetworkingHelper::shared().sendRequest(api::fleetSignup, parameters, QStringLiteral("POST"),
                                           signupAnswer(), Ask().showingOverlay().startingSession());
}

// The first function captures nothing, so it can do its work without the form. The agent it
// answers is passed to the second, which needs the screen.
std::function<void(bool, const QJsonObject &)> SignupViewController::signupAnswer()
{
    return settleThenDraw(
        this,
        [](bool success, const QJsonObject &reply) { return keepCreatedAccount(success, reply); },
        [](SignupViewController &screen, const std::shared_ptr<const FleetInfoDetails> &agent, bool success,
           const QJsonObject &reply) { screen.handleSignupReply(success, reply, agent); });
}

void SignupViewController::handleSignupReply(bool success, const QJsonObject &reply,
                                             const std::shared_ptr<const FleetInfoDetails> &agent)
{
    // Only an accepted reply signs the agent up: any other status is a refusal, whatever it holds.
    if (!ActionAnswer::read(success, reply).accepted()) {
        if (const std::optional<QString> message = json::text(reply, replyKey::message))
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        return;
    }
    // Accepted, but without data or a token: nobody is signed in, so the form stays as it is.
    if (!agent)
        return;
    // Status 1 goes home, 2 to the OTP screen and 3 to 7 to the verification state. The passwords
    // are wiped before each move. A missing status counts as 0 and, like any other number, leaves
    // the form in place with its passwords.
    switch (agent->registrationStatus.value_or(0)) {
    case 1:
        forgetPasswords();
        Singleton::shared().showHomeScreen();
        break;
    case 2:
        forgetPasswords();
        openOtpController();
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        forgetPasswords();
        openVerificationState();
        break;
    default: break;
    }
}

// The fields are cleared as well as the model, since a field left filled would write its text back
// when its editing ends. A row off screen has no cell to clear, and is later filled from the
// emptied model.
void SignupViewController::forgetPasswords()
{
    signupVCModel.password.clear();
    signupVCModel.confirmPassword.clear();
    for (int row : {5, 6})
        if (SignupCell *cell = cellAt(row))
            cell->signupField->clear();
}

void SignupViewController::openOtpController()
{
    pushMainScene(QStringLiteral("OTPController"));
}

void SignupViewController::openVerificationState()
{
    pushMainScene(QStringLiteral("VerificationStateController"));
}

// The identifier must name a scene of the "Main" storyboard.
void SignupViewController::pushMainScene(const QString &identifier)
{
    pushOnStack(kit::Storyboard(QStringLiteral("Main")).instantiateViewController(identifier), true);
}

void SignupViewController::signinAction()
{
    // Goes back to the screen beneath the form instead of opening a new one; outside a navigation
    // stack the button does nothing.
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void SignupViewController::acceptTermConditionAction()
{
    const QUrl address(termsAddress);
    if (kit::Application::canOpenURL(address))
        kit::Application::openURL(address);
}

void SignupViewController::keyboardWillShow(const QVariantMap &info)
{
    // Without a frame in the notification the size is zero, and the table then keeps its full
    // height.
    const QSizeF size = info.value(kit::Keyboard::frameEndKey).toRectF().size();
    Singleton::shared().keyboardSize = size;
    bottomConstraint = size.height();
    layoutContent();
}

void SignupViewController::keyboardWillHide(const QVariantMap &)
{
    // Gives the table its full height back. The size kept in the Singleton is left at the last
    // keyboard shown.
    bottomConstraint = 0;
    layoutContent();
}

} // namespace drovel
