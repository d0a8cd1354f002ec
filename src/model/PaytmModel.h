#pragma once
#include "util/Money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

namespace drovel {

// The payout method the agent registered: 1 UPI, 2 bank account, 3 Paytm wallet (any other: none).
class PaytmModel {
public:
    explicit PaytmModel(const QJsonObject &json);

    QString beneficiaryAccount;
    QString beneficiaryEmail;
    QString beneficiaryIFSC;
    QString beneficiaryName;
    QString beneficiaryPhoneNo;
    QString beneficiaryVPA;
    qint64 transferMode = 0;
    qint64 entity_id = 0;
    qint64 entity_type = 0;
};

// One payout of the log: 1 successful, 2 pending, anything else failed.
class PaytmTransactionsHistory {
public:
    explicit PaytmTransactionsHistory(const QJsonObject &json);

    QString id;
    QString user_id;
    QString entity_id;
    QString entity_type;
    QString merchant_id;
    QString orderId;
    QString commissionAmount;
    Money amount;
    // UTC, "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" as sent.
    QString dateTimeOfTransaction;
    qint64 status = 0;
    QString jobId;
    QString statusMessage;
};

// A page of the payout log, with the number of entries of the whole period.
class PaytmTransactions {
public:
    explicit PaytmTransactions(const QJsonObject &json);

    qint64 totalCount = 0;
    QList<std::shared_ptr<PaytmTransactionsHistory>> transactionsArray;
};

} // namespace drovel
