/*
 * Carries out the contact and navigation actions of the task-detail rows: phone calls, messages,
 * video calls and directions to the destination. The task is read from Singleton's
 * selectedTaskDetails, not from currentTask, so that selection must be set before a call or
 * navigation action runs. Anything that needs a sheet, an alert or another screen is handed to
 * notesDelegate and is skipped when there is none. Network answers come back through the two
 * on...Response methods, which end the action that sent the request. For navigation, the
 * destination is worked out first, then the stored map preference decides between the web map and
 * a navigation app's link.
 */
#include "detail/DetailModel.h"
#include "detail/Logging.h"
#include "detail/DetailModelSupport.h"
#include "detail/NotesModelDelegate.h"
#include "widgets/UserDetailCell.h"
#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "notify/OpenTokModel.h"
#include "notify/OutgoingVideoCall.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CellButton.h"

#include "kit/core/Analytics.h"
#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/Reachability.h"
#include "kit/ui/TableView.h"
#include "kit/core/UserDefaults.h"

#include <QUrl>

namespace drovel {

using namespace detailSupport;

namespace {
// Missing, blank or unparsable text gives 0, the same as a real zero, so the caller has to decide
// what 0 means. " 30.7 " gives 30.7, while "30.7N" gives 0.
double coordinate(const std::optional<QString> &text)
{
    bool ok = false;
    const double value = text.value_or(QString()).trimmed().toDouble(&ok);
    return ok ? value : 0;
}
} // namespace

// Takes one of two routes. A task with masking on asks the server to set up the call and never
// shows the customer's number here; any other task offers its own number in the delegate's call
// sheet. Without a selected task, or with a finished one, the tap does nothing.
void DetailModel::openPhone(QAbstractButton *sender)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || isFinishedStatus(task->jobStatus.value_or(-1)))
        return;
    if (isOne(task->maskingOptionalField)) {
        // Off while the request is on its way, so a second tap can't ask for another call;
        // onMaskingCallResponse() turns it on again.
        if (sender)
            sender->setEnabled(false);
        logDetailEvent(QStringLiteral("task_detail_masking_call"));
        const QJsonObject parameters{{"access_token", Singleton::shared().getAccessToken()},
                                     {"job_id", task->jobId.value_or(0)}};
        // The answer comes later, when the screen or the button may already be gone. Both are held
        // by QPointer, and a destroyed button arrives in the handler as null.
        NetworkingHelper::shared().sendRequest(
            api::masking, parameters, QStringLiteral("POST"),
            [self = QPointer<DetailModel>(this), button = QPointer<QAbstractButton>(sender)](bool success,
                                                                                           const QJsonObject &reply) {
                if (self)
                    self->onMaskingCallResponse(button, success, reply);
            },
            this);
        return;
    }
    const QString phone = task->customerPhone.value_or(QString());
    if (phone.isEmpty()) {
        Singleton::shared().showErrorMessage(callingUnavailableText(), ERROR_TYPE::message);
        return;
    }
    logDetailEvent(QStringLiteral("task_detail_view_call"));
    const std::optional<QUrl> link = Singleton::telURL(phone);
    // Only dialable characters reach the link; one without any is no link at all.
    if (!link) {
        Singleton::shared().showErrorMessage(connectionErrorText(), ERROR_TYPE::error);
        return;
    }
    // A sender that is null or not a CellButton gives tag 0.
    const auto *button = qobject_cast<CellButton *>(sender);
    if (notesDelegate)
        notesDelegate->showCallSheet(*link, button ? button->tag : 0);
}

void DetailModel::onMaskingCallResponse(QAbstractButton *sender, bool success, const QJsonObject &reply)
{
    // Comes before every early return, so the button can be used again after a failed answer too.
    if (sender)
        sender->setEnabled(true);
    if (!success) {
        // A failure whose reply has no message text ends without telling the user anything.
        if (const auto message = json::text(reply, QStringLiteral("message")))
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        return;
    }
    // A reply without a "data" object is dropped here, before its answer status is looked at.
    if (!json::object(reply, QStringLiteral("data")))
        return;
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    const std::optional<QString> message = json::text(reply, QStringLiteral("message"));
    // An expired session is checked first because it needs the delegate's alert instead of a
    // passing message.
    if (answer.sessionExpired()) {
        if (notesDelegate)
            notesDelegate->showSessionExpiredAlert(answer.message);
    } else if (answer.accepted() && message) {
        Singleton::shared().showErrorMessage(*message, ERROR_TYPE::success);
    }
}

void DetailModel::showMessageControllerWithSender(QAbstractButton *sender)
{
    Q_UNUSED(sender);
    if (notesDelegate)
        notesDelegate->messageCustomer();
}

void DetailModel::showVideoController()
{
    if (notesDelegate)
        notesDelegate->checkVideoCallPermissions();
}

void DetailModel::startVideoCall()
{
    askOutgoingVideoSession(this, [this](bool success, const QJsonObject &reply) { onOpenTokSessionResponse(success, reply); });
}

