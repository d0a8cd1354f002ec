/*
 * Runs a video call from building the screen to reporting how it ended. Loading the view settles
 * the credentials and joins the session; from then on the delegate callbacks drive it. Connecting
 * publishes the agent's picture, and a new stream starts the clock and subscribes to the customer.
 * endCall leaves the session, stops the clock, reports and closes, in that order, and sends
 * whatever currentStatus holds, so callers set it first. The m_ended flag is shared by the endings
 * so that a late failure sends no second report.
 */
#include "notify/OpenTokViewController.h"

#include "notify/Logging.h"
#include "notify/OpenTokStatusReport.h"
#include "notify/OpenTokVideoModel.h"

#include "net/IJReachability.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/Bundle.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QUrl>

namespace drovel {

namespace {
// Key of the dynamic property behind isSelected and setSelected, since QPushButton has no selected
// state of its own.
const char *selectedProperty = "selected";

QPushButton *roundButton(QWidget *parent, const QString &image, const QColor &background)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(60, 60);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(28, 28));
    // The radius is half the fixed side of 60, which makes the button a circle; the two numbers
    // have to change together.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(%1, %2, %3, %4); border: none; border-radius: 30px; }")
                              .arg(background.red()).arg(background.green()).arg(background.blue()).arg(background.alpha()));
    kit::View::setTemplateImage(button, kit::Bundle::framework()->image(image), Qt::white);
    return button;
}

// A missing text and an empty one count the same: neither can be used as a credential.
bool filled(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}
} // namespace

OpenTokViewController::OpenTokViewController(QObject *parent) : kit::ViewController(parent)
{
    setModalPresentationStyle(kit::ModalPresentationStyle::fullScreen);
}

OpenTokViewController::~OpenTokViewController()
{
    // The observer's callback captures this object, so it has to be gone before the object is.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (timer)
        timer->invalidate();
    // The session member is destroyed after this body. Without a delegate it cannot call back into
    // a screen that is already being torn down.
    if (session)
        session->setDelegate(nullptr);
}

bool OpenTokViewController::isSelected(const QPushButton *button)
{
    return button && button->property(selectedProperty).toBool();
}

void OpenTokViewController::setSelected(QPushButton *button, bool selected)
{
    if (button)
        button->setProperty(selectedProperty, selected);
}

// The time label and the buttons share afterCallAcceptedView as their parent, so raising that one
// view later lifts them together above the video.
QWidget *OpenTokViewController::loadView()
{
    auto *view = new QWidget;
    view->setAttribute(Qt::WA_StyledBackground);
    view->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(view, QColor(18, 20, 24));

    connectinglbl = new QLabel(view);
    connectinglbl->setAlignment(Qt::AlignCenter);
    loader = new kit::ActivityIndicatorView(view);
    loader->setColor(Qt::white);

    afterCallAcceptedView = new QWidget(view);
    afterCallAcceptedView->setObjectName(QStringLiteral("afterCallAcceptedView"));
    timerLbl = new QLabel(afterCallAcceptedView);
    timerLbl->setAlignment(Qt::AlignCenter);
    timerLbl->setText(duration);
    buttonsView = new QWidget(afterCallAcceptedView);
    auto *row = new QHBoxLayout(buttonsView);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    callMuteBtn = roundButton(buttonsView, QStringLiteral("videoCallMute"), QColor(255, 255, 255, 60));
    flipCameraBtn = roundButton(buttonsView, QStringLiteral("videoCallFlipCamera"), QColor(255, 255, 255, 60));
    disconnectBtn = roundButton(buttonsView, QStringLiteral("videoCallHangUp"), QColor(235, 64, 52));
    row->addWidget(callMuteBtn);
    row->addWidget(flipCameraBtn);
    row->addWidget(disconnectBtn);
    connect(callMuteBtn, &QPushButton::clicked, this, &OpenTokViewController::muteBtn);
    connect(flipCameraBtn, &QPushButton::clicked, this, &OpenTokViewController::flipCameraBtnAction);
    connect(disconnectBtn, &QPushButton::clicked, this, &OpenTokViewController::callCompleted);
    return view;
}

