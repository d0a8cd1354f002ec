/*
 * Takes a four-character code one field at a time, sends it for checking and opens the step that
 * follows. eventFilter gets a field's key presses first and hands edits to shouldChangeCharacters,
 * which writes the text and moves the focus; filling the last field starts verifyAction by itself.
 * verifyOtp then sends the code, handleVerifyReply reads the answer and routeByRegistrationStatus
 * picks the next screen from the shared agent. Entering a field empties it and turns its line
 * blue, and leaving dims the line. The order in fields() underlies all of this.
 */
#include "signup/OTPController.h"

#include "widgets/ScaledFont.h"
#include "widgets/FilledButton.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "signup/SignupReplies.h"
#include "signup/SignupSession.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace drovel {
namespace {

const QColor blue(70, 149, 246);
const QColor dim(0, 0, 0, 128);


} // namespace

OTPController::OTPController(QObject *parent) : kit::ViewController(parent) {}

OTPController::~OTPController() { kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this)); }

QWidget *OTPController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(root, Qt::white);
    titleLabel = new QLabel(root);
    subTitleLabel = new QLabel(root);
    for (QLabel *label : {titleLabel.data(), subTitleLabel.data()}) {
        // Plain text keeps a label from reading its string as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    // Makes a field together with its line, so that each field has one to colour.
    const auto field = [root](QPointer<QLineEdit> &edit, QPointer<QWidget> &line) {
        edit = new QLineEdit(root);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        // The hint chooses a digit keyboard and marks the input as sensitive; it does not reject
        // other characters.
        edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
        line = new QWidget(root);
    };
    field(firstField, firstLine);
    field(secondField, secondLine);
    field(thirdField, thirdLine);
    field(fourthField, fourthLine);
    resendOtpButton = new QPushButton(root);
    verifyButton = new QPushButton(root);
    logoutButton = new QPushButton(root);
    for (QPushButton *button : {resendOtpButton.data(), verifyButton.data(), logoutButton.data()})
        button->setFlat(true);
    connect(resendOtpButton, &QPushButton::clicked, this, [this] { resendAction(); });
    connect(verifyButton, &QPushButton::clicked, this, [this] { verifyAction(); });
    connect(logoutButton, &QPushButton::clicked, this, [this] { logoutAction(); });
    return root;
}

// This is the order in which the code is read and sent. The lists of lines in lineOf and
// layoutContent must keep the same order, because the index pairs a field with its line.
QList<QLineEdit *> OTPController::fields() const { return {firstField, secondField, thirdField, fourthField}; }

QWidget *OTPController::lineOf(const QLineEdit *field) const
{
    const QList<QWidget *> lines{firstLine, secondLine, thirdLine, fourthLine};
    // A field that is not one of the four has index -1, for which value() gives a null pointer
    // instead of failing.
    return lines.value(int(fields().indexOf(const_cast<QLineEdit *>(field))));
}

void OTPController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpLabels();
    setUpFields();
    setUpButtons();
    // Sets the inset that layoutContent reads, so it has to run before the layout below.
    adjustForDevice();
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &g) {
        if (g.state() == kit::GestureRecognizer::State::ended)
            backgroundTouch();
    });
    // The tap goes on to the widget under it, so that a touch on a button hides the keyboard and
    // still presses the button.
    tap->setCancelsTouchesInView(false);
    layoutContent();
}

void OTPController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    KeyboardToolbar::replace(keyboardToolbar, view(), this);
    // Keeps the latest keyboard size in the shared Singleton; the layout of this screen does not
    // depend on it.
    kit::Keyboard::observe(this, [](const kit::Notification &n) { Singleton::shared().keyboardSize = kit::Keyboard::endFrame(n).size(); },
                           {});
}

void OTPController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    kit::Keyboard::stopObserving(this);
}

