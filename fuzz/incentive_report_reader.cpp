// Arbitrary bytes as the platform's incentive report. Judged by the request layer, then read as the
// incentives screen reads it: the report, the reached step and the next goal. Nothing may crash.
#include "FuzzEnvironment.h"

#include "earnings/IncentiveReport.h"
#include "net/NetworkingHelper.h"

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
        const std::optional<drovel::IncentiveReport> report = drovel::IncentiveReport::read(judged);
        if (!report)
            return;
        const QList<QJsonObject> targets = report->targets.value_or(QList<QJsonObject>());
        const std::optional<int> reached = drovel::reachedIncentiveStep(targets, report->completed);
        if (reached && (*reached < 0 || *reached >= targets.size()))
            __builtin_trap(); // a reached step is one of the targets
        const drovel::IncentiveGoal goal = drovel::nextIncentiveGoal(targets, report->completed);
        (void)drovel::incentiveText::neededTasks(goal.needed);
        (void)drovel::incentiveText::bonus(report->currency, goal.bonus);
        for (const QJsonObject &row : report->weeklyReport.value_or(QList<QJsonObject>()))
            (void)drovel::incentiveText::historyTasks(row.value(QStringLiteral("task_completed_today")));
    });
    return 0;
}