void DetailModel::onOpenTokSessionResponse(bool success, const QJsonObject &reply)
{
    const auto session = outgoingVideoSession(success, reply);
    if (!session)
        return;
    // Stored before the screen is asked for, because presentVideoCall() is given no session.
    openTokModel = session;
    if (notesDelegate)
        notesDelegate->presentVideoCall();
}

// Finds the cell from the current position of the section and row on each call, so no cell pointer
// is kept across table reloads. Null when the section, the row or the table is absent, or when the
// cell there is of another class.
UserDetailCell *DetailModel::locationCell() const
{
    const auto section = sections.indexOf(DETAIL_SECTION::jobDetails);
    const auto row = detailRows.indexOf(DETAIL_ROWS::location);
    if (section < 0 || row < 0 || !detailsTable)
        return nullptr;
    return qobject_cast<UserDetailCell *>(detailsTable->cellForRow({int(section), int(row)}));
}

// The direction button of the location row is the cell's videoCallButton. When that cell can't be
// found, navigation still goes ahead, just without the pause between taps.
void DetailModel::tappedOnMapNavigation()
{
    if (UserDetailCell *cell = locationCell()) {
        // A second tap within the pause starts nothing: the button is off until then.
        if (!cell->videoCallButton->isEnabled())
            return;
        cell->videoCallButton->setEnabled(false);
        // Started before the checks below, so the button comes back even when the tap ends in an
        // error. The timer holds the model and not the cell, which may have been replaced by then;
        // enableDirectionButton() looks it up again.
        kit::Timer::scheduled(navigationDebounce, false, [self = QPointer<DetailModel>(this)] {
            if (self)
                self->enableDirectionButton();
        });
    }
    logDetailEvent(QStringLiteral("task_detail_map_navigation_start"));
    const auto [latitude, longitude] = destinationCoordinate();
    // Both values must be zero to count as no destination: (0, 32.5), on the equator, goes on.
    if (latitude == 0 && longitude == 0) {
        Singleton::shared().showErrorMessage(locationUnavailableText(), ERROR_TYPE::error);
        return;
    }
    // Without a position fix the origin is (0, 0). It is used only for the web directions at the
    // end; the app link takes just the destination.
    const auto &fix = LocationTracker::shared().myLocation;
    const double currentLatitude = fix ? fix->coordinate.latitude() : 0;
    const double currentLongitude = fix ? fix->coordinate.longitude() : 0;
    kit::UserDefaults &defaults = kit::UserDefaults::standard();
    // With no integer stored under this key the tap ends here and no map opens.
    if (defaults.kind(keys::navigationMap) != kit::UserDefaults::Kind::Integer)
        return;
    if (defaults.integer(keys::navigationMap) == 2) {
        openInAppleMaps();
        return;
    }
    Singleton &session = Singleton::shared();
    const QString mode = session.directionsMode();
    const QUrl link(Singleton::navigationURLString(mode, latitude, longitude));
    // The app link is tried first; if it is invalid or nothing can open it, the delegate is asked
    // to offer web directions with the same travel mode.
    if (link.isValid() && kit::Application::canOpenURL(link)) {
        kit::Application::openURL(link);
        return;
    }
    if (notesDelegate)
        notesDelegate->askOpenWebDirections(Singleton::navigationAppName(), mode, currentLatitude, currentLongitude,
                                            latitude, longitude);
}

void DetailModel::enableDirectionButton()
{
    if (UserDetailCell *cell = locationCell())
        cell->videoCallButton->setEnabled(true);
}

// Job type 0 goes to the pickup coordinates, types 1 to 3 to the job's own. With type 0, pickup
// 30.7/76.8 and job 28.6/77.2, the result is (30.7, 76.8). No task, no type or another type gives
// (0, 0), which tappedOnMapNavigation() reports as an unavailable location.
QPair<double, double> DetailModel::destinationCoordinate() const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobType)
        return {0, 0};
    switch (*task->jobType) {
    case 0:
        return {coordinate(task->jobPickupLatitude), coordinate(task->jobPickupLongitude)};
    case 1:
    case 2:
    case 3:
        return {coordinate(task->jobLatitude), coordinate(task->jobLongitude)};
    default:
        return {0, 0};
    }
}

void DetailModel::openInAppleMaps()
{
    // There is no system maps application here: the web map opens with driving directions from the
    // agent's position to the destination instead.
    const auto [latitude, longitude] = destinationCoordinate();
    const auto &fix = LocationTracker::shared().myLocation;
    // The mode is always driving here, whatever directionsMode() says. The destination isn't
    // checked for (0, 0) again; tappedOnMapNavigation() does that before calling.
    const QUrl link(Singleton::webDirectionsURLString(fix ? fix->coordinate.latitude() : 0,
                                                      fix ? fix->coordinate.longitude() : 0, latitude, longitude,
                                                      QStringLiteral("driving")));
    kit::Application::openURL(link);
}

} // namespace drovel