void OTPController::layoutContent()
{
    kit::ViewController::layoutContent();
    // A layout pass may come before loadView has made the widgets.
    if (!titleLabel)
        return;
    const int width = view()->width();
    const int side = 30 + int(m_headerInset);
    int y = int(constants::safeAreaTopInset()) + 60 + (kit::Device::isPad() ? 100 : 0);
    titleLabel->setGeometry(side, y, width - 2 * side, 90);
    y += 90 + (kit::Device::isPad() ? 35 : 10);
    subTitleLabel->setGeometry(side, y, width - 2 * side, 50);
    y += 50 + (kit::Device::isPad() ? 50 : 30);
    const int gap = 20;
    const int leading = kit::Device::isPad() ? 80 : 40;
    // The width left after both margins and three gaps is split in four. On a phone 360 wide that
    // is (360 - 80 - 60) / 4 = 55, so the fields start at 40, 115, 190 and 265, and the last ends
    // at 320, which leaves 40 on the right as well.
    const int box = (width - 2 * leading - 3 * gap) / 4;
    const QList<QLineEdit *> edits = fields();
    const QList<QWidget *> lines{firstLine, secondLine, thirdLine, fourthLine};
    for (int i = 0; i < 4; ++i) {
        edits[i]->setGeometry(leading + i * (box + gap), y, box, 56);
        // A line lies 2 below its field, which is 56 high.
        lines[i]->setGeometry(leading + i * (box + gap), y + 58, box, 2);
    }
    y += 90;
    resendOtpButton->setGeometry(side, y, width - 2 * side, 36);
    verifyButton->setGeometry(side, y + 50, width - 2 * side, 50);
    logoutButton->setGeometry(side, y + 114, width - 2 * side, 40);
}

void OTPController::setUpLabels()
{
    titleLabel->setFont(scaledFont(QStringLiteral("Montserrat-ExtraLight"), 32));
    kit::View::setTextColor(titleLabel, dim);
    titleLabel->setText(verifyMobileNumberText());
    addCharacterSpacing(titleLabel, 0.5);
    subTitleLabel->setFont(scaledFont(QStringLiteral("Montserrat-ExtraLight"), 16));
    kit::View::setTextColor(subTitleLabel, dim);
    subTitleLabel->setText(otpMessageText());
}

void OTPController::setUpFields()
{
    for (QLineEdit *field : fields()) {
        field->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 32));
        kit::View::setTextColor(field, Qt::black);
        // Installed before the first field is focused below, so that the focus event this causes
        // also passes through eventFilter.
        field->installEventFilter(this);
    }
    firstField->setFocus();
    kit::View::setBackgroundColor(firstLine, blue);
    // Fields not yet entered have had no focus event to colour their lines, so the starting
    // colours are set by hand.
    for (QWidget *line : {secondLine.data(), thirdLine.data(), fourthLine.data()})
        kit::View::setBackgroundColor(line, dim);
}

void OTPController::setUpButtons()
{
    resendOtpButton->setText(resendOtpText());
    resendOtpButton->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
    kit::View::setTextColor(resendOtpButton, blue);
    verifyButton->setText(verifyText());
    verifyButton->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
    fillButton(verifyButton, blue);
    kit::View::setCornerRadius(verifyButton, 3);
    logoutButton->setText(logoutText());
    QFont logoutFont = scaledFont(QStringLiteral("Montserrat-Regular"), 14);
    logoutFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    logoutButton->setFont(logoutFont);
    kit::View::setTextColor(logoutButton, QColor(0, 0, 0, 178));
}

// On a tablet the 50 widens the side margin of labels and buttons from 30 to 80, which equals the
// margin of the fields there.
void OTPController::adjustForDevice() { m_headerInset = kit::Device::isPad() ? 50 : 0; }

void OTPController::backgroundTouch() { kit::Keyboard::hide(); }

// ---- typing ----

