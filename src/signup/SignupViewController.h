#pragma once
#include "signup/SignupCell.h"
#include "signup/SignupFooterView.h"
#include "signup/SignupVCModel.h"
#include "widgets/KeyboardToolbar.h"
#include "widgets/TemplateController.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QHash>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QValidator>
#include <functional>
#include <memory>
#include <optional>

namespace drovel {

class FleetInfoDetails;

// The first step of self sign-up: user name, names, e-mail, phone with its dialling code and the
// password twice, checked, sent as "fleet_signup", and the agent routed by the registration status
// of the reply. The passwords live only in their fields and this form, and go with it.
class SignupViewController : public kit::ViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public TemplateControllerDelegate,
                             public KeyboardDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("SignupViewController");
    static constexpr double defaultTopForTitleLabel = 30;
    static constexpr double defaultBottomForTitleLabel = 20;
    static constexpr double tableFooterHeight = 188;
    static constexpr int rowCount = 7;
    static inline const QString usernameAllowed =
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Where the terms line leads.
    static inline const QString termsAddress = QStringLiteral("https://drovel.example/terms");

    explicit SignupViewController(QObject *parent = nullptr);
    ~SignupViewController() override;

    double bottomConstraint = 0;
    QPointer<QLabel> titleLabel;
    QPointer<kit::TableView> signupTable;
    double titleLabelTop = defaultTopForTitleLabel;
    double titleLabelBottom = defaultBottomForTitleLabel;
    QPointer<SignupFooterView> footerView;
    QPointer<KeyboardToolbar> keyboardToolbar;
    SignupVCModel signupVCModel;
    // Country name as shown in the picker to its region code.
    QHash<QString, QString> countryCodeAndCountryName;
    std::optional<QString> selectedLocale;
    QPointer<TemplateController> drowDownWithSearch;

    virtual void adjustForDevice();
    virtual void setUpTableView();
    virtual void setUpFooter();
    virtual void setUpTitle();
    virtual void showCountryCodePicker();
    virtual void signup();
    virtual void openOtpController();
    virtual void openVerificationState();
    void pushMainScene(const QString &identifier);
    virtual bool validateFields();
    virtual void keyboardWillShow(const QVariantMap &info);
    void keyboardWillHide(const QVariantMap &info);

    void acceptTermConditionAction();
    void signupAction();
    void signinAction();
    // The sign-up's answer: the created account is the session's, screen or not; then the screen routes.
    std::function<void(bool, const QJsonObject &)> signupAnswer();
    void handleSignupReply(bool success, const QJsonObject &reply, const std::shared_ptr<const FleetInfoDetails> &agent);

    // The field delegate's questions, for each row's field (tag 0 to 6) and the country field (99).
    bool textFieldShouldBeginEditing(QLineEdit *field);
    void textFieldDidEndEditing(QLineEdit *field);
    // The cell of a row while it is on screen.
    SignupCell *cellAt(int row) const;

    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 typeForCountryOrCurreny,
                       int index) override;
    void doneTapped() override;
    void moveToNextField(QWidget *current) override;
    void moveToPreviousField(QWidget *current) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void observeKeyboard(bool observe);
    void focusRow(int row);
    void configurePhoneCountry(SignupCell *cell);
    QString *modelText(int tag);
    void forgetPasswords();
    // The user-name row's filter: a typed or pasted text with any other character is refused whole.
    QValidator *m_usernameFilter;
};

} // namespace drovel
