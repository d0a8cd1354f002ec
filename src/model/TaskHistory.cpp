#include "model/TaskHistory.h"

#include "model/ArchiveSupport.h"
#include "util/JsonRead.h"

namespace drovel {
namespace {
double number(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    return v.isDouble() ? v.toDouble() : 0;
}
} // namespace

TaskHistory::TaskHistory(const QJsonObject &json)
{
    creationDatetime = json::text(json, QStringLiteral("creation_datetime")).value_or(QString());
    taskDescription = json::text(json, QStringLiteral("description")).value_or(QString());
    fleetId = json::wholeNumber(json, QStringLiteral("fleet_id")).value_or(0);
    jobId = json::wholeNumber(json, QStringLiteral("job_id")).value_or(0);
    latitude = number(json, QStringLiteral("latitude"));
    longitude = number(json, QStringLiteral("longitude"));
    type = json::text(json, QStringLiteral("type")).value_or(QString());
    notes = json::text(json, QStringLiteral("notes")).value_or(QString());
    if (auto id = json::wholeNumber(json, QStringLiteral("id")))
        IDs = *id;
    else if (auto t = json::text(json, QStringLiteral("id")))
        IDs = json::parseWholeNumber(*t).value_or(0);
    if (auto v = json::text(json, QStringLiteral("extra_fields")))
        extra_fields = *v;
}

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