void OpenTokViewController::viewDidLoad()
{
    const QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Bold"), constants::scaledToScreenWidth(20));
    timerLbl->setStyleSheet(QStringLiteral("color: white;"));
    timerLbl->setFont(font);
    timerLbl->hide();
    connectinglbl->setStyleSheet(QStringLiteral("color: white;"));
    connectinglbl->setFont(font);
    connectinglbl->setText(connectingText());

    // The opener of an outgoing call has already filled in the credentials, so only the calling
    // overlay is needed. An incoming call takes them from the singleton. Either way this must come
    // before connectToSession, which reads them.
    if (Singleton::shared().isOutGoingVideoCall)
        setUpCallView();
    else
        loadSessionCredentials();
    connectToSession();
    auto &center = kit::NotificationCenter::defaultCenter();
    // Removing first leaves one registration even if this runs again; two would close the screen
    // twice for one notification.
    center.removeObserver(this, notificationName::endVideoCall);
    center.addObserver(this, notificationName::endVideoCall, [this](const kit::Notification &) { disconnectVideoCall(); });
    layoutContent();
    checkCallPermissions();
}

// Positions are worked out from the view's current size, so this can run again after a resize.
// Views that exist only during part of the call are tested before they are placed.
void OpenTokViewController::layoutContent()
{
    QWidget *v = view();
    const int w = v->width();
    const int h = v->height();
    connectinglbl->setGeometry(16, h / 2 - 20, w - 32, 40);
    loader->setGeometry(w / 2 - 20, h / 2 + 30, 40, 40);
    afterCallAcceptedView->setGeometry(0, 0, w, h);
    timerLbl->setGeometry(16, 60, w - 32, 34);
    // The width is needed for centring, so the row is sized first. Three buttons of 60 and two
    // gaps of 28 make 236; in a view 400 wide the row starts at (400 - 236) / 2 = 82.
    buttonsView->adjustSize();
    buttonsView->setGeometry((w - buttonsView->width()) / 2, h - 130, buttonsView->width(), 60);
    if (callView)
        callView->setGeometry(0, 0, w, h);
    // The customer's picture becomes a child of this view in subscriberDidConnect; until then it
    // is not this layout's to place.
    if (subscriber && subscriber->view() && subscriber->view()->parentWidget() == v)
        subscriber->view()->setGeometry(0, 0, w, h);
}

void OpenTokViewController::setUpCallView()
{
    // If the overlay cannot be loaded the call goes on without it, which is why callView is tested
    // wherever it is used later.
    callView = kit::Nib::loadFirst<openVideoCotrollerView>(openVideoCotrollerView::nibName);
    if (!callView)
        return;
    callView->setParent(view());
    callView->setGeometry(0, 0, view()->width(), view()->height());
    callView->callingLabel->setText(callingText());
    callView->callingLabel->setStyleSheet(QStringLiteral("color: rgb(70, 149, 246);"));
    callView->callingLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), 20));
    callView->fleetNameLbl->setText(fleetName);
    callView->fleetNameLbl->setStyleSheet(QStringLiteral("color: black;"));
    callView->fleetNameLbl->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), 17));
    // Through the DisconnectCall interface the overlay can report a status and dismiss this screen
    // without knowing its class.
    callView->setCallDelegate(this);
    callView->show();
    callView->raise();
}

// Only an outright denial raises an alert; any other authorization state passes silently. It runs
// when the view loads and again when the customer's stream arrives, as access may have changed in
// between.
void OpenTokViewController::checkCallPermissions()
{
    // One alert at a time: the microphone's waits until the camera is allowed.
    if (kit::VideoSessionPublisher::cameraAuthorization() == kit::MediaAuthorization::denied)
        presentPermissionAlert(cameraPermissionRequiredText());
    else if (kit::VideoSessionPublisher::microphoneAuthorization() == kit::MediaAuthorization::denied)
        presentPermissionAlert(microphonePermissionText());
}

void OpenTokViewController::presentPermissionAlert(const QString &message)
{
    // The permission check runs more than once, so a second alert must not be put over one that is
    // still open.
    if (presentedViewController())
        return;
    auto *alert = new kit::AlertController(QString(), message, kit::AlertController::Style::alert);
    // The alert's action can run after the screen has gone. The weak pointer then skips the
    // hang-up, while the settings are still opened.
    QPointer<OpenTokViewController> self(this);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::destructive, [self](const kit::AlertAction &) {
        // Ended by the agent, as a hang-up is: reported as completed.
        if (self) {
            self->currentStatus = OpenTokCallStatus::completed;
            self->endCall(false);
        }
        kit::Application::openURL(QUrl(kit::Application::openSettingsURLString));
    }));
    present(alert, true);
}

