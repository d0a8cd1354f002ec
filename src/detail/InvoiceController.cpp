/*
 * Shows one page full screen, either ready HTML or the answer fetched from an address, in a text
 * browser on a white card under a title bar. viewDidLoad builds the browser, then the bar, then
 * picks the content: webUrl wins over htmlString, and only a page by address can be pulled to
 * refresh, so these have to be set before the view loads. A fetch runs from loadWebPage through
 * showPage, which records the address that handleRefresh asks for again. backAction tells the
 * delegate first, then either unwinds to the home screen or leaves by close.
 */
#include "detail/InvoiceController.h"

#include "widgets/SafeTextDocument.h"
#include "model/TasksAssignedToDate.h"
#include "net/IJReachability.h"
#include "net/NSURLSession.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Application.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ItemListView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextBrowser>

namespace drovel {

namespace {
// A relative link such as "/terms" has no scheme and a "mailto:" link has no web scheme, so both
// are refused. Taps on links and the fetch in loadWebPage both go through this test.
bool onlyWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The agent's app pages: the invoice title rules do not apply to them.
bool agentHasAppPages()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return agent && agent->app_web_view == 1;
}

// With no task selected the answer is false, so backAction then looks for the home screen unless
// the agent has app pages.
bool selectedTaskIsRide()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    return task && task->vertical == 1;
}
} // namespace

InvoiceController::InvoiceController(QObject *parent) : kit::ViewController(parent)
{
    setModalPresentationStyle(kit::ModalPresentationStyle::fullScreen);
}

void InvoiceController::setInvoice(std::optional<qint64> id, const QString &html)
{
    jobId = id;
    htmlString = html;
}

QWidget *InvoiceController::loadView()
{
    QWidget *root = kit::Nib::loadFirst<QWidget>(QStringLiteral("InvoiceController"));
    // A plain widget stands in when the nib gives none, so the later steps have a root to build
    // on.
    if (!root)
        root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(root, colors::themeColor());
    background = new QWidget(root);
    kit::View::setBackgroundColor(background, Qt::white);
    return root;
}

void InvoiceController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setCornerRadius(background, 15);
    auto *page = new QTextBrowser(view());
    page->setDocument(new SafeTextDocument(page));
    // With its own link handling off, the browser only reports a tap through anchorClicked and
    // does not navigate by itself.
    page->setOpenLinks(false);
    page->setFrameShape(QFrame::NoFrame);
    // A link leaves the app only for a web address; nothing else is followed.
    connect(page, &QTextBrowser::anchorClicked, this, [](const QUrl &link) {
        if (onlyWebAddress(link))
            kit::Application::openURL(link);
    });
    webView = page;
    setNavigationBar();
    if (webUrl) {
        setupRefreshControl();
        loadWebPage();
    } else if (htmlString) {
        webView->document()->setHtml(*htmlString);
    }
    layoutContent();
}

// On a phone view of 400 by 800 with a top inset of 20, top is 100: the card covers x 5 to 395
// from y 95, the page x 10 to 390 from y 100, and both end at y 795. On an iPad each side gives up
// 45 more.
void InvoiceController::layoutContent()
{
    if (!isViewLoaded())
        return;
    const QRect bounds = view()->rect();
    const int inset = kit::Device::isPad() ? 45 : 0;
    const int top = int(80 + constants::safeAreaTopInset());
    if (background)
        background->setGeometry(QRect(5 + inset, top - 5, bounds.width() - 10 - 2 * inset, bounds.height() - top));
    if (webView)
        webView->setGeometry(QRect(10 + inset, top, bounds.width() - 20 - 2 * inset, bounds.height() - top - 5));
    if (navigation) {
        kit::View::setFrame(navigation, QRect(0, 0, bounds.width(), int(constants::navigationBarHeight())));
        navigation->raise();
    }
}

// The rule titles need loaded fleet details, and a condition that fails leads to titleName, or to
// an empty title when none was set. setNavigationBar reads the result once, so a later change of
// titleName does not reach the bar by itself.
QString InvoiceController::titleText() const
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agentHasAppPages() && agent && agent->tncVerified && checkExternalConditions)
        return selectedTaskIsRide() ? rideCompletedText() : invoiceCapText();
    return titleName.value_or(QString());
}

void InvoiceController::setNavigationBar()
{
    navigation = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    if (!navigation)
        return;
    navigation->delegate = this;
    navigation->setParent(view());
    if (navigation->titleLabel) {
        navigation->titleLabel->setText(titleText());
        kit::View::setTextColor(navigation->titleLabel, Qt::white);
    }
    if (navigation->backButton)
        navigation->backButton->show();
    navigation->show();
}

