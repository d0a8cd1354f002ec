// Arbitrary bytes as the platform's answer to a task's actions: its invoice, PDF, group, report,
// one-time code and removed notes. Judged by the request layer, then read as the detail screen
// reads them. Nothing may crash, and what the screen acts on keeps its promises.
#include "FuzzEnvironment.h"

#include "net/DetailReplies.h"
#include "widgets/InvoiceModel.h"
#include "net/NetworkingHelper.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using drovel::ActionAnswer;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // HTML, a list or nothing reaches the layer as no answer.
    const bool answered = doc.isObject();
    const QJsonObject reply = doc.object();
    (void)drovel::InvoiceModel::resultOf(answered, reply, drovel::TaskPtr());
    drovel::NetworkingHelper::handleResponse(answered, reply, [](bool success, const QJsonObject &judged) {
        const ActionAnswer a = ActionAnswer::read(success, judged);
        if (a.kind == ActionAnswer::Kind::accepted && a.status != 200)
            __builtin_trap();
        if (a.kind == ActionAnswer::Kind::sessionExpired && a.status != 101)
            __builtin_trap();
        const std::optional<QString> address = drovel::exportedPDFAddress(a);
        if (address && a.kind != ActionAnswer::Kind::accepted)
            __builtin_trap();
        const QList<drovel::TaskPtr> group = drovel::relatedTasks(a.data);
        if (group.size() > (a.data.isArray() ? a.data.toArray().size() : 0))
            __builtin_trap(); // a group never holds more tasks than it carried
        for (const drovel::TaskPtr &task : group)
            if (!task)
                __builtin_trap();
        (void)drovel::deletedDetailId(a.data);
        const drovel::JobReport report = drovel::JobReport::read(a.data.toObject());
        for (const auto &line : report.earnings + report.pricing)
            if (!line)
                __builtin_trap();
    });
    return 0;
}
