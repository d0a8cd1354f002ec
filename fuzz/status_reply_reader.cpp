// Arbitrary bytes as the platform's answer to a status change: normalised, then the completion
// data read as the reply handling reads it. Nothing may crash, and the normaliser keeps its promises:
// a success is 101, 200 or 410 with the reply unchanged; a failure carries a whole status and a
// message.
#include "FuzzEnvironment.h"

#include "detail/ChangeJobStatusReply.h"
#include "model/FORMULA_FIELDS.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using drovel::ChangeJobStatusReply;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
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
    return 0;
}
