/*
 * Shows one page of a consent document, then moves on to the next page or, on the last one, sends
 * the consent. viewDidAppear calls loadTerms, which picks the rows and asks for the document;
 * handleTermsReply stores it in html, adds the footer and reloads the table. Cells report typing
 * through storeTypedText, so ssn and signature hold the text that cellForRow puts back and
 * submitButtonAction checks. currentIndex steers title, footer, rows and address, and must be set
 * before the view loads. The keyboard handlers only change tableBottomConstraint and leave the
 * geometry to layoutContent.
 */
#include "signup/CheckrTNCVC.h"

#include "widgets/ScaledFont.h"
#include "widgets/FilledButton.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NSURLSession.h"
#include "net/NetworkingHelper.h"
#include "signup/Logging.h"
#include "signup/SignupSession.h"
#include "signup/VerificationStateController.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/CheckrURL.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QUrl>

namespace drovel {
namespace {

const QColor blue(70, 149, 246);

// Pages 1 and 2 have a title of their own; page 0, the starting value, takes the default branch.
// footerText follows the same scheme.
QString pageTitle(int page)
{
    switch (page) {
    case 1: return disclosureText();
    case 2: return authorizationText();
    default: return backgroundCheckText();
    }
}

QString footerText(int page)
{
    switch (page) {
    case 1: return iAchknowlodgeReceiptOfTheDisclosureText();
    case 2: return pleaseCheckForConsumerReportText();
    default: return iAchknowledgeReceiptOfTheSummaryText();
    }
}

// Blanks alone count as nothing typed, while the blanks inside a full name are kept.
QString trimmedText(const QString &text) { return text.trimmed(); }

} // namespace

CheckrTNCVC::CheckrTNCVC(QObject *parent) : kit::ViewController(parent) {}

// The keyboard callbacks capture this, so no registration may outlive the page. viewDidDisappear
// stops them on the usual path; this also covers a page destroyed without having disappeared.
CheckrTNCVC::~CheckrTNCVC()
{
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
    ssn.fill(QLatin1Char(' '));
    signature.fill(QLatin1Char(' '));
}

// Only creates and wires the widgets; texts and delegates follow in viewDidLoad and sizes in
// layoutContent. The table and the button are children of outerView, so they move and are deleted
// with it.
QWidget *CheckrTNCVC::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    outerView = new QWidget(root);
    kit::View::setBackgroundColor(outerView, Qt::white);
    checkrTableVC = new kit::TableView(outerView);
    checkrTableVC->automaticRowHeights = true;
    submitButton = new QPushButton(outerView);
    submitButton->setFlat(true);
    connect(submitButton, &QPushButton::clicked, this, [this] { submitButtonAction(); });
    return root;
}

void CheckrTNCVC::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setBackgroundColor(view(), Qt::black);
    auto *tap = new kit::TapGestureRecognizer(view(), [](kit::GestureRecognizer &g) {
        if (g.state() == kit::GestureRecognizer::State::ended)
            kit::Keyboard::hide();
    });
    // The tap must still reach the widget under it, or a button or checkbox would not react while
    // the page listens for taps to hide the keyboard.
    tap->setCancelsTouchesInView(false);
    setUpTableView();
    // currentIndex is read once here for the title and the back button, so a later change of it
    // would not show in the bar.
    setUpNavigationBar();
    layoutContent();
}

void CheckrTNCVC::setUpTableView()
{
    kit::View::setCornerRadius(outerView, 10);
    checkrTableVC->setDataSource(this);
    checkrTableVC->setDelegate(this);
    // On a first load html is still empty and the footer comes with the reply. This branch serves
    // a page whose text was there before its view was built.
    if (!html.isEmpty())
        addTermsFooter();
    submitButton->setText(submitText());
    fillButton(submitButton, blue);
    submitButton->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
}

