#pragma once
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace kit {
class Timer;
}

namespace drovel {

// What the calling overlay needs of the call screen under it.
class DisconnectCall {
public:
    virtual ~DisconnectCall() = default;
    // Reports the call's outcome to the platform.
    virtual void changeOpentokStatus(qint64 status) = 0;
    // Closes the call screen.
    virtual void dismissCallScreen() = 0;
};

// "Calling..." over the call screen while the customer has not joined. Nobody answering within
// noAnswerSeconds, or the agent hanging up here, reports status 10 once and closes the call screen.
// Loaded from the nib "OpenVideoCallControllerView".
class openVideoCotrollerView : public QWidget {
    Q_OBJECT
public:
    static inline const QString nibName = QStringLiteral("OpenVideoCallControllerView");
    static constexpr double noAnswerSeconds = 40;
    static constexpr qint64 calledOffStatus = 10;

    explicit openVideoCotrollerView(QWidget *parent = nullptr);

    QPointer<QLabel> callerImageView;
    QPointer<QLabel> callingLabel;
    QPointer<QLabel> fleetNameLbl;
    QPointer<QPushButton> callDisconnectbutton;
    // The call screen; an object that is also a DisconnectCall. Held weakly.
    void setCallDelegate(QObject *screen) { m_callDelegate = screen; }
    QObject *callDelegate() const { return m_callDelegate; }

    // The one no-answer timer of the process: the overlay arms it, the call screen stops it when the
    // customer joins.
    static std::shared_ptr<kit::Timer> &videoCallTimer();

    void callDisconnectAction();
    void callDisconnect();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void startNoAnswerTimer();

    QPointer<QObject> m_callDelegate;
    bool m_disconnected = false;
};

} // namespace drovel
