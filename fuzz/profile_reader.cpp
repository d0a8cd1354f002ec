// Arbitrary bytes through the agent profile's readers: the profile JSON (alone, as a log-in reply
// and as a session profile), its archive, the filter lists, and the queries that read the profile
// and its taxi rides. Nothing may crash or hang, whatever the bytes.
#include "FuzzEnvironment.h"

#include "model/TasksAssignedToDate.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include <QApplication>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using drovel::FleetInfoDetails;
using drovel::Singleton;

namespace {
void askEverything(const std::shared_ptr<FleetInfoDetails> &profile)
{
    auto &state = Singleton::shared();
    state.fleetDetails = profile;
    (void)profile->canCreateTask();
    (void)profile->canViewAvailability();
    (void)profile->canEditAvailability();
    (void)profile->canUpdateSelectedTask();
    (void)state.isCustomerChatEnabled();
    (void)state.directionsMode();
    if (profile->taxi_rides) {
        for (const auto &ride : *profile->taxi_rides) {
            state.selectedTaskDetails = ride;
            (void)state.isOTPRequiredForNextStatus(*ride);
            (void)state.isOTPRequiredForNextTaxiStatus(*ride);
            (void)state.needsBarcodeVerification(*ride);
            (void)Singleton::distanceToTask(*ride);
            (void)Singleton::isInAutoArrivalRange(*ride);
            state.addSelectedTaskToUnsuccessfulGroup();
            (void)state.isSelectedTaskNextInGroup();
            state.removeSelectedTaskFromUnsuccessfulGroup();
        }
        (void)Singleton::sortTasksByTime({*profile->taxi_rides});
    }
}

void exerciseProfile(const QJsonObject &object)
{
    const auto profile = std::make_shared<FleetInfoDetails>(object);
    const auto back = FleetInfoDetails::fromArchivedData(profile->archivedData());
    if (!back)
        __builtin_trap(); // every profile archives and reads back
    askEverything(back);
    FleetInfoDetails::installAsSessionProfile(profile);
    askEverything(profile);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setUpFuzzEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Bytes that are an archive go straight to the archive readers.
    if (const auto archived = FleetInfoDetails::fromArchivedData(bytes))
        askEverything(archived);
    (void)drovel::FilterStatus::unarchivedList(bytes);

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        exerciseProfile(object);
        // A log-in reply: the profiles of its "fleet_info" list.
        const QJsonValue fleetInfo = object.value(QStringLiteral("data")).toObject().value(QStringLiteral("fleet_info"));
        if (const auto installed = FleetInfoDetails::installFromFleetInfo(fleetInfo))
            askEverything(installed);
    } else if (doc.isArray()) {
        (void)FleetInfoDetails::installFromFleetInfo(doc.array());
    }
    Singleton::shared().selectedTaskDetails.reset();
    Singleton::shared().allUnsuccessfulJob.clear();
    return 0;
}
