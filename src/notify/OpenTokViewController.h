#pragma once
#include "notify/OpenTokCallStatus.h"
#include "notify/openVideoCotrollerView.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/media/VideoSession.h"
#include "kit/media/VideoSessionPublisher.h"
#include "kit/media/VideoSessionSubscriber.h"
#include "kit/ui/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace kit {
class Timer;
}

namespace drovel {

// What the call provider that opened the call screen offers it (the screen keeps it, never calls it).
class dismissCallKitController {
public:
    virtual ~dismissCallKitController() = default;
    virtual void callScreenDismissed() = 0;
};

// The full-screen video call with a task's customer. An outgoing call shows the calling overlay until
// the customer's stream arrives; then the customer fills the screen, the agent's own picture sits in
// a corner, the call time runs and mute, camera switch and hang-up show. The end of the call is
// reported to the platform ("change_opentok_status") with how it went and how long it lasted.
//
// Openers set kApiKey, kSessionId, kToken, jobId, call_id and fleetName and set
// Singleton::isOutGoingVideoCall; the call provider sets only callDelegate, and the credentials then
// come from Singleton::openTok.
class OpenTokViewController : public kit::ViewController,
                              public DisconnectCall,
                              public kit::VideoSessionDelegate,
                              public kit::VideoSessionPublisherDelegate,
                              public kit::VideoSessionSubscriberDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("videoController");

    explicit OpenTokViewController(QObject *parent = nullptr);
    ~OpenTokViewController() override;

    QPointer<QWidget> afterCallAcceptedView;
    QPointer<QPushButton> flipCameraBtn;
    QPointer<QPushButton> disconnectBtn;
    QPointer<QPushButton> callMuteBtn;
    QPointer<QWidget> buttonsView;
    QPointer<QLabel> connectinglbl;
    QPointer<QLabel> timerLbl;
    // The call time as reported: what the call timer counted when it stopped.
    QString duration = QStringLiteral("00:00:00");
    qint64 seconds = 0;
    std::shared_ptr<kit::Timer> timer;
    QPointer<openVideoCotrollerView> callView;
    std::unique_ptr<kit::VideoSession> session;
    std::unique_ptr<kit::VideoSessionPublisher> publisher;
    std::unique_ptr<kit::VideoSessionSubscriber> subscriber;
    QString kApiKey;
    QString kSessionId;
    QString kToken;
    QPointer<kit::ActivityIndicatorView> loader;
    OpenTokCallStatus currentStatus = OpenTokCallStatus::accepted;
    qint64 jobId = 0;
    // The call provider (a dismissCallKitController) for an incoming call; held weakly.
    QPointer<QObject> callDelegate;
    QString call_id;
    QString fleetName;
    bool isComplete = false;

    virtual void setUpCallView();
    virtual void checkCallPermissions();
    virtual void loadSessionCredentials();
    virtual void connectToSession();
    // Also what "endVideoCall" runs: closes the screen without a report.
    virtual void disconnectVideoCall();
    virtual void flipCameraBtnAction();
    virtual void muteBtn();
    virtual void endCall(bool complete);
    virtual void startCallTimer();
    virtual void updateTimer();
    virtual void stopCallTimer();
    void changeOpentokStatus(qint64 status) override;
    void dismissCallScreen() override;
    // Hang-up.
    void callCompleted();

    // A button's selected state, as the controls keep it.
    static bool isSelected(const QPushButton *button);

    // kit::VideoSessionDelegate and the publisher's and subscriber's delegates.
    void sessionDidConnect(kit::VideoSession &session) override;
    void sessionDidDisconnect(kit::VideoSession &session) override;
    void sessionDidFail(kit::VideoSession &session, const kit::VideoSessionError &error) override;
    void streamCreated(kit::VideoSession &session, const kit::VideoSessionStream &stream) override;
    void streamDestroyed(kit::VideoSession &session, const kit::VideoSessionStream &stream) override;
    void publisherDidFail(kit::VideoSessionPublisher &publisher, const kit::VideoSessionError &error) override;
    void subscriberDidConnect(kit::VideoSessionSubscriber &subscriber) override;
    void subscriberDidFail(kit::VideoSessionSubscriber &subscriber, const kit::VideoSessionError &error) override;
    void subscriberVideoDataReceived(kit::VideoSessionSubscriber &subscriber) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    // Leaves the session and lets it go once its own callback has returned.
    void dropSession();
    void closeScreen(bool toRoot);
    void presentPermissionAlert(const QString &message);
    static void setSelected(QPushButton *button, bool selected);

    bool m_ended = false;
};

} // namespace drovel
