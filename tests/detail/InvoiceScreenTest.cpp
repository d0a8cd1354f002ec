// The invoice and web-page screen: its title by the agent's settings, the invoice's own page, a page
// fetched by address with its escapes kept, and how it closes.
#include "DetailScreenFixture.h"

#include "detail/InvoiceController.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "widgets/CopyableLabel.h"

#include "kit/core/Reachability.h"
#include "kit/ui/Storyboard.h"

#include <QTextBrowser>

namespace drovel::test {
namespace {

class InvoiceScreen : public DetailScreenFixture {
protected:
    InvoiceController *make()
    {
        return qobject_cast<InvoiceController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(InvoiceController::identifier));
    }
    static void agentPages(std::optional<qint64> appWebView, bool tncVerified)
    {
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->app_web_view = appWebView;
        agent->tncVerified = tncVerified;
        Singleton::shared().fleetDetails = agent;
    }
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
        page->setProperty("titleName", QStringLiteral("Receipts"));
        page->checkExternalConditions = c.external;
        EXPECT_EQ(page->titleText(), QString::fromUtf8(c.title)) << c.name;
        delete page;
    }
}

TEST_F(InvoiceScreen, AnInvoiceShowsItsOwnPageAndARideInvoiceCloses)
{
    TaskPtr task = showcase(2);
    task->vertical = 1;
    Singleton::shared().selectedTaskDetails = task;
    InvoiceController *page = make();
    ASSERT_TRUE(page);
    Closed closed;
    page->setInvoice(990001, QStringLiteral("<h1>Invoice 990001</h1><img src=\"https://tracker.example/p.png\">"));
    page->setInvoiceDelegate(&closed);
    home->present(page, false);
    settle();
    ASSERT_TRUE(page->webView);
    EXPECT_TRUE(page->webView->toPlainText().contains(QStringLiteral("Invoice 990001")));
    EXPECT_FALSE(page->hasRefreshControl);
    page->backAction();
    settle([&] { return !home->presentedViewController(); });
    EXPECT_EQ(closed.count, 1);
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(InvoiceScreen, APageByAddressIsFetchedWithItsEscapesKept)
{
    sim.setReply(QStringLiteral("pages/terms and conditions"),
                 sim::SimReply{200, "<h2>Terms for agents</h2>", "text/html"});
    InvoiceController *page = make();
    ASSERT_TRUE(page);
    page->setProperty("titleName", QStringLiteral("Terms"));
    page->setProperty("webUrl", QUrl(sim.baseUrl() + QStringLiteral("pages/terms%20and%20conditions"), QUrl::StrictMode));
    home->present(page, false);
    ASSERT_TRUE(settle([&] { return page->webView && page->webView->toPlainText().contains(QStringLiteral("Terms for agents")); }));
    EXPECT_TRUE(page->hasRefreshControl);
    const auto asked = sim.requests(QStringLiteral("pages/terms and conditions"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].target, QByteArray("/pages/terms%20and%20conditions"));

    // Without a network the agent hears why and nothing is asked.
    kit::Reachability::shared().force(false);
    page->handleRefresh();
    EXPECT_EQ(messages.value(0), QStringLiteral("Unable to connect with the server. Check your internet connection and try again."));
    EXPECT_EQ(sim.requests(QStringLiteral("pages/terms and conditions")).size(), 1);
}

} // namespace
} // namespace drovel::test
