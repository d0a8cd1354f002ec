/*
 * Lets an agent or another user ask for a password reset link by email. The view is built first,
 * then styled and laid out once loaded. Submitting checks the address locally, sends the request,
 * and passes the reply through a handler that separates failed requests from answered ones. An
 * accepted answer shows an alert whose button leads back to the previous screen; other answers
 * keep the screen open. The submit button sits at the bottom edge and is shifted up and down with
 * the keyboard.
 */
#include "entry/ForgotPasswordViewController.h"

#include "entry/EntryStyle.h"

#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/SignOutAlert.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace drovel {

ForgotPasswordViewController::ForgotPasswordViewController(QObject *parent) : kit::ViewController(parent) {}

bool ForgotPasswordViewController::isValidEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\A[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,6}\z)"));
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

// Creates and connects the widgets, while texts, fonts and positions follow in viewDidLoad and
// layoutContent. The button and the return key run the same method, so both pass through the
// address check.
QWidget *ForgotPasswordViewController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    backButton = new QPushButton(view);
    backButton->setFlat(true);
    forgotPasswordLabel = new QLabel(view);
    linkTextLabel = new QLabel(view);
    linkTextLabel->setWordWrap(true);
    emailID = new QLineEdit(view);
    line = new QWidget(view);
    submitButton = new QPushButton(view);
    activityIndicator = new kit::ActivityIndicatorView(view, Qt::gray, 30);
    activityIndicator->stopAnimating();
    connect(backButton, &QPushButton::clicked, this, &ForgotPasswordViewController::backAction);
    connect(submitButton, &QPushButton::clicked, this, &ForgotPasswordViewController::resetPassword);
    connect(emailID, &QLineEdit::returnPressed, this, &ForgotPasswordViewController::resetPassword);
    return view;
}

void ForgotPasswordViewController::viewDidLoad()
{
    kit::Analytics::logEvent(QStringLiteral("sign_in_view_forgot_password"));

    kit::View::setBackgroundColor(view(), Qt::white);
    entryStyle::styleLine(line, 0.05);
    forgotPasswordLabel->setText(forgotPasswordText());
    forgotPasswordLabel->setFont(entryStyle::font(QStringLiteral("Montserrat-ExtraLight"), 36));
    forgotPasswordLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 128);"));
    linkTextLabel->setText(forgetPasswordLinkText());
    linkTextLabel->setFont(entryStyle::font(QStringLiteral("Montserrat-Light"), 14));
    kit::View::setTemplateImage(backButton, bundleImage(QStringLiteral("back_btn")), Qt::black);
    entryStyle::fillButton(submitButton, submitText(), 16);
    entryStyle::styleField(emailID, emailText() + QStringLiteral("..."));
    kit::View::setCornerRadius(emailID, 4);

    // The wider tablet measures must be set before layoutContent runs, because it reads these
    // fields. The margins become 100 and both vertical gaps three times the default.
    if (kit::Device::isPad()) {
        linkTextLabelLeading = linkTextLabelTrailing = 100;
        topOfTextField = topOfForgetPassLabel = 3 * topDefaultValue;
        submitButtonHeight = 70;
    }
    layoutContent();

    emailID->setFocus();
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &) { backgroundTouch(); });
    // The tap closes the keyboard but must not swallow the touch, or the buttons under it would
    // not get their clicks.
    tap->setCancelsTouchesInView(false);

    // Once for the screen's life; only a visible screen moves with the keyboard.
    kit::Keyboard::observeWhileVisible(this, [this](const kit::Notification &n) { keyboardWillShow(n.userInfo); },
                                       [this](const kit::Notification &n) { keyboardWillHide(n.userInfo); });
}

void ForgotPasswordViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    // A layout pass without the widgets has nothing to place.
    if (!submitButton)
        return;
    const double width = view()->width();
    const double top = constants::safeAreaTopInset();
    const auto scaled = [](double design) { return int(constants::scaledToScreenWidth(design)); };
    backButton->setGeometry(8, int(top), 44, 44);
    backButton->setIconSize(QSize(24, 24));
    // The measures are design sizes and are scaled here, so the fields themselves must stay
    // unscaled.
    const int side = scaled(linkTextLabelLeading);
    const int textWidth = int(width) - side - scaled(linkTextLabelTrailing);
    // From here y runs down the screen, each widget starting where the one above ends plus a gap.
    int y = int(top) + 44 + scaled(topOfForgetPassLabel);
    forgotPasswordLabel->setGeometry(side, y, textWidth, scaled(50));
    y += scaled(50) + scaled(10);
    // The text wraps, so its height depends on the width; the field below is placed from the
    // resulting height.
    linkTextLabel->setGeometry(side, y, textWidth, linkTextLabel->heightForWidth(textWidth));
    y += linkTextLabel->height() + scaled(topOfTextField);
    emailID->setGeometry(side, y, textWidth, scaled(40));
    line->setGeometry(side, y + scaled(40), textWidth, 1);
    const int buttonHeight = scaled(submitButtonHeight);
    // The button is tied to the bottom edge and not to y, which is why the keyboard handlers have
    // to lift it.
    kit::View::setFrame(submitButton, QRect(0, view()->height() - buttonHeight, int(width), buttonHeight));
    activityIndicator->move(int(width / 2 - activityIndicator->width() / 2), int(view()->height() / 2));
}

