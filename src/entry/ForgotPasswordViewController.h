#pragma once
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

// Asks the platform to mail a password-reset link: one e-mail field, checked before anything is
// sent; the platform's answer shows in an alert, and a success returns to the sign-in screen.
class ForgotPasswordViewController : public kit::ViewController {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Main");
    static inline const QString identifier = QStringLiteral("ForgotPasswordViewController");
    static constexpr double rightLeftDefaultValue = 37;
    static constexpr double topDefaultValue = 25;

    explicit ForgotPasswordViewController(QObject *parent = nullptr);

    QPointer<QLabel> forgotPasswordLabel;
    QPointer<QLabel> linkTextLabel;
    QPointer<QLineEdit> emailID;
    QPointer<QPushButton> submitButton;
    QPointer<QPushButton> backButton;
    QPointer<QWidget> line;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    // Layout, in design points (phone or tablet values, set at load).
    double linkTextLabelLeading = rightLeftDefaultValue;
    double linkTextLabelTrailing = rightLeftDefaultValue;
    double topOfTextField = topDefaultValue;
    double topOfForgetPassLabel = topDefaultValue;
    double submitButtonHeight = 50;
    // Who asks: 0 is an agent of a fleet; any other value sends the address to the users' path.
    int userType = 0;

    // The whole text must be one address; blanks around it make it invalid.
    static bool isValidEmail(const QString &text);

    // Actions: "Submit" and the return key, back, a tap on the background.
    void resetPassword();
    void backAction();
    void backgroundTouch();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    void sendResetRequest();
    void onForgotPasswordResponse(bool success, const QJsonObject &reply);
    void handleResetReply(const QJsonObject &reply);
    void keyboardWillShow(const QVariantMap &info);
    void keyboardWillHide(const QVariantMap &info);
};

} // namespace drovel
