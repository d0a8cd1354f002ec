// Sending the queue to the platform, and removing what it acknowledged.
#include "location/LocationTracker.h"

#include "net/ActionAnswer.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/ReplyKeys.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QJsonDocument>

namespace drovel {
namespace {
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

bool uploadInFlight()
{
    return defaults().boolValue(keys::isHitInProgress);
}

} // namespace

void LocationTracker::updateLocationToServer()
{
    if (m_queue.isEmpty() || uploadInFlight() || !IJReachability::isConnectedToNetwork())
        return;
    postLocations(m_queue.toJsonText());
}

void LocationTracker::uploadSavedLocations()
{
    if (Singleton::shared().getAccessToken().isEmpty())
        return;
    updateTrackingForDutyStatus();
    if (uploadInFlight())
        return;
    if (!m_queue.isEmpty()) {
        postLocations(m_queue.toJsonText());
        return;
    }
    // Nothing queued: the battery alone, when the device knows it.
    QJsonObject battery;
    if (const auto level = LocationPoint::currentBattery())
        battery.insert(QStringLiteral("bat_lvl"), double(*level));
    postLocations(QString::fromUtf8(QJsonDocument(QJsonArray{battery}).toJson(QJsonDocument::Indented)));
}

void LocationTracker::postLocations(const QString &locations)
{
    if (Singleton::shared().getAccessToken().isEmpty() || defaults().integer(keys::userAvailableStatus) != 1)
        return;
    // The timer, direct and silent uploads each check this first; checking here too means no
    // caller can start a second upload of the same points.
    if (uploadInFlight())
        return;
    setNetworkActivityIndicator(true);
    NetworkingHelper::shared().updateFleetLocation(
        locations, [this](bool success, const QJsonObject &reply) { onUploadReply(success, reply); }, this);
}

void LocationTracker::onUploadReply(bool success, const QJsonObject &reply)
{
    setNetworkActivityIndicator(false);
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.sessionExpired()) {
        endSessionAfterRefusedToken();
        return;
    }
    if (answer.accepted() && reply.value(replyKey::data).isObject())
        removeAcknowledgedLocations(reply.value(QStringLiteral("location")).toString());
    if (success)
        m_queue.save();
}

// The platform no longer knows the token: the session has ended as the reply landed, and the
// agent is taken back to the screen after the start.
void LocationTracker::endSessionAfterRefusedToken()
{
    stopLocationTracking();
    kit::Dispatch::main([this, guard = QPointer<LocationTracker>(this)] {
        if (guard)
            kit::NotificationCenter::defaultCenter().removeObserver(this);
        const auto window = Singleton::shared().appWindow;
        auto *navigation = window ? qobject_cast<kit::NavigationController *>(window->rootViewController()) : nullptr;
        if (navigation && navigation->viewControllers().size() > 1)
            navigation->setViewControllers(navigation->viewControllers().mid(0, 2), true);
    });
}

} // namespace drovel