void ForgotPasswordViewController::resetPassword()
{
    if (!isValidEmail(emailID->text())) {
        Singleton::shared().showErrorMessage(pleaseEnterValidEmailText(), ERROR_TYPE::error);
        return;
    }
    sendResetRequest();
}

void ForgotPasswordViewController::sendResetRequest()
{
    // Started before the request; each path of the reply has to stop it again.
    activityIndicator->startAnimating();
    kit::CrashReports::logCustomEvent(QStringLiteral("Forgot Password"), {{QStringLiteral("Key"), QStringLiteral("Agent")}});
    const QJsonObject parameters{{QStringLiteral("email"), emailID->text().trimmed()}};
    // A user type of 0 asks the fleet path, any other the users path. The request is marked as
    // outside a session, since whoever forgot the password is not signed in.
    NetworkingHelper::shared().sendRequest(
        userType != 0 ? api::usersForgotPasswordFromEmail : api::fleetForgotPasswordFromEmail, parameters, http::post,
        [this](bool success, const QJsonObject &reply) { onForgotPasswordResponse(success, reply); },
        Ask(this).outsideSession());
    emailID->clearFocus();
    kit::Keyboard::hide();
}

// An answered request can still be a refusal, so success only leads on to handleResetReply, which
// reads the status inside the reply.
void ForgotPasswordViewController::onForgotPasswordResponse(bool success, const QJsonObject &reply)
{
    if (success) {
        handleResetReply(reply);
        return;
    }
    activityIndicator->stopAnimating();
    if (const auto message = json::text(reply, replyKey::message))
        Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
}

void ForgotPasswordViewController::handleResetReply(const QJsonObject &reply)
{
    activityIndicator->stopAnimating();
    // Only answered replies come here.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    // Without a status the answer can't be classed, so the indicator stops and nothing is shown.
    if (!answer.status)
        return;
    const auto message = json::text(reply, replyKey::message);
    // The alert's button may be pressed after the screen is gone, so the action holds a guarded
    // pointer and checks it when it runs.
    QPointer<ForgotPasswordViewController> self(this);
    if (answer.accepted()) {
        kit::Analytics::logEvent(QStringLiteral("sign_in_forgot_password_submit"));
        // The platform's own message is preferred; the built-in text stands in when the reply has
        // none.
        auto *alert = new kit::AlertController(QString(), message.value_or(resetLinkText()));
        alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
            kit::Dispatch::main([self] {
                if (!self)
                    return;
                dismissKeyboard(self);
                if (auto *stack = self->navigationController())
                    stack->popViewController(true);
            });
        }));
        present(alert, true);
    } else if (answer.sessionExpired()) {
        // An expired session gets the sign-out alert in place of a plain error message.
        presentSignOutAlert(this, answer.message);
    } else if (message) {
        Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
    }
}

void ForgotPasswordViewController::backAction()
{
    // The keyboard is closed before the screen leaves the stack, so that it does not stay up over
    // the previous one.
    dismissKeyboard(this);
    if (auto *stack = navigationController())
        stack->popViewController(true);
}

void ForgotPasswordViewController::backgroundTouch()
{
    dismissKeyboard(this);
}

void ForgotPasswordViewController::keyboardWillShow(const QVariantMap &info)
{
    // The keyboard's final height is the whole shift: 300 high moves the button to -300. The
    // animation lasts as long as the keyboard's own, so the two move together.
    const double height = info.value(kit::Keyboard::frameEndKey).toRectF().height();
    QPointer<QPushButton> button = submitButton;
    kit::animate(info.value(kit::Keyboard::durationKey).toDouble(), [button, height] {
        if (button)
            kit::View::setTranslation(button, QPointF(0, -height));
    });
    Singleton::shared().moveErrorMessageWithKeyboard(false);
}

void ForgotPasswordViewController::keyboardWillHide(const QVariantMap &info)
{
    // A null point takes the shift away again, whatever the keyboard's height was. The guarded
    // pointer covers a button deleted before the animation block runs.
    QPointer<QPushButton> button = submitButton;
    kit::animate(info.value(kit::Keyboard::durationKey).toDouble(), [button] {
        if (button)
            kit::View::setTranslation(button, QPointF());
    });
    Singleton::shared().moveErrorMessageWithKeyboard(true);
}

} // namespace drovel
