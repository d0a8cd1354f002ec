/*
 * Turns the JSON of a wallet reply into records. AgentWalletModel::initWithJSON is the entry: it
 * reads the total, then passes each element of the two lists to the reader of its own record type.
 * Every reader starts from a default record and fills it key by key through the small helpers at
 * the top. A field the helpers cannot read becomes zero or an empty text, so a record comes back
 * even for an empty object.
 */
#include "model/AgentWalletModel.h"

#include "util/JsonRead.h"

#include <QJsonArray>

namespace drovel {
namespace {

// A value numberOrText cannot give becomes 0, so callers cannot tell it from a 0 that was sent.
qint64 integer(const QJsonObject &json, const char *key)
{
    return json::numberOrText(json.value(QLatin1String(key))).value_or(0);
}

// A number or a decimal text, exactly; anything else (an empty text included) is zero.
Money amountOf(const QJsonObject &json, const char *key)
{
    return Money::fromJson(json.value(QLatin1String(key))).value_or(Money());
}

QString text(const QJsonObject &json, const char *key) { return json::text(json.value(QLatin1String(key))).value_or(QString()); }

// A list whose items are all dictionaries; none otherwise.
std::optional<QJsonArray> dictionaries(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QJsonArray list = value.toArray();
    // std::as_const keeps the loop on const iterators, so the shared array is not detached just to
    // be checked.
    for (const auto &element : std::as_const(list))
        if (!element.isObject())
            return std::nullopt;
    return list;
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
    // One element that is not an object drops the whole history: [{...}, 5] leaves both lists
    // empty, while totalCount keeps the number read above.
    if (const std::optional<QJsonArray> history = dictionaries(json, "transaction_history")) {
        record->referenceIdArray.reserve(history->size());
        record->transactionModel.reserve(history->size());
        for (const auto &entry : *history) {
            auto transaction = TransactionHistoryModel::initWithJSON(entry.toObject());
            // The id is taken before the move on the next line, which leaves the pointer null.
            // Appending to both lists in the same pass keeps their indexes matched.
            record->referenceIdArray << transaction->referenceId;
            record->transactionModel << std::move(transaction);
        }
    }
    // Checked apart from the history, so a refused history does not cost the balances.
    if (const std::optional<QJsonArray> balances = dictionaries(json, "wallet_balance"))
        for (const auto &entry : *balances)
            record->walletModel << WalletBalanceModel::initWithJSON(entry.toObject());
    return record;
}

} // namespace drovel