// Needs webView, and takes effect once: a second call finds refreshControl set and adds no second
// gesture.
void InvoiceController::setupRefreshControl()
{
    if (refreshControl || !webView)
        return;
    const QColor tint(70, 149, 246);
    refreshControl = new kit::RefreshControl([this] { handleRefresh(); }, this);
    auto *title = new QLabel(updatingText(), webView);
    QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Medium"), constants::scaledToScreenWidth(14));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    title->setFont(font);
    kit::View::setTextColor(title, tint);
    title->setAlignment(Qt::AlignCenter);
    title->hide();
    refreshTitle = title;
    // As on the lists: a drag down past the top of the page, once it is let go.
    auto *pull = new kit::PanGestureRecognizer(webView->viewport(), [this](kit::GestureRecognizer &gesture) {
        auto &pan = static_cast<kit::PanGestureRecognizer &>(gesture);
        if (gesture.state() == kit::GestureRecognizer::State::ended && refreshControl && webView
            && webView->verticalScrollBar()->value() == 0 && pan.translation().y() >= kit::RefreshControl::threshold) {
            if (refreshTitle) {
                refreshTitle->setGeometry(0, 0, webView->width(), 30);
                refreshTitle->show();
            }
            refreshControl->pull();
        }
    });
    pull->setCancelsTouchesInView(false);
}

void InvoiceController::loadWebPage()
{
    if (!webUrl)
        return;
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
        return;
    }
    // The address as given, its escapes kept; only a web address is fetched.
    if (!onlyWebAddress(*webUrl))
        return;
    URLRequest request;
    request.url = *webUrl;
    request.timeoutInterval = pageTimeout;
    // The answer can come after the screen has closed; self is then null and the page is dropped.
    QPointer<InvoiceController> self(this);
    // The page's fetch is no platform request: the overlay is held until its answer has been drawn
    // or dropped.
    NSURLSession::shared().dataTask(request, [self, address = request.url, overlay = ActivityIndicator::hold()](
                                                 const DataTaskResult &result) {
        // Widgets may be touched only on the main thread, so the drawing is passed there. An
        // answer without data leaves the page shown before.
        kit::Dispatch::main([self, result, address, overlay] {
            if (self && result.data)
                self->showPage(*result.data, address);
        });
    });
}

void InvoiceController::showPage(const QByteArray &body, const QUrl &address)
{
    if (!webView)
        return;
    webView->document()->setHtml(QString::fromUtf8(body));
    shownAddress = address;
}

void InvoiceController::handleRefresh()
{
    // A page already drawn is asked for by its own address, even if webUrl was changed since;
    // before the first page is drawn webUrl stays as it is.
    if (shownAddress && !shownAddress->toString().isEmpty())
        webUrl = shownAddress;
    loadWebPage();
    if (refreshControl)
        refreshControl->endRefreshing();
    if (refreshTitle)
        refreshTitle->hide();
}

void InvoiceController::backAction()
{
    if (delegate)
        delegate->invoiceControllerDidClose();
    if (!agentHasAppPages() && !selectedTaskIsRide()) {
        Singleton::shared().isTaxiTask = false;
        if (kit::NavigationController *stack = navigationController()) {
            for (kit::ViewController *screen : stack->viewControllers()) {
                const QString name = QString::fromLatin1(screen->metaObject()->className());
                // The name is compared without its namespace, so "drovel::HomeBaseController"
                // matches.
                if (name.section(QLatin1String("::"), -1) == QLatin1String("HomeBaseController")) {
                    // With the home at index 0 of 4 screens, above runs 3, 2, 1: three pops, of
                    // which only the last is animated. The list is copied first, since the pops
                    // change the stack, and the return keeps the outer loop from going on after
                    // them.
                    const QList<kit::ViewController *> screens = stack->viewControllers();
                    for (qsizetype above = screens.size() - 1 - screens.indexOf(screen); above > 0; --above)
                        stack->popViewController(above == 1);
                    // The popped screen is gone by then; the notice needs no one.
                    kit::Dispatch::mainAfter(0.4, &InvoiceController::postNotification);
                    return;
                }
            }
        }
    }
    close();
}

// Tried in order: a pop when this screen is on top of at least one other, the dismissal of the
// stack when nothing presents this screen, and otherwise the dismissal of this screen itself.
void InvoiceController::close()
{
    kit::NavigationController *stack = navigationController();
    if (stack && stack->topViewController() == this && stack->viewControllers().size() > 1) {
        stack->popViewController(true);
        return;
    }
    if (stack && !presentingViewController()) {
        stack->dismissItself(true);
        return;
    }
    dismissItself(true);
}

void InvoiceController::postNotification()
{
    Singleton::shared().isTaxiTask = false;
    kit::NotificationCenter::defaultCenter().post(notificationName::filterData);
}

} // namespace drovel
