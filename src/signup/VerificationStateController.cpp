/*
 * Draws the sign-up card from the shared agent's registrationStatus and sends the request behind
 * each button. updateUserStateView builds a card through addUserStateView, which calls
 * applyRegistrationStatus to choose the texts and the first button's action; setStateTitles then
 * copies those texts into the labels. Replies are handled in two steps: the first lambda given to
 * settleThenDraw changes session state without touching the screen, the second receives the screen
 * and redraws or moves on. Replies can replace the agent in Singleton, so the methods load it
 * afresh when they need it.
 */
#include "signup/VerificationStateController.h"

#include "widgets/ScaledFont.h"
#include "model/CustomFields.h"
#include "signup/SignupReplies.h"
#include "signup/SignupSession.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/DeviceTexts.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/map/MapServices.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QJsonArray>

namespace drovel {
namespace {


// The height the platform's contact text takes on the card; 0 without one.
double signupInfoHeight()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent || !agent->fleet_signup_info || agent->fleet_signup_info->isEmpty())
        return 0;
    // Measured at the screen width less 62, so on a 390 wide screen the text wraps at 328. A
    // longer text gives a larger height, which raises the top of the card by the same amount where
    // it is subtracted.
    return textBoundingRect(*agent->fleet_signup_info, scaledFont(QStringLiteral("Montserrat-Light"), 14),
                            constants::screenBounds().width() - 62)
        .height();
}

// Makes each profile of "fleet_info" the session's agent in turn (the last one stays) and hands the
// map kit its key; `beforeEach` sees the settings each profile replaces and the profile.
void adoptProfiles(const QJsonObject &data,
                   const std::function<void(const std::shared_ptr<const FleetInfoDetails> &, const QJsonObject &)> &beforeEach = {})
{
    for (const QJsonObject &profile : signupReply::profiles(data)) {
        // Taken before the store below. The shared pointer keeps the replaced settings alive for
        // beforeEach, which runs when the new profile is already the session's agent.
        const auto previous = Singleton::shared().fleetDetails.load();
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(profile);
        kit::MapServices::provideAPIKey(ServerSettings::mapKitKey());
        if (beforeEach)
            beforeEach(previous, profile);
    }
}

// The "data" of a reply the platform accepted.
std::optional<QJsonObject> acceptedData(const ActionAnswer &answer)
{
    // A refused reply and an accepted one whose data is not an object both come back as nullopt,
    // so one test in the caller covers the two.
    return answer.accepted() && answer.data.isObject() ? std::optional<QJsonObject>(answer.data.toObject()) : std::nullopt;
}

// The teams and tags an accepted reply brings are the agent's, kept whether or not the screen is
// still there.
void keepTeamsAndTags(const QJsonObject &data)
{
    // Each list is judged alone: one that cannot be read leaves the agent's earlier value in
    // place, so a reply with teams but no tags changes teamsArray only.
    changeAgent([&data](FleetInfoDetails &agent) {
        if (std::optional<QStringList> tags = json::textList(data, QStringLiteral("tags")))
            agent.tagsArray = std::move(tags);
        if (std::optional<QStringList> teams = json::textList(data, QStringLiteral("teams")))
            agent.teamsArray = std::move(teams);
    });
}

// What an accepted acknowledgement brings the session, whatever becomes of the screen.
void keepAcknowledgement(const ActionAnswer &answer)
{
    // A refused acknowledgement leaves both the agent and the registration untouched.
    if (const std::optional<QJsonObject> data = acceptedData(answer)) {
        adoptProfiles(*data);
        keepRegistration(answer);
    }
}

} // namespace

VerificationStateController::VerificationStateController(QObject *parent) : kit::ViewController(parent)
{
    // A first value for the top of the card, so layoutContent has a lower bound before a card
    // exists: 844 - 220 = 624 on an 844 high screen without contact text. addUserStateView works
    // it out again for the state shown.
    userStateOrigin = constants::screenBounds().height() - 220 - signupInfoHeight();
}

