/*
 * Turns the loosely shaped JSON of two kinds of completion into plain structs, so that callers
 * compare optionals and strings instead of digging through objects. Each read function fills a
 * fresh struct in one pass and reports no error: a value that cannot be read stays absent or
 * becomes empty text. The platform's own status and message are kept apart from those of the
 * completion around them.
 */
#include "detail/DetailReplies.h"

#include "util/JsonRead.h"
#include "util/ReplyKeys.h"

#include <limits>

namespace drovel {

namespace {
QString textOf(const QJsonObject &o, const QString &key) { return json::text(o, key).value_or(QString()); }

// Accepts a whole number from 0 up to the largest int; anything else, such as -1, is absent, so
// the narrowing cast cannot overflow.
std::optional<int> indexOf(const QJsonObject &o, const QString &key)
{
    const std::optional<qint64> value = json::wholeNumber(o, key);
    if (!value || *value < 0 || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}
} // namespace

TaskDetailAnswer TaskDetailAnswer::read(const QJsonObject &completion)
{
    TaskDetailAnswer a;
    // An empty object stands in when the answer is absent, so the platform reads below need no
    // check of their own.
    const QJsonObject platform = json::object(completion, QStringLiteral("responseData")).value_or(QJsonObject());
    a.platformStatus = json::wholeNumber(platform, replyKey::status);
    a.platformMessage = textOf(platform, replyKey::message);
    a.status = json::wholeNumber(completion, replyKey::status);
    a.message = textOf(completion, replyKey::message);
    a.type = textOf(completion, QStringLiteral("type"));
    a.text = textOf(completion, QStringLiteral("text"));
    a.timeStamp = textOf(completion, QStringLiteral("timeStamp"));
    a.imagePath = textOf(completion, QStringLiteral("imagePath"));
    a.jobId = json::wholeNumber(completion, QStringLiteral("jobId"));
    a.data = json::object(platform, QStringLiteral("data"));
    if (a.data)
        a.insertedID = json::wholeNumber(*a.data, QStringLiteral("insertedID"));
    return a;
}

FieldFileAnswer FieldFileAnswer::read(const QJsonObject &completion)
{
    FieldFileAnswer a;
    a.status = json::wholeNumber(completion, replyKey::status);
    a.message = textOf(completion, replyKey::message);
    // An object under "response" wins over one under "json"; with neither, both platform values
    // stay unset.
    const std::optional<QJsonObject> platform = json::object(completion, QStringLiteral("response"))
                                                    ? json::object(completion, QStringLiteral("response"))
                                                    : json::object(completion, QStringLiteral("json"));
    if (platform) {
        a.platformStatus = json::wholeNumber(*platform, replyKey::status);
        a.platformMessage = textOf(*platform, replyKey::message);
    }
    // The key is chosen by its presence, not by whether it can be read: a "collectionIndex"
    // holding text gives no index, even when "Index" holds a number.
    a.fieldIndex = completion.contains(QStringLiteral("collectionIndex")) ? indexOf(completion, QStringLiteral("collectionIndex"))
                                                                          : indexOf(completion, QStringLiteral("Index"));
    a.imagePath = textOf(completion, QStringLiteral("imagePath"));
    a.jobId = json::wholeNumber(completion, QStringLiteral("jobId"));
    return a;
}

} // namespace drovel
