// Arbitrary bytes as the platform's answer to a status change: normalised, then the completion
// data read as the reply handling reads it, its summary included. Nothing may crash, and the
// normaliser keeps its promises: a success is 101, 200 or 410 with the reply unchanged; a failure
// carries a whole status and a message.
#include "FuzzEnvironment.h"

#include "detail/ChangeJobStatusReply.h"
#include "net/DetailReplies.h"
#include "model/FORMULA_FIELDS.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <memory>

using drovel::ChangeJobStatusReply;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    // An agent whose fleet asks for rating comments, so the summary reads them.
    auto agent = std::make_shared<drovel::FleetInfoDetails>(QJsonObject());
    agent->rating_comments = 1;
    drovel::Singleton::shared().fleetDetails = agent;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // A body that is no JSON object reaches the normaliser as no answer.
    const bool answered = doc.isObject();
    const QJsonObject reply = doc.object();
    const ChangeJobStatusReply n = ChangeJobStatusReply::normalise(answered, reply);
    const qint64 status = n.reply.value(QStringLiteral("status")).toInteger(-1);
    if (n.success) {
        if (n.reply != reply || (status != 101 && status != 200 && status != 410))
            __builtin_trap();
    } else if (!n.reply.value(QStringLiteral("status")).isDouble()
               || n.reply.value(QStringLiteral("message")).toString().isEmpty()) {
        __builtin_trap();
    }
    const QJsonObject completion = reply.value(QStringLiteral("data")).toObject();
    for (const QString key : {QStringLiteral("formula_fields"), QStringLiteral("customer_formula_fields")})
        for (const QJsonValue &item : completion.value(key).toArray())
            (void)drovel::FORMULA_FIELDS::initFromJson(item.toObject());
    // A finished task's summary, as the status workflow reads it for the task it was sent for.
    drovel::TasksAssignedToDate task{QJsonObject()};
    const drovel::CompletionSummary summary = drovel::CompletionSummary::read(completion, &task);
    if (summary.rating != 0 && !completion.contains(QStringLiteral("is_rating_comment_enabled")))
        __builtin_trap(); // a rating is asked for only when the reply says so
    return 0;
}
