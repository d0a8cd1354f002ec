#include "model/AgentWalletModel.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {
namespace {

qint64 integer(const QJsonObject &json, const char *key)
{
    return json::numberOrText(json, QLatin1String(key)).value_or(0);
}

// A number or a decimal text, exactly; anything else (an empty text included) is zero.
Money amountOf(const QJsonObject &json, const char *key)
{
    return Money::fromJson(json.value(QLatin1String(key))).value_or(Money());
}

QString text(const QJsonObject &json, const char *key) { return json::text(json, QLatin1String(key)).value_or(QString()); }

// The dictionaries of a list; none unless the value is a list of them.
std::optional<QList<QJsonObject>> dictionaries(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects << element.toObject();
    }
    return objects;
}

} // namespace

std::shared_ptr<TransactionHistoryModel> TransactionHistoryModel::initWithJSON(const QJsonObject &json)
{
    auto record = std::make_shared<TransactionHistoryModel>();
    record->id = integer(json, "id");
    record->referenceId = text(json, "reference_id");
    record->transactionType = integer(json, "transaction_type");
    record->amount = amountOf(json, "amount");
    record->descriptionOfTransation = text(json, "description");
    record->remarks = text(json, "remarks");
    record->dateOfTransaction = text(json, "creation_datetime");
    record->walletType = integer(json, "wallet_type");
    return record;
}

std::shared_ptr<WalletBalanceModel> WalletBalanceModel::initWithJSON(const QJsonObject &json)
{
    auto record = std::make_shared<WalletBalanceModel>();
    record->walletType = integer(json, "wallet_type");
    record->walletBalance = amountOf(json, "wallet_balance");
    record->walletName = text(json, "wallet_name");
    return record;
}

std::shared_ptr<AgentWalletModel> AgentWalletModel::initWithJSON(const QJsonObject &json)
{
    auto record = std::make_shared<AgentWalletModel>();
    record->totalCount = integer(json, "total_count");
    if (const std::optional<QList<QJsonObject>> history = dictionaries(json, "transaction_history")) {
        for (const QJsonObject &entry : *history) {
            auto transaction = TransactionHistoryModel::initWithJSON(entry);
            record->referenceIdArray << transaction->referenceId;
            record->transactionModel << std::move(transaction);
        }
    }
    if (const std::optional<QList<QJsonObject>> balances = dictionaries(json, "wallet_balance"))
        for (const QJsonObject &entry : *balances)
            record->walletModel << WalletBalanceModel::initWithJSON(entry);
    return record;
}

} // namespace drovel
