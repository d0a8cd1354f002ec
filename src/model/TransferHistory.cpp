/*
 * Builds transfer records from the platform's JSON. The outer constructor reads the total and
 * makes one shared record from each object in the list, skipping entries of other kinds. A value
 * that cannot be read falls back to a default, so one incomplete record does not stop the rest
 * from loading.
 */
#include "model/TransferHistory.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {
namespace {

bool transferred(const QJsonValue &value, bool otherwise)
{
    if (value.isBool())
        return value.toBool();
    // Only exactly 1 counts as a transfer; 0 and 2 both give false.
    if (value.isDouble())
        return value.toDouble() == 1;
    if (value.isString()) {
        // Any text but "0" is a transfer, except the two that plainly say none: "false" in any case,
        // and nothing at all.
        const QString text = value.toString().trimmed();
        return !text.isEmpty() && text != QLatin1String("0") && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    // Reached for null, an array, an object or an absent key.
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
    // Without a list the records stay empty, while totalCount keeps what was read.
    if (const auto list = json::array(json, QStringLiteral("transfer_history")))
        for (const QJsonValue &entry : *list)
            if (entry.isObject())
                transactionsArray << std::make_shared<TransactionsHistory>(entry.toObject());
}

} // namespace drovel
