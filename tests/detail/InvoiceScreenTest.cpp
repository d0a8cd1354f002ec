// The invoice and web-page screen: its title by the agent's settings, the invoice's own page, a page
// fetched by address with its escapes kept, and how it closes.
#include "DetailScreenFixture.h"

#include "detail/InvoiceController.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/Reachability.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ItemListView.h"
#include "kit/ui/Storyboard.h"

#include <QTextBrowser>

namespace drovel::test {
namespace {

class InvoiceScreen : public DetailScreenFixture {
protected:
    // The cast gives null when the storyboard hands back another type, so callers assert the
    // result before using it. A page that is made but not shown has to be deleted by the test.
    InvoiceController *make()
    {
        return qobject_cast<InvoiceController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(InvoiceController::identifier));
    }
    // Copies the current agent, changes the copy and swaps it in, so whoever still holds the old
    // pointer sees no change. An agent must already be set, since the loaded pointer is
    // dereferenced.
    static void agentPages(std::optional<qint64> appWebView, bool tncVerified)
    {
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->app_web_view = appWebView;
        agent->tncVerified = tncVerified;
        Singleton::shared().fleetDetails = agent;
    }
    // Counts the calls instead of noting that one came, so a page that reports its closing twice
    // fails too.
    struct Closed : InvoiceControllerDelegate {
        int count = 0;
        void invoiceControllerDidClose() override { ++count; }
    };
};

TEST_F(InvoiceScreen, TheTitleFollowsTheAgentsSettingsUnlessThePageKeepsItsOwn)
{
    struct Case {
        const char *name;
        std::optional<qint64> appWebView;
        bool tnc;
        bool external;
        qint64 vertical;
        const char *title;
    };
    // The first two rows meet every condition and differ only in vertical: 0 gives INVOICE, 1
    // gives Ride Completed. Each later row breaks one condition of the first row, and that alone
    // brings back the page's own title.
    const Case cases[] = {{"invoice", 0, true, true, 0, "INVOICE"},
                          {"ride", 0, true, true, 1, "Ride Completed"},
                          {"app pages", 1, true, true, 0, "Receipts"},
                          {"terms not accepted", 0, false, true, 0, "Receipts"},
                          {"page keeps its title", 0, true, false, 0, "Receipts"}};
    for (const Case &c : cases) {
        TaskPtr task = showcase(2);
        task->vertical = c.vertical;
        Singleton::shared().selectedTaskDetails = task;
        agentPages(c.appWebView, c.tnc);
        InvoiceController *page = make();
        ASSERT_TRUE(page);
        // A title unlike both built-in ones, so falling back to it can be told from the other
        // results.
        page->setProperty("titleName", QStringLiteral("Receipts"));
        page->checkExternalConditions = c.external;
        EXPECT_EQ(page->titleText(), QString::fromUtf8(c.title)) << c.name;
        // This page was neither pushed nor presented, so it is freed here by hand.
        delete page;
    }
}

TEST_F(InvoiceScreen, AnInvoiceShowsItsOwnPageAndARideInvoiceClosesHoweverItWasShown)
{
    TaskPtr task = showcase(2);
    task->vertical = 1;
    Singleton::shared().selectedTaskDetails = task;
    for (const bool pushed : {true, false}) {
        SCOPED_TRACE(pushed ? "pushed, as the ride does" : "presented");
        InvoiceController *page = make();
        ASSERT_TRUE(page);
        Closed closed;
        page->setInvoice(990001, QStringLiteral("<h1>Invoice 990001</h1><img src=\"https://tracker.example/p.png\">"));
        page->setInvoiceDelegate(&closed);
        // The stack gets a plain root first, so a pushed page is the second controller and going
        // back has something to return to.
        auto *stack = new kit::NavigationController(new kit::ViewController);
        home->present(stack, false);
        if (pushed)
            stack->pushViewController(page, false);
        else
            stack->present(page, false);
        settle();
        ASSERT_TRUE(page->webView);
        EXPECT_TRUE(page->webView->toPlainText().contains(QStringLiteral("Invoice 990001")));
        // HTML handed over directly has no address to load again, unlike the page by address
        // below, which must have the control.
        EXPECT_FALSE(page->refreshControl);
        page->backAction();
        // One condition serves both ways of showing. Pushed, the stack must shrink from 2
        // controllers to 1; presented, its size is 1 all along and the presented controller must
        // go.
        const auto closedPage = [&] { return stack->viewControllers().size() == 1 && !stack->presentedViewController(); };
        EXPECT_TRUE(settle(closedPage)) << "back left the invoice on screen";
        EXPECT_EQ(closed.count, 1);
        // Takes the stack down while the delegate on this pass's stack frame is still alive, and
        // leaves home free to present the next one.
        home->dismiss(false);
        settle();
    }
}

TEST_F(InvoiceScreen, APageByAddressIsFetchedWithItsEscapesKept)
{
    // The reply is registered under the decoded path, with spaces, while the recorded target
    // further down keeps the raw bytes of the request.
    sim.setReply(QStringLiteral("pages/terms and conditions"),
                 sim::SimReply{200, "<h2>Terms for agents</h2>", "text/html"});
    InvoiceController *page = make();
    ASSERT_TRUE(page);
    page->setProperty("titleName", QStringLiteral("Terms"));
    // Strict mode takes the address as already encoded and does not mend it.
    page->setProperty("webUrl", QUrl(sim.baseUrl() + QStringLiteral("pages/terms%20and%20conditions"), QUrl::StrictMode));
    home->present(page, false);
    ASSERT_TRUE(settle([&] { return page->webView && page->webView->toPlainText().contains(QStringLiteral("Terms for agents")); }));
    ASSERT_TRUE(page->refreshControl);
    const auto asked = sim.requests(QStringLiteral("pages/terms and conditions"));
    // Asserted, not expected, because the next line reads the first element.
    ASSERT_EQ(asked.size(), 1);
    // Escaping a second time would show here as %2520, and dropping the escapes as bare spaces.
    EXPECT_EQ(asked[0].target, QByteArray("/pages/terms%20and%20conditions"));

    // A drag down from the top of the page loads it again; a short one does nothing.
    sim.setReply(QStringLiteral("pages/terms and conditions"), sim::SimReply{200, "<h2>Terms, revised</h2>", "text/html"});
    QWidget *surface = page->webView->viewport();
    // Moves in two steps from y 10: a distance of 20 passes through 20 and ends at 30.
    const auto drag = [&](int distance) {
        kit::Touch::press(surface, QPoint(40, 10));
        kit::Touch::move(surface, QPoint(40, 10 + distance / 2));
        kit::Touch::move(surface, QPoint(40, 10 + distance));
        kit::Touch::release(surface, QPoint(40, 10 + distance));
    };
    drag(20);
    // Gives an unwanted request time to arrive before the count is checked.
    settleReplies();
    EXPECT_EQ(sim.requests(QStringLiteral("pages/terms and conditions")).size(), 1);
    // Goes 20 past the threshold, so the drag counts whatever value the control uses.
    drag(int(kit::RefreshControl::threshold) + 20);
    ASSERT_TRUE(settle([&] { return page->webView->toPlainText().contains(QStringLiteral("Terms, revised")); }));
    EXPECT_EQ(sim.requests(QStringLiteral("pages/terms and conditions")).size(), 2);
    EXPECT_EQ(sim.requests(QStringLiteral("pages/terms and conditions")).last().target,
              QByteArray("/pages/terms%20and%20conditions"));
    EXPECT_FALSE(page->refreshControl->isRefreshing());

    // Without a network the agent hears why and nothing is asked.
    kit::Reachability::shared().force(false);
    page->handleRefresh();
    // value(0) yields an empty string when no message came, so the check fails without reading
    // past the list.
    EXPECT_EQ(messages.value(0), QStringLiteral("Unable to connect with the server. Check your internet connection and try again."));
    EXPECT_EQ(sim.requests(QStringLiteral("pages/terms and conditions")).size(), 2);
}

} // namespace
} // namespace drovel::test
