#pragma once
#include "widgets/KeyboardToolbar.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace drovel {

// The sign-up's one-time code: four one-character fields, checked with the platform, a new code on
// request, and log-out. A verified code leads to the verification state, with the background-check
// consent over it when that is due. The code lives only in the four fields.
class OTPController : public kit::ViewController, public KeyboardDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("OTPController");
    explicit OTPController(QObject *parent = nullptr);
    ~OTPController() override;

    QPointer<QLabel> subTitleLabel;
    QPointer<QLabel> titleLabel;
    QPointer<QLineEdit> firstField;
    QPointer<QLineEdit> secondField;
    QPointer<QLineEdit> thirdField;
    QPointer<QLineEdit> fourthField;
    QPointer<QWidget> firstLine;
    QPointer<QWidget> secondLine;
    QPointer<QWidget> thirdLine;
    QPointer<QWidget> fourthLine;
    QPointer<QPushButton> resendOtpButton;
    QPointer<QPushButton> verifyButton;
    QPointer<QPushButton> logoutButton;
    QPointer<KeyboardToolbar> keyboardToolbar;

    virtual void adjustForDevice();
    virtual void setUpLabels();
    virtual void setUpFields();
    virtual void setUpButtons();
    virtual void verifyOtp();
    virtual void routeByRegistrationStatus();
    virtual void openNextSignupStep();
    virtual void openVerificationState();
    virtual void resendAction();
    virtual void verifyAction();
    virtual void logoutAction();
    virtual void logout();
    void backgroundTouch();

    // The fields' delegate: a change is never applied by the field itself (always false).
    bool textFieldShouldBeginEditing(QLineEdit *field);
    void textFieldDidBeginEditing(QLineEdit *field);
    void textFieldDidEndEditing(QLineEdit *field);
    bool shouldChangeCharacters(QLineEdit *field, int start, int length, const QString &replacement);

    // The code's answer: the registration it moves on is the session's, screen or not; then the
    // screen routes.
    std::function<void(bool, const QJsonObject &)> verifyAnswer();
    void handleVerifyReply(bool success, const QJsonObject &reply);
    void handleResendReply(bool success, const QJsonObject &reply);
    void handleLogoutReply(bool success, const QJsonObject &reply);

    void doneTapped() override;
    void moveToNextField(QWidget *current) override;
    void moveToPreviousField(QWidget *current) override;

    QList<QLineEdit *> fields() const;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *lineOf(const QLineEdit *field) const;
    double m_headerInset = 0;
};

} // namespace drovel
