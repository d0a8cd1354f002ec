// Arbitrary bytes as the platform's answer for the agent's wallet. Judged by the request layer, then
// read as the wallet screen reads it: the balances and a page of transactions with their reference
// ids. Nothing may crash, and the record keeps its promises.
#include "FuzzEnvironment.h"

#include "model/AgentWalletModel.h"
#include "net/NetworkingHelper.h"
#include "util/JsonRead.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    drovel::NetworkingHelper::handleResponse(doc.isObject(), doc.object(), [](bool, const QJsonObject &judged) {
        const std::optional<QJsonObject> reply = drovel::json::object(judged, QStringLiteral("data"));
        if (!reply)
            return;
        const auto wallet = drovel::AgentWalletModel::initWithJSON(*reply);
        if (wallet->referenceIdArray.size() != wallet->transactionModel.size())
            __builtin_trap(); // one reference id per transaction, in the same order
        for (const auto &transaction : wallet->transactionModel) {
            if (!transaction)
                __builtin_trap();
            (void)transaction->amount.displayText();
        }
        for (const auto &balance : wallet->walletModel) {
            if (!balance)
                __builtin_trap();
            (void)balance->walletBalance.displayText();
        }
    });
    return 0;
}
