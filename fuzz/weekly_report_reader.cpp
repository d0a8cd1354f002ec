// Arbitrary bytes as the platform's weekly earnings report. Judged by the request layer, then read
// as the earnings screen reads it. Nothing may crash, and what the screen draws keeps its promises.
#include "FuzzEnvironment.h"

#include "earnings/EarningController.h"
#include "earnings/WeeklyReportReply.h"
#include "net/NetworkingHelper.h"

#include <QByteArray>
#include <QJsonDocument>
#include <algorithm>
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
        // The scale reads down in whole numbers from the maximum's whole part to 0, however large.
        double above = std::numeric_limits<double>::infinity();
        for (int item = 0; item < 5; ++item) {
            const QString text = drovel::EarningController::scaleMark(maximum, item);
            bool number = false;
            const double mark = text.toDouble(&number);
            const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
            if (!number || !digits || mark > above || (item == 4 && mark != 0))
                __builtin_trap();
            above = mark;
        }
    });
    return 0;
}
