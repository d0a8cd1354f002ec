#pragma once
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class ActivityIndicatorView;
class AlertController;
class Timer;
} // namespace kit

namespace drovel {

// The screen on which an agent signs in by hand. It checks the user name and password, waits for
// the tracker's first fix when it has to, and sends the SDK log-in with the typed user name as
// "login_id" and the password for the platform to check; the password is sent, never stored or
// logged. The reply goes to SigninReply (session, prompts, next screen).
class SigninViewController : public kit::ViewController {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Main");
    static inline const QString identifier = QStringLiteral("SigninViewController");
    static constexpr double locationCheckInterval = 5.0;

    // Layout defaults (phone), in design points.
    static constexpr double defaultLeadingAndTrailingForSignInLabel = 37;
    static constexpr double defaultBottomForSignInLabel = 61;
    static constexpr double defaultBottomForUserName = 63;
    static constexpr double defaultBottomToLineBelow = 12;
    static constexpr double defaultHeightForSignInButton = 51;
    static constexpr double defaultHeightForSignUpBackGroundView = 113;
    static constexpr double defaultHeightForSignInButtonInSignUpBackGroundView = 46;
    static constexpr double defaultBottomForSignUpBackGroundView = 0;
    static constexpr double defaultLeadingAndTrailingForsignInButtonInSignUpBackGroundView = 36;
    static constexpr double signInLabelTopConstraintDefaultValue = 90;

    explicit SigninViewController(QObject *parent = nullptr);
    ~SigninViewController() override;

    QPointer<QLabel> signInLabel;
    QPointer<QLineEdit> userNameTextField;
    QPointer<QLineEdit> passwordTextField;
    QPointer<QWidget> lineBelowUserName;
    QPointer<QWidget> lineBelowPassword;
    QPointer<QPushButton> showPasswordBtn;
    QPointer<QPushButton> forgetButton;
    QPointer<QPushButton> signInButton;
    QPointer<QWidget> signupBackgroundView;
    QPointer<QPushButton> signinButton;
    QPointer<QPushButton> signupButton;
    // The server switch: five segments, kept hidden.
    QPointer<QWidget> segmentControl;
    QPointer<kit::ActivityIndicatorView> activityIndicator;

    // Layout values, in design points.
    double signInButtomBottomConstraint = 0;
    double signInLabelTopConstraint = signInLabelTopConstraintDefaultValue;
    double signInLabelBottomConstraint = defaultBottomForSignInLabel;
    double userNameBottomConstraint = defaultBottomForUserName;
    double userNameBottomToLineBelow = defaultBottomToLineBelow;
    double passwordBottomConstraintToLineBelow = defaultBottomToLineBelow;
    double signInLabelLeadingConstraint = defaultLeadingAndTrailingForSignInLabel;
    double lineBelowTrailing = defaultLeadingAndTrailingForSignInLabel;
    double signInButtonHeight = defaultHeightForSignInButton;
    double signUpBackgroundViewHeight = defaultHeightForSignUpBackGroundView;
    double signInButtonHeightInSignUpBackGroundView = defaultHeightForSignInButtonInSignUpBackGroundView;
    double signUpBackGroundViewBottom = defaultBottomForSignUpBackGroundView;
    double signInButtonLeadingInSignUpBackGroundView = defaultLeadingAndTrailingForsignInButtonInSignUpBackGroundView;
    double signInButtonTrailingInSignUpBackGroundView = defaultLeadingAndTrailingForsignInButtonInSignUpBackGroundView;

    std::shared_ptr<kit::Timer> getLocationTimer;
    bool isUserLocationGet = false;
    QPointer<kit::AlertController> locationAlert;

    // The base addresses of the server switch's first four segments; the fifth is the custom one.
    static QStringList serverSwitchAddresses();
    // The selected segment, -1 when none.
    int selectedSegment() const;

    // Actions.
    void signInAction();
    void forgotAction();
    void singupAction();
    void showPasswordAction();
    void valueChanged(int segment);
    void checkGetLocation();
    void showLocationAlert();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyStyles();
    void setUpServerSwitch();
    void startLocationWait();
    void onFirstFix();
    void sendWhenReachable();
    void sendSigninRequest();
    void onSdkLoginResponse(bool success, const QJsonObject &reply, bool kept);
    void keyboardWillShow(const QVariantMap &info);
    void keyboardWillHide(const QVariantMap &info);
    void relayoutAnimated(double duration);
    void pushScene(const QString &storyboard, const QString &sceneIdentifier);

    QPointer<QButtonGroup> m_segments;
};

} // namespace drovel