// All three credentials are taken or none. If one is missing or empty the members keep their
// earlier values, so parts of two sessions are never mixed.
void OpenTokViewController::loadSessionCredentials()
{
    const auto &incoming = Singleton::shared().openTok;
    if (incoming && filled(incoming->apiKey) && filled(incoming->sessionId) && filled(incoming->token)) {
        kApiKey = *incoming->apiKey;
        kSessionId = *incoming->sessionId;
        kToken = *incoming->token;
    }
}

// Expects kApiKey, kSessionId and kToken to be in place. The session may come back null, so code
// that uses it later has to test it.
void OpenTokViewController::connectToSession()
{
    session = kit::VideoSession::make(kApiKey, kSessionId, this);
    if (!session)
        return;
    kit::VideoSessionError error;
    if (!session->connectWithToken(kToken, &error))
        qCWarning(lcNotify) << "The video session did not connect:" << error.description;
}

void OpenTokViewController::dropSession()
{
    // Endings overlap: endCall drops the session, and closing the screen then brings
    // viewWillDisappear here as well. The second pass finds null and does nothing.
    if (!session)
        return;
    session->disconnect();
    // Deletion is put off to the event loop, so the delegate is cleared now to keep callbacks from
    // arriving in the meantime.
    session->setDelegate(nullptr);
    // The session may be the one calling us right now.
    session.release()->deleteLater();
}

void OpenTokViewController::closeScreen(bool toRoot)
{
    // The screen may sit on a navigation stack, be presented over another, or both, so the stack
    // is popped if there is one and the dismissal follows in every case.
    if (kit::NavigationController *stack = navigationController()) {
        if (toRoot)
            stack->popToRootViewController(true);
        else
            stack->popViewController(true);
    }
    dismissItself(true);
}

void OpenTokViewController::sessionDidConnect(kit::VideoSession &)
{
    qCInfo(lcNotify) << "The client connected to the video session.";
    // The customer sees the agent's name, never the machine's.
    kit::VideoSessionPublisherSettings settings;
    const auto &agent = Singleton::shared().fleetDetails;
    settings.name = agent && agent->name ? *agent->name : QString();
    settings.cameraFrameRate = 30;
    settings.cameraResolution = kit::VideoSessionPublisherSettings::Resolution::high;
    // The session is handed a bare pointer, so the member has to keep the publisher alive while it
    // is in use.
    publisher = std::make_unique<kit::VideoSessionPublisher>(this, settings);
    kit::VideoSessionError error;
    if (!session || !session->publish(publisher.get(), &error)) {
        qCWarning(lcNotify) << "Publishing failed:" << error.description;
        return;
    }
    QWidget *own = publisher->view();
    // Giving a widget a new parent hides it, so show() has to follow. The picture is 150 wide and
    // starts 170 from the right edge, which leaves a margin of 20.
    own->setParent(view());
    own->setGeometry(view()->width() - 170, 100, 150, 150);
    own->show();
    buttonsView->raise();
    own->raise();
}

void OpenTokViewController::streamCreated(kit::VideoSession &session, const kit::VideoSessionStream &stream)
{
    qCInfo(lcNotify) << "A stream was created in the session.";
    // The customer has joined, so the overlay's timer is stopped before it can fire. It is reached
    // through a static accessor, which works even when no overlay was loaded.
    if (auto &noAnswer = openVideoCotrollerView::videoCallTimer())
        noAnswer->invalidate();
    startCallTimer();
    checkCallPermissions();
    loader->startAnimating();
    // Held in a member for the same reason as the publisher: subscribing passes only a bare
    // pointer.
    subscriber = std::make_unique<kit::VideoSessionSubscriber>(stream, this);
    session.subscribe(subscriber.get());
    // From here on the call counts as held. An ending that sets no status of its own, such as a
    // publisher failure, now reports completed; before this point it would report accepted.
    currentStatus = OpenTokCallStatus::completed;
    connectinglbl->hide();
    if (publisher && publisher->view()) {
        publisher->view()->setParent(view());
        publisher->view()->setGeometry(view()->width() - 150, 30, 150, 150);
        publisher->view()->show();
    }
}

