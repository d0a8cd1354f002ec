/*
 * Builds payout records from JSON objects, reading values leniently: a value that cannot be read
 * becomes an empty text, 0 or a default Money instead of failing the record. PaytmTransactions
 * reads a page and makes one PaytmTransactionsHistory for each element of its list. The list is
 * the strict part, being taken whole or left empty.
 */
#include "model/PaytmModel.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {
namespace {

// A text as sent, or a number as its decimal text.
QString textOf(const QJsonObject &json, const char *key)
{
    // Absent and empty look the same to callers, since both come out as an empty text.
    return json::textOrNumberAsText(json.value(QLatin1String(key))).value_or(QString());
}

QString onlyText(const QJsonObject &json, const char *key) { return json::text(json.value(QLatin1String(key))).value_or(QString()); }

qint64 integer(const QJsonObject &json, const char *key) { return json::numberOrText(json.value(QLatin1String(key))).value_or(0); }

} // namespace

PaytmModel::PaytmModel(const QJsonObject &json)
    : beneficiaryAccount(textOf(json, "beneficiaryAccount")), beneficiaryEmail(textOf(json, "beneficiaryEmail")),
      beneficiaryIFSC(textOf(json, "beneficiaryIFSC")), beneficiaryName(textOf(json, "beneficiaryName")),
      beneficiaryPhoneNo(textOf(json, "beneficiaryPhoneNo")), beneficiaryVPA(textOf(json, "beneficiaryVPA")),
      transferMode(integer(json, "transferMode")), entity_id(integer(json, "entity_id")),
      entity_type(integer(json, "entity_type"))
{
}

// Some reply keys differ from the member names: dateTimeOfTransaction comes from
// "creation_datetime" and jobId from "job_id". An unreadable status becomes 0, which falls among
// the failed ones.
PaytmTransactionsHistory::PaytmTransactionsHistory(const QJsonObject &json)
    : id(textOf(json, "id")), user_id(textOf(json, "user_id")), entity_id(textOf(json, "entity_id")),
      entity_type(textOf(json, "entity_type")), merchant_id(textOf(json, "merchant_id")), orderId(textOf(json, "orderId")),
      commissionAmount(textOf(json, "commissionAmount")),
      amount(Money::fromJson(json.value(QStringLiteral("amount"))).value_or(Money())),
      dateTimeOfTransaction(onlyText(json, "creation_datetime")), status(integer(json, "status")),
      jobId(textOf(json, "job_id")), statusMessage(onlyText(json, "statusMessage"))
{
}

// The total is set before the list is looked at, so it survives both early returns: a page can
// report 40 entries and still hold none.
PaytmTransactions::PaytmTransactions(const QJsonObject &json) : totalCount(integer(json, "total_count"))
{
    const QJsonValue history = json.value(QStringLiteral("transaction_history"));
    if (!history.isArray())
        return;
    // Entries gather in a local list and move to the member after the last element passes, so a
    // bad third element does not leave the first two behind.
    QList<std::shared_ptr<PaytmTransactionsHistory>> entries;
    for (const QJsonValue &element : history.toArray()) {
        // One element that is no object spoils the page.
        if (!element.isObject())
            return;
        entries << std::make_shared<PaytmTransactionsHistory>(element.toObject());
    }
    transactionsArray = std::move(entries);
}

} // namespace drovel
