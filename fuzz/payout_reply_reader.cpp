// Arbitrary bytes as the platform's answers about payouts: the payout account with what the provider
// still needs and its status, the registered payout method and the payout log. Judged by the request
// layer, then read as the payout screens read them. Nothing may crash, and the records keep their
// promises.
#include "FuzzEnvironment.h"

#include "model/PaytmModel.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "wallet/BankDataModel.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    // A signed-in agent, so the account's status has a profile to go to.
    drovel::Singleton::shared().fleetDetails = std::make_shared<drovel::FleetInfoDetails>(QJsonObject());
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
        const auto account = drovel::BankDataModel::initWithJSON(*reply);
        for (const drovel::BankDetailsType section : account->mandatorySections)
            if (!account->sectionsArray.contains(section))
                __builtin_trap(); // a section the provider needs is one the form shows
        (void)drovel::BankDetailsModel::initWithJSON(account->bankDetails);
        const drovel::PaytmModel method(*reply);
        (void)method;
        const drovel::PaytmTransactions log(*reply);
        for (const auto &entry : log.transactionsArray) {
            if (!entry)
                __builtin_trap();
            (void)entry->amount.displayText();
        }
    });
    return 0;
}
