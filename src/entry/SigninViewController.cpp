/*
 * Runs the sign-in form: builds the widgets, lays them out from scaled design values and turns a
 * submit into a log-in request. signInAction() checks the fields, then either sends at once or
 * starts a repeating timer while a location fix is awaited; the first-fix notification ends the
 * wait and sends. The reply is settled even when the screen is gone and drawn only while it lasts.
 * The layout fields are shared by viewDidLoad(), the keyboard handlers and layoutContent(), and a
 * change to them shows only after the next layout pass.
 */
#include "entry/SigninViewController.h"
#include "util/DeviceTexts.h"

#include "entry/EntryStyle.h"
#include "entry/ServerChoice.h"
#include "entry/SigninReply.h"
#include "entry/SdkLoginKey.h"

#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/Localization.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Keyboard.h"
#include "kit/location/LocationManager.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace drovel {
namespace {

// Four fixed addresses from serverSwitchAddresses() plus one segment for the custom server: 4 + 1
// = 5. A longer address list needs a higher number here, or setUpServerSwitch() would ask for a
// button that does not exist.
constexpr int kSegments = 5;

QString styledSignupTitle()
{
    // Grey question, theme-coloured link, as the sign-up entry shows them.
    return QStringLiteral("<span style=\"color: rgb(153, 153, 153)\">%1</span> "
                          "<span style=\"color: rgb(70, 149, 246)\">%2</span>")
        .arg(newUserIOSText().toHtmlEscaped(), signUpText().toHtmlEscaped());
}

} // namespace

SigninViewController::SigninViewController(QObject *parent) : kit::ViewController(parent) {}

SigninViewController::~SigninViewController()
{
    // Ends a location wait that is still running when the screen goes away.
    if (getLocationTimer)
        getLocationTimer->invalidate();
}

QStringList SigninViewController::serverSwitchAddresses()
{
    // The position is the segment's id, so reordering this list changes what each segment selects.
    // The custom server is not in it and takes the next id, 4.
    return {QStringLiteral("https://test1.api.ferrowisk.product/"), QStringLiteral("https://test2.api.ferrowisk.product/"),
            ServerSettings::productionBaseAddress(), QStringLiteral("https://node.api.ferrowisk.product/")};
}

QWidget *SigninViewController::loadView()
{
    auto *view = new QWidget;
    // viewDidLoad() lays out from the view's own size, so the view needs a real one from the
    // start.
    view->resize(constants::screenBounds().size().toSize());
    signInLabel = new QLabel(view);
    userNameTextField = new QLineEdit(view);
    // Lets eventFilter() see key presses before the field handles them.
    userNameTextField->installEventFilter(this);
    lineBelowUserName = new QWidget(view);
    passwordTextField = new QLineEdit(view);
    passwordTextField->setEchoMode(QLineEdit::Password);
    lineBelowPassword = new QWidget(view);
    showPasswordBtn = new QPushButton(view);
    showPasswordBtn->setFlat(true);
    // The checked state selects the eye picture; applyStyles() supplies one for off and one for
    // on.
    showPasswordBtn->setCheckable(true);
    forgetButton = new QPushButton(view);
    forgetButton->setFlat(true);
    signInButton = new QPushButton(view);
    signupBackgroundView = new QWidget(view);
    signupBackgroundView->hide();
    // Mind the spelling: signinButton sits in the sign-up panel, signInButton at the bottom edge
    // of the view. Both run signInAction(), and viewWillAppear() swaps one for the other.
    signinButton = new QPushButton(signupBackgroundView);
    signupButton = new QPushButton(signupBackgroundView);
    signupButton->setFlat(true);
    segmentControl = new QWidget(view);
    auto *segments = new QHBoxLayout(segmentControl);
    m_segments = new QButtonGroup(segmentControl);
    for (int i = 0; i < kSegments; ++i) {
        auto *segment = new QPushButton(QString::number(i + 1), segmentControl);
        segment->setCheckable(true);
        segments->addWidget(segment);
        // The id given here is what valueChanged() receives and uses as an index into the
        // addresses.
        m_segments->addButton(segment, i);
    }
    activityIndicator = new kit::ActivityIndicatorView(view, Qt::gray, 30);
    activityIndicator->stopAnimating();

    connect(signInButton, &QPushButton::clicked, this, &SigninViewController::signInAction);
    connect(signinButton, &QPushButton::clicked, this, &SigninViewController::signInAction);
    connect(forgetButton, &QPushButton::clicked, this, &SigninViewController::forgotAction);
    connect(signupButton, &QPushButton::clicked, this, &SigninViewController::singupAction);
    connect(showPasswordBtn, &QPushButton::clicked, this, &SigninViewController::showPasswordAction);
    // This signal comes from clicks, not from setChecked(), so marking the current server in
    // setUpServerSwitch() does not store it again.
    connect(m_segments, &QButtonGroup::idClicked, this, &SigninViewController::valueChanged);
    // setFocus() is overloaded; the version without arguments is the one a plain signal can call.
    connect(userNameTextField, &QLineEdit::returnPressed, passwordTextField, qOverload<>(&QWidget::setFocus));
    connect(passwordTextField, &QLineEdit::returnPressed, this, [this] {
        passwordTextField->clearFocus();
        kit::Keyboard::hide();
        signInAction();
    });
    return view;
}

