/*
 * Shows a travel summary in place of the home screen's usual map content, and restores that
 * content afterwards. Opening it moves the list sheet, slides a card up from below the screen and
 * requests the agent's history; the reply fills the card and draws the travelled path. The request
 * and the card are independent, so each step that touches the card first checks that it still
 * exists. Closing slides the card away, then puts the route, markers and buttons back.
 */
#include "home/HomeBaseController.h"

#include "location/PathSummaryView.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "widgets/JobListTable.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QScrollBar>
#include <QToolButton>

namespace drovel {

namespace {
// Serves as the duration of each animation started here.
constexpr double kSpring = 0.8;
constexpr int kCardHeight = 102;
const QString kMile = QStringLiteral("Mile");

// Adds to the translation the view already has, so calling it twice moves the view twice. Undoing
// it means setting the translation back to zero, as hidePathSummaryView does for the card.
void moveBy(QWidget *view, double dy)
{
    if (view)
        kit::View::setTranslation(view, kit::View::translation(view) + QPointF(0, dy));
}
} // namespace

// Gives the offset in minutes with the sign reversed, so zones ahead of UTC are negative. UTC+5:30
// is 19800 seconds and gives -330; UTC-5 gives 300.
qint64 HomeBaseController::timezoneParameter(const QDateTime &now)
{
    return -qint64(now.offsetFromUtc()) / 60;
}

void HomeBaseController::showTravelSummary()
{
    // The controller acts only when its own mode matches the shared one, so a home instance
    // ignores the call while history is in front, and the reverse.
    if (fromHistoryView != Singleton::shared().fromHistoryView)
        return;
    if (runningJobsView && runningJobsView->taskListTable)
        runningJobsView->taskListTable->verticalScrollBar()->setValue(0);
    // The duty strip goes at once, without the fade hideSwitchButtonView uses. Clearing the
    // pointer lets a later call put up a new one.
    if (switchButtonView) {
        switchButtonView->deleteLater();
        switchButtonView = nullptr;
    }
    addPathSummaryView();
    kit::animate(kSpring, [self = QPointer(this)] {
        if (!self)
            return;
        if (QWidget *sheet = self->runningJobsView) {
            QRect frame = kit::View::frame(sheet);
            frame.moveTop(int(self->menuViewOrigin - (kit::Device::isPad() ? 40 : 0)));
            kit::View::setFrame(sheet, frame);
            if (self->runningJobsView->slideUpIcon) {
                kit::View::setTranslation(self->runningJobsView->slideUpIcon, {});
                self->runningJobsView->slideUpIcon->show();
            }
        }
        // The buttons are cast to QWidget because a braced list in a range loop needs a single
        // element type.
        for (QWidget *button : {static_cast<QWidget *>(self->directionButton), static_cast<QWidget *>(self->nextTaskButton),
                                static_cast<QWidget *>(self->previousTaskButton)})
            if (button)
                kit::View::setAlpha(button, 0);
        if (self->newButton)
            moveBy(self->newButton, self->newButton->height());
        // Takes the existing drawings off the map; the travelled path is added when the history
        // reply arrives.
        if (self->googleMapView)
            self->googleMapView->clear();
    });
}

void HomeBaseController::addPathSummaryView()
{
    // The request goes out before the card is loaded, so the path can still be drawn if loading
    // the card fails.
    fetchFleetHistory();
    if (pathSummaryView)
        pathSummaryView->deleteLater();
    pathSummaryView = kit::Nib::loadFirst<PathSummaryView>(QStringLiteral("PathSummaryView"));
    if (!pathSummaryView)
        return;
    const int margin = kit::Device::isPad() ? 50 : 5;
    QWidget *host = view();
    pathSummaryView->setParent(host);
    // The card starts just below the host's bottom edge, out of sight. The margins are taken off
    // both sides: a screen 375 wide with a margin of 5 gives a card of 365.
    kit::View::setFrame(pathSummaryView,
                        QRect(margin, host->height(), int(constants::screenWidth()) - 2 * margin, kCardHeight));
    // A white card with rounded corners over the map.
    kit::View::setBackgroundColor(pathSummaryView, Qt::white);
    kit::View::setCornerRadius(pathSummaryView, 8);
    pathSummaryView->show();
    // Raises the card by 152, its own height plus 50. In a host 800 high its top goes from 800 to
    // 648 and its bottom to 750, leaving a gap of 50.
    kit::animate(kSpring, [card = pathSummaryView] { moveBy(card, -(kCardHeight + 50)); });
}

void HomeBaseController::hidePathSummaryView()
{
    const QPointer self(this);
    kit::animate(
        kSpring,
        [self, card = pathSummaryView] {
            if (self && self->googleMapView)
                self->googleMapView->clear();
            // Zero translation returns the card to its frame, which lies below the bottom edge, so
            // it slides out of view.
            if (card)
                kit::View::setTranslation(card, {});
        },
        [self, card = pathSummaryView](bool) {
            if (card)
                card->deleteLater();
            if (!self)
                return;
            // The member is cleared only if it still holds the card this call was closing; a
            // summary opened during the animation keeps its own.
            if (self->pathSummaryView == card)
                self->pathSummaryView = nullptr;
            // The map was cleared when the closing began, so the route and markers have to be
            // drawn again. Marker 0 is selected last, after addTaskMarkers has run.
            if (NetworkingHelper::shared().polylines)
                self->drawRoutePolylines();
            self->updateNewTaskButton();
            self->core().showNoTasksState();
            self->addTaskMarkers();
            self->selectTaskMarker(0, true);
        });
}

void HomeBaseController::fetchFleetHistory()
{
    const Singleton &session = Singleton::shared();
    // Without an agent id no request is sent and no reply handler runs, so the card keeps its
    // initial content.
    if (!session.fleetDetails || !session.fleetDetails->fleetId)
        return;
    // The parameters carry the access token: they are never written to the console.
    const QJsonObject parameters{
        {QStringLiteral("access_token"), session.getAccessToken()},
        {QStringLiteral("fleet_id"), *session.fleetDetails->fleetId},
        {QStringLiteral("date"), NetworkingHelper::shared().currentDate.value_or(QString())},
        {QStringLiteral("timezone"), timezoneParameter(QDateTime::currentDateTime())},
    };
    const QPointer self(this);
    NetworkingHelper::shared().sendRequest(
        api::getFleetHistory, parameters, http::post,
        [self](bool success, const QJsonObject &reply) {
            if (self)
                self->onFleetHistoryResponse(success, reply);
        },
        this);
}

void HomeBaseController::onFleetHistoryResponse(bool success, const QJsonObject &reply)
{
    // A failed request resets the card to a distance of 0 and starts no counters. An error is
    // shown only if the reply carries a message.
    if (!success) {
        if (pathSummaryView)
            pathSummaryView->setPathSummary(0, kMile);
        if (const auto message = json::text(reply, replyKey::message))
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        return;
    }
    // A request that succeeded can still hold a refusal. An accepted answer fills the card, an
    // expired session raises an alert, and any other answer sets the distance to 0 without a
    // message.
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.accepted()) {
        const auto data = json::object(reply, replyKey::data);
        if (!data)
            return;
        const qint64 completed = json::numberOrText(*data, QStringLiteral("completed_tasks")).value_or(0);
        const double seconds = json::decimal(*data, QStringLiteral("time_in_sec")).value_or(0);
        const QString unit = json::text(*data, QStringLiteral("distance_in")).value_or(kMile);
        const qint64 metres = json::numberOrText(*data, QStringLiteral("distance_in_metres")).value_or(0);
        // Integer division drops the remainder: 4999 metres gives 4 for KM, and 5000 metres gives
        // 3 for miles. Any unit other than exactly KM is divided by 1609, while the card still
        // gets the unit text as sent.
        const qint64 distance = metres / (unit == QLatin1String("KM") ? 1000 : 1609);
        // The path is drawn even when the card is already gone, as it needs only the map.
        if (const auto path = json::array(*data, QStringLiteral("path_history")))
            drawPathHistory(*path);
        if (pathSummaryView) {
            pathSummaryView->setPathSummary(distance, unit);
            // The counter takes hours as a fraction, so 5400 seconds become 1.5.
            pathSummaryView->startHoursCounter(seconds / 3600);
            pathSummaryView->startTasksCounter(completed);
        }
    } else if (answer.sessionExpired()) {
        showAlertMessage(answer.message);
    } else if (pathSummaryView) {
        pathSummaryView->setPathSummary(0, kMile);
    }
}

