#pragma once
#include "widgets/KeyboardToolbar.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace drovel {

// The text-field row of the payout forms: a title, the field and, where a form asks, a line of
// description under it.
class PaytmDetailTableViewCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("PaytmDetailTableViewCell");
    explicit PaytmDetailTableViewCell(QWidget *parent = nullptr);

    QPointer<QWidget> bgView;
    QPointer<QLineEdit> paytmField;
    QPointer<QLabel> diffLabel;
    QPointer<QLabel> decpLabel;
};

struct BankVCDetail {
    QString account_number;
    QString phone_number;
    QString ifsc_code;
};

struct PaytmVCModel {
    QString Name;
    QString paytmNumber;
    QString useremail;
};

struct UPIVCMODEL {
    QString phoneNumber;
    QString VPA;
};

// What the three payout forms share: a heading over rows of text fields, a save button that
// registers the method with "fleet/register_paytm_account", the keyboard's toolbar and the bar. A
// form prefills its rows from the stored method when that method is its own.
class PayoutFormController : public kit::ViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public KeyboardDelegate,
                             public NavigationDelegate {
    Q_OBJECT
public:
    explicit PayoutFormController(QObject *parent = nullptr);
    ~PayoutFormController() override;

    QPointer<QWidget> contentView;
    QPointer<QLabel> headingLabel;
    QPointer<kit::TableView> detailTableView;
    QPointer<QPushButton> saveBtn;
    // Raised by the keyboard's height while it shows.
    double bottomConstraint = 0;
    // Given by the opener; called after a successful registration.
    std::function<void()> refreshData;
    QPointer<KeyboardToolbar> keyboardToolbar;
    QPointer<navigationBar> navigation;

    // One row of a form.
    struct Row {
        QString title;
        QString placeholder;
        bool required = true;
        // The form's value the row edits.
        QString *value = nullptr;
        // The stored method's value for the row, and whether it prefills the row.
        QString stored;
        bool prefill = false;
        bool numberPad = false;
        QString description;
        Qt::Alignment titleAlignment = Qt::AlignLeft;
    };

    virtual void adjustForKeyboard(const QRectF &keyboardFrame);
    virtual void setUpSaveButton();
    virtual void setUpHeading();
    virtual void setUpTable();
    virtual void registerPayoutAccount();
    virtual bool validateFields() = 0;
    void setUpNavigationBar();
    void configureCell(PaytmDetailTableViewCell *cell, int row);
    static QString makePlaceholder(const QString &title, bool required);
    void attachToolbar(QLineEdit *field);
    void storeEditedText(QLineEdit *field, const QString &text);
    void onRegisterPaytmAccountResponse(bool success, const QJsonObject &reply);
    // The transfer mode a registered account sets, as the agent's record keeps it.
    static void keepTransferMode(int mode);
    void saveBtnAction();

    // The form's own: its transfer mode, texts, rows and the keys it sends.
    virtual int transferMode() const = 0;
    virtual QString titleText() const = 0;
    virtual QString headingText() const = 0;
    virtual int rowCount() const = 0;
    virtual Row row(int index) = 0;
    virtual QJsonObject payoutParameters() const = 0;

    // Keyboard toolbar
    void doneTapped() override;
    void moveToNextField(QWidget *current) override;
    void moveToPreviousField(QWidget *current) override;
    // Bar
    void backAction() override;
    // Table
    int numberOfRows(kit::TableView &, int) override { return rowCount(); }
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &, const kit::IndexPath &) override { return 70; }
    double heightForHeader(kit::TableView &, int) override { return 15; }
    QWidget *viewForHeader(kit::TableView &, int) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The stored method when its transfer mode is this form's, else null.
    static const class PaytmModel *storedMethod(int mode);

private:
    void focusRow(int row);
};

// What each form below defines in its source: its check, its title, its rows and the keys it sends.
#define DROVEL_PAYOUT_FORM                                                                         \
    bool validateFields() override;                                                                \
    QString titleText() const override;                                                            \
    Row row(int index) override;                                                                   \
    QJsonObject payoutParameters() const override;

// A bank account: account number, IFSC code and the phone number registered with the account.
class BankDetailViewController : public PayoutFormController {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("BankDetailViewController");
    explicit BankDetailViewController(QObject *parent = nullptr) : PayoutFormController(parent) {}
    BankVCDetail bankVCModel;

    DROVEL_PAYOUT_FORM
    int transferMode() const override { return 2; }
    QString headingText() const override { return QStringLiteral("Enter Bank Details to receive payout:"); }
    int rowCount() const override { return 3; }
};

// A Paytm wallet, by its holder's name and phone number or by the holder's e-mail alone.
class PaytmDetailViewController : public PayoutFormController {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("PaytmDetailViewController");
    explicit PaytmDetailViewController(QObject *parent = nullptr) : PayoutFormController(parent) {}
    PaytmVCModel paytmVCModel;

    DROVEL_PAYOUT_FORM
    int transferMode() const override { return 3; }
    QString headingText() const override { return QStringLiteral("Enter Paytm Wallet Detail:"); }
    int rowCount() const override { return 3; }
};

// A UPI virtual payment address with a phone number.
class UPIDETAILVC : public PayoutFormController {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("UPIDETAILVC");
    explicit UPIDETAILVC(QObject *parent = nullptr) : PayoutFormController(parent) {}
    UPIVCMODEL upiVCModel;

    DROVEL_PAYOUT_FORM
    int transferMode() const override { return 1; }
    QString headingText() const override { return QStringLiteral("Enter UPI Details to receive payout:"); }
    int rowCount() const override { return 2; }
};

} // namespace drovel
