/*
 * Turns the session's points into the body of a create request, and a single point into the body
 * of an edit request. For creation, the points are sorted by kind into three arrays, whose entries
 * share one set of contact keys and add the times of their kind. For editing, the same texts go
 * into one flat object whose key names change with the job type. The two paths read jobType
 * through different enums, so a model filled for one cannot go through the other as it stands.
 */
#include "create/CreateTaskModel.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <array>

namespace drovel {

namespace {
// The keys both entry kinds share.
QJsonObject contactParameters(const CreateTaskModel &point)
{
    return {{QStringLiteral("email"), point.email},
            {QStringLiteral("phone"), point.phone},
            {QStringLiteral("name"), point.name},
            {QStringLiteral("address"), point.address},
            {QStringLiteral("latitude"), point.latitude},
            {QStringLiteral("longitude"), point.longitude},
            {QStringLiteral("template_name"), point.template_},
            {QStringLiteral("description"), point.taskDescription}};
}

// The point's contact and place under the names the platform gives them for its kind: e-mail,
// phone, name, address, latitude and longitude, in that order.
void insertPlace(QJsonObject &p, const std::array<QString, 6> &names, const CreateTaskModel &point)
{
    const std::array<QString, 6> values{point.email,   point.phone,    point.name,
                                        point.address, point.latitude, point.longitude};
    // Names and values pair up by position, so both lists must keep the same order. A list of
    // fewer than six names still compiles, and the leftover values would go in under an empty key.
    for (size_t i = 0; i < names.size(); ++i)
        p.insert(names[i], values[i]);
}

} // namespace

QJsonObject CreateTaskModel::pointParameters(const CreateTaskModel &point)
{
    QJsonObject entry = contactParameters(point);
    entry.insert(QStringLiteral("time"), point.startTime);
    return entry;
}

QJsonObject CreateTaskModel::appointmentParameters(const CreateTaskModel &point)
{
    QJsonObject entry = contactParameters(point);
    entry.insert(QStringLiteral("start_time"), point.startTime);
    entry.insert(QStringLiteral("end_time"), point.endTime);
    return entry;
}

QJsonObject CreateTaskModel::createTasksParameters()
{
    const Singleton &session = Singleton::shared();
    QJsonArray pickups, deliveries, appointments;
    for (const auto &point : session.createTaskArray) {
        if (!point)
            continue;
        // Whatever is neither 0 nor 1 lands among the appointments, so a field visit (3) travels
        // there with both of its times.
        if (point->jobType == qint64(CreatedPointType::pickup))
            pickups.append(pointParameters(*point));
        else if (point->jobType == qint64(CreatedPointType::delivery))
            deliveries.append(pointParameters(*point));
        else
            appointments.append(appointmentParameters(*point));
    }
    // The agent's details may be absent or lack an id; the request then carries fleet_id 0.
    const auto agent = session.fleetDetails.load();
    // The two flags follow from the arrays built above, not from the points' own has_pickup and
    // has_delivery: two pickups and no delivery give 1 and 0.
    return {{QStringLiteral("access_token"), session.getAccessToken()},
            {QStringLiteral("fleet_id"), agent ? agent->fleetId.value_or(0) : 0},
            {QStringLiteral("pickups"), pickups},
            {QStringLiteral("deliveries"), deliveries},
            {QStringLiteral("appointments"), appointments},
            {QStringLiteral("has_pickup"), pickups.isEmpty() ? 0 : 1},
            {QStringLiteral("has_delivery"), deliveries.isEmpty() ? 0 : 1},
            {QStringLiteral("layout_type"), defaultsInteger(keys::layoutType)},
            {QStringLiteral("team_id"), defaultsInteger(keys::teamId)}};
}

QJsonObject CreateTaskModel::editTaskParameters() const
{
    // The last branch below takes whatever is neither pickup nor delivery, so without this check a
    // job type of 7 would be sent as an appointment.
    if (jobType < 0 || jobType > 3)
        return {};
    const bool pickup = jobType == qint64(PlatformJobType::pickup);
    const bool delivery = jobType == qint64(PlatformJobType::delivery);
    QJsonObject p{{QStringLiteral("template_name"), template_},
                  {QStringLiteral("job_description"), taskDescription},
                  {QStringLiteral("has_pickup"), pickup ? 1 : 0},
                  {QStringLiteral("has_delivery"), delivery ? 1 : 0}};
    if (pickup) {
        insertPlace(p, {QStringLiteral("job_pickup_email"), QStringLiteral("job_pickup_phone"),
                        QStringLiteral("job_pickup_name"), QStringLiteral("job_pickup_address"),
                        QStringLiteral("job_pickup_latitude"), QStringLiteral("job_pickup_longitude")},
                    *this);
        p.insert(QStringLiteral("job_pickup_datetime"), startTime);
        return p;
    }
    insertPlace(p, {QStringLiteral("customer_email"), QStringLiteral("customer_phone"), QStringLiteral("customer_username"),
                    QStringLiteral("customer_address"), QStringLiteral("latitude"), QStringLiteral("longitude")},
                *this);
    if (delivery) {
        p.insert(QStringLiteral("job_delivery_datetime"), startTime);
    } else {
        // Appointments and field visits borrow the time keys of the other kinds, the start as
        // pickup time and the end as delivery time, while both has_ flags stay 0.
        p.insert(QStringLiteral("job_pickup_datetime"), startTime);
        p.insert(QStringLiteral("job_delivery_datetime"), endTime);
    }
    return p;
}

qint64 CreateTaskModel::defaultsInteger(const QString &key)
{
    const kit::UserDefaults &defaults = kit::UserDefaults::standard();
    // The kind is checked before the read, so a number stored as text gives 0.
    return defaults.kind(key) == kit::UserDefaults::Kind::Integer ? defaults.integer(key) : 0;
}

} // namespace drovel
