// Menu requests answered after the home has gone: the overlay they raised still comes down; the
// mail and the scan result are the home's and go with it.
#include "HomeMenuTest.h"
#include "support/HeldReply.h"

#include "widgets/ActivityIndicator.h"

#include "kit/ui/Application.h"

using namespace drovel;
using namespace drovel::test;

namespace {

struct HomeGoneCase {
    const char *name;
    const char *heldPath;
    // A plain function pointer, so the lambdas in the table can't capture anything; the home comes
    // in as the argument.
    void (*ask)(HomeBaseController &home);
};

class HomeGone : public HomeMenuFixture, public testing::WithParamInterface<HomeGoneCase> {};

TEST_P(HomeGone, TheOverlayStillComesDown)
{
    const HomeGoneCase &c = GetParam();
    settle(1);
    // The list of opened URLs is static and can hold entries from before, so the test compares
    // against this starting size.
    const qsizetype opened = kit::Application::openedURLs().size();
    ASSERT_TRUE(test::closeWhileHeld(
        sim, QString::fromLatin1(c.heldPath), [&] { c.ask(*home); },
        [&] {
            // The window lets go of its root controller before the stack is deleted, so it isn't
            // left pointing at a deleted object.
            window.setRootViewController(nullptr);
            delete stack;
        },
        home));
    kit::Clock::advance(1); // the overlay's delayed show
    kit::Dispatch::drainMain();
    // Without this the later wait could pass on an overlay that had never been shown.
    ASSERT_TRUE(ActivityIndicator::shared().isShowing()) << "the request raised the overlay";
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(waitUntil([] {
        kit::Dispatch::drainMain();
        return !ActivityIndicator::shared().isShowing();
    })) << "the overlay is left up";
    // Another tick gives a delayed show that is still pending its chance to fire; the overlay has
    // to stay down, not just dip once.
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_EQ(kit::Application::openedURLs().size(), opened) << "no mail for a home that has gone";
}

const HomeGoneCase homeGoneCases[] = {
    {"SupportMail", "get_support_email", [](HomeBaseController &home) { home.requestSupportEmail(); }},
    {"Scan", "scan_tasks", [](HomeBaseController &home) { home.scanTasks(QStringLiteral("PKG-001")); }},
};
INSTANTIATE_TEST_SUITE_P(Requests, HomeGone, testing::ValuesIn(homeGoneCases),
                         [](const testing::TestParamInfo<HomeGoneCase> &info) { return std::string(info.param.name); });

} // namespace
