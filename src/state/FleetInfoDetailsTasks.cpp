/*
 * Reads, archives and restores the profile's taxi rides and sign-up template fields, and carries
 * the rides over into the session. Reading fills only the profile and notes in m_effects that a
 * ride list was present; applyTaxiRides later acts on that note and changes the shared Singleton.
 */
#include "state/FleetInfoDetails.h"

#include "model/ArchiveSupport.h"
#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"

namespace drovel {

void FleetInfoDetails::readTaskRecords(const QJsonObject &json)
{
    const QJsonValue rides = json.value(QStringLiteral("taxi_rides"));
    if (rides.isArray()) {
        // Set even when the list is empty or holds no object, so that such a reply still ends taxi
        // mode later.
        m_effects.taxiRidesRead = true;
        for (const auto &ride : rides.toArray())
            if (ride.isObject())
                taxi_rides->append(TasksAssignedToDate::initWithJSON(ride.toObject()));
    }

    const QJsonValue fields = json.value(QStringLiteral("signup_template_data"));
    if (!fields.isArray())
        return;
    // Gathered apart first, so a bad element halfway through leaves signup_template_data as it
    // was. Rides differ: there a non-object is skipped and the rest are kept.
    QList<CustomFieldsPtr> parsed;
    for (const auto &field : fields.toArray()) {
        if (!field.isObject())
            return; // a list holding anything but objects is ignored whole
        parsed << CustomFields::initWithJSON(field.toObject(), false);
    }
    signup_template_data->append(parsed);
}

// The last ride decides: a finished one closes taxi mode and the open task, any other is the open ride.
void FleetInfoDetails::applyTaxiRides() const
{
    // A reply without a ride list leaves the session's taxi state alone.
    if (!m_effects.taxiRidesRead)
        return;
    auto &state = Singleton::shared();
    if (!taxi_rides || taxi_rides->isEmpty()) {
        state.isTaxiTask = false;
        return;
    }
    state.selectedTaskDetails = taxi_rides->last();
    // A ride without a status counts as unfinished and keeps taxi mode on.
    const auto status = state.selectedTaskDetails ? state.selectedTaskDetails->jobStatus : std::nullopt;
    const bool finished = status && (*status == qint64(JOB_STATUS::successful) || *status == qint64(JOB_STATUS::failed) ||
                                     *status == qint64(JOB_STATUS::declined) || *status == qint64(JOB_STATUS::canceled));
    state.isTaxiTask = !finished;
    if (finished)
        state.selectedTaskDetails.reset();
}

void FleetInfoDetails::encodeTaxiRides(kit::KeyedArchiver &coder) const
{
    coder.encode(QStringLiteral("taxi_rides"), archive::recordsOrNull(taxi_rides));
}

void FleetInfoDetails::encodeSignupTemplate(kit::KeyedArchiver &coder) const
{
    coder.encode(QStringLiteral("signup_template_data"), archive::recordsOrNull(signup_template_data));
}

void FleetInfoDetails::decodeTaskRecords(const kit::KeyedUnarchiver &coder)
{
    taxi_rides = archive::recordList<TasksAssignedToDate>(coder, QStringLiteral("taxi_rides"));
    signup_template_data = archive::recordList<CustomFields>(coder, QStringLiteral("signup_template_data"));
}

} // namespace drovel