VerificationStateController::~VerificationStateController()
{
    // Given no name, this drops every observation held under this object, including one left
    // because the controller goes away while still on screen.
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

QWidget *VerificationStateController::loadView()
{
    // The labels and the text view are children of root and are destroyed with it. The members are
    // QPointers, so they turn null at that moment instead of dangling.
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(root, Qt::black);
    titleLabel = new QLabel(root);
    subTitleLabel = new QLabel(root);
    for (QLabel *label : {titleLabel.data(), subTitleLabel.data()}) {
        // The subtitle can be a message taken from the agent's settings; as plain text, any markup
        // in it is shown literally and not rendered.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    processStepsTextView = new QPlainTextEdit(root);
    processStepsTextView->setReadOnly(true);
    processStepsTextView->setFrameShape(QFrame::NoFrame);
    processStepsTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Pairs with the "-\t" that showProcessSteps puts before each step: the label starts at the 24
    // pixel stop, clear of the dash.
    processStepsTextView->setTabStopDistance(24);
    processStepsTextView->viewport()->setAutoFillBackground(false);
    processStepsTextView->setStyleSheet(QStringLiteral("background: transparent;"));
    processStepsTextView->hide();
    return root;
}

void VerificationStateController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    QPointer<VerificationStateController> self(this);
    // Added at each appearance and removed at each disappearance, so repeated visits do not pile
    // up observers that would each rebuild the card on a single push. The QPointer covers a
    // notification that arrives after the controller is gone.
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::signupVerificationPushReceived,
                                                         [self](const kit::Notification &) {
                                                             if (self)
                                                                 self->updateUserStateView();
                                                         });
    updateUserStateView();
    processStepsTextView->setFont(scaledFont(QStringLiteral("Montserrat-Light"), 16));
    QPalette palette = processStepsTextView->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Base, Qt::transparent);
    processStepsTextView->setPalette(palette);
}

void VerificationStateController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    // Removes this one notification by name and leaves other observations of the object to the
    // destructor.
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this),
                                                            notificationName::signupVerificationPushReceived);
}

void VerificationStateController::layoutContent()
{
    kit::ViewController::layoutContent();
    // Null until loadView has run and again once the view is destroyed. loadView creates the three
    // children together, so this one test stands for all of them.
    if (!titleLabel)
        return;
    const int width = view()->width();
    const int side = 25;
    int y = int(constants::safeAreaTopInset()) + 50;
    titleLabel->setGeometry(side, y, width - 2 * side, int(constants::scaledToScreenWidth(90)));
    y += titleLabel->height() + 10;
    subTitleLabel->setGeometry(side, y, width - 2 * side, int(constants::scaledToScreenWidth(60)));
    y += subTitleLabel->height() + 10;
    // The steps end 10 above the card. With a top inset of 47, scaling at 1 and the card at 624, y
    // reaches 267 and the height is 624 - 267 - 10 = 347. When the card sits higher than y the
    // height is held at 0, not negative.
    processStepsTextView->setGeometry(side, y, width - 2 * side, std::max(0, int(userStateOrigin) - y - 10));
}

void VerificationStateController::updateUserStateView()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    const std::optional<qint64> status = agent ? agent->registrationStatus : std::nullopt;
    // A missing status or one outside 1 to 7 leaves the present card and titles as they are, and
    // keeps such a number from being cast to DRIVER_STATE.
    if (!status || *status < 1 || *status > 7)
        return;
    // Must come before addUserStateView, which reads it to decide whether the card needs room for
    // the contact text.
    currentUserState = DRIVER_STATE(*status);
    processStepsTextView->hide();
    kit::View::setBackgroundColor(view(), Qt::black);
    addUserStateView();
    // Comes last because the show methods reached through addUserStateView are what fill
    // stateTitle and stateSubtitle.
    setStateTitles();
}

