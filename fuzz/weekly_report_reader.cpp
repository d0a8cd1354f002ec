// Arbitrary bytes as the platform's weekly earnings report. Judged by the request layer, then read
// as the earnings screen reads it. Nothing may crash, and what the screen draws keeps its promises.
#include "FuzzEnvironment.h"

#include "earnings/EarningController.h"
#include "earnings/WeeklyReportReply.h"
#include "net/NetworkingHelper.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <limits>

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
        const std::optional<drovel::WeeklyReportReply> reply = drovel::WeeklyReportReply::read(judged);
        if (!reply)
            return;
        const QList<drovel::WEEK_REPORT> days = reply->weekReport.value_or(QList<drovel::WEEK_REPORT>());
        float maximum = 0;
        for (const drovel::WEEK_REPORT &day : days) {
            if (!day.hourlyEarningData)
                __builtin_trap(); // the reader always gives a day its hourly record
            const float raised = drovel::raisedMaximum(maximum, day.total);
            if (raised < maximum)
                __builtin_trap(); // a maximum only rises
            maximum = raised;
        }
        for (const drovel::WEEK_REPORT &day : days) {
            const float value = drovel::graphValue(day.total);
            if (value > 0 && !(value / maximum <= 1.0f))
                __builtin_trap(); // no bar stands above the graph
        }
        // The scale reads down from the maximum's whole part to no less than 0.
        qint64 above = std::numeric_limits<qint64>::max();
        for (int item = 0; item < 5; ++item) {
            bool whole = false;
            const qint64 mark = drovel::EarningController::scaleMark(maximum, item).toLongLong(&whole);
            if (!whole || mark < 0 || mark > above)
                __builtin_trap();
            above = mark;
        }
    });
    return 0;
}