bool OTPController::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a key from the QLineEdit, which would otherwise insert the character a
    // second time; false lets Qt handle the event as usual.
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field || !fields().contains(field))
        return kit::ViewController::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (textFieldShouldBeginEditing(field))
            textFieldDidBeginEditing(field);
        // The focus event must still reach the field, which needs it for its cursor.
        return false;
    case QEvent::FocusOut: textFieldDidEndEditing(field); return false;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const int cursor = field->cursorPosition();
        // A selection is replaced as a whole; without one the length is 0 and the text goes in at
        // the cursor.
        const int start = field->hasSelectedText() ? field->selectionStart() : cursor;
        const int selected = field->hasSelectedText() ? int(field->selectedText().size()) : 0;
        // The shortcut's own key text is not the text to insert, so the clipboard is read here and
        // takes the same path as typing.
        if (key->matches(QKeySequence::Paste)) {
            shouldChangeCharacters(field, start, selected, QApplication::clipboard()->text());
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            const int from = selected ? start : std::max(0, cursor - 1);
            shouldChangeCharacters(field, from, selected ? selected : std::min(1, cursor), QString());
            return true;
        }
        const QString text = key->text();
        // Keys without printable text, such as Tab and the arrows, are left to Qt.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            shouldChangeCharacters(field, start, selected, text);
            return true;
        }
        return false;
    }
    default: return false;
    }
}

bool OTPController::textFieldShouldBeginEditing(QLineEdit *field)
{
    // The toolbar is set up in viewWillAppear, while viewDidLoad already focuses the first field,
    // so it may still be null here.
    if (keyboardToolbar)
        keyboardToolbar->currentTextField = field;
    return true;
}

void OTPController::textFieldDidBeginEditing(QLineEdit *field)
{
    // Entering a field empties it, so a new character takes the place of the old one instead of
    // joining it.
    field->clear();
    kit::View::setBackgroundColor(lineOf(field), blue);
}

void OTPController::textFieldDidEndEditing(QLineEdit *field) { kit::View::setBackgroundColor(lineOf(field), dim); }

bool OTPController::shouldChangeCharacters(QLineEdit *field, int start, int length, const QString &replacement)
{
    // The edit is worked out on a copy, so the field changes only if the result is accepted.
    const QString updated = QString(field->text()).replace(start, length, replacement);
    if (updated.isEmpty())
        return false;
    field->setText(updated);
    // Focus leaves first: the FocusOut event dims this line before the next field lights up its
    // own.
    field->clearFocus();
    const qsizetype index = fields().indexOf(field);
    if (index >= 0 && index < 3) {
        QLineEdit *next = fields().at(index + 1);
        // A next field that is already filled is not entered, since entering would clear it; the
        // keyboard is hidden instead.
        if (next->text().isEmpty())
            next->setFocus();
        else
            kit::Keyboard::hide();
    } else if (index == 3) {
        // The last field submits the code without a press on the button. If an earlier field is
        // still empty, verifyAction stops with a message.
        verifyAction();
    }
    return false;
}

void OTPController::doneTapped() { kit::Keyboard::hide(); }

// A widget that is not one of the four gives -1 and nothing moves. Unlike typing, this enters the
// next field even if it is filled, and so empties it.
void OTPController::moveToNextField(QWidget *current)
{
    const qsizetype index = fields().indexOf(qobject_cast<QLineEdit *>(current));
    if (index >= 0 && index < 3)
        fields().at(index + 1)->setFocus();
    else if (index == 3)
        kit::Keyboard::hide();
}

void OTPController::moveToPreviousField(QWidget *current)
{
    const qsizetype index = fields().indexOf(qobject_cast<QLineEdit *>(current));
    // From the first field there is nowhere to go back to, and an unknown widget has index -1;
    // both are ignored.
    if (index >= 1)
        fields().at(index - 1)->setFocus();
}

// ---- verify, resend, log out ----

void OTPController::verifyAction()
{
    const QList<QLineEdit *> edits = fields();
    // Each field must hold exactly one character; an empty field or one with a longer pasted text
    // stops here, before any request.
    if (!std::all_of(edits.begin(), edits.end(), [](QLineEdit *f) { return f->text().size() == 1; })) {
        Singleton::shared().showErrorMessage(enterAValidText() + QStringLiteral(" OTP"), ERROR_TYPE::error);
        return;
    }
    verifyOtp();
}