void CheckrTNCVC::setUpNavigationBar()
{
    // The bar is the top inset plus 70 high. layoutContent leaves the same height free, with a gap
    // of 10 below it, so the two must change together.
    navigation = loadNavigationBar(view(), this, QRect(0, 0, view()->width(), int(constants::safeAreaTopInset() + 70)));
    if (!navigation)
        return;
    if (navigation->titleLabel) {
        navigation->titleLabel->setText(pageTitle(currentIndex).toUpper());
        navigation->titleLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 18));
        kit::View::setTextColor(navigation->titleLabel, Qt::white);
    }
    if (navigation->editButton) {
        navigation->editButton->setText(logoutText());
        kit::View::setTextColor(navigation->editButton, Qt::white);
        navigation->editButton->show();
        connect(navigation->editButton, &QPushButton::clicked, this, [this] { editAction(); });
        navigation->setEditButtonTrailingConstraint(15);
    }
    if (navigation->backButton) {
        // The first page has no consent page before it, so the button is hidden; backAction also
        // does nothing there, whatever calls it.
        if (currentIndex == 0) {
            navigation->backButton->hide();
        } else {
            kit::View::setTemplateImage(navigation->backButton, Singleton::shared().imageFromBundle(QStringLiteral("back_btn")),
                                        Qt::white);
            navigation->backButton->show();
        }
    }
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->hide();
    navigation->show();
    // The bar is brought above its sibling widgets, so none of them covers its buttons.
    navigation->raise();
}

void CheckrTNCVC::layoutContent()
{
    kit::ViewController::layoutContent();
    // A layout pass may come before the widgets exist.
    if (!outerView)
        return;
    const int width = view()->width();
    const int top = int(constants::safeAreaTopInset() + 70) + 10;
    // The default constraint of 50 less 40 leaves a margin of 10 below the box. In a view 800 high
    // without a top inset, top is 80 and bottom 790, so the box is 710 high: 660 for the table and
    // 50 for the button. A keyboard 300 high raises the constraint to 350, which gives a bottom of
    // 490 and a box of 410.
    const int bottom = view()->height() - int(tableBottomConstraint) + 40;
    // The floor of 100 keeps the table at least 50 high when the keyboard leaves little or even
    // negative room.
    outerView->setGeometry(10, top, width - 20, std::max(100, bottom - top));
    const int buttonHeight = 50;
    checkrTableVC->setGeometry(0, 0, outerView->width(), outerView->height() - buttonHeight);
    submitButton->setGeometry(0, outerView->height() - buttonHeight, outerView->width(), buttonHeight);
}

void CheckrTNCVC::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Observed only while the page is on show; viewDidDisappear is the counterpart, so a page
    // covered by the next one does not react to that page's keyboard.
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(kit::Keyboard::endFrame(n).height()); },
                           [this](const kit::Notification &) { keyboardWillHide(); });
}

void CheckrTNCVC::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    // Runs at each appearance but asks only while html is empty: a failed fetch is tried again
    // when the user returns, and a loaded document is not fetched twice.
    if (html.isEmpty())
        loadTerms();
}

void CheckrTNCVC::viewDidDisappear(bool animated)
{
    kit::ViewController::viewDidDisappear(animated);
    kit::Keyboard::stopObserving(this);
    // Off the stack for good: what was typed goes with the page.
    kit::NavigationController *stack = navigationController();
    // A page merely covered by another is still in the stack and keeps its fields for the way
    // back.
    if (!stack || !stack->viewControllers().contains(this)) {
        ssn.clear();
        signature.clear();
    }
}

// ---- the document ----