// Raising the customer's picture covers the calling overlay, but also the time and the buttons.
// They come back on top when the first video data arrives.
void OpenTokViewController::subscriberDidConnect(kit::VideoSessionSubscriber &s)
{
    s.setSubscribeToAudio(true);
    QWidget *customer = s.view();
    customer->setParent(view());
    customer->setGeometry(0, 0, view()->width(), view()->height());
    customer->show();
    customer->raise();
}

void OpenTokViewController::subscriberVideoDataReceived(kit::VideoSessionSubscriber &s)
{
    s.setSubscribeToAudio(true);
    loader->stopAnimating();
    // The order of the raises sets the stacking: the agent's own picture goes above the
    // customer's, then the view with the time and buttons goes above both, so that the controls
    // can be reached.
    buttonsView->raise();
    if (publisher && publisher->view())
        publisher->view()->raise();
    afterCallAcceptedView->raise();
}

void OpenTokViewController::sessionDidDisconnect(kit::VideoSession &)
{
    qCInfo(lcNotify) << "The client disconnected from the video session.";
}

void OpenTokViewController::streamDestroyed(kit::VideoSession &, const kit::VideoSessionStream &)
{
    qCInfo(lcNotify) << "A stream was destroyed in the session.";
    // Leaving the session first also clears its delegate, so no further callback arrives while the
    // message is shown and the stack unwinds.
    dropSession();
    if (timer)
        timer->invalidate();
    Singleton::shared().showErrorMessage(callDisconnectedText(), ERROR_TYPE::error);
    closeScreen(true);
}

void OpenTokViewController::sessionDidFail(kit::VideoSession &, const kit::VideoSessionError &error)
{
    qCWarning(lcNotify).noquote() << "The client failed to connect to the video session: " + error.description + ".";
    if (IJReachability::isConnectedToNetwork()) {
        // Set before endCall, which reports whatever status is current at that moment.
        currentStatus = OpenTokCallStatus::networkIssue;
        loader->startAnimating();
        endCall(true);
    } else {
        // The report could not be sent.
        dropSession();
        dismissItself(true);
    }
}

// Leaves currentStatus as it stands, so the report says accepted if the customer had not joined
// yet and completed if they had.
void OpenTokViewController::publisherDidFail(kit::VideoSessionPublisher &, const kit::VideoSessionError &error)
{
    qCWarning(lcNotify).noquote() << "The publisher failed: " + error.description;
    endCall(false);
}

void OpenTokViewController::subscriberDidFail(kit::VideoSessionSubscriber &, const kit::VideoSessionError &)
{
    qCWarning(lcNotify) << "The subscriber failed to connect to the stream.";
    loader->stopAnimating();
    currentStatus = OpenTokCallStatus::networkIssue;
    endCall(true);
}

// Catches every way the screen can go away, including those that did not pass through endCall;
// after endCall the session is already gone and nothing happens.
void OpenTokViewController::viewWillDisappear(bool)
{
    dropSession();
}

void OpenTokViewController::startCallTimer()
{
    timerLbl->show();
    QPointer<OpenTokViewController> self(this);
    kit::Dispatch::main([self] {
        // The call can end between the posting of this block and its run. Without the test a timer
        // would start after stopCallTimer had already stopped the clock.
        if (!self || self->m_ended)
            return;
        // A second stream replaces the timer instead of adding one, which would count two per
        // second. The count itself is not reset, so the call time carries on.
        if (self->timer)
            self->timer->invalidate();
        self->timer = kit::Timer::scheduled(1, true, [self] {
            if (self)
                self->updateTimer();
        });
    });
}

// The call time is the number of ticks, not a difference between clock readings, so it grows only
// while the timer fires.
void OpenTokViewController::updateTimer()
{
    ++seconds;
    timerLbl->setText(OpenTokStatusReport::formattedDuration(seconds));
}