void HomeBaseController::drawPathHistory(const QJsonArray &points)
{
    QList<QGeoCoordinate> path;
    for (const QJsonValue &value : points) {
        // An unusable entry is skipped rather than ending the path, so the line joins the points
        // on either side of it.
        if (!value.isObject())
            continue;
        const auto latitude = json::decimal(value.toObject(), QStringLiteral("lat"));
        const auto longitude = json::decimal(value.toObject(), QStringLiteral("lng"));
        // No position: a value missing or unreadable, or both exactly 0. The equator and the
        // meridian are places the agent can drive through.
        if (!latitude || !longitude || (*latitude == 0 && *longitude == 0))
            continue;
        const QGeoCoordinate point(*latitude, *longitude);
        // isValid rejects coordinates out of range, such as a latitude of 95.
        if (point.isValid())
            path << point;
    }
    showPathOnMainQueue(path);
}

void HomeBaseController::showPathOnMainQueue(const QList<QGeoCoordinate> &path)
{
    // The path is copied into the block because the caller's list may be gone when it runs. The
    // map is checked inside the block for the same reason, and the dereference below relies on
    // canDrawOnMap to rule out a missing map.
    kit::Dispatch::main([self = QPointer(this), path] {
        if (!self || !self->canDrawOnMap())
            return;
        kit::MapView &map = *self->googleMapView;
        map.clear();
        // An empty path still clears the map, but stops before the camera is fitted to points that
        // do not exist.
        if (path.isEmpty())
            return;
        auto line = std::make_shared<kit::MapPolyline>(path);
        line->setStrokeWidth(5);
        line->setStrokeColor(themeBlue);
        line->setGeodesic(true);
        map.addPolyline(line);
        // The block captures by reference, so it relies on transaction running it before this
        // function returns. The camera is fitted to the whole path with a margin of 15 on each
        // side.
        map.transaction(1.0, [&] {
            map.addPolyline(std::make_shared<kit::MapPolyline>(path));
            map.animateToCamera(map.cameraForCoordinates(path, QMarginsF(15, 15, 15, 15)));
        });
    });
}

} // namespace drovel