std::optional<QUrl> CheckrTNCVC::documentAddress(const QString &configured, const QString &companyName)
{
    // Strict parsing refuses a malformed address instead of repairing it. The host test turns away
    // relative addresses, and a page with no configured address ends here too.
    QUrl url(configured, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const bool secure = url.scheme() == QLatin1String("https");
    // Checked on the host: the address of a document does not end in "/" as a server's does.
    const bool loopback = url.scheme() == QLatin1String("http")
                          && ServerSettings::isLoopbackAddress(QStringLiteral("http://%1/").arg(url.authority()));
    if (!secure && !loopback)
        return std::nullopt;
    // Every character but the unreserved ones is escaped: a server reads "+" as a blank, "&" and "="
    // as the query's own.
    QString query = url.query(QUrl::FullyEncoded);
    // A configured query is kept and extended: "v=2" with the company "A&B" becomes
    // "v=2&company_name=A%26B".
    if (!query.isEmpty())
        query += QLatin1Char('&');
    query += QStringLiteral("company_name=") + QString::fromLatin1(QUrl::toPercentEncoding(companyName));
    // The string is already percent-encoded, so it must not be set in decoded mode, which would
    // turn "%26" into "%2526".
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// The name goes into HTML, so it is escaped first: a "<" in it shows as a character and cannot
// open a tag. The match is case-sensitive and replaces each occurrence; with an empty name the
// placeholder simply disappears.
QString CheckrTNCVC::withCompanyName(const QString &document, const QString &companyName)
{
    return QString(document).replace(QStringLiteral("Drovel"), companyName.toHtmlEscaped());
}

void CheckrTNCVC::loadTerms()
{
    // Loaded once, so that the address and the company name come from the same agent.
    const auto agent = Singleton::shared().fleetDetails.load();
    // The rows are chosen before the fetch, so the last page shows its two fields even if the
    // document does not arrive.
    if (currentIndex == 0 || currentIndex == 1)
        arrayForRows = {CheckrFields::description};
    else if (currentIndex == 2)
        arrayForRows = {CheckrFields::description, CheckrFields::ssn, CheckrFields::signatureField};
    const std::shared_ptr<CheckrURL> pages = agent ? agent->checkrURL : nullptr;
    const QString configured = !pages                ? QString()
                               : currentIndex == 1 ? pages->second
                               : currentIndex == 2 ? pages->third
                                                   : pages->first;
    const std::optional<QUrl> address = documentAddress(configured, agent ? agent->companyName : QString());
    // Without an address html stays empty and no footer is added, but the table still has to show
    // the rows chosen above.
    if (!address) {
        checkrTableVC->reloadData();
        return;
    }
    URLRequest request;
    request.url = *address;
    QPointer<CheckrTNCVC> self(this);
    // The document is fetched outside the platform's requests, yet answers through the same door: it
    // holds the overlay until it has ended and applies nothing once the page has gone.
    NSURLSession::shared().dataTask(request, [self, ask = Ask(this).showingOverlay()](const DataTaskResult &result) {
        // Only a 2xx status with a body counts as the document, so the text of an error page is
        // not shown as terms. With neither an error nor a response the message reads "HTTP 0".
        const bool answered = result.data && result.response && result.response->statusCode >= 200
                              && result.response->statusCode < 300;
        const QString error = answered ? QString()
                              : result.error ? *result.error
                                             : QStringLiteral("HTTP %1").arg(result.response ? result.response->statusCode : 0);
        // Widgets may be touched only on the main thread, so the reply is handled there. The body
        // is passed on only if it counted as an answer, and its absence is how handleTermsReply
        // knows of a failure.
        answerOnMain(ask, [self, body = answered ? result.data : std::nullopt, error] { self->handleTermsReply(body, error); });
    });
}

void CheckrTNCVC::handleTermsReply(const std::optional<QByteArray> &body, const QString &error)
{
    if (!body) {
        qCInfo(lcSignup).noquote() << "Error:" << error;
        checkrTableVC->reloadData();
        return;
    }
    const QString text = QString::fromUtf8(*body);
    const auto agent = Singleton::shared().fleetDetails.load();
    html = withCompanyName(text, agent ? agent->companyName : QString());
    // An empty document adds no footer and leaves html empty, so the next appearance asks again.
    if (!text.isEmpty())
        addTermsFooter();
    checkrTableVC->reloadData();
}

void CheckrTNCVC::addTermsFooter()
{
    auto *container = new QWidget;
    // As wide as the box in layoutContent, which also takes 20 off the width.
    container->resize(int(constants::screenBounds().width() - 20), int(tableFooterHeight));
    // The member follows the newest footer, because submitButtonAction and termsCheckboxChanged
    // mark the checkbox through it.
    footer = kit::Nib::loadOrMake<TermsAndConditionsView>(QStringLiteral("TermsAndConditionsView"));
    footer->tncText = footerText(currentIndex);
    footer->hyperlinkText.clear();
    footer->setTermsText();
    footer->delegate = this;
    footer->setParent(container);
    footer->setGeometry(0, 0, container->width() - 10, int(tableFooterHeight));
    checkrTableVC->setTableFooterView(container);
}

// ---- rows ----

int CheckrTNCVC::numberOfRows(kit::TableView &, int) { return int(arrayForRows.size()); }

// Cells are filled from html, ssn and signature, so a reload shows what was typed so far instead
// of blank fields.
QWidget *CheckrTNCVC::cellForRow(kit::TableView &, const kit::IndexPath &path)
{
    const CheckrFields kind = arrayForRows.value(path.row);
    if (kind == CheckrFields::description) {
        auto *cell = kit::Nib::loadOrMake<CheckrTextViewCell>(QStringLiteral("CheckrTextViewCell"));
        cell->headerLabel->setText(QString());
        cell->setDocumentHtml(html);
        return cell;
    }
    auto *cell = kit::Nib::loadOrMake<CheckrSignatureTextField>(QStringLiteral("CheckrSignatureTextField"));
    cell->delegate = this;
    cell->nameTextField->setProperty("tag", path.row);
    if (kind == CheckrFields::ssn) {
        cell->configure(enterSSNText(), ssnEncryptedText(), ssn, enterSSNText());
        // These are requests to the input method not to store or predict the text and to prefer
        // digits; they do not restrict what can be typed.
        cell->nameTextField->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    } else {
        cell->configure(electronicSignatureText(), includeFirstMiddleNameText(), signature, signatureCapText());
        cell->nameTextField->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    return cell;
}

// Turns a row number back into its kind. The range is checked first because at() must not be
// called with an index outside the list.
std::optional<CheckrFields> CheckrTNCVC::rowKind(int row) const
{
    if (row < 0 || row >= arrayForRows.size())
        return std::nullopt;
    return arrayForRows.at(row);
}

// The text is kept as typed and trimmed only when checked and sent, so blanks do not vanish while
// a name is being written.
void CheckrTNCVC::storeTypedText(CheckrFields kind, const QString &text)
{
    if (kind == CheckrFields::ssn)
        ssn = text;
    else if (kind == CheckrFields::signatureField)
        signature = text;
}

// Remembered for keyboardWillShow, which scrolls this row into view once the table has shrunk.
void CheckrTNCVC::editingBegan(int row) { currentRect = checkrTableVC->rectFor({0, row}); }

// ---- keyboard ----

void CheckrTNCVC::keyboardWillShow(double height)
{
    // A height of zero or less falls back to the default keyboard height; the usual gap is added
    // on top.
    tableBottomConstraint = (height > 0 ? height : kit::Keyboard::defaultHeight) + defaultTableBottomConstraint;
    // The table has to shrink first, since ensureVisible works with its present size. The row's
    // centre with half its height as margin brings the whole row into view.
    layoutContent();
    if (!currentRect.isNull())
        checkrTableVC->ensureVisible(currentRect.center().x(), currentRect.center().y(), 0, currentRect.height() / 2);
}

void CheckrTNCVC::keyboardWillHide()
{
    tableBottomConstraint = defaultTableBottomConstraint;
    layoutContent();
}

// ---- checkbox, submit, back ----

void CheckrTNCVC::termsCheckboxChanged(bool checked)
{
    // Either change removes the red border that submitButtonAction draws around an unticked box.
    checkboxChecked = checked;
    if (footer)
        kit::View::setBorder(footer->checkButton, 0, Qt::transparent);
}

void CheckrTNCVC::backAction()
{
    if (currentIndex == 0)
        return;
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(true);
}

void CheckrTNCVC::submitButtonAction()
{
    // The last page does not insist on the checkbox, which is sent as copy_requested instead. It
    // needs both typed fields and reports one at a time, the SSN first.
    if (currentIndex == 2) {
        if (trimmedText(ssn).isEmpty()) {
            Singleton::shared().showErrorMessage(enterSsnText(), ERROR_TYPE::error);
            return;
        }
        if (trimmedText(signature).isEmpty()) {
            Singleton::shared().showErrorMessage(enterSignatureText(), ERROR_TYPE::error);
            return;
        }
        submitConsent();
        return;
    }
    if (!checkboxChecked) {
        if (footer)
            kit::View::setBorder(footer->checkButton, 2, QColor(229, 57, 53));
        Singleton::shared().showErrorMessage(pleaseAcknowledgeToProceedText(), ERROR_TYPE::error);
        return;
    }
    // The next page is a new instance of this same class, so its document and checkbox start
    // empty. Its number must be set before the push, because viewDidLoad reads it: page 0 opens 1,
    // and page 1 opens 2.
    kit::ViewController *next = kit::Storyboard(QStringLiteral("Main")).instantiateViewController(identifier);
    if (!next)
        return;
    next->setProperty("currentIndex", currentIndex + 1);
    pushOnStack(next, true);
}

void CheckrTNCVC::submitConsent()
{
    const QJsonObject parameters{
        {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
        {QStringLiteral("signed_name"), trimmedText(signature)},
        {QStringLiteral("ssn_number"), trimmedText(ssn)},
        {QStringLiteral("copy_requested"), checkboxChecked ? 1 : 0},
    };
    // Without a network the request is not started, and the page keeps what was typed.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    // The answer is kept whether or not the page is still there.
    NetworkingHelper::shared().sendRequest(
        api::insertCheckrFleet, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // This callback gets no page and only records the consent in the shared agent; the
                // next one is handed the page and does the drawing. Ask() is made without the page
                // for the same reason.
                changeAgentOnAccepted(ActionAnswer::read(success, reply), [](FleetInfoDetails &agent) { agent.checkrAuth = 1; });
            },
            [](CheckrTNCVC &page, bool success, const QJsonObject &reply) {
                page.handleConsentSubmitResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void CheckrTNCVC::handleConsentSubmitResponse(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // Lost on the way or answered unreadably: the platform decided nothing, so the page and what was
    // typed stay for another try.
    if (answer.kind == ActionAnswer::Kind::unanswered) {
        showReplyMessage(reply);
        return;
    }
    // Returns to the VerificationStateController lying below the consent pages, which
    // OTPController puts there before it opens the first one. If the stack holds none, the page
    // stays.
    if (answer.accepted()) {
        if (kit::NavigationController *stack = navigationController())
            for (kit::ViewController *screen : stack->viewControllers())
                if (qobject_cast<VerificationStateController *>(screen)) {
                    stack->popToViewController(screen, true);
                    return;
                }
        return;
    }
    // Tested before the general refusal, which would also send the user back and change the
    // registration status.
    if (answer.sessionExpired()) {
        Singleton::shared().showLogoutAlert(answer.message);
        return;
    }
    showReplyMessage(reply);
    goBack();
}

// Searches from the bottom of the stack and stops at the first screen of either kind. The status
// is changed only when such a screen is found, and before the pop, so that it is already in place
// when that screen appears.
void CheckrTNCVC::goBack()
{
    kit::NavigationController *stack = navigationController();
    if (!stack)
        return;
    for (kit::ViewController *screen : stack->viewControllers()) {
        if (qobject_cast<VerificationStateController *>(screen)
            || screen->storyboardIdentifier() == QLatin1String("SignupTemplateController")) {
            changeAgent([](FleetInfoDetails &agent) { agent.registrationStatus = 6; });
            stack->popToViewController(screen, true);
            return;
        }
    }
}

// ---- log out ----

void CheckrTNCVC::editAction()
{
    // Nothing is logged out here; logout is handed over as the action to run after the question.
    askToLogOut(this, [this] { logout(); });
}

void CheckrTNCVC::logout() { logOutOfSignup(this); }

void CheckrTNCVC::handleLogoutResponse(bool success, const QJsonObject &reply) { handleSignupLogoutReply(this, success, reply); }

} // namespace drovel