void OTPController::verifyOtp()
{
    // Joined in field order: 1, 2, 3 and 4 are sent as "1234", as a string so that leading zeros
    // survive.
    QString code;
    for (QLineEdit *field : fields())
        code += field->text();
    // A code the platform took moves the agent's registration on whether or not the screen is
    // still there.
    NetworkingHelper::shared().sendRequest(
        api::verifyFleetSignupOtp,
        {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}, {QStringLiteral("otp"), code}},
        QStringLiteral("POST"), verifyAnswer(), Ask().showingOverlay());
}

std::function<void(bool, const QJsonObject &)> OTPController::verifyAnswer()
{
    // The first callback works without the screen and keeps the registration; the second is handed
    // the screen and draws. That is why verifyOtp uses Ask() without naming the screen.
    return settleThenDraw(
        this,
        [](bool success, const QJsonObject &reply) { keepRegistration(ActionAnswer::read(success, reply)); },
        [](OTPController &screen, bool success, const QJsonObject &reply) { screen.handleVerifyReply(success, reply); });
}

void OTPController::handleVerifyReply(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!answer.accepted()) {
        showRefusal(this, answer, reply);
        if (answer.kind == ActionAnswer::Kind::unanswered)
            for (QLineEdit *field : fields())
                field->clear();
        return;
    }
    // Only an accepted code gets here, and the next step is chosen from the shared agent, not from
    // the reply itself.
    routeByRegistrationStatus();
}

void OTPController::routeByRegistrationStatus()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // With no agent loaded there is no consent to judge, so the verification state is opened.
    if (agent && backgroundCheckConsentDue(*agent))
        openNextSignupStep();
    else
        openVerificationState();
}

void OTPController::openNextSignupStep()
{
    const kit::Storyboard storyboard(QStringLiteral("Main"));
    kit::ViewController *consent = storyboard.instantiateViewController(QStringLiteral("CheckrTNCVC"));
    kit::NavigationController *nav = navigationController();
    if (!consent || !nav) {
        // A screen created without a parent belongs to the caller until a stack takes it, so it is
        // deleted when there is no stack. Deleting null does nothing.
        delete consent;
        return;
    }
    kit::ViewController *state = storyboard.instantiateViewController(QStringLiteral("VerificationStateController"));
    consent->setProperty("currentIndex", 0);
    // The state screen is slipped in beneath the consent: a stack ending in this screen then ends
    // in this screen, state, consent. CheckrTNCVC looks for that state screen to return to once
    // the consent is accepted. Setting the whole list at once avoids a separate push for it.
    QList<kit::ViewController *> stack = nav->viewControllers();
    if (state)
        stack << state;
    stack << consent;
    // currentIndex was set to 0 before this call, because the consent page reads it while loading
    // its view.
    nav->setViewControllers(stack, true);
}

void OTPController::openVerificationState()
{
    kit::ViewController *state =
        kit::Storyboard(QStringLiteral("Main")).instantiateViewController(QStringLiteral("VerificationStateController"));
    if (!state)
        return;
    pushOnStack(state, true);
}

void OTPController::resendAction()
{
    kit::Keyboard::hide();
    // Emptied before the request goes out, so that the new code starts in blank fields.
    for (QLineEdit *field : fields())
        field->clear();
    // Nothing has to be recorded from this answer, unlike in verifyOtp. The request is therefore
    // tied to the screen with Ask(this), as the callback uses this and has no purpose once the
    // screen is gone.
    NetworkingHelper::shared().sendRequest(
        api::resendSignupOtp, {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}},
        QStringLiteral("POST"), [this](bool success, const QJsonObject &reply) { handleResendReply(success, reply); },
        Ask(this).showingOverlay());
}

void OTPController::handleResendReply(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // The fields are left alone whatever the answer is, so digits typed while waiting stay.
    if (answer.accepted())
        showReplyMessage(reply, ERROR_TYPE::success);
    else
        showRefusal(this, answer, reply);
}

void OTPController::logoutAction()
{
    // logout is only handed over here, to be run after the question.
    askToLogOut(this, [this] { logout(); });
}

void OTPController::logout() { logOutOfSignup(this); }

void OTPController::handleLogoutReply(bool success, const QJsonObject &reply) { handleSignupLogoutReply(this, success, reply); }

} // namespace drovel