void SigninViewController::viewDidLoad()
{
    // The tablet values must replace the phone defaults before the first layout below.
    if (kit::Device::isPad()) {
        signInLabelLeadingConstraint = lineBelowTrailing = 100;
        signInLabelBottomConstraint = userNameBottomConstraint = 100;
        userNameBottomToLineBelow = passwordBottomConstraintToLineBelow = 20;
        signInLabelTopConstraint = 150;
        signInButtonHeight = signInButtonHeightInSignUpBackGroundView = 70;
        signUpBackgroundViewHeight = 160;
        signUpBackGroundViewBottom = 20;
        signInButtonLeadingInSignUpBackGroundView = signInButtonTrailingInSignUpBackGroundView = 150;
    }
    kit::View::setBackgroundColor(view(), Qt::white);
    layoutContent();
    // The block holds the screen weakly, so a screen destroyed before it runs is skipped.
    QPointer<SigninViewController> self(this);
    kit::Dispatch::main([self] {
        if (self)
            self->applyStyles();
    });

    // Once for the screen's life: the keyboard moves a visible screen only, and the first fix
    // matters only while a location wait runs.
    kit::Keyboard::observeWhileVisible(this, [this](const kit::Notification &n) { keyboardWillShow(n.userInfo); },
                                       [this](const kit::Notification &n) { keyboardWillHide(n.userInfo); });
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::getCurentLocationCoordinates,
                       [this](const kit::Notification &) { onFirstFix(); });
}

void SigninViewController::applyStyles()
{
    signInLabel->setText(signInText());
    signInLabel->setFont(entryStyle::font(QStringLiteral("Montserrat-ExtraLight"), 36));
    signInLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 128);"));
    entryStyle::styleLine(lineBelowUserName, 0.15);
    entryStyle::styleLine(lineBelowPassword, 0.15);

    forgetButton->setText(forgotCapText());
    forgetButton->setFont(entryStyle::font(QStringLiteral("Montserrat-Light"), 12));
    entryStyle::spaceLetters(forgetButton, 0.8);
    forgetButton->setStyleSheet(QStringLiteral("QPushButton { color: rgb(70, 149, 246); border: none; text-align: right; }"));
    entryStyle::fillButton(signInButton, signInText(), 16);

    // These three device type codes get the longer hint, user name and mobile joined by a slash;
    // other codes get the user name alone.
    const QString code = Singleton::shared().deviceTypeCode;
    const bool mobileToo = code == QLatin1String("1") || code == QLatin1String("3") || code == QLatin1String("1129");
    entryStyle::styleField(userNameTextField, mobileToo ? usernameText() + QStringLiteral("/") + mobileText() : usernameText());
    entryStyle::styleField(passwordTextField, passwordHintText());
    showPasswordBtn->setIcon(QIcon());
    // With both pictures in one icon the button changes the eye by itself when its checked state
    // changes.
    QIcon eye;
    eye.addPixmap(QPixmap::fromImage(bundleImage(QStringLiteral("passwordHidden"))), QIcon::Normal, QIcon::Off);
    eye.addPixmap(QPixmap::fromImage(bundleImage(QStringLiteral("passwordShown"))), QIcon::Normal, QIcon::On);
    showPasswordBtn->setIcon(eye);
    showPasswordBtn->setIconSize(QSize(22, 22));
    setUpServerSwitch();
}