void VerificationStateController::addUserStateView()
{
    const QRectF screen = constants::screenBounds();
    userStateOrigin = screen.height() - 220;
    // Only the pending state makes room for the contact text: a text 40 high moves the top from
    // 624 to 584 on an 844 high screen.
    if (currentUserState == DRIVER_STATE::verification_pending)
        userStateOrigin -= signupInfoHeight();
    // The old card vanishes at once but is freed from the event loop, so code still running in one
    // of its signals keeps a live widget. A delayed pending step made for it no longer matches
    // userStateView and does nothing.
    if (userStateView) {
        userStateView->hide();
        userStateView->deleteLater();
        userStateView = nullptr;
    }
    // Without a card the method ends here and applyRegistrationStatus is not called, so the
    // state's texts keep their earlier values.
    UserStateView *card = kit::Nib::loadFirst<UserStateView>(QStringLiteral("UserStateView"));
    if (!card)
        return;
    userStateView = card;
    card->setParent(view());
    // As tall as the whole screen though it starts near the bottom: from 624 it runs to 1468 on an
    // 844 high screen, so its lower rounded corners lie below the edge.
    kit::View::setFrame(card, QRect(5, int(userStateOrigin), int(screen.width()) - 10, int(screen.height())));
    kit::View::setCornerRadius(card, 20);
    // Starts half a screen lower, at 624 + 422 = 1046 in that example, which is out of sight. The
    // animation in applyRegistrationStatus brings the offset back to zero.
    kit::View::setTranslation(card, QPointF(0, screen.height() * 0.5));
    card->show();
    // These two buttons do the same in every state, so they are connected once for each card and
    // the connections end with it. The first button changes with the state and goes through
    // setFirstButtonAction.
    connect(card->secondButton, &QPushButton::clicked, this, [this] { logoutAction(); });
    connect(card->refreshButton, &QPushButton::clicked, this, [this] { refreshAction(); });
    // userStateOrigin has just changed, and the height of the steps text depends on it.
    layoutContent();
    applyRegistrationStatus();
}

void VerificationStateController::applyRegistrationStatus()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // Read from the agent and not from currentUserState, because handleRefreshReply calls this
    // directly after a new profile was stored. No agent or no status counts as 0 and takes the
    // default branch, which changes nothing and starts no animation.
    switch (agent ? agent->registrationStatus.value_or(0) : 0) {
    case 1:
        currentUserState = DRIVER_STATE::acknowledged;
        leaveForHome();
        // Returns instead of breaking, so no card slides in on a screen that is being left.
        return;
    case 2: currentUserState = DRIVER_STATE::otp_pending; break;
    case 3:
        currentUserState = DRIVER_STATE::otp_verified;
        showOtpVerifiedState();
        break;
    case 4:
        currentUserState = DRIVER_STATE::verification_pending;
        showVerificationPendingState();
        break;
    case 5:
        currentUserState = DRIVER_STATE::rejected;
        showRejectedState();
        break;
    case 6:
        currentUserState = DRIVER_STATE::resubmit_verificaton;
        showResubmitState();
        break;
    case 7:
        currentUserState = DRIVER_STATE::verified;
        showVerifiedState();
        break;
    default: return;
    }
    // The card may be replaced before the animation body runs, hence the QPointer. On a refresh
    // that keeps the card the offset is already zero, so it stays where it is.
    if (QPointer<UserStateView> card = userStateView.data())
        kit::animate(1.0, 0.5, [card] {
            if (card)
                kit::View::setTranslation(card, QPointF(0, 0));
        });
}

void VerificationStateController::setFirstButtonAction(void (VerificationStateController::*action)())
{
    if (!userStateView)
        return;
    // Drops whatever this controller had connected to the click. Otherwise a card going from
    // pending to verified would log out and acknowledge on the same click. Connections to other
    // receivers are not touched.
    disconnect(userStateView->firstButton, &QPushButton::clicked, this, nullptr);
    // The call through the member pointer is still virtual, so a subclass that overrides
    // logoutAction, for example, gets its own version run.
    connect(userStateView->firstButton, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
}

namespace {
QString messageOr(const QString &fallback)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    const QString message = agent ? agent->admin_action_message.value_or(QString()) : QString();
    // No agent, no message and an empty message all lead to the fallback, so the subtitle is not
    // left blank for want of a message.
    return message.isEmpty() ? fallback : message;
}
} // namespace

