// Agent B signs in on the device after agent A: whichever way A's session ended, nothing of A's
// is left in the session's state for B's screens to show or send.
#include "EntryFixture.h"

#include "create/CreateTaskModel.h"
#include "entry/SessionStore.h"
#include "model/AgentWalletModel.h"
#include "model/AvailabilityDay.h"
#include "model/PaytmModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"

#include <QJsonArray>

using namespace drovel;
using namespace drovel::test;

namespace {

// workAsAgentA fills the session's fields and the test below checks them one by one. The two lists
// have to be kept in step: a field checked but never filled would pass without proving anything.
class AgentChange : public EntryTest {
protected:
    // Signs in through SessionStore rather than by setting the singleton's details by hand, so
    // whatever storing a session does to the shared state is part of what is tested.
    static void signIn(qint64 fleetId)
    {
        SessionStore::storeSession(std::make_shared<FleetInfoDetails>(agentJson(fleetId, 1)));
    }

    // What agent A's screens leave in the session while A works.
    static void workAsAgentA()
    {
        auto &s = Singleton::shared();
        // One task is held by the three selections, the related list and the unsuccessful jobs.
        // They share ownership, so clearing one holder leaves the others holding it, and each is
        // checked separately.
        auto task = std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", 4711}});
        s.selectedTaskDetails = task;
        s.selectedPickupJobDetails = task;
        s.selectedDeliveryJobDetails = task;
        s.selectedTaskRelatedArray = QList<TaskPtr>{task};
        s.paytmDataModel = std::make_shared<PaytmModel>(QJsonObject{{"beneficiaryAccount", "000111222333"},
                                                                    {"beneficiaryIFSC", "HDFC0000123"},
                                                                    {"beneficiaryPhoneNo", "9876543210"},
                                                                    {"transferMode", 2}});
        // ASSERT returns only from this helper. On a mismatch the remaining fields stay unfilled
        // while the test body carries on, with the failure recorded.
        ASSERT_EQ(s.paytmDataModel->beneficiaryIFSC, "HDFC0000123") << "the fixture reads as the platform's reply";
        s.agentWalletModel = AgentWalletModel::initWithJSON(QJsonObject{{"wallet", QJsonArray{}}});
        s.walletDict[QStringLiteral("credit")] = true;
        s.transactionDict[QStringLiteral("debit")] = true;
        s.walletType = WalletType::credit;
        s.transactionType = TransactionType::debit;
        s.onlySearchFromWalletId = true;
        s.isFilterOfAgentWalletApplied = true;
        s.searchedTextForWallet = QStringLiteral("ref-A");
        s.searchedText = QStringLiteral("Customer A");
        s.capacityDataModel = CapacityModel::initWithJSON(QJsonObject{{"total_capacity", 4}});
        s.availabilityData = {std::make_shared<AvailabilityDay>(QJsonObject{{"date", "2026-03-02"}})};
        s.createTaskArray = {std::make_shared<CreateTaskModel>()};
        // Both subscripts insert what is absent, so this creates the entry for 0 and, inside it,
        // the list for "rel-A".
        s.allUnsuccessfulJob[0][QStringLiteral("rel-A")] = {task};
        s.arrayForArrived = {4711};
        s.pushDataOfMurmo = {{QStringLiteral("murmo"), QStringLiteral("chat of A")}};
        // This one lives in NetworkingHelper and not in Singleton, so resetting the singleton
        // alone would leave it behind.
        NetworkingHelper::shared().polylines = QJsonArray{QStringLiteral("route of A")};
    }
};

} // namespace

TEST_F(AgentChange, NothingOfTheFirstAgentIsLeftForTheNext)
{
    // Both ways of ending a session run in one test, one after the other in the same process. The
    // name is added to each failure message to tell which of them left something.
    const std::pair<const char *, std::function<void()>> ends[] = {
        {"the platform's 101", [] { SessionStore::endExpiredSession(); }},
        {"a confirmed log-out", [] { Auxillary::clearUserSession(Auxillary::SessionEnd::loggedOut); }},
    };
    for (const auto &[how, end] : ends) {
        signIn(77);
        workAsAgentA();
        end();
        // The checks come after B's sign-in, so they judge the end of A's session and the start of
        // B's together; either step may be the one that empties a field.
        signIn(78);

        const auto &s = Singleton::shared();
        // Confirms that B is really signed in before any absence is judged; a null details pointer
        // would crash here.
        ASSERT_EQ(s.fleetDetails->fleetId, 78) << how;
        EXPECT_FALSE(s.selectedTaskDetails) << how;
        EXPECT_FALSE(s.selectedPickupJobDetails) << how;
        EXPECT_FALSE(s.selectedDeliveryJobDetails) << how;
        // The list is optional, and both unset and empty count as cleared.
        EXPECT_TRUE(!s.selectedTaskRelatedArray || s.selectedTaskRelatedArray->isEmpty()) << how;
        EXPECT_FALSE(s.paytmDataModel) << how << ": the bank form would show A's account";
        EXPECT_FALSE(s.agentWalletModel) << how;
        // The maps are compared whole. An emptied map would fail as surely as a leftover true: the
        // reset state holds every key with false, so "credit", set to true by A, must be back at
        // false.
        EXPECT_EQ(s.walletDict, (QMap<QString, bool>{{"credit", false}, {"wallet", false}, {"hourly", false}})) << how;
        EXPECT_EQ(s.transactionDict, (QMap<QString, bool>{{"credit", false}, {"debit", false}})) << how;
        EXPECT_EQ(s.walletType, WalletType::none) << how;
        EXPECT_EQ(s.transactionType, TransactionType::none) << how;
        EXPECT_FALSE(s.onlySearchFromWalletId) << how;
        EXPECT_FALSE(s.isFilterOfAgentWalletApplied) << how;
        EXPECT_TRUE(s.searchedTextForWallet.isEmpty()) << how;
        EXPECT_TRUE(s.searchedText.isEmpty()) << how;
        EXPECT_FALSE(s.capacityDataModel) << how;
        EXPECT_TRUE(s.availabilityData.isEmpty()) << how;
        EXPECT_TRUE(s.createTaskArray.isEmpty()) << how;
        EXPECT_TRUE(s.allUnsuccessfulJob.isEmpty()) << how;
        EXPECT_TRUE(s.arrayForArrived.isEmpty()) << how;
        EXPECT_TRUE(s.pushDataOfMurmo.isEmpty()) << how;
        // The optional itself must be unset; an empty array would still fail.
        EXPECT_FALSE(NetworkingHelper::shared().polylines) << how;
    }
}
