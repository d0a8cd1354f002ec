/*
 * Rewrites a JSON reply so that shown texts get a prefix and shown numbers become one value.
 * markedReply() parses the body, and marked() walks it down to the single values, where
 * structural() decides by key which stay. A body that is not a JSON object is returned as it came.
 */
#include "SimReplyMark.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace drovel::sim {
namespace {

// The keys whose values the app reads to find, order or place a row rather than to show it.
bool structural(const QString &key)
{
    // Words count only between underscores or at the ends: "job_id" matches, "paid" does not.
    // "jobId" has no underscore and is caught by its ending below.
    static const QRegularExpression words(
        QStringLiteral("(^|_)(id|ids|status|type|flag|code|lat|latitude|lng|long|longitude|offset|limit|count|page|pages|"
                       "version|timezone|time|date|datetime|day|month|year|at|color|colour|tone|url|image|icon|key|token)($|_)"),
        QRegularExpression::CaseInsensitiveOption);
    return key.endsWith(QLatin1String("Id")) || key.endsWith(QLatin1String("ID")) || words.match(key).hasMatch();
}

QJsonValue marked(const QString &key, const QJsonValue &value, const ReplyMark &mark)
{
    static const QRegularExpression number(QStringLiteral("^\\s*-?\\d+(\\.\\d+)?\\s*$"));
    static const QRegularExpression timeLike(QStringLiteral("^[0-9\\s:\\-T.Z+/,]*$"));
    switch (value.type()) {
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = marked(it.key(), it.value(), mark);
        return object;
    }
    case QJsonValue::Array: {
        QJsonArray array = value.toArray();
        // Elements are judged by the array's key: numbers under "ids" stay, those under "prices"
        // are replaced.
        for (qsizetype i = 0; i < array.size(); ++i)
            array.replace(i, marked(key, array.at(i), mark));
        return array;
    }
    case QJsonValue::Double:
        return structural(key) ? value : QJsonValue(mark.number);
    case QJsonValue::String: {
        const QString text = value.toString();
        if (structural(key) || text.isEmpty() || text.contains(QLatin1String("://")))
            return value;
        // Has to come before the time check: "12.50" fits both patterns and is an amount, while
        // "12:30" fits only the second and stays.
        if (number.match(text).hasMatch())
            return QString::number(mark.number);
        if (timeLike.match(text).hasMatch())
            return value;
        return mark.text + text;
    }
    default:
        return value;
    }
}

} // namespace

SimReply markedReply(const SimReply &reply, const ReplyMark &mark)
{
    if (reply.contentType != "application/json")
        return reply;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return reply;
    SimReply out = reply;
    out.body = QJsonDocument(marked(QString(), document.object(), mark).toObject()).toJson(QJsonDocument::Compact);
    return out;
}

} // namespace drovel::sim
