// Arbitrary bytes as the platform's answer for the agent's transfers to the payout account. Judged by
// the request layer, then read as the transfer list reads a page. Nothing may crash.
#include "FuzzEnvironment.h"

#include "model/TransferHistory.h"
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
        const drovel::FleetTransactions page(*reply);
        for (const auto &transfer : page.transactionsArray) {
            if (!transfer)
                __builtin_trap();
            (void)transfer->amount.displayText();
        }
    });
    return 0;
}