// Leaves the count alone, so running it twice gives the same text. A hang-up does just that,
// through callCompleted and then endCall: 65 ticks give "00:01:05" both times.
void OpenTokViewController::stopCallTimer()
{
    timerLbl->show();
    if (timer)
        timer->invalidate();
    // The time counted, also when the customer never joined (then nothing was).
    duration = OpenTokStatusReport::formattedDuration(seconds);
}

void OpenTokViewController::flipCameraBtnAction()
{
    if (!publisher)
        return;
    // Selected stands for the back camera. The first tap finds the button unselected, switches to
    // the back and then marks it; the state must be read before it is flipped.
    publisher->setCameraPosition(isSelected(flipCameraBtn) ? kit::CapturePosition::front : kit::CapturePosition::back);
    setSelected(flipCameraBtn, !isSelected(flipCameraBtn));
}

void OpenTokViewController::muteBtn()
{
    if (!publisher)
        return;
    setSelected(callMuteBtn, !isSelected(callMuteBtn));
    publisher->setPublishAudio(!publisher->publishAudio());
    // The picture is chosen from the publisher's audio state after the switch, so this has to stay
    // below the toggle or the button would show the previous state.
    kit::View::setTemplateImage(callMuteBtn,
                                kit::Bundle::framework()->image(publisher->publishAudio() ? QStringLiteral("videoCallMute")
                                                                                          : QStringLiteral("videoCallMuted")),
                                Qt::white);
}

// A hang-up before the customer joins is reported as completed too, replacing the initial
// accepted, with a duration of "00:00:00".
void OpenTokViewController::callCompleted()
{
    currentStatus = OpenTokCallStatus::completed;
    stopCallTimer();
    endCall(true);
}

void OpenTokViewController::endCall(bool complete)
{
    // A failure after the hang-up (or the other way round) reports the call once.
    if (m_ended)
        return;
    // Set before anything else, because leaving the session or closing the screen may lead back
    // here.
    m_ended = true;
    dropSession();
    isComplete = complete;
    // Writes the duration that the report on the next line sends, so the two cannot be swapped.
    stopCallTimer();
    changeOpentokStatus(static_cast<qint64>(currentStatus));
    closeScreen(false);
}

void OpenTokViewController::disconnectVideoCall()
{
    // Set although nothing is reported here: it turns a later endCall into a no-op and keeps a
    // queued timer start from running.
    m_ended = true;
    dropSession();
    if (timer)
        timer->invalidate();
    closeScreen(true);
    // Cleared so that a call screen opened next takes the incoming path, unless its opener sets
    // the flag again.
    Singleton::shared().isOutGoingVideoCall = false;
}

// Closes without a report and without touching the navigation stack, unlike disconnectVideoCall,
// which returns to the root.
void OpenTokViewController::dismissCallScreen()
{
    m_ended = true;
    dropSession();
    if (timer)
        timer->invalidate();
    dismissItself(true);
}

// An outgoing call is named by the call_id its opener set, an incoming one by the call log id in
// Singleton::openTok. The duration is sent as it stands, so the clock must have been stopped
// before.
void OpenTokViewController::changeOpentokStatus(qint64 status)
{
    const Singleton &state = Singleton::shared();
    QJsonObject fields;
    const auto &incoming = state.openTok;
    if (state.isOutGoingVideoCall)
        fields.insert(QStringLiteral("call_log_id"), call_id);
    else if (incoming && incoming->callLogId)
        fields.insert(QStringLiteral("call_log_id"), *incoming->callLogId);
    if (incoming && incoming->callLogId) {
        if (incoming->jobId)
            fields.insert(QStringLiteral("job_id"), *incoming->jobId);
    } else {
        fields.insert(QStringLiteral("job_id"), jobId);
    }
    // The reply usually comes after the screen has closed, so the handler captures nothing of it
    // and speaks only through the singleton.
    OpenTokStatusReport::send(fields, status, duration, [](bool success, const QJsonObject &reply) {
        if (success) {
            Singleton::shared().showErrorMessage(callDisconnectedText(), ERROR_TYPE::error);
        } else if (reply.value(QStringLiteral("message")).isString()) {
            Singleton::shared().showErrorMessage(reply.value(QStringLiteral("message")).toString(), ERROR_TYPE::error);
        }
    });
}

} // namespace drovel