void SigninViewController::setUpServerSwitch()
{
    const QString selected = kit::UserDefaults::standard().string(keys::selectedServer).value_or(QString());
    QStringList addresses = serverSwitchAddresses();
    addresses.append(ServerChoice::customServerAddress());
    // An unset or unknown server gives -1 and leaves all segments unchecked. If the custom address
    // equals a fixed one, the earlier segment is found.
    const qsizetype segment = addresses.indexOf(selected);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the marks are cleared and restored afterwards.
    m_segments->setExclusive(false);
    for (QAbstractButton *button : m_segments->buttons())
        button->setChecked(false);
    if (segment >= 0)
        m_segments->button(int(segment))->setChecked(true);
    m_segments->setExclusive(true);
    segmentControl->hide();
}

int SigninViewController::selectedSegment() const
{
    // checkedId() is also -1 when nothing is checked, so callers cannot tell that from a view that
    // has not been loaded.
    return m_segments ? m_segments->checkedId() : -1;
}

void SigninViewController::valueChanged(int segment)
{
    auto &defaults = kit::UserDefaults::standard();
    const QStringList addresses = serverSwitchAddresses();
    // Ids 0 to 3 store a fixed address. Id 4 stores the custom one and also opens
    // CustomServerController; other ids, such as -1, change nothing.
    if (segment >= 0 && segment < addresses.size()) {
        defaults.setString(keys::selectedServer, addresses[segment]);
    } else if (segment == addresses.size()) {
        defaults.setString(keys::selectedServer, ServerChoice::customServerAddress());
        pushScene(QStringLiteral("Main"), QStringLiteral("CustomServerController"));
    }
}

void SigninViewController::viewWillAppear(bool)
{
    // Read at each appearance, so a choice made on another screen takes effect when the agent
    // comes back here.
    if (!ServerChoice::showSignupOption())
        return;
    signupBackgroundView->show();
    signInButton->hide();
    entryStyle::fillButton(signinButton, signInText(), 16);
    kit::View::setCornerRadius(signinButton, 3);
    // A push button draws its text in one colour, so the two-coloured title is a label on top; the
    // button's own text is cleared to keep it from showing through.
    signupButton->setText(QString());
    auto *title = signupButton->findChild<QLabel *>();
    // Later appearances find the existing label, so only one is made.
    if (!title) {
        title = new QLabel(signupButton);
        // Clicks go past the label to the button under it.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        title->setAlignment(Qt::AlignCenter);
    }
    QFont font = entryStyle::font(QStringLiteral("Montserrat-Regular"), 14);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(font);
    title->setText(styledSignupTitle());
    // A label made just now has missed the earlier layout and gets its size in this pass.
    layoutContent();
}

void SigninViewController::viewDidAppear(bool)
{
    // This is the name sendSigninRequest() stored at the last attempt; a missing or blank one
    // leaves the field as it is.
    const auto stored = kit::UserDefaults::standard().string(keys::useremail);
    if (!stored || stored->trimmed().isEmpty())
        return;
    QPointer<SigninViewController> self(this);
    kit::Dispatch::main([self, name = *stored] {
        if (self)
            self->userNameTextField->setText(name);
    });
}

void SigninViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    // The widgets exist only after loadView(); a pass before that stops here.
    if (!signInButton)
        return;
    // Each value is scaled and cut to whole pixels on its own: at a factor of 1.5, 51 becomes 76.
    const auto s = [](double design) { return int(constants::scaledToScreenWidth(design)); };
    const int width = view()->width();
    const int height = view()->height();
    const int leading = s(signInLabelLeadingConstraint);
    // With the tablet margins of 100 on both sides, a view 800 wide at factor 1 leaves 600.
    const int inner = width - leading - s(lineBelowTrailing);
    int y = int(constants::safeAreaTopInset()) + s(signInLabelTopConstraint);
    signInLabel->setGeometry(leading, y, inner, s(51));
    // The constraint runs from the label's bottom to the field's bottom, so the field's height of
    // 30 is taken off. Tablet values at factor 1 without an inset: the label spans 150 to 201, and
    // the field starts at 201 + 100 - 30 = 271 and ends at 301.
    y += s(51) + s(signInLabelBottomConstraint) - s(30);
    userNameTextField->setGeometry(leading, y, inner, s(30));
    y += s(30) + s(userNameBottomToLineBelow);
    lineBelowUserName->setGeometry(leading, y, inner, 1);
    // The same rule, measured from the line: with the tablet values the line is at 321 and the
    // password field starts at 321 + 100 - 30 = 391.
    y += s(userNameBottomConstraint) - s(30);
    // The field gives up 30 on the right for the eye button, while the line below spans the full
    // width.
    passwordTextField->setGeometry(leading, y, inner - s(30), s(30));
    showPasswordBtn->setGeometry(leading + inner - s(30), y, s(30), s(30));
    y += s(30) + s(passwordBottomConstraintToLineBelow);
    lineBelowPassword->setGeometry(leading, y, inner, 1);
    forgetButton->setGeometry(leading + inner - s(120), y + s(10), s(120), s(24));
    segmentControl->setGeometry(leading, y + s(50), inner, s(30));

    // While the keyboard is up the constraint holds its height, so the button and the sign-up
    // panel both rest on its top edge.
    const int bottom = height - s(signInButtomBottomConstraint);
    signInButton->setGeometry(0, bottom - s(signInButtonHeight), width, s(signInButtonHeight));
    const int entryHeight = s(signUpBackgroundViewHeight);
    signupBackgroundView->setGeometry(0, bottom - s(signUpBackGroundViewBottom) - entryHeight, width, entryHeight);
    const int entryLeading = s(signInButtonLeadingInSignUpBackGroundView);
    const int entryButtonWidth = width - entryLeading - s(signInButtonTrailingInSignUpBackGroundView);
    signinButton->setGeometry(entryLeading, s(10), entryButtonWidth, s(signInButtonHeightInSignUpBackGroundView));
    // On a tablet at factor 1 the link starts at 10 + 70 + 8 = 88 and ends at 128, inside the
    // panel's height of 160.
    signupButton->setGeometry(entryLeading, s(10) + s(signInButtonHeightInSignUpBackGroundView) + s(8), entryButtonWidth, s(40));
    if (auto *title = signupButton->findChild<QLabel *>())
        title->setGeometry(signupButton->rect());
    activityIndicator->move(width / 2 - activityIndicator->width() / 2, height / 2 - activityIndicator->height() / 2);
}

// Returning true swallows the key press. This covers typing only: pasted text can still begin with
// a blank, and sendSigninRequest() trims the login id it sends.
bool SigninViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The user name cannot start with a blank. The event's kind is read first: a field being
    // destroyed still passes through here, and is no longer a line edit then.
    if (event->type() == QEvent::KeyPress && watched == userNameTextField && userNameTextField->text().isEmpty()
        && static_cast<QKeyEvent *>(event)->text() == QLatin1String(" "))
        return true;
    return kit::ViewController::eventFilter(watched, event);
}

void SigninViewController::showPasswordAction()
{
    // The field's echo mode decides, not the button: a checkable button has already toggled itself
    // when the click arrives, and setChecked() brings it in line with the field.
    const bool shown = passwordTextField->echoMode() == QLineEdit::Password;
    passwordTextField->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    showPasswordBtn->setChecked(shown);
}