void VerificationStateController::showOtpVerifiedState()
{
    showProcessSteps();
    stateTitle = additionalInfoText();
    stateSubtitle = verificationProcessText();
    // The texts are set before this test on purpose of order: setStateTitles can show them even
    // when no card could be loaded.
    if (!userStateView)
        return;
    userStateView->contactLabel->hide();
    userStateView->applyOtpVerifiedLook();
    setFirstButtonAction(&VerificationStateController::continueVerficationProcess);
}

void VerificationStateController::showResubmitState()
{
    processStepsTextView->hide();
    stateTitle = reVerificationRequiredText();
    // A message set on the agent takes precedence over the general wording.
    stateSubtitle = messageOr(verficationNotCompleteText());
    if (!userStateView)
        return;
    // The pending state and refreshAction both disable this button, and a refresh can keep the
    // same card; without this line the new state's action could not be clicked.
    userStateView->firstButton->setEnabled(true);
    userStateView->contactLabel->hide();
    userStateView->applyResubmitLook();
    setFirstButtonAction(&VerificationStateController::restartVerificationProcess);
}

void VerificationStateController::showVerifiedState()
{
    processStepsTextView->hide();
    stateTitle = sucessfullVerificationText();
    stateSubtitle = accountCreatedSuccessfullyText();
    if (!userStateView)
        return;
    userStateView->firstButton->setEnabled(true);
    userStateView->contactLabel->hide();
    userStateView->applyVerifiedLook();
    setFirstButtonAction(&VerificationStateController::successfulVerification);
}

void VerificationStateController::showRejectedState()
{
    processStepsTextView->hide();
    stateTitle = verificationFailedText();
    stateSubtitle = messageOr(verificationFailedMessageText());
    if (!userStateView)
        return;
    userStateView->firstButton->setEnabled(true);
    userStateView->applyRejectedLook();
    // Both the first and the second button log out in this state.
    setFirstButtonAction(&VerificationStateController::logoutAction);
}

void VerificationStateController::showVerificationPendingState()
{
    processStepsTextView->hide();
    stateTitle = pendingVerificationText();
    // Cleared so that a subtitle from an earlier state does not remain under the pending title.
    stateSubtitle.clear();
    if (!userStateView)
        return;
    // The first button stays off and refresh stays hidden until showRefreshButton runs three
    // seconds later.
    userStateView->firstButton->setEnabled(false);
    userStateView->refreshButton->hide();
    userStateView->applyPendingLook();
    setFirstButtonAction(&VerificationStateController::logoutAction);
    // The step belongs to this card in this state: a card rebuilt or a state shown since drops it.
    const int step = ++m_pendingStep;
    QPointer<VerificationStateController> self(this);
    QPointer<UserStateView> card = userStateView.data();
    // If the pending state is applied twice to one card, m_pendingStep goes from 1 to 2. The first
    // timer carries 1, no longer matches and does nothing, so the button appears three seconds
    // after the second time.
    kit::Dispatch::mainAfter(3.0, [self, card, step] {
        if (self && card && self->userStateView == card && self->m_pendingStep == step)
            self->showRefreshButton();
    });
}

void VerificationStateController::showRefreshButton()
{
    if (!userStateView)
        return;
    userStateView->refreshButton->setText(refreshText());
    userStateView->refreshButton->show();
    userStateView->activityIndicator->stopAnimating();
    userStateView->firstButton->setEnabled(true);
}

