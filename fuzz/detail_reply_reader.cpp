// Arbitrary bytes as the platform's answer to a task detail or a custom-field file: through the
// request layer's judging, then read as the detail screen reads the completion. Nothing may crash,
// and what the screen acts on keeps its promises: an answer read as a success carries the status the
// layer accepted, a failure a whole status.
#include "FuzzEnvironment.h"

#include "detail/ChangeJobStatusReply.h"
#include "net/DetailReplies.h"
#include "net/NetworkingHelper.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using drovel::FieldFileAnswer;
using drovel::NetworkingHelper;
using drovel::TaskDetailAnswer;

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
    // Without an application the layer answers at once, on this thread.
    NetworkingHelper::onTaskDetailAddReply(answered, reply,
                                           [](bool success, const QJsonObject &completion) {
                                               const TaskDetailAnswer a = TaskDetailAnswer::read(completion);
                                               if (success && !a.platform.accepted() && !a.platform.sessionExpired())
                                                   __builtin_trap();
                                               if (!success && !a.status)
                                                   __builtin_trap();
                                           },
                                           QStringLiteral("note"), QStringLiteral("2024-05-01 10:00:00"),
                                           QStringLiteral("text_added"), QString(), 4101);
    NetworkingHelper::onCustomFieldUploadReply(answered, reply,
                                               [](bool success, const QJsonObject &completion) {
                                                   const FieldFileAnswer a = FieldFileAnswer::read(completion);
                                                   if (success && a.platformStatus != 200)
                                                       __builtin_trap();
                                                   if (!success && !a.status)
                                                       __builtin_trap();
                                                   if (a.fieldIndex != 3)
                                                       __builtin_trap();
                                               },
                                               QStringLiteral("Photos"), 3, QStringLiteral("shot.jpg"), 4101, {});
    NetworkingHelper::onCustomFieldUpdateReply(answered, reply,
                                               [](bool success, const QJsonObject &completion) {
                                                   const FieldFileAnswer a = FieldFileAnswer::read(completion);
                                                   if (success && a.platformStatus != 200 && a.platformStatus != 101)
                                                       __builtin_trap();
                                                   if (a.fieldIndex != 2)
                                                       __builtin_trap();
                                               },
                                               QStringLiteral("sim://attachments/a.pdf"), 2, 4101);
    // A status chosen from the list: a success keeps the platform's own accepted status, a failure
    // always carries a whole status and a message to show.
    const drovel::ChangeJobStatusReply change = drovel::ChangeJobStatusReply::normalise(answered, reply);
    if (!change.success && (!change.reply.value(QStringLiteral("status")).isDouble()
                            || change.reply.value(QStringLiteral("message")).toString().isEmpty()))
        __builtin_trap();
    NetworkingHelper::onTaskDetailDeleteReply(answered, reply,
                                              [](bool success, const QJsonObject &completion) {
                                                  const int status = completion.value(QStringLiteral("response"))
                                                                         .toObject().value(QStringLiteral("status")).toInt(-1);
                                                  if (success && status != 200 && status != 101)
                                                      __builtin_trap();
                                                  if (!success && !completion.value(QStringLiteral("status")).isDouble())
                                                      __builtin_trap();
                                              },
                                              QStringLiteral("shot.jpg"), 4101);
    // A voice note's upload or removal answer: accepted only with the platform's 200.
    NetworkingHelper::onAttachmentFieldReply(answered, reply,
                                             [](bool success, const QJsonObject &completion) {
                                                 if (success && completion.value(QStringLiteral("status")).toInt(-1) != 200)
                                                     __builtin_trap();
                                             },
                                             QStringLiteral("Voice_Memo"), 4101);
    // The screen also reads completions it builds itself.
    (void)TaskDetailAnswer::read(reply);
    (void)FieldFileAnswer::read(reply);
    return 0;
}
