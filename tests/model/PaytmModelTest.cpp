// The payout method and payout log records: numbers and texts read either way, exact amounts, and a
// log page that a stray element leaves empty.
#include "model/PaytmModel.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

TEST(PaytmModel, ReadsTheRegisteredMethod)
{
    // The mode arrives as text and the account as a number; each is converted to the member's own
    // kind, and the account shows all its digits.
    const PaytmModel bank({{"transferMode", "2"}, {"beneficiaryAccount", 12345678}, {"beneficiaryIFSC", "HDFC0001"}});
    EXPECT_EQ(bank.transferMode, 2);
    EXPECT_EQ(bank.beneficiaryAccount, "12345678");
    EXPECT_TRUE(bank.beneficiaryVPA.isEmpty());
    // A text that is no number gives 0, and a fraction is cut, not rounded: 3.9 gives 3.
    EXPECT_EQ(PaytmModel({{"transferMode", "upi"}}).transferMode, 0);
    EXPECT_EQ(PaytmModel({{"transferMode", 3.9}}).transferMode, 3);
}

TEST(PaytmModel, ReadsTheLogPage)
{
    // job_id is a number and becomes text, but the numeric statusMessage is not converted and
    // reads as empty.
    const QJsonObject entry{{"job_id", 9876}, {"amount", "150.50"}, {"status", "1"},
                            {"creation_datetime", "2026-12-01T10:00:00.000Z"}, {"statusMessage", 5}};
    const PaytmTransactions page({{"total_count", "41"}, {"transaction_history", QJsonArray{entry, QJsonObject{{"amount", "abc"}}}}});
    EXPECT_EQ(page.totalCount, 41);
    ASSERT_EQ(page.transactionsArray.size(), 2);
    const PaytmTransactionsHistory &first = *page.transactionsArray[0];
    EXPECT_EQ(first.jobId, "9876");
    // Trailing zeros go but one decimal stays: "150.50" shows as "150.5" and 150 as "150.0".
    EXPECT_EQ(first.amount.displayText(), "150.5");
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.dateTimeOfTransaction, "2026-12-01T10:00:00.000Z");
    EXPECT_TRUE(first.statusMessage.isEmpty());
    // An unreadable amount counts as zero and the entry keeps its place.
    EXPECT_TRUE(page.transactionsArray[1]->amount.isZero());
    EXPECT_EQ(PaytmTransactionsHistory({{"amount", 150}}).amount.displayText(), "150.0");

    // One element that is no object empties the list, the good entry before it included. The total
    // is 0 because this page has no total_count.
    const PaytmTransactions spoiled({{"transaction_history", QJsonArray{entry, 3}}});
    EXPECT_TRUE(spoiled.transactionsArray.isEmpty());
    EXPECT_EQ(spoiled.totalCount, 0);
    EXPECT_TRUE(PaytmTransactions(QJsonObject()).transactionsArray.isEmpty());
}

} // namespace
} // namespace drovel::test