void VerificationStateController::showProcessSteps()
{
    processStepsTextView->show();
    QString steps;
    const auto agent = Singleton::shared().fleetDetails.load();
    // Lists just the fields whose appSide is "1"; a label "driver_photo" becomes the line
    // "-\tdriver photo". The replacement works on a copy, since the field objects are shared with
    // the agent. Without template data the view is shown empty.
    if (agent && agent->signup_template_data)
        for (const std::shared_ptr<CustomFields> &field : *agent->signup_template_data)
            if (field && field->appSide == QLatin1String("1"))
                steps += QStringLiteral("-\t") + QString(field->label).replace(QLatin1Char('_'), QLatin1Char(' '))
                         + QLatin1Char('\n');
    processStepsTextView->setPlainText(steps);
    // Puts the cursor at the beginning so that a list longer than the view opens at its first
    // step.
    processStepsTextView->moveCursor(QTextCursor::Start);
}

void VerificationStateController::setStateTitles()
{
    // Only copies the two stored texts, so a state change becomes visible in the labels when this
    // runs after applyRegistrationStatus.
    titleLabel->setFont(scaledFont(QStringLiteral("Montserrat-ExtraLight"), 32));
    kit::View::setTextColor(titleLabel, Qt::white);
    titleLabel->setText(stateTitle);
    addCharacterSpacing(titleLabel, 0.5);
    subTitleLabel->setFont(scaledFont(QStringLiteral("Montserrat-ExtraLight"), 16));
    kit::View::setTextColor(subTitleLabel, Qt::white);
    subTitleLabel->setText(stateSubtitle);
}

// ---- refresh ----

void VerificationStateController::refreshAction()
{
    // With the button hidden, a second refresh cannot be started from it while this one is under
    // way. A refusal brings the controls back through restoreRefreshControls.
    if (userStateView) {
        userStateView->refreshButton->hide();
        userStateView->activityIndicator->startAnimating();
        userStateView->firstButton->setEnabled(false);
    }
    // The session's own agent, by its token: no built-in account's settings can become the session's.
    QJsonObject parameters = sdkDeviceParameters();
    parameters.insert(QStringLiteral("access_token"), SessionSecrets::accessToken());
    NetworkingHelper::shared().sendRequest(
        api::fleetAccessTokenLogin, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                const std::optional<QJsonObject> data = acceptedData(ActionAnswer::read(success, reply));
                // Whether a profile brought the sign-up details its agent lacked: the screen then
                // shows them.
                bool infoArrived = false;
                if (data)
                    adoptProfiles(*data, [&infoArrived](const std::shared_ptr<const FleetInfoDetails> &previous,
                                                        const QJsonObject &profile) {
                        // Counts only details that were present but empty: going from "" to "Call
                        // the office" sets the flag, while an agent with no such value at all does
                        // not. Once set by one profile it stays set. For a second profile,
                        // previous is the first one of the same reply.
                        const bool hadEmptyInfo =
                            previous && previous->fleet_signup_info && previous->fleet_signup_info->isEmpty();
                        if (hadEmptyInfo
                            && !json::text(profile, QStringLiteral("fleet_signup_info")).value_or(QString()).isEmpty())
                            infoArrived = true;
                    });
                return infoArrived;
            },
            [](VerificationStateController &screen, bool infoArrived, bool success, const QJsonObject &reply) {
                // infoArrived is the first step's result. It has to be passed on because the
                // earlier agent is already replaced by now and can no longer be compared.
                screen.handleRefreshReply(success, reply, infoArrived);
            }));
}

void VerificationStateController::restoreRefreshControls()
{
    if (!userStateView)
        return;
    userStateView->activityIndicator->stopAnimating();
    userStateView->refreshButton->show();
    userStateView->firstButton->setEnabled(true);
}

