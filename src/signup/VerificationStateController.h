#pragma once
#include "signup/UserStateView.h"
#include "state/Constants.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

namespace drovel {

// Where a signed-up agent stands: a card over black with the state's title, what is still needed and
// the state's buttons (continue to the sign-up template, start over, acknowledge, refresh, log out).
class VerificationStateController : public kit::ViewController {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("VerificationStateController");
    explicit VerificationStateController(QObject *parent = nullptr);
    ~VerificationStateController() override;

    QPointer<QPlainTextEdit> processStepsTextView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subTitleLabel;
    QPointer<UserStateView> userStateView;
    double userStateOrigin = 0;
    DRIVER_STATE currentUserState = DRIVER_STATE::otp_verified;
    QString stateTitle;
    QString stateSubtitle;

    virtual void updateUserStateView();
    virtual void setStateTitles();
    virtual void showProcessSteps();
    virtual void addUserStateView();
    virtual void applyRegistrationStatus();
    virtual void showOtpVerifiedState();
    virtual void showResubmitState();
    virtual void showVerifiedState();
    virtual void showRejectedState();
    virtual void showVerificationPendingState();
    virtual void showRefreshButton();
    virtual void refreshAction();
    virtual void openCheckrConsent();
    virtual void continueVerficationProcess();
    virtual void restartVerificationProcess();
    virtual void openSignupTemplate();
    virtual void successfulVerification();
    virtual void logoutAction();

    void handleRefreshReply(bool success, const QJsonObject &reply, bool infoArrived);
    void handleTeamsReply(bool success, const QJsonObject &reply);
    void handleAcknowledgeReply(bool success, const QJsonObject &reply);
    void handleLogoutReply(bool success, const QJsonObject &reply);

protected:
    QWidget *loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    void setFirstButtonAction(void (VerificationStateController::*action)());
    void restoreRefreshControls();
    void leaveForHome();
    // Counts the pending states shown, so a delayed refresh step acts only on the card and the
    // state it was scheduled for.
    int m_pendingStep = 0;
};

} // namespace drovel
