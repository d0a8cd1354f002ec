/*
 * Shows a pop-up that asks the agent to accept the terms, and sends the consent once the box is
 * ticked. An accepted answer first marks the session's agent as verified, which needs no pop-up,
 * and then closes the pop-up. After the closing, the delegate is told to show either the bank
 * details or the tutorial. Tapping the linked words opens the terms page over the pop-up.
 */
#include "signup/TNCVC.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "signup/SignupSession.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TermsConsentScreen.h"
#include "util/Texts.h"
#include "widgets/SignOutAlert.h"
#include "widgets/TermsAndConditionsView.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QUrl>

namespace drovel {
namespace {
const QColor blue(70, 149, 246);
}

TNCVC::TNCVC(QObject *parent) : kit::ViewController(parent) {}

TNCVC::~TNCVC() { kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this)); }

QWidget *TNCVC::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    popupView = new QWidget(root);
    outerCheckboxView = new QWidget(popupView);
    checkButton = new QPushButton(popupView);
    tncTextView = new QTextBrowser(popupView);
    tncTextView->setFrameShape(QFrame::NoFrame);
    buttonLine = new QWidget(popupView);
    iAgreeButton = new QPushButton(popupView);
    iAgreeButton->setFlat(true);
    connect(checkButton, &QPushButton::clicked, this, [this] {
        // The click has toggled the box already: undone here, so the action's own flip is the one.
        checkButton->setChecked(!checkButton->isChecked());
        checkBoxAction();
    });
    connect(iAgreeButton, &QPushButton::clicked, this, [this] { iAgreeAction(); });
    // The clicked address is ignored: openTermsPage takes the link from the session's agent.
    connect(tncTextView, &QTextBrowser::anchorClicked, this, [this] { openTermsPage(); });
    return root;
}

void TNCVC::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setBackgroundColor(view(), QColor(0, 0, 0, 128));
    kit::View::setBackgroundColor(buttonLine, QColor(0, 0, 0, 13));
    kit::View::setBackgroundColor(popupView, Qt::white);
    kit::View::setCornerRadius(popupView, 10);
    setUpCheckbox();
    setUpTermsText();
    layoutContent();
}

void TNCVC::layoutContent()
{
    kit::ViewController::layoutContent();
    // Nothing can be placed until loadView has made the pop-up, whose children are made along with
    // it.
    if (!popupView)
        return;
    const QRect bounds = view()->rect();
    // Leaves 20 at each side, up to a width of 500. A view 375 by 812 gives a pop-up 335 wide at x
    // 20 and y (812 - 190) / 2 = 311; a view 800 wide gives 500.
    const int width = std::min(bounds.width() - 40, 500);
    const int height = 190;
    popupView->setGeometry((bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height);
    // The outline is 34 square and the box 30, set 2 further in, so the outline shows as an even
    // rim around it.
    outerCheckboxView->setGeometry(14, 26, 34, 34);
    checkButton->setGeometry(16, 28, 30, 30);
    checkButton->setIconSize(QSize(24, 24));
    tncTextView->setGeometry(56, 20, width - 72, 100);
    buttonLine->setGeometry(0, height - 56, width, 1);
    iAgreeButton->setGeometry(0, height - 55, width, 55);
}

void TNCVC::setUpCheckbox()
{
    styleTermsCheckbox(checkButton, outerCheckboxView);
    iAgreeButton->setText(agreeText());
    kit::View::setTextColor(iAgreeButton, blue);
}

void TNCVC::setUpTermsText()
{
    // The linked words are passed again on their own below, and must appear in the sentence
    // exactly as given there.
    const QString sentence = iAgreeText() + QLatin1Char(' ') + termsAndConditionsText() + QLatin1Char(' ') + ofUseText();
    setLinkedText(tncTextView, sentence, termsAndConditionsText(), 17, 16);
}

// Ticking hides the outline that iAgreeAction shows as a reminder. Unticking does not bring it
// back; the next press of the agree button does.
void TNCVC::checkBoxAction()
{
    checkButton->setChecked(!checkButton->isChecked());
    if (checkButton->isChecked())
        outerCheckboxView->hide();
}

// Without the tick nothing is sent, and the outline points to the box instead.
void TNCVC::iAgreeAction()
{
    if (checkButton->isChecked())
        updateConsent();
    else
        outerCheckboxView->show();
}

void TNCVC::updateConsent()
{
    const QJsonObject parameters{
        {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
        {QStringLiteral("terms_and_conditions"), checkButton->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
    };
    // The answer is kept whether or not the pop-up is still there.
    NetworkingHelper::shared().sendRequest(
        api::updateFleetConsent, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // Works on the session's agent and uses nothing of the pop-up, so the consent is
                // recorded even if the pop-up has been closed.
                changeAgentOnAccepted(ActionAnswer::read(success, reply), [](FleetInfoDetails &agent) { agent.tncVerified = true; });
            },
            [](TNCVC &popUp, bool success, const QJsonObject &reply) { popUp.handleConsentResponse(success, reply); }),
        Ask().showingOverlay());
}

void TNCVC::handleConsentResponse(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.accepted()) {
        // The next step waits for the dismissal to end, so the delegate does not present a screen
        // while this one is still closing. The guarded pointer covers a pop-up deleted by then.
        QPointer<TNCVC> self(this);
        dismissItself(true, [self] {
            if (self)
                self->continueAfterConsent();
        });
        return;
    }
    // An expired session leads to the sign-out alert. Any other refusal shows the reply's message,
    // and the pop-up stays so the agent can try again.
    if (answer.sessionExpired()) {
        showAlert(answer.message);
        return;
    }
    showReplyMessage(reply);
}

void TNCVC::continueAfterConsent()
{
    // With no delegate, or one that is not a TNCVCProtocol, the pop-up closes and nothing follows.
    auto *next = dynamic_cast<TNCVCProtocol *>(delegate.data());
    if (!next)
        return;
    // One loaded pointer serves both tests, so they look at the same agent even if the session's
    // is replaced meanwhile. Both values must be 1 for the bank details; otherwise, or with no
    // agent, the tutorial is next.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && agent->bankInfoRequired == 1 && agent->stripeConnect == 1)
        next->presentBankDetails();
    else
        next->showTutorialIfNeeded();
}

void TNCVC::showAlert(const QString &message)
{
    presentSignOutAlert(this, message);
}

void TNCVC::openTermsPage()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // With no agent or an empty link the address has no scheme, so the check below ends the call.
    const QUrl address(agent ? agent->tncLink : QString());
    // Only a web page opens from the link.
    if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
        return;
    kit::ViewController *page =
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("InvoiceController"));
    if (!page)
        return;
    // The page is known here only as a plain view controller, so its title and address are passed
    // as named properties, before it is presented.
    page->setProperty("titleName", tAndCText());
    page->setProperty("webUrl", address);
    page->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
    present(page, true);
}

} // namespace drovel