void VerificationStateController::handleRefreshReply(bool success, const QJsonObject &reply, bool infoArrived)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // On a refusal the card keeps its state and gets its controls back, so the agent can try
    // again.
    if (!answer.accepted()) {
        restoreRefreshControls();
        showRefusal(this, answer, reply);
        return;
    }
    if (!acceptedData(answer))
        return;
    // The top of a card is fixed when it is built, so details that arrive later need a new card.
    // addUserStateView applies the status itself and the call below does so again; in the pending
    // state this starts two timers, of which only the later one still matches.
    if (infoArrived)
        addUserStateView();
    applyRegistrationStatus();
    setStateTitles();
    openCheckrConsent();
}

void VerificationStateController::openCheckrConsent()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // Runs after the redraw, so the consent screen is pushed over a card that already shows the
    // new status.
    if (!agent || !backgroundCheckConsentDue(*agent))
        return;
    kit::ViewController *consent =
        kit::Storyboard(QStringLiteral("Main")).instantiateViewController(QStringLiteral("CheckrTNCVC"));
    if (!consent)
        return;
    // Set before the push, so the value is in place when the screen appears.
    consent->setProperty("currentIndex", 0);
    pushOnStack(consent, true);
}

// ---- continue, start over ----

void VerificationStateController::continueVerficationProcess()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without an agent, or with isTeamEnabled other than 1, the form opens at once. With 1 the
    // teams and tags are fetched first and the form waits for handleTeamsReply.
    if (!agent || agent->isTeamEnabled != 1) {
        openSignupTemplate();
        return;
    }
    NetworkingHelper::shared().sendRequest(
        api::getTeamsTagsOnsignup, {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}},
        QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // Stored in the first step, so the lists are on the agent before handleTeamsReply
                // opens the form.
                if (const std::optional<QJsonObject> data = acceptedData(ActionAnswer::read(success, reply)))
                    keepTeamsAndTags(*data);
            },
            [](VerificationStateController &screen, bool success, const QJsonObject &reply) {
                screen.handleTeamsReply(success, reply);
            }),
        Ask().showingOverlay());
}

// Starting over takes the same path as continuing: the same teams request where it applies, then
// the same form.
void VerificationStateController::restartVerificationProcess() { continueVerficationProcess(); }

void VerificationStateController::handleTeamsReply(bool success, const QJsonObject &reply)
{
    // Without accepted data the form is not opened and the agent stays on this card, where the
    // button can be used again.
    if (!acceptedDataElseRefusal(this, ActionAnswer::read(success, reply), reply))
        return;
    openSignupTemplate();
}

void VerificationStateController::openSignupTemplate()
{
    kit::ViewController *form =
        kit::Storyboard(QStringLiteral("Main")).instantiateViewController(QStringLiteral("SignupTemplateController"));
    if (!form)
        return;
    pushOnStack(form, true);
}

// ---- acknowledge ----

void VerificationStateController::successfulVerification()
{
    // An acknowledgement the platform took is the session's whether or not the screen is still there.
    NetworkingHelper::shared().sendRequest(
        api::acknowledgeSignupVerification,
        {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}}, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) { keepAcknowledgement(ActionAnswer::read(success, reply)); },
            [](VerificationStateController &screen, bool success, const QJsonObject &reply) {
                screen.handleAcknowledgeReply(success, reply);
            }),
        Ask().showingOverlay());
}

void VerificationStateController::handleAcknowledgeReply(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!acceptedDataElseRefusal(this, answer, reply))
        return;
    // keepAcknowledgement has already stored the reply's profiles and registration in the first
    // step, so the home screen opens on them.
    leaveForHome();
}

void VerificationStateController::leaveForHome()
{
    // Both ways home, a status of 1 and an accepted acknowledgement, pass through here, so the
    // version is recorded on either.
    kit::UserDefaults::standard().setString(keys::appVersion, Singleton::shared().frameworkVersion());
    Singleton::shared().showHomeScreen();
}

// ---- log out ----

void VerificationStateController::logoutAction() { logOutOfSignup(this); }

void VerificationStateController::handleLogoutReply(bool success, const QJsonObject &reply) { handleSignupLogoutReply(this, success, reply); }

} // namespace drovel
