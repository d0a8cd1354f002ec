#include "model/TransferHistory.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {
namespace {

bool transferred(const QJsonValue &value, bool otherwise)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() == 1;
    if (value.isString()) {
        // Only a text that says yes: "false", "" or anything unknown is no transfer.
        const QString text = value.toString().trimmed();
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    return otherwise;
}

} // namespace

TransactionsHistory::TransactionsHistory(const QJsonObject &json)
{
    amount = Money::fromJson(json.value(QStringLiteral("amount"))).value_or(Money());
    dateTimeOfTransaction = json::text(json, QStringLiteral("creation_datetime")).value_or(QString());
    isTransferred = transferred(json.value(QStringLiteral("is_transfered")), false);
    jobId = json::textOrNumberAsText(json, QStringLiteral("job_id")).value_or(QString());
    currency = json::text(json, QStringLiteral("currency")).value_or(QString());
    reason = json::text(json, QStringLiteral("stripe_response")).value_or(QString());
}

FleetTransactions::FleetTransactions(const QJsonObject &json)
{
    totalCount = json::numberOrText(json, QStringLiteral("total_count")).value_or(0);
    if (const auto list = json::array(json, QStringLiteral("transfer_history")))
        for (const QJsonValue &entry : *list)
            if (entry.isObject())
                transactionsArray << std::make_shared<TransactionsHistory>(entry.toObject());
}

} // namespace drovel
