/*
 * Decodes encoded polylines into coordinates or locations, and filters day groups of tasks by
 * status, template or search text. Both decoders share decodePoints, which adds up the steps that
 * decodeCoordinateValue reads and rejects the whole text on a fault. The filters return new groups
 * that point at the same task objects, so the route marks written by filterByStatus show through
 * the input groups too.
 */
#include "TaskDataModel.h"
#include "model/TasksAssignedToDate.h"

#include "kit/core/Clock.h"

#include <QByteArray>
#include <cstdint>

namespace drovel {

namespace {
// Six chunks of five bits make 30 bits, so the shifted value fits a 32-bit integer without
// touching its sign.
constexpr int kMaxChunks = 6;
constexpr int kContinuation = 0x20;
constexpr int kChunkBits = 0x1f;

// Summing decoded steps drifts by a hair: a point on the antimeridian can land on
// -180.00000000000003, which QGeoCoordinate would store as NaN. Pull back what lies past a limit by
// less than one unit of the precision; anything further out is left for the coordinate to refuse.
double withinLimit(double value, double limit, double precision)
{
    // With a precision of 100000 the margin is 0.00001: 180.000004 becomes 180, while 181 passes
    // through unchanged.
    if (value > limit && value - limit < 1 / precision)
        return limit;
    if (value < -limit && -limit - value < 1 / precision)
        return -limit;
    return value;
}

// Reads the whole text, handing each point to add(latitude, longitude); false on any fault.
template<typename Add>
bool decodePoints(const QString &encoded, double precision, Add add)
{
    const QByteArray bytes = encoded.toUtf8();
    const qsizetype count = bytes.size();
    qsizetype position = 0;
    double latitude = 0;
    double longitude = 0;
    // Each value is a step from the previous point, so one bad value would shift all later points.
    // A latitude with no longitude after it also fails, because the second read starts at the end
    // of the text.
    while (position < count) {
        const auto latitudeStep = TaskDataModel::decodeCoordinateValue(bytes.constData(), count, position, precision);
        if (!std::holds_alternative<double>(latitudeStep))
            return false;
        const auto longitudeStep = TaskDataModel::decodeCoordinateValue(bytes.constData(), count, position, precision);
        if (!std::holds_alternative<double>(longitudeStep))
            return false;
        latitude += std::get<double>(latitudeStep);
        longitude += std::get<double>(longitudeStep);
        // Only the value handed out is pulled back; the running sums keep the raw total, so the
        // correction does not carry into later points.
        add(withinLimit(latitude, 90, precision), withinLimit(longitude, 180, precision));
    }
    return true;
}
} // namespace

// Reads one value from position, low chunks first. For "_p~iF" at precision 100000 the chunks are
// 0, 17, 31, 10 and 7, which build 7700000; halved that is 3850000, giving 38.5. The byte range
// check needs a valid start, hence the test against count first.
std::variant<double, PolylineError> TaskDataModel::decodeCoordinateValue(const char *bytes, qsizetype count,
                                                                         qsizetype &position, double precision)
{
    if (position >= count)
        return PolylineError::singleCoordinateDecodingError;
    std::int32_t accumulator = 0;
    int k = 0;
    bool continues = false;
    for (;; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[position + k]);
        // Offsetting these by 63 leaves the signed byte range: no encoder writes them.
        if (byte >= 128 && byte <= 190)
            return PolylineError::singleCoordinateDecodingError;
        const auto chunk = static_cast<std::int8_t>(static_cast<std::int8_t>(byte) - 63);
        continues = (chunk & kContinuation) != 0;
        accumulator |= std::int32_t(chunk & kChunkBits) << (5 * k);
        if (k == kMaxChunks - 1 || position + k + 1 >= count || !continues)
            break;
    }
    // Moves past the bytes just read so that the next call begins at the following value.
    // decodePoints relies on this to alternate latitude and longitude.
    position += k + 1;
    if (k == kMaxChunks - 1 && continues)
        return PolylineError::singleCoordinateDecodingError;
    // The lowest bit carries the sign: 4 gives 2, while 3 shifts to 1 and is inverted to -2.
    const std::int32_t value = (accumulator & 1) ? ~(accumulator >> 1) : (accumulator >> 1);
    return double(value) / precision;
}

std::optional<TaskDataModel::Path> TaskDataModel::decodePolylinePath(const QString &encoded, double precision)
{
    Path path;
    // Points may already have been appended when a fault turns up; returning nothing discards that
    // partial path.
    if (!decodePoints(encoded, precision,
                      [&](double latitude, double longitude) { path.append(QGeoCoordinate(latitude, longitude)); }))
        return std::nullopt;
    return path;
}

std::optional<QList<kit::Location>> TaskDataModel::decodePolylineLocations(const QString &encoded, double precision)
{
    // Taken once before decoding, so all locations of a path carry the same timestamp.
    const QDateTime decodedAt = kit::Clock::now();
    QList<kit::Location> locations;
    if (!decodePoints(encoded, precision, [&](double latitude, double longitude) {
            kit::Location location;
            location.coordinate = QGeoCoordinate(latitude, longitude);
            location.timestamp = decodedAt;
            locations.append(location);
        }))
        return std::nullopt;
    return locations;
}