void SigninViewController::forgotAction()
{
    dismissKeyboard(this);
    pushScene(QStringLiteral("Main"), QStringLiteral("ForgotPasswordViewController"));
}

void SigninViewController::singupAction()
{
    pushScene(QStringLiteral("Main"), QStringLiteral("SignupViewController"));
}

void SigninViewController::pushScene(const QString &storyboard, const QString &sceneIdentifier)
{
    // Looked up by name in the registry, so the target must have been registered before this is
    // called.
    pushOnStack(kit::Storyboard(storyboard).instantiateViewController(sceneIdentifier), true);
}

void SigninViewController::signInAction()
{
    kit::Analytics::logEvent(QStringLiteral("sign_in_view_sign_in"));
    // A user name of blanks alone is refused; the password is tested untrimmed, so blanks count as
    // characters there.
    if (userNameTextField->text().trimmed().isEmpty()) {
        Singleton::shared().showErrorMessage(pleaseEnterText() + QLatin1Char(' ') + usernameText(), ERROR_TYPE::error);
        return;
    }
    if (passwordTextField->text().isEmpty()) {
        Singleton::shared().showErrorMessage(enterPasswordText(), ERROR_TYPE::error);
        return;
    }
    const Singleton &state = Singleton::shared();
    const bool locationUsable = state.isLocationEnabled && state.isBackgroundRefreshEnabled;
    // A fix is wanted while the tracker still has its first location to send, or while no last
    // location is stored.
    const bool needFix = LocationTracker::shared().sendFirstTimeLocation
        || !kit::UserDefaults::standard().dictionary(keys::lastUserLocation);
    // When location or background refresh is off no wait is started, and the request goes out
    // without a fix.
    if (needFix && locationUsable)
        startLocationWait();
    else
        sendWhenReachable();
}

void SigninViewController::startLocationWait()
{
    auto &tracker = LocationTracker::shared();
    // Tracking starts at once, without waiting for the first tick of the timer.
    if (tracker.checkLocationPermission())
        tracker.startLocationTracking();
    // Another tap on sign-in replaces the running wait, so two timers never tick side by side.
    if (getLocationTimer)
        getLocationTimer->invalidate();
    QPointer<SigninViewController> self(this);
    getLocationTimer = kit::Timer::scheduled(locationCheckInterval, true, [self] {
        if (self)
            self->checkGetLocation();
    });
}

void SigninViewController::checkGetLocation()
{
    // A tick of the wait sends nothing: it either reports refused location access or keeps the
    // indicator and the tracking going. The request is sent from onFirstFix().
    if (isUserLocationGet)
        return;
    if (!kit::LocationManager::locationServicesEnabled()) {
        showLocationAlert();
        return;
    }
    using Authorization = kit::LocationManager::Authorization;
    const Authorization status = kit::LocationManager::shared().authorizationStatus();
    if (status == Authorization::restricted || status == Authorization::denied) {
        activityIndicator->stopAnimating();
        showLocationAlert();
        return;
    }
    activityIndicator->startAnimating();
    auto &tracker = LocationTracker::shared();
    if (tracker.checkLocationPermission())
        tracker.startLocationTracking();
}

void SigninViewController::showLocationAlert()
{
    // The timer keeps ticking while access is refused, so this check keeps the alerts from piling
    // up.
    if (locationAlert)
        return;
    auto *alert = new kit::AlertController(backgroundLocationDisabledText(), locationPathText());
    QPointer<SigninViewController> self(this);
    // Both actions clear locationAlert, which lets a later tick show the alert again if access is
    // still refused.
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel, [self](const kit::AlertAction &) {
        if (self)
            self->locationAlert = nullptr;
    }));
    alert->addAction(kit::AlertAction(openSettingsText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        // Opening the settings does not depend on the screen, so it comes before the check that
        // the screen still exists.
        kit::Application::openURL(QUrl(kit::Application::openSettingsURLString));
        if (self)
            self->locationAlert = nullptr;
    }));
    locationAlert = alert;
    present(alert, true);
}

