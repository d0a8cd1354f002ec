#pragma once
#include "signup/CheckrCells.h"
#include "widgets/TermsAndConditionsView.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QPointer>
#include <QPushButton>

namespace drovel {

// The background-check consent: three pages, each its own instance numbered by "currentIndex"
// (the summary of rights, the disclosure, the authorization with the SSN and the signed name). Each
// page fetches its document, shows it without loading anything it names, and is passed with its
// box ticked; the last page sends the consent. The SSN and the signed name live only on the page.
class CheckrTNCVC : public kit::ViewController,
                    public kit::TableViewDataSource,
                    public kit::TableViewDelegate,
                    public CheckrSignatureTextFieldDelegate,
                    public TermsAndConditionsProtocol,
                    public NavigationDelegate {
    Q_OBJECT
    Q_PROPERTY(int currentIndex MEMBER currentIndex)
public:
    static inline const QString identifier = QStringLiteral("CheckrTNCVC");
    explicit CheckrTNCVC(QObject *parent = nullptr);
    ~CheckrTNCVC() override;

    QPointer<QWidget> outerView;
    QPointer<kit::TableView> checkrTableVC;
    double tableBottomConstraint = 50;
    QPointer<QPushButton> submitButton;
    QPointer<navigationBar> navigation;
    int currentIndex = 0;
    QList<CheckrFields> arrayForRows;
    QString html;
    static constexpr double tableFooterHeight = 100;
    double defaultTableBottomConstraint = 50;
    QString signature;
    QString ssn;
    bool checkboxChecked = false;
    QRect currentRect;
    QPointer<TermsAndConditionsView> footer;

    virtual void keyboardWillShow(double height);
    virtual void loadTerms();
    virtual void addTermsFooter();
    virtual void setUpTableView();
    virtual void setUpNavigationBar();
    virtual void submitButtonAction();
    virtual void editAction();
    virtual void logout();
    virtual void submitConsent();
    void keyboardWillHide();

    void handleTermsReply(const std::optional<QByteArray> &body, const QString &error);
    void handleConsentSubmitResponse(bool success, const QJsonObject &reply);
    void handleLogoutResponse(bool success, const QJsonObject &reply);

    int numberOfRows(kit::TableView &, int) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;

    std::optional<CheckrFields> rowKind(int row) const override;
    void storeTypedText(CheckrFields kind, const QString &text) override;
    void editingBegan(int row) override;

    void termsCheckboxChanged(bool checked) override;
    void termsLinkTapped() override {}
    void backAction() override;

    // The page's document address: the configured one with the company as a query value; none
    // unless it is an https address (http only on this machine's loopback).
    static std::optional<QUrl> documentAddress(const QString &configured, const QString &companyName);
    // The document with the placeholder company name replaced by the agent's company, as text.
    static QString withCompanyName(const QString &document, const QString &companyName);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void layoutContent() override;

private:
    void goBack();
};

} // namespace drovel