namespace {
using Groups = TaskDataModel::Groups;

// Keeps order, drops null tasks and leaves out groups that end up empty, so the result can have
// fewer groups than the input.
template<typename Keep>
Groups kept(const Groups &groups, Keep keep)
{
    Groups result;
    for (const auto &group : groups) {
        QList<std::shared_ptr<TasksAssignedToDate>> out;
        for (const auto &task : group)
            if (task && keep(*task))
                out << task;
        if (!out.isEmpty())
            result << out;
    }
    return result;
}

bool showsEveryTask(std::optional<qint64> activeTasks)
{
    // An absent count does not equal 0, so filtering still applies when the number is unknown.
    return activeTasks == 0;
}

bool startsRoute(const TasksAssignedToDate &task)
{
    // A route starts at the routed task whose first index is the JSON number 0; a text "0" does
    // not count.
    if (task.isRouted != 1 || task.related_job_indexes.isEmpty())
        return false;
    const QJsonValue first = task.related_job_indexes.first();
    return first.isDouble() && first.toDouble() == 0;
}
} // namespace

bool TaskDataModel::isFinishedStatus(std::optional<qint64> status)
{
    // An absent status equals none of these, so such a task counts as unfinished.
    return status == 2 || status == 3 || status == 8 || status == 9;
}

Groups TaskDataModel::filterByStatus(const Groups &groups, const QList<qint64> &chosenStatuses, bool isHistory,
                                     std::optional<qint64> activeTasks)
{
    // Chosen statuses take precedence over isHistory and activeTasks. Tasks without a status are
    // dropped, and route marks are left as they were.
    if (!chosenStatuses.isEmpty())
        return kept(groups, [&](const TasksAssignedToDate &task) {
            return task.jobStatus && chosenStatuses.contains(*task.jobStatus);
        });
    if (showsEveryTask(activeTasks))
        return groups;

    Groups result;
    for (const auto &group : groups) {
        QList<std::shared_ptr<TasksAssignedToDate>> out;
        // Numbering restarts in each group and counts only tasks that pass the cut, so a dropped
        // route start uses no number.
        qint64 route = 0;
        for (const auto &task : group) {
            if (!task)
                continue;
            const bool finished = isFinishedStatus(task->jobStatus);
            // Outside history, status 6 is dropped along with the finished ones; openFinishedCut,
            // used by the other filters, keeps it.
            if (isHistory ? !finished : (finished || task->jobStatus == 6))
                continue;
            if (startsRoute(*task)) {
                ++route;
                task->routeValue = route;
                task->dotLineValue = route;
                // Marks the last kept task before a new route. For kept tasks A, B, C, D with
                // routes starting at B and D, B gets 1 and D gets 2, while A and C get -1 as
                // dotLineValue. A start directly followed by another start has its own number
                // there overwritten.
                if (!out.isEmpty())
                    out.last()->dotLineValue = -1;
            }
            out << task;
        }
        if (!out.isEmpty())
            result << out;
    }
    return result;
}

Groups TaskDataModel::filterByTemplate(const Groups &groups, const QStringList &chosenTemplates, bool isHistory,
                                       std::optional<qint64> activeTasks)
{
    // The open or finished cut applies only when no template is chosen; with a choice, tasks of
    // either kind can match.
    if (chosenTemplates.isEmpty())
        return openFinishedCut(groups, isHistory, activeTasks);
    return kept(groups, [&](const TasksAssignedToDate &task) {
        // Only the first custom field's template is compared, so a task without fields, or with a
        // null first one, never matches.
        if (!task.customFieldArray || task.customFieldArray->isEmpty() || !task.customFieldArray->first())
            return false;
        return chosenTemplates.contains(task.customFieldArray->first()->templateName);
    });
}

Groups TaskDataModel::filterBySearchText(const QString &keyword, const Groups &groups, bool isHistory,
                                         std::optional<qint64> activeTasks)
{
    // An empty keyword returns the groups untouched, without the open or finished cut that follows
    // a real search.
    if (keyword.isEmpty() || groups.isEmpty())
        return groups;
    return openFinishedCut(kept(groups, [&](const TasksAssignedToDate &task) { return matchesSearchText(task, keyword); }),
                           isHistory, activeTasks);
}

bool TaskDataModel::matchesSearchText(const TasksAssignedToDate &task, const QString &keyword)
{
    // Both sides are lowered, so case does not matter, and a match may lie anywhere in a text:
    // "12" finds job id 4120.
    const QString lowered = keyword.toLower();
    const auto hit = [&](const QString &text) { return text.toLower().contains(lowered); };
    for (const auto *text : {&task.jobPickupAddress, &task.jobPickupName, &task.customerUsername})
        if (hit(text->value_or(QString())))
            return true;
    if (hit(task.orderId) || hit(task.jobAddress.value_or(QString())) || hit(QString::number(task.jobId.value_or(0))))
        return true;
    for (const auto *text : {&task.customerEmail, &task.jobPickupEmail, &task.customerPhone,
                             &task.jobDeliveryDateTimeInTwelveFormat, &task.jobPickupDateTimeInTwelveHoursFormat,
                             &task.jobDescription, &task.jobTimeInTwelveHoursFormat})
        if (hit(text->value_or(QString())))
            return true;
    for (const auto &field : task.customFieldArray.value_or({}))
        if (field && (hit(field->displayLabelName) || hit(field->data) || hit(field->fleetData)))
            return true;
    return false;
}

Groups TaskDataModel::openFinishedCut(const Groups &groups, bool isHistory, std::optional<qint64> activeTasks)
{
    if (showsEveryTask(activeTasks))
        return groups;
    // Comparing the two flags serves both views: history keeps finished tasks, the other view
    // keeps the rest, including those without a status.
    return kept(groups, [&](const TasksAssignedToDate &task) { return isFinishedStatus(task.jobStatus) == isHistory; });
}

} // namespace drovel
