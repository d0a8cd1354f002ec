// Wallet replies that come after their screen has gone: what the session keeps from them is kept,
// the overlay they raised comes down, and a photo written for a closed payout form is not left behind.
#include "support/HeldReply.h"
#include "support/SimScreenFixture.h"
#include "support/TestEnvironment.h"

#include "model/AgentWalletModel.h"
#include "model/PaytmModel.h"
#include "net/APIPaths.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionEpoch.h"
#include "state/Singleton.h"
#include "state/StripeDetails.h"
#include "wallet/AgentWalletController.h"
#include "wallet/BankDetails.h"
#include "wallet/PaymentTypeViewController.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/ui/Storyboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>

namespace drovel::test {
namespace {

// Base for tests in which a reply outlives its screen. It clears the wallet state that lives
// outside the fixture and gives the tests a wait long enough for an overlay to have appeared if
// one were still pending.
class WalletScreenGone : public SimScreenFixture {
protected:
    void TearDown() override
    {
        // Both are process-wide, so without this a later test would start with this one's wallet
        // and payout method.
        AgentWalletController::resetWalletState();
        Singleton::shared().paytmDataModel.reset();
        SimScreenFixture::TearDown();
    }
    // Lets the held answer land on the main thread, and the overlay's delayed show fall due.
    static void answerLands()
    {
        pause();
        // Twice the delay makes a show that is still pending fall due. Checked any earlier, an
        // overlay could look lowered merely because it had not come up yet.
        advance(ActivityIndicator::showDelay * 2);
        settle();
    }
    static bool overlayShowing() { return ActivityIndicator::shared().isShowing(); }
};

// Builds a successful wallet reply with one balance and one history row. Only the reference
// varies, so it tells which of two replies the session holds.
QJsonObject walletWithReference(const QString &reference)
{
    const QJsonObject row{{"reference_id", reference}, {"transaction_type", 1}, {"amount", 5},
                          {"creation_datetime", "2026-12-16T09:30:00.000Z"}};
    return {{"status", 200}, {"message", "ok"},
            {"data", QJsonObject{{"wallet_balance", QJsonArray{QJsonObject{{"wallet_type", 1}, {"wallet_balance", 5}}}},
                                 {"transaction_history", QJsonArray{row}}}}};
}

TEST_F(WalletScreenGone, TheWalletTheSessionWasSentIsKept)
{
    sim.setReply(api::agentWallet, sim::SimReply::json(walletWithReference("EARLY")));
    QPointer<AgentWalletController> screen(qobject_cast<AgentWalletController *>(push(AgentWalletController::identifier)));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settle([] { return Singleton::shared().agentWalletModel != nullptr; }));

    // The route changes only after EARLY has been stored, so the fetch held below is the one
    // answered with LATE.
    sim.setReply(api::agentWallet, sim::SimReply::json(walletWithReference("LATE")));
    ASSERT_TRUE(closeWhileHeld(
        sim, api::agentWallet, [&] { screen->fetchAgentWallet(false); }, [&] { nav->popViewController(false); }, screen));
    // Shows that the held reply has not landed yet. LATE can then reach the session only after the
    // controller has been popped.
    ASSERT_EQ(Singleton::shared().agentWalletModel->transactionModel.first()->referenceId, "EARLY");
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settle([] {
        // The condition may be tried before the reply is stored, so null and size are checked
        // before first() is called.
        const auto wallet = Singleton::shared().agentWalletModel;
        return wallet && wallet->transactionModel.size() == 1 && wallet->transactionModel.first()->referenceId == "LATE";
    })) << "the wallet the platform sent is not the session's";
}

// The payout-method screen's three requests, each answered after the screen has gone.
struct PayoutGoneCase {
    const char *name;
    // The route whose answer is withheld until the screen has closed. The request that ask starts
    // must go to this same route, or nothing would be held.
    QString heldPath;
    std::function<void(PaymentTypeViewController &)> ask;
    // The method the platform sends in the late answer, when it is asked for.
    QJsonObject methodThen;
    qint64 transferMode; // the agent's afterwards
    QString account;      // the session method's afterwards
};

class PayoutMethodsGone : public WalletScreenGone, public testing::WithParamInterface<PayoutGoneCase> {};

