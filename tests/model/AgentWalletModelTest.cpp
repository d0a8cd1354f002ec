// The wallet reply's records: counts and ids as numbers or texts, exact amounts, and lists that
// keep the transactions and their reference ids side by side.
#include "model/AgentWalletModel.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

TEST(AgentWalletModel, ReadsCountsAmountsAndLists)
{
    struct Case {
        QJsonValue count;
        qint64 expected;
    };
    // Number texts are read and fractions cut off, so 12.9 gives 12 and not 13; text that is no
    // number and null both give 0.
    for (const Case &c : QList<Case>{{QString("12"), 12}, {12.9, 12}, {QString("many"), 0}, {QJsonValue(), 0}})
        EXPECT_EQ(AgentWalletModel::initWithJSON({{"total_count", c.count}})->totalCount, c.expected);

    // One full transaction, one with an empty amount and no ids, and one that repeats the first's
    // reference id.
    const auto wallet = AgentWalletModel::initWithJSON(
        {{"transaction_history",
          QJsonArray{QJsonObject{{"id", "7"}, {"reference_id", "ORD-1"}, {"transaction_type", 2}, {"amount", "10.50"},
                                 {"creation_datetime", "2026-12-01T10:00:00.000Z"}, {"description", "Tip"}},
                     QJsonObject{{"amount", ""}, {"transaction_type", "1"}},
                     QJsonObject{{"reference_id", "ORD-1"}, {"amount", 1.005}}}},
         {"wallet_balance", QJsonArray{QJsonObject{{"wallet_type", 1}, {"wallet_balance", 0.1}, {"wallet_name", "Wallet"}}}}});
    ASSERT_EQ(wallet->transactionModel.size(), 3);
    // A missing reference id still takes its place as an empty text, and a repeated one is kept.
    // Index 2 therefore names the same transaction in both lists.
    EXPECT_EQ(wallet->referenceIdArray, (QStringList{"ORD-1", "", "ORD-1"}));
    const auto &first = *wallet->transactionModel[0];
    EXPECT_EQ(first.id, 7);
    EXPECT_EQ(first.transactionType, 2);
    // The exact text drops the trailing zero of "10.50".
    EXPECT_EQ(first.amount.text(), "10.5");
    EXPECT_EQ(first.dateOfTransaction, "2026-12-01T10:00:00.000Z");
    EXPECT_TRUE(wallet->transactionModel[1]->amount.isZero());
    // As a binary double 1.005 lies slightly below that value and would round to 1.00; reading it
    // as a decimal gives 1.01.
    EXPECT_EQ(wallet->transactionModel[2]->amount.displayText(), "1.01");
    ASSERT_EQ(wallet->walletModel.size(), 1);
    EXPECT_EQ(wallet->walletModel[0]->walletBalance.text(), "0.1");
    EXPECT_EQ(wallet->walletModel[0]->walletName, "Wallet");

    // A single dictionary where a list belongs leaves both lists empty; the balances still read.
    const auto single = AgentWalletModel::initWithJSON(
        {{"transaction_history", QJsonObject{{"id", 1}}},
         {"wallet_balance", QJsonArray{QJsonObject{{"wallet_type", "4"}, {"wallet_balance", "12.346"}}}}});
    EXPECT_TRUE(single->transactionModel.isEmpty());
    EXPECT_TRUE(single->referenceIdArray.isEmpty());
    EXPECT_EQ(single->walletModel[0]->walletType, 4);
    // Display rounds to two places, 12.346 to 12.35.
    EXPECT_EQ(single->walletModel[0]->walletBalance.displayText(), "12.35");
    // An empty reply still yields a wallet, with a zero count and empty lists.
    const auto empty = AgentWalletModel::initWithJSON({});
    EXPECT_EQ(empty->totalCount, 0);
    EXPECT_TRUE(empty->walletModel.isEmpty());
}

} // namespace
} // namespace drovel::test
