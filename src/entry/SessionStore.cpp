/*
 * Installs an accepted agent record as the running session and ends that session when it has
 * expired. storeSession() begins the session, then spreads the record over Singleton, the user
 * defaults and the location tracker; a null record changes nothing. Caching is a separate call, so
 * a caller that wants offline starts must also use saveUserInfo().
 */
#include "entry/SessionStore.h"

#include "location/LocationTracker.h"
#include "store/AuxillarySession.h"
#include "store/DatabaseManager.h"

#include "state/AssignedTeamDetails.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"

#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"

namespace drovel {

void SessionStore::storeSession(const std::shared_ptr<FleetInfoDetails> &record, Source source)
{
    if (!record)
        return;
    // The new session begins before anything of it is kept.
    Auxillary::beginSession(record->fleetId.value_or(0));
    Singleton &state = Singleton::shared();
    FleetInfoDetails::installAsSessionProfile(record);
    // A missing right is stored as 0, so nothing carries over from the agent before.
    state.availabilityEditStatus = int(record->calendarEditStatus.value_or(0));
    state.availabilityViewStatus = int(record->calendarViewStatus.value_or(0));

    auto &defaults = kit::UserDefaults::standard();
    if (source == Source::reply)
        SessionSecrets::setAccessToken(record->accessToken.value_or(QString()));
    // Removing the key when the record lacks the value keeps an earlier agent's setting out of
    // this session; the same holds for teamId below.
    if (record->batteryUsage)
        defaults.setInteger(keys::batteryUsage, *record->batteryUsage);
    else
        defaults.remove(keys::batteryUsage);
    if (record->teams && record->teams->teamId)
        defaults.setInteger(keys::teamId, *record->teams->teamId);
    else
        defaults.remove(keys::teamId);

    state.provideMapKitKey();
    // An agent on duty is tracked from the sign-in on; one off duty is not.
    LocationTracker::shared().updateTrackingForDutyStatus();
}

void SessionStore::saveUserInfo(const FleetInfoDetails &record, qint64 sync)
{
    DatabaseManager::shared().saveUserInfo(record, sync);
}

void SessionStore::endExpiredSession()
{
    Auxillary::clearUserSession(Auxillary::SessionEnd::expired);
}

} // namespace drovel