TEST_P(PayoutMethodsGone, SettleTheOverlayAndTheSession)
{
    const PayoutGoneCase &c = GetParam();
    // The method the screen opens with. Mode 2 and this account are also what the TheLog case
    // expects to find untouched at the end.
    const QJsonObject registered{{"transferMode", 2}, {"beneficiaryAccount", "000123456789"},
                                 {"beneficiaryIFSC", "HDFC0001234"}, {"beneficiaryPhoneNo", "9876543210"}};
    sim.setReply(api::getPaytmDetails, sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", registered}}));
    QPointer<PaymentTypeViewController> screen(
        qobject_cast<PaymentTypeViewController *>(push(PaymentTypeViewController::identifier)));
    ASSERT_TRUE(screen);
    // Waits for both the method and the log request of the opening screen, so that neither is
    // mistaken for the request held later.
    ASSERT_TRUE(settle([&] { return screen->selectedCheckBox == 1 && !sim.requests(api::getPaytmTransactionLogs).isEmpty(); }));
    pause();
    advance(PaymentTypeViewController::pagingGuard + 0.1); // the log's guard lapses
    settle();
    // With the overlay down here, one found up at the end can only come from the held request.
    ASSERT_FALSE(overlayShowing());

    // Replaced after the opening load, so only the late answer carries the new method. Cases with
    // an empty methodThen keep the first reply.
    if (!c.methodThen.isEmpty())
        sim.setReply(api::getPaytmDetails, sim::SimReply::json({{"status", 200}, {"message", "ok"}, {"data", c.methodThen}}));
    ASSERT_TRUE(closeWhileHeld(sim, c.heldPath, [&] { c.ask(*screen); }, [&] { nav->popViewController(false); }, screen));
    sim.answerHeldAsRoutes();
    answerLands();
    EXPECT_FALSE(overlayShowing()) << "the overlay is left up";
    EXPECT_EQ(Singleton::shared().fleetDetails->paytm_transfer_mode, c.transferMode);
    // The deletion case needs this too: the session still has a model afterwards, with an empty
    // account, rather than a null pointer.
    ASSERT_TRUE(Singleton::shared().paytmDataModel);
    EXPECT_EQ(Singleton::shared().paytmDataModel->beneficiaryAccount, c.account);
}

// A late log leaves mode 2 and the account alone. A late method replaces both: mode becomes 3, and
// the account is empty because that reply carries none. A late deletion sets the mode to -1 and
// empties the account.
const PayoutGoneCase payoutGoneCases[] = {
    {"TheLog", api::getPaytmTransactionLogs, [](PaymentTypeViewController &s) { s.fetchTransactionLogs(); }, {}, 2,
     "000123456789"},
    {"TheRegisteredMethod", api::getPaytmDetails, [](PaymentTypeViewController &s) { s.fetchPaytmDetails(); },
     QJsonObject{{"transferMode", 3}, {"beneficiaryName", "Asha"}, {"beneficiaryPhoneNo", "55501000"}}, 3, ""},
    {"ADeletion", api::deletePaytmAccount, [](PaymentTypeViewController &s) { s.clearAction(); }, {}, -1, ""},
};
// The name becomes the last part of the test's name, as in SettleTheOverlayAndTheSession/TheLog,
// so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, PayoutMethodsGone, testing::ValuesIn(payoutGoneCases),
                         [](const testing::TestParamInfo<PayoutGoneCase> &info) { return std::string(info.param.name); });

// The photo is encoded and written on a worker; a payout form closed meanwhile never names it.
TEST_F(WalletScreenGone, APhotoWrittenForAClosedPayoutFormIsRemoved)
{
    agent->stripeDetails = std::make_shared<StripeDetails>();
    agent->stripeDetails->country = "CA";
    agent->stripeDetails->currency = "USD";
    QPointer<BankDetails> screen(qobject_cast<BankDetails *>(push(BankDetails::identifier)));
    ASSERT_TRUE(screen);
    pause();
    // The file name serves only to obtain a path, whose directory is the one to watch.
    const QDir folder(QFileInfo(Singleton::agentFilePath(QStringLiteral("probe"))).absolutePath());
    const auto photos = [&] { return folder.entryList({QStringLiteral("*-photo.jpeg")}, QDir::Files); };
    // Compared with later listings instead of expecting an empty folder, so photos already there
    // do not matter.
    const QStringList before = photos();

    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    screen->acceptPickedImage(photo);
    // Closed before the main thread hears from the worker.
    closeTopScreen(*nav);
    // The form must be destroyed, not just off the stack, before the worker's result reaches the
    // main thread.
    ASSERT_FALSE(screen);
    // Blocks without running main-thread events: the file gets written, but its completion is not
    // handled yet. The next check then proves there is a photo to remove, so the last comparison
    // cannot pass for want of one.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_NE(photos(), before) << "the worker wrote no photo";
    answerLands();
    EXPECT_EQ(photos(), before) << "the photo is left in the agent's folder";
    EXPECT_FALSE(overlayShowing());
}

// The photo's overlay goes with its encoding, whether the form takes the photo, has closed, or the
// session has ended before the photo came back.
TEST_F(WalletScreenGone, APhotosOverlayComesDownHoweverItsEncodingEnds)
{
    agent->stripeDetails = std::make_shared<StripeDetails>();
    agent->stripeDetails->country = "CA";
    agent->stripeDetails->currency = "USD";
    enum class End { taken, formClosed, sessionEnded };
    for (const End end : {End::taken, End::formClosed, End::sessionEnded}) {
        // A failure prints the ending as a number: 0 taken, 1 form closed, 2 session ended.
        SCOPED_TRACE(int(end));
        QPointer<BankDetails> screen(qobject_cast<BankDetails *>(push(BankDetails::identifier)));
        ASSERT_TRUE(screen);
        pause();
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        screen->acceptPickedImage(photo);
        if (end == End::formClosed) {
            closeTopScreen(*nav);
            ASSERT_FALSE(screen);
        }
        QThreadPool::globalInstance()->waitForDone();
        // The epoch moves after the encoding has finished but before the main thread handles it,
        // so the photo comes back to a later session than it was picked in.
        if (end == End::sessionEnded)
            SessionEpoch::advance();
        answerLands();
        // A closed form leaves the pointer null, so it is tested first. The form that outlives its
        // session must have no document either.
        EXPECT_EQ(screen && !screen->registerBankDetails.documentURL.isEmpty(), end == End::taken);
        EXPECT_FALSE(overlayShowing()) << "the overlay is left up";
        // A closed form has already left the stack, and popping again would act on the screen
        // beneath it.
        if (screen)
            nav->popViewController(false);
        settle();
    }
}

} // namespace
} // namespace drovel::test
