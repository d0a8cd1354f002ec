/*
 * Reads checklist items from JSON or a keyed archive, archives them, and writes a whole list back
 * as JSON text. JSON input is lenient about types, since a tick or an id may come as a text or a
 * number, while output has one fixed type for each of the two. The uploading flag is local state:
 * it is archived, but neither read from JSON nor written to it.
 */
#include "model/ChecklistData.h"

#include "model/ArchiveSupport.h"
#include "model/ChecklistJson.h"
#include "util/JsonRead.h"
#include "util/TextHelpers.h"

#include "kit/core/IntegerConversion.h"

#include <QJsonArray>

#include <cmath>

namespace drovel {
namespace {
std::optional<qint64> integerValue(const QJsonValue &v)
{
    return v.isDouble() ? kit::exactInteger(v.toDouble()) : std::nullopt;
}
} // namespace

ChecklistDataPtr ChecklistData::initFromJson(const QJsonObject &json)
{
    return std::make_shared<ChecklistData>(json);
}

ChecklistData::ChecklistData(const QJsonObject &json)
{
    const QJsonValue c = json.value(QStringLiteral("check"));
    // Only the exact texts "true" and "1", the number 1 and a JSON true tick the item; the number
    // 2 gives false. Any other kind leaves the default false.
    if (c.isString())
        check = c.toString() == QLatin1String("true") || c.toString() == QLatin1String("1");
    else if (auto n = integerValue(c))
        check = *n == 1;
    else if (c.isBool())
        check = c.toBool();

    if (auto v = json::text(json, QStringLiteral("value")))
        value = *v;

    // JSON calls this "id", the archive "check_id". A text that is not a whole number gives 0.
    const QJsonValue id = json.value(QStringLiteral("id"));
    if (id.isString())
        check_id = json::parseWholeNumber(id.toString()).value_or(0);
    else if (auto n = integerValue(id))
        check_id = *n;
}

ChecklistData::ChecklistData(const kit::KeyedUnarchiver &coder)
    : check(archive::flag(coder, QStringLiteral("check"))),
      check_id(archive::integer(coder, QStringLiteral("check_id"))),
      value(archive::text(coder, QStringLiteral("value"))),
      uploading(archive::flag(coder, QStringLiteral("uploading")))
{
}

void ChecklistData::encode(kit::KeyedArchiver &coder) const
{
    archive::encodeIfPresent(coder, QStringLiteral("check"), check);
    archive::encodeIfPresent(coder, QStringLiteral("check_id"), check_id);
    archive::encodeIfPresent(coder, QStringLiteral("value"), value);
    archive::encodeIfPresent(coder, QStringLiteral("uploading"), uploading);
}

ChecklistDataPtr ChecklistData::copy() const
{
    return std::make_shared<ChecklistData>(*this);
}

QString checklistJsonText(const QList<ChecklistDataPtr> &items)
{
    QJsonArray list;
    for (const ChecklistDataPtr &item : items) {
        // Null entries are left out, so the text may hold fewer items than the list.
        if (!item)
            continue;
        // An absent value is written as the number 0, but an empty text as "". Absent ticks and
        // ids become false and 0.
        list.append(QJsonObject{{QStringLiteral("check"), item->check.value_or(false)},
                                {QStringLiteral("id"), item->check_id.value_or(0)},
                                {QStringLiteral("value"), item->value ? QJsonValue(*item->value) : QJsonValue(0)}});
    }
    return jsonStringFromArray(list);
}

} // namespace drovel