void SigninViewController::onFirstFix()
{
    // Only a running wait ends here; a later fix sends nothing again.
    if (!getLocationTimer || isUserLocationGet)
        return;
    // The flag is set and the timer dropped before sending, so another fix arriving in the
    // meantime returns at the test above and the wait yields one request.
    isUserLocationGet = true;
    getLocationTimer->invalidate();
    getLocationTimer.reset();
    sendWhenReachable();
}

void SigninViewController::sendWhenReachable()
{
    // Tested before anything of the request is prepared, so without a network the typed name is
    // not stored either.
    if (IJReachability::isConnectedToNetwork())
        sendSigninRequest();
    else
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
}

void SigninViewController::sendSigninRequest()
{
    auto &defaults = kit::UserDefaults::standard();
    // Stored as typed and before the answer is known, so viewDidAppear() offers the name again
    // even after a refused log-in.
    defaults.setString(keys::useremail, userNameTextField->text());
    activityIndicator->startAnimating();
    // insert() replaces an existing key, so the values added below win over device parameters of
    // the same name.
    QJsonObject parameters = sdkDeviceParameters();
    parameters.insert(QStringLiteral("login_id"), userNameTextField->text().trimmed());
    // Sent for the platform to check; never kept or logged here.
    parameters.insert(QStringLiteral("password"), passwordTextField->text());
    parameters.insert(QStringLiteral("api_key"), sdkLoginKey());
    // The first callback does the session work and holds the screen only through the asker, so it
    // can finish without one. The second needs a live screen and receives the first one's result
    // as kept.
    NetworkingHelper::shared().sendRequest(
        api::fleetLoginViaSdk, parameters, http::post,
        settleThenDraw(
            this,
            [ask = SigninReply::optionalUpdateAsker(this)](bool success, const QJsonObject &reply) {
                return SigninReply::settle(success, reply, ask);
            },
            [](SigninViewController &screen, bool kept, bool success, const QJsonObject &reply) {
                screen.onSdkLoginResponse(success, reply, kept);
            }),
        Ask().startingSession());
}

void SigninViewController::onSdkLoginResponse(bool success, const QJsonObject &reply, bool kept)
{
    // The controls are put back before draw(), which may move on to another screen.
    signInButton->setEnabled(true);
    signinButton->setEnabled(true);
    activityIndicator->stopAnimating();
    SigninReply::draw(success, reply, kept, this);
}

void SigninViewController::keyboardWillShow(const QVariantMap &info)
{
    // The height arrives in pixels but the field holds design points, which layoutContent() scales
    // up again: at a factor of 2, a keyboard 500 high is kept as 250 and laid out as 500.
    signInButtomBottomConstraint = info.value(kit::Keyboard::frameEndKey).toRectF().height()
        / constants::scaledToScreenWidth(1);
    // On a screen 480 high the title gives up its top margin, leaving the fields more room above
    // the keyboard. keyboardWillHide() restores it under the same test, so the two conditions must
    // stay alike.
    if (constants::screenBounds().height() == 480)
        signInLabelTopConstraint = 0;
    // Using the keyboard's own duration lets the form move along with it.
    relayoutAnimated(info.value(kit::Keyboard::durationKey).toDouble());
    Singleton::shared().moveErrorMessageWithKeyboard(false);
}

void SigninViewController::keyboardWillHide(const QVariantMap &info)
{
    // Must be reset before the relayout below, which reads it to place the buttons at the bottom
    // edge again.
    signInButtomBottomConstraint = 0;
    if (constants::screenBounds().height() == 480)
        signInLabelTopConstraint = signInLabelTopConstraintDefaultValue;
    relayoutAnimated(info.value(kit::Keyboard::durationKey).toDouble());
    Singleton::shared().moveErrorMessageWithKeyboard(true);
}

void SigninViewController::relayoutAnimated(double duration)
{
    // Callers set the layout fields first; the pass inside the animation then applies them. The
    // weak pointer covers a screen destroyed before the block runs.
    QPointer<SigninViewController> self(this);
    kit::animate(duration, [self] {
        if (self)
            self->layoutContent();
    });
}

} // namespace drovel
