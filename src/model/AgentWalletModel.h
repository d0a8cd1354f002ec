#pragma once
#include "util/Money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace drovel {

// One credit or debit of the agent's wallet.
class TransactionHistoryModel {
public:
    static std::shared_ptr<TransactionHistoryModel> initWithJSON(const QJsonObject &json);

    qint64 id = 0;
    QString referenceId;
    // 0 other, 1 debit, 2 credit.
    qint64 transactionType = 0;
    Money amount;
    QString descriptionOfTransation;
    QString remarks;
    // UTC, "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" as sent.
    QString dateOfTransaction;
    qint64 walletType = 0;
};

// One balance of the wallet: 1 the wallet, 2 the credits, 4 the hourly earnings.
class WalletBalanceModel {
public:
    static std::shared_ptr<WalletBalanceModel> initWithJSON(const QJsonObject &json);

    qint64 walletType = 0;
    Money walletBalance;
    QString walletName;
};

// The "data" of a wallet reply: the balances, a page of transactions and their reference ids
// (the same length and order, duplicates and empty ids kept).
class AgentWalletModel {
public:
    static std::shared_ptr<AgentWalletModel> initWithJSON(const QJsonObject &json);

    qint64 totalCount = 0;
    QList<std::shared_ptr<WalletBalanceModel>> walletModel;
    QList<std::shared_ptr<TransactionHistoryModel>> transactionModel;
    QStringList referenceIdArray;
};

} // namespace drovel
