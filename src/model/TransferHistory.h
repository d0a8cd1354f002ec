#pragma once
#include "util/Money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

namespace drovel {

// One transfer to the agent's payout account.
class TransactionsHistory {
public:
    explicit TransactionsHistory(const QJsonObject &json);

    Money amount;
    // UTC, "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" as sent.
    QString dateTimeOfTransaction;
    bool isTransferred = false;
    QString jobId;
    QString currency;
    // The payment provider's answer when the transfer did not go through.
    QString reason;
};

// The transfers loaded so far, with the number the platform holds.
class FleetTransactions {
public:
    explicit FleetTransactions(const QJsonObject &json);

    qint64 totalCount = 0;
    QList<std::shared_ptr<TransactionsHistory>> transactionsArray;
    static constexpr int limit = 7;
};

} // namespace drovel
