#pragma once
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

namespace drovel {

// The terms pop-up over the home screen: the consent sentence with a link to the terms page, a
// checkbox and "I AGREE". Accepting is the only way out. The home screen hands itself over as the
// QObject property "delegate" (a TNCVCProtocol) and is told what comes next.
class TNCVC : public kit::ViewController {
    Q_OBJECT
    Q_PROPERTY(QObject *delegate READ delegateObject WRITE setDelegateObject)
public:
    static inline const QString identifier = QStringLiteral("TNCVC");
    explicit TNCVC(QObject *parent = nullptr);
    ~TNCVC() override;

    QPointer<QWidget> popupView;
    QPointer<QPushButton> checkButton;
    QPointer<QPushButton> iAgreeButton;
    QPointer<QWidget> buttonLine;
    QPointer<QTextBrowser> tncTextView;
    QPointer<QWidget> outerCheckboxView;
    QPointer<QObject> delegate;

    virtual void setUpCheckbox();
    virtual void setUpTermsText();
    virtual void iAgreeAction();
    virtual void checkBoxAction();
    virtual void updateConsent();
    virtual void showAlert(const QString &message);

    void handleConsentResponse(bool success, const QJsonObject &reply);
    void continueAfterConsent();
    void openTermsPage();

    QObject *delegateObject() const { return delegate; }
    void setDelegateObject(QObject *object) { delegate = object; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;
};

} // namespace drovel
