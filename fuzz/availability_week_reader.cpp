// Arbitrary bytes as the platform's week availability, capacity or month task counts reply. Judged
// by the request layer, then read as the week screen, the capacity card and the task calendar read
// them, and every dot of the grid asked for its slot. Nothing may crash.
#include "FuzzEnvironment.h"

#include "availability/AvailabilityModel.h"
#include "model/AvailabilityDay.h"
#include "model/MonthTasksList.h"
#include "util/AuxillaryDates.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"

#include <QByteArray>
#include <QJsonArray>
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
        for (const QJsonValue &element : judged.value(QStringLiteral("data")).toArray())
            if (element.isObject())
                (void)drovel::CapacityModel::initWithJSON(element.toObject());
        const QList<drovel::MonthTasksListPtr> month = drovel::monthTasksFromReply(judged);
        for (const QString &day : drovel::Auxillary::taskDaysOfMonth(month))
            if (day.toInt() < 1 || day.toInt() > 31)
                __builtin_trap(); // a task day is a day of a month
        const std::optional<drovel::AvailabilityWeekReply> week = drovel::AvailabilityWeekReply::read(judged);
        if (!week)
            return;
        drovel::Singleton::shared().availabilityData = week->days;
        const drovel::AvailabilityModel model;
        const int dayCount = int(std::min<qint64>(week->dayLimit.value_or(0), 60));
        for (int item = 0; dayCount > 0 && item < dayCount * 24; ++item)
            for (int dot = 0; dot < 4; ++dot)
                (void)model.gridSlotStatus(item, dayCount, 4, dot);
        const QJsonArray body = model.calendarInformation({0, 1, 95, 500}, 0);
        for (const QJsonValue &entry : body) {
            const int sent = entry.toObject().value(QStringLiteral("available_status")).toInt();
            if (sent < 0 || sent > 2)
                __builtin_trap(); // the platform is sent only 0, 1 or 2
        }
        drovel::Singleton::shared().availabilityData.clear();
    });
    return 0;
}
