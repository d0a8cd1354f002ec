/*
 * Builds a history entry from a parsed JSON object, a JSON view or an archive, and writes it back
 * to an archive. Both JSON constructors go through the one read template, which turns missing or
 * mistyped values into empty text or 0. The archive constructor and encode must agree on their key
 * names, so a key changed in one has to change in the other.
 */
#include "model/TaskHistory.h"

#include "model/ArchiveSupport.h"
#include "util/JsonRead.h"
#include "util/JsonView.h"

namespace drovel {
namespace {
template <typename V>
double number(const V &v)
{
    // A coordinate sent as text, such as "12.5", is not converted; it reads as 0, just like a
    // missing one.
    return v.isDouble() ? v.toDouble() : 0;
}
} // namespace

template <typename Object>
void TaskHistory::read(const Object &json)
{
    creationDatetime = json::text(json.value(QLatin1String("creation_datetime"))).value_or(QString());
    taskDescription = json::text(json.value(QLatin1String("description"))).value_or(QString());
    fleetId = json::wholeNumber(json.value(QLatin1String("fleet_id"))).value_or(0);
    jobId = json::wholeNumber(json.value(QLatin1String("job_id"))).value_or(0);
    latitude = number(json.value(QLatin1String("latitude")));
    longitude = number(json.value(QLatin1String("longitude")));
    type = json::text(json.value(QLatin1String("type"))).value_or(QString());
    notes = json::text(json.value(QLatin1String("notes"))).value_or(QString());
    // The id may come as a whole number or as text. The number 42 and the text "42" both give 42,
    // a text that does not parse gives 0, and any other kind leaves the member's initial 0.
    const auto id = json.value(QLatin1String("id"));
    if (auto whole = json::wholeNumber(id))
        IDs = *whole;
    else if (auto t = json::text(id))
        IDs = json::parseWholeNumber(*t).value_or(0);
    if (auto v = json::text(json.value(QLatin1String("extra_fields"))))
        extra_fields = *v;
}

TaskHistory::TaskHistory(const QJsonObject &json)
{
    read(json);
}

TaskHistory::TaskHistory(const json::ObjectView &json)
{
    read(json);
}

// The archive keys are the member names, not the reply's: "creationDatetime" here,
// "creation_datetime" in JSON. These initialisers replace the members' defaults, so a field holds
// whatever the archive helper returns.
TaskHistory::TaskHistory(const kit::KeyedUnarchiver &coder)
    : creationDatetime(archive::text(coder, QStringLiteral("creationDatetime"))),
      taskDescription(archive::text(coder, QStringLiteral("taskDescription"))),
      fleetId(archive::integer(coder, QStringLiteral("fleetId"))),
      IDs(archive::integer(coder, QStringLiteral("IDs"))),
      jobId(archive::integer(coder, QStringLiteral("jobId"))),
      latitude(archive::decimal(coder, QStringLiteral("latitude"))),
      longitude(archive::decimal(coder, QStringLiteral("longitude"))),
      type(archive::text(coder, QStringLiteral("type"))),
      notes(archive::text(coder, QStringLiteral("notes"))),
      extra_fields(archive::text(coder, QStringLiteral("extra_fields")))
{
}

void TaskHistory::encode(kit::KeyedArchiver &coder) const
{
    archive::encodeIfPresent(coder, QStringLiteral("creationDatetime"), creationDatetime);
    archive::encodeIfPresent(coder, QStringLiteral("taskDescription"), taskDescription);
    archive::encodeIfPresent(coder, QStringLiteral("fleetId"), fleetId);
    archive::encodeIfPresent(coder, QStringLiteral("IDs"), IDs);
    archive::encodeIfPresent(coder, QStringLiteral("jobId"), jobId);
    archive::encodeIfPresent(coder, QStringLiteral("latitude"), latitude);
    archive::encodeIfPresent(coder, QStringLiteral("longitude"), longitude);
    archive::encodeIfPresent(coder, QStringLiteral("type"), type);
    archive::encodeIfPresent(coder, QStringLiteral("notes"), notes);
    archive::encodeIfPresent(coder, QStringLiteral("extra_fields"), extra_fields);
}

TaskHistoryPtr TaskHistory::copy() const
{
    return std::make_shared<TaskHistory>(*this);
}

} // namespace drovel
