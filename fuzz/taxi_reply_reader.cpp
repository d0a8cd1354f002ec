// Arbitrary bytes as the answers a taxi ride reads: the ride's status change, normalised as the ride
// screen hears it, and a directions reply of either service, read into the step the map takes (and
// a line to draw decoded). Nothing may crash; a status answer keeps the ride's promises: a success
// is 101, 200 or 410 with the reply unchanged, a failure carries a whole status and a message.
#include "FuzzEnvironment.h"

#include "model/TaskDataModel.h"
#include "taxi/RideRoute.h"
#include "taxi/TaxiModel.h"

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
    const QJsonObject reply = doc.object();

    const auto [success, heard] = drovel::TaxiModel::handleChangeJobStatusReply(doc.isObject(), reply);
    const qint64 status = heard.value(QStringLiteral("status")).toInteger(-1);
    if (success) {
        if (heard != reply || (status != 101 && status != 200 && status != 410))
            __builtin_trap();
    } else if (!heard.value(QStringLiteral("status")).isDouble()
               || heard.value(QStringLiteral("message")).toString().isEmpty()) {
        __builtin_trap();
    }

    for (const drovel::RideRoute &route : {drovel::RideRoute::fromMakerReply(reply), drovel::RideRoute::fromGoogleReply(reply)}) {
        if (route.step != drovel::RideRoute::Step::draw && !route.points.isEmpty())
            __builtin_trap();
        if (route.step == drovel::RideRoute::Step::draw)
            (void)drovel::TaskDataModel::decodePolylinePath(route.points, 1e5);
    }
    return 0;
}
