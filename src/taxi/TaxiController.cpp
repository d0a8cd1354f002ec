// The ride screen's shell: its views, the map with the ride's target and route, and the hand-off of
// the target to a navigation application.
#include "taxi/TaxiController.h"

#include "taxi/Logging.h"
#include "taxi/RideRoute.h"
#include "taxi/TaxiDetailView.h"

#include "widgets/CustomSlider.h"
#include "widgets/InvoiceModel.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "location/LocationTracker.h"
#include "model/TaskDataModel.h"
#include "net/NetworkingHelper.h"
#include "notify/ChatPushHooks.h"
#include "notify/NotificationDataObject.h"
#include "state/Constants.h"
#include "state/MapStyle.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/ScreenNavigationBar.h"
#include "widgets/SheetDrag.h"

#include "kit/core/Bundle.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapStyle.h"
#include "kit/map/MapView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QGeoRectangle>
#include <QLabel>
#include <QPushButton>

namespace drovel {

namespace {
constexpr double kZoom = 16;
// How long the directions button stays disabled after a press, so a double tap starts navigation
// once.
constexpr double kDirectionDebounce = 0.5;
const QColor mapButtonColor(70, 149, 246);

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// Asked inside queued blocks as well, because the app may have left the foreground between queuing
// and running.
bool applicationActive()
{
    return kit::Application::applicationState() == kit::Application::State::active;
}

// Built from a list, the rectangle is the smallest one holding both points, so callers need not
// sort them into corners.
QGeoRectangle boundsOf(const QGeoCoordinate &a, const QGeoCoordinate &b)
{
    return QGeoRectangle(QList<QGeoCoordinate>{a, b});
}

QPixmap selectedIcon()
{
    return QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("selectedIcon")));
}
} // namespace

// The sizes here are starting values; viewDidLoad replaces jobOrigin and minimizeOrigin. On a 375
// by 812 screen they begin as 150 and 524, with 100 as the limit for the minimizing drag.
TaxiController::TaxiController(QObject *parent)
    : kit::ViewController(parent), endPointMarker(std::make_shared<kit::MapMarker>()),
      currentMarker(std::make_shared<kit::MapMarker>()),
      minimizeOrigin(screenWidth() * ((screenHeight() - 0.768 * screenWidth()) / 375)), jobOrigin(0.4 * screenWidth()),
      maxTranslatingPointToMinimize(screenWidth() * 0.26666666666666666),
      editDropdown(new TaskEditDropDownViewController(this))
{
}

// The timer is stopped and the observer removed here, so that neither can call into a destroyed
// controller.
TaxiController::~TaxiController()
{
    if (rideTimer)
        rideTimer->invalidate();
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

void TaxiController::showReplyError(const QString &message)
{
    // An empty message shows no alert, so callers can pass a reply's text on without testing it.
    if (!message.isEmpty())
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
}

double TaxiController::screenWidth() const
{
    return constants::screenBounds().width();
}

double TaxiController::screenHeight() const
{
    return constants::screenBounds().height();
}

// Only creates the map and the location button; their places come from layoutContent, which reads
// the root's size at that time.
QWidget *TaxiController::loadView()
{
    auto *root = new QWidget;
    kit::View::setBackgroundColor(root, Qt::white);
    googleMapView = new kit::MapView(root);
    currentLocationButton = new QPushButton(root);
    currentLocationButton->setIcon(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("homeCurrentLocation"))));
    currentLocationButton->resize(50, 50);
    connect(currentLocationButton, &QPushButton::clicked, this, [this] { currentLocationAction(currentLocationButton); });
    buildRidePanel(root);
    return root;
}

// Places the views from the current sizes and constraints and can be run again after any of them
// changes. Each view is tested first, because the layout also runs when some do not exist, such as
// the slider when no task is selected.
void TaxiController::layoutContent()
{
    QWidget *root = view();
    if (googleMapView)
        googleMapView->setGeometry(root->rect());
    if (navigation)
        kit::View::setFrame(navigation, QRect(0, 0, root->width(), int(constants::navigationBarHeight())));
    if (timeDetailView) {
        // The panel rests on the slide button.
        const double height = timeDetailView->height();
        const double sliderTop = slider ? slider->y() : root->height() - sliderHeight;
        // Works upwards from the slider. With its top at 700, a constraint of 20 and a panel 150
        // high, the panel starts at 530.
        const double y = sliderTop - timeDetailViewBottomConstraint - height;
        timeDetailView->setGeometry(int(timeDetailViewLeading), int(y),
                                    int(root->width() - timeDetailViewLeading - timeDetailViewTrailing), int(height));
    }
    // Measured from the bottom of the safe area, where the slide button ends.
    if (currentLocationButton) {
        // QRect::bottom() is one less than top plus height. A slider at 700 with height 60 gives
        // 759, and the added 1 restores the real edge, 760.
        const double bottom = slider ? slider->geometry().bottom() + 1 : root->height();
        currentLocationButton->move(int(currentLocationLeading),
                                    int(bottom - currentLocationBottomConstraint - currentLocationButton->height()));
    }
}

// ---- Load and appear ----

void TaxiController::viewDidLoad()
{
    // Created before the set-up steps, because setUpTaxiDetailView hands this model to the sheet.
    taxiModel = std::make_shared<TaxiModel>();
    const double w = screenWidth();
    const double h = screenHeight();
    // These values have to be ready before the sheet and the directions button are framed. A 1024
    // by 1366 pad gives jobOrigin 200 and minimizeOrigin 1366 - 200 - 70 - 200 = 896; a 375 by 812
    // phone gives 150 and 812 - 150 - 70 - 130 = 462.
    if (kit::Device::isPad()) {
        jobOrigin = w * 0.1953125;
        minimizeOrigin = h - jobOrigin - 70 - w * 0.1953125;
        leftRightMargin = 50;
        // Adds to the existing value, so a second run would push the button a further 45 to the
        // right.
        currentLocationLeading += 45;
    } else {
        jobOrigin = w * 0.4;
        minimizeOrigin = h - jobOrigin - 70 - w * 0.3466666666666667;
    }
    Singleton::shared().isTaxiTask = true;
    setUpNavigationBar();
    setUpTaxiDetailView();
    setUpAddressViews();
    // The slider comes before the layout steps, because layoutContent measures the panel and the
    // location button from it.
    addSlider();
    layoutBottomViews();
    adjustLayoutForDevice();
    accessToken = Singleton::shared().getAccessToken();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // With status 7 and the range check passed, the ride moves on without a slide. If the next
    // status needs an OTP, its prompt comes first; otherwise the slider shows its loading text and
    // acceptTask runs at once.
    if (task && Singleton::isInTaxiAutoArrivalRange(*task) && task->jobStatus == 7) {
        if (Singleton::shared().isOTPRequiredForNextTaxiStatus(*task)) {
            presentTaskOTP(task);
        } else {
            setSliderLoadingText();
            acceptTask();
        }
    }
}

void TaxiController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Read again on each appearance, so a token that changed while another screen was in front is
    // picked up.
    accessToken = Singleton::shared().getAccessToken();
    // Replaced only by a non-null controller, so the last known one remains available when this
    // screen has none.
    if (navigationController())
        m_rideNavigation = navigationController();
    // Opening the chat is queued, so the rest of this method finishes first. The flag itself is
    // cleared in openQueuedChatPush.
    if (Singleton::shared().fromPush) {
        QPointer<TaxiController> self(this);
        kit::Dispatch::main([self] {
            if (self)
                self->openQueuedChatPush();
        });
    }
    // The model is refreshed first because both the table reload and setUpMap below work from it;
    // the map takes the ride's target from the model.
    refreshTaxiModel();
    // The rows show what the settings just read.
    if (taxiDetailsView)
        taxiDetailsView->detailsTable->reloadData();
    endPointMarker->setIcon(selectedIcon());
    setUpMap();
}

// Only a payload the chat kit recognises as its own is handed to it: a task push at the head of the
// queue stays with the push queue.
void TaxiController::openQueuedChatPush()
{
    Singleton &session = Singleton::shared();
    NetworkingHelper &net = NetworkingHelper::shared();
    const ChatPushHooks &chat = ChatPushHooks::installed();
    QJsonObject payload;
    // The head of the push queue takes precedence, and the session's own payload is used only when
    // the queue is empty. A null head leaves the payload empty, so nothing is handed over.
    if (net.notificationArray.isEmpty())
        payload = QJsonObject::fromVariantMap(session.pushDataOfMurmo);
    else if (net.notificationArray.first())
        payload = net.notificationArray.first()->jsonObject;
    if (!payload.isEmpty() && chat.isChatPush && chat.isChatPush(payload) && chat.handlePush)
        chat.handlePush(payload);
    // The session payload is dropped only if the queue is empty, checked again after the handler
    // has run. The flag below is cleared in both cases, so the next appearance does not open the
    // same push again.
    if (net.notificationArray.isEmpty())
        session.pushDataOfMurmo.clear();
    session.fromPush = false;
}

// ---- Bars, sheet and slider ----

void TaxiController::setUpNavigationBar()
{
    if (!attachNavigationBar(navigation, view(), this))
        return;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (navigation->titleLabel) {
        navigation->titleLabel->setText(task ? task->jobPickupName.value_or(QString()) : QString());
        navigation->titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (navigation->backButton)
        navigation->backButton->hide();
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->show();
    // Without a stored style the bar keeps its look. Style 0 gets a white tint over a blur; other
    // values get a black tint on a transparent bar without blur.
    if (const std::optional<qint64> style = mapStyleSetting()) {
        const QColor tint = *style != 0 ? QColor(Qt::black) : QColor(Qt::white);
        if (*style != 0)
            navigation->removeBlur();
        else
            navigation->showBlur(navigation->height());
        if (*style != 0)
            kit::View::setBackgroundColor(navigation, Qt::transparent);
        if (navigation->backButton)
            kit::View::setTemplateImage(navigation->backButton,
                                        Singleton::shared().imageFromBundle(QStringLiteral("back_btn")), tint);
        TaskActions::tintMenuBar(*navigation, tint);
    }
    setupEditMenuItems();
    if (navigation->editButton) {
        // Drops the earlier connection first; otherwise a second set-up would make one click run
        // editAction twice.
        navigation->editButton->disconnect(this);
        connect(navigation->editButton, &QPushButton::clicked, this, &TaxiController::editAction);
    }
    navigation->show();
    navigation->raise();
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->setShowsMenu(!navigation->hamburgerButton->showsMenu());
    showMenuDots();
}

void TaxiController::setUpTaxiDetailView()
{
    const double w = screenWidth();
    const double h = screenHeight();
    // The sheet is loaded and framed once. Later calls skip this block and only add the directions
    // button or the pan gesture if they are missing. A nib that fails to load ends the method,
    // since both depend on the sheet.
    if (!taxiDetailsView) {
        taxiDetailsView = kit::Nib::loadFirst<TaxiDetailView>(QStringLiteral("TaxiDetailView"));
        if (!taxiDetailsView)
            return;
        // Delegate and model are in place by the time setUpTable runs.
        taxiDetailsView->delegate = this;
        taxiDetailsView->model = taxiModel;
        taxiDetailsView->setParent(view());
        taxiDetailsView->setUpTable();
        // The sheet reaches 20 past the screen's bottom edge: with jobOrigin 150 on an 812 high
        // screen it is 682 high and ends at 832. The lower corners, rounded by 14, therefore stay
        // out of sight.
        kit::View::setFrame(taxiDetailsView, QRect(int(leftRightMargin), int(jobOrigin), int(w - 2 * leftRightMargin),
                                                   int(h - jobOrigin + 20)));
        kit::View::setCornerRadius(taxiDetailsView, 14);
        animateDetailView(taxiDetailsView, h);
        taxiDetailsView->show();
    }
    // Follows the sheet because a younger sibling widget is stacked above an older one; created
    // earlier, the button would lie beneath the sheet.
    addDirectionsButton();
    if (!m_sheetPan)
        m_sheetPan = addSheetPan(taxiDetailsView, this, [this](kit::PanGestureRecognizer &gesture) { valueChanged(gesture); });
}

void TaxiController::addSlider()
{
    // Without a selected task no slider is created, and an existing one is put back to its start.
    if (!Singleton::shared().selectedTaskDetails) {
        if (slider)
            slider->resetSlider();
        return;
    }
    if (slider) {
        // An existing slider keeps its frame and delegate; only the ride state it shows is brought
        // up to date.
        updateRideState();
        return;
    }
    slider = kit::Nib::loadFirst<CustomSlider>(QStringLiteral("CustomSlider"));
    if (!slider)
        return;
    kit::Window *window = kit::Window::keyWindow();
    // Keeps the slider above the safe area's bottom inset. On an 812 high screen with an inset of
    // 34, a slider 60 high starts at 718. Without a key window the inset counts as 0.
    const double bottom = window ? window->safeAreaInsets().bottom() : 0;
    slider->setParent(view());
    kit::View::setFrame(slider, QRect(0, int(screenHeight() - sliderHeight - bottom), int(screenWidth()), int(sliderHeight)));
    slider->delegate = this;
    slider->show();
    slider->setUpShimmer();
    kit::View::setShadow(slider, {QColor(0, 0, 0, 128), QPointF(2, -3), 0.7, 3});
    updateRideState();
}

void TaxiController::adjustLayoutForDevice()
{
    const double margin = kit::Device::isPad() ? 50 : leftRightMargin;
    timeDetailViewLeading = margin;
    timeDetailViewTrailing = margin;
    layoutContent();
}

void TaxiController::layoutBottomViews()
{
    if (currentLocationButton)
        kit::View::setCornerRadius(currentLocationButton, 25);
    // A width of 375 gives 218. On a pad the distance follows the panel instead: 150 for the
    // panel, 50 for the button and 20 more make 220, so the button rises with a taller panel.
    currentLocationBottomConstraint = screenWidth() * 0.5813333333333334;
    if (kit::Device::isPad() && timeDetailView && currentLocationButton)
        currentLocationBottomConstraint = timeDetailView->height() + currentLocationButton->height() + 20;
    layoutContent();
}

// ---- Map, camera and route ----

std::optional<qint64> TaxiController::selectedJobId()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    return task ? task->jobId : std::nullopt;
}

std::optional<kit::Location> TaxiController::currentLocation()
{
    // A fix south of the equator is as good as one north of it.
    const auto &fix = LocationTracker::shared().myLocation;
    // A latitude of exactly 0 is treated as no position, as in the target checks below. The last
    // saved location is the fallback and may be empty too, so callers have to test the result.
    if (fix && fix->coordinate.isValid() && fix->coordinate.latitude() != 0)
        return fix;
    return LocationTracker::getLastUserLocation();
}

// Applies the map style, puts the marker on the ride's target and then picks the camera's work by
// the task's status. Without a stored style the map keeps the one it has.
void TaxiController::setUpMap()
{
    if (!googleMapView)
        return;
    if (const std::optional<qint64> style = mapStyleSetting()) {
        if (*style != 0) {
            // An empty style takes off the custom one, so a change back from style 0 takes effect
            // on the next appearance.
            googleMapView->setMapStyle(std::nullopt);
            kit::View::setBackgroundColor(currentLocationButton, QColor(0, 0, 0, 51));
        } else {
            const auto bundle = kit::Bundle::framework();
            const QString path = bundle ? bundle->path(QStringLiteral("style"), QStringLiteral("json")) : QString();
            if (path.isEmpty()) {
                qCInfo(lcTaxi).noquote() << "Unable to find style.json";
                kit::View::setBackgroundColor(currentLocationButton, QColor(255, 255, 255, 128));
            } else {
                QString error;
                if (const auto loaded = kit::MapStyle::fromFile(path, &error)) {
                    googleMapView->setMapStyle(loaded);
                    kit::View::setBackgroundColor(currentLocationButton, QColor(255, 255, 255, 128));
                } else {
                    qCInfo(lcTaxi).noquote() << "The style definition could not be loaded: " + error;
                }
            }
        }
    }
    const QGeoCoordinate target = taxiModel ? taxiModel->rideTargetCoordinate() : QGeoCoordinate(0, 0);
    googleMapView->animateToZoom(kZoom);
    googleMapView->setMyLocationEnabled(true);
    endPointMarker->setPosition(target);
    googleMapView->addMarker(endPointMarker);
    googleMapView->animateToLocation(target);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Without a task or a status the map stays at the zoom and target set above; no route is
    // requested.
    if (!task || !task->jobStatus)
        return;
    // Only status 1 asks for a route, whose reply then moves the camera. The other statuses frame
    // the target without a request.
    if (*task->jobStatus == 1)
        requestRoute();
    else
        focusCameraOnRide();
}

void TaxiController::focusCameraOnRide()
{
    QPointer<TaxiController> self(this);
    kit::Dispatch::main([self] {
        // Checked when the block runs, since the screen may be gone or the app inactive by then.
        if (!self || !self->googleMapView || !applicationActive())
            return;
        const QGeoCoordinate target = self->taxiModel ? self->taxiModel->rideTargetCoordinate() : QGeoCoordinate();
        // The model test is needed beside the latitude test: an invalid QGeoCoordinate has a NaN
        // latitude, and NaN != 0 is true. Without a usable target the last known location is
        // shown, if there is one.
        if (self->taxiModel && target.latitude() != 0) {
            self->googleMapView->animateToCamera(kit::CameraPosition{target, kZoom});
        } else {
            self->previousLocation = LocationTracker::getLastUserLocation();
            if (self->previousLocation)
                self->googleMapView->animateToCamera(kit::CameraPosition{self->previousLocation->coordinate, kZoom});
        }
        // The large bottom margin keeps the target clear of the sheet: on an 812 high screen it is
        // about 451.
        self->googleMapView->setPadding(QMarginsF(0, 40, 0, self->screenHeight() / 1.8));
    });
}

void TaxiController::requestRoute()
{
    const std::optional<kit::Location> origin = currentLocation();
    const QGeoCoordinate target = taxiModel ? taxiModel->rideTargetCoordinate() : QGeoCoordinate(0, 0);
    // With no target there is nothing to route to: old markers and lines are cleared and the
    // camera goes to the last known location, if any.
    if (!taxiModel || target.latitude() == 0) {
        if (googleMapView)
            googleMapView->clear();
        previousLocation = LocationTracker::getLastUserLocation();
        if (previousLocation)
            moveCamera(previousLocation->coordinate.latitude(), previousLocation->coordinate.longitude());
        return;
    }
    // Without any position there is nothing to route from: the target alone is framed.
    if (!origin) {
        focusCameraOnRide();
        return;
    }
    myCurrentLocation = origin;
    const QGeoCoordinate from = origin->coordinate;
    // The two services answer in different shapes, so each has its own handler; both end in
    // followRoute. The callbacks keep the ends used in the request, so the drawn route and its
    // marker match even if the position changes before the reply. They capture a bare this and
    // rely on the context argument passed last.
    if (Singleton::shared().isOstrelMaps) {
        NetworkingHelper::shared().requestDirections(
            from.latitude(), from.longitude(), target.latitude(), target.longitude(),
            [this, from, target](const QJsonObject &reply) { onDirectionsResponse(reply, from, target); }, this);
    } else {
        NetworkingHelper::shared().fetchGoogleDirections(
            from.latitude(), from.longitude(), target.latitude(), target.longitude(),
            [this, from, target](const QJsonObject &reply) { handleGoogleDirections(reply, from, target); }, this);
    }
}

void TaxiController::onDirectionsResponse(const QJsonObject &reply, const QGeoCoordinate &origin,
                                          const QGeoCoordinate &destination)
{
    followRoute(RideRoute::fromMakerReply(reply), origin, destination);
}

void TaxiController::handleGoogleDirections(const QJsonObject &reply, const QGeoCoordinate &origin,
                                            const QGeoCoordinate &destination)
{
    followRoute(RideRoute::fromGoogleReply(reply), origin, destination);
}

void TaxiController::followRoute(const RideRoute &route, const QGeoCoordinate &origin, const QGeoCoordinate &destination)
{
    // Room left below the route for the sheet: a jobOrigin of 150 gives 170. The drawing step runs
    // later on the main queue, so it receives the value by copy.
    const double inset = jobOrigin + 20;
    switch (route.step) {
    case RideRoute::Step::fitBounds: {
        QPointer<TaxiController> self(this);
        kit::Dispatch::main([self, origin, destination] {
            if (self)
                self->fitRideBounds(origin, destination);
        });
        break;
    }
    case RideRoute::Step::placeMarkers:
        placeRouteMarkers(origin, destination, inset);
        break;
    case RideRoute::Step::draw:
        drawRoute(route.points, origin, destination, inset);
        break;
    case RideRoute::Step::nothing:
        break;
    }
}

void TaxiController::fitRideBounds(const QGeoCoordinate &origin, const QGeoCoordinate &destination)
{
    if (!googleMapView || !applicationActive())
        return;
    // Clears the padding focusCameraOnRide may have left, which would otherwise shift the fitted
    // area upwards.
    googleMapView->setPadding({});
    // Groups the fit and the tilt up to the commit, so they run as one camera change.
    googleMapView->beginTransaction(1);
    googleMapView->fitBounds(boundsOf(origin, destination), QMarginsF(20, 0, 20, jobOrigin + 20));
    googleMapView->animateToViewingAngle(90);
    googleMapView->commitTransaction();
}

void TaxiController::drawRoute(const QString &points, const QGeoCoordinate &origin, const QGeoCoordinate &destination,
                               double bottomInset)
{
    QPointer<TaxiController> self(this);
    kit::Dispatch::main([self, points, origin, destination, bottomInset] {
        if (!self || !self->googleMapView || !applicationActive())
            return;
        kit::MapView *map = self->googleMapView;
        // Removes the previous route together with its markers, so repeated replies do not pile up
        // lines. placeRouteMarkers puts the destination back afterwards.
        map->clear();
        map->beginTransaction(1);
        // Encoded polylines hold whole numbers scaled by 1e5, so 3850000 decodes to 38.5. If
        // decoding fails, the destination marker and the camera are still set, only without a
        // line.
        const std::optional<TaskDataModel::Path> path = TaskDataModel::decodePolylinePath(points, 1e5);
        if (path) {
            auto line = std::make_shared<kit::MapPolyline>(*path);
            line->setStrokeWidth(4);
            line->setStrokeColor(colors::routeLineColor());
            line->setTappable(true);
            map->addPolyline(line);
        }
        // Called inside the transaction, so its camera move is grouped with the tilt that follows.
        self->placeRouteMarkers(origin, destination, bottomInset);
        map->animateToViewingAngle(45);
        map->commitTransaction();
    });
}

// Despite taking both ends, it places a marker on the destination only; the origin just widens the
// bounds the camera has to hold. The bottom inset keeps that area above the sheet.
void TaxiController::placeRouteMarkers(const QGeoCoordinate &origin, const QGeoCoordinate &destination,
                                       double bottomInset)
{
    if (!googleMapView)
        return;
    googleMapView->setPadding({});
    auto marker = std::make_shared<kit::MapMarker>(destination);
    marker->setIcon(selectedIcon());
    marker->setTintColor(Qt::black);
    googleMapView->addMarker(marker);
    googleMapView->moveCamera(
        googleMapView->cameraForBounds(boundsOf(origin, destination), QMarginsF(20, 0, 20, bottomInset)));
}

// ---- Directions ----

void TaxiController::addDirectionsButton()
{
    // The sheet's set-up can run more than once; this keeps it to one button and one click
    // connection.
    if (directionButton)
        return;
    directionButton = new QPushButton(view());
    // Starts fully transparent, so the show() at the end does not make it visible by itself.
    kit::View::setAlpha(directionButton, 0);
    // The 70 is the button's width of 50 plus a gap of 20 to the sheet's right edge. With
    // jobOrigin 150 and minimizeOrigin 462 the button spans 582 to 632, across the line at 612.
    kit::View::setFrame(directionButton, QRect(int(screenWidth() - leftRightMargin - 70),
                                               int(jobOrigin + minimizeOrigin - 30), 50, 50));
    kit::View::setBackgroundColor(directionButton, mapButtonColor);
    directionButton->setFlat(true);
    directionButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border-radius: 25px; }").arg(mapButtonColor.name()));
    directionButton->setIcon(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("getDirectionsLarge"))));
    directionButton->setIconSize(QSize(26, 26));
    kit::View::setCornerRadius(directionButton, 25);
    connect(directionButton, &QPushButton::clicked, this, &TaxiController::directionAction);
    directionButton->show();
}

void TaxiController::directionAction()
{
    // The timer below enables the button again whichever way the method ends, so the early returns
    // need not do it.
    if (directionButton)
        directionButton->setEnabled(false);
    QPointer<TaxiController> self(this);
    kit::Dispatch::mainAfter(kDirectionDebounce, [self] {
        if (self)
            self->enableDirectionButton();
    });
    logTaxiEvent(QStringLiteral("task_detail_map_navigation_start"), QStringLiteral("Map Start Navigation"));
    const QGeoCoordinate target = taxiModel ? taxiModel->rideTargetCoordinate() : QGeoCoordinate(0, 0);
    // A press without a usable target is logged but opens nothing.
    if (!taxiModel || target.latitude() == 0)
        return;
    const auto &fix = LocationTracker::shared().myLocation;
    // Without a fix the start is 0, 0. Only the question at the end uses it; the direct links take
    // just the target.
    const double fromLatitude = fix ? fix->coordinate.latitude() : 0;
    const double fromLongitude = fix ? fix->coordinate.longitude() : 0;
    // The stored kind is tested before the value is read, so a missing or non-integer setting is
    // not taken for a chosen application.
    if (defaults().kind(keys::navigationMap) != kit::UserDefaults::Kind::Integer)
        return;
    if (defaults().integer(keys::navigationMap) == 2) {
        openAppleMapsDirections(target.latitude(), target.longitude());
        return;
    }
    const QString mode = Singleton::shared().directionsMode();
    const QUrl link(Singleton::navigationURLString(mode, target.latitude(), target.longitude()));
    // If the system cannot open the link, for instance because the chosen application is not
    // installed, the user is asked about the default navigation instead.
    if (link.isValid() && kit::Application::canOpenURL(link)) {
        kit::Application::openURL(link);
        return;
    }
    askDefaultNavigation(Singleton::navigationAppName(), mode, fromLatitude, fromLongitude, target.latitude(),
                         target.longitude());
}

void TaxiController::enableDirectionButton()
{
    if (directionButton)
        directionButton->setEnabled(true);
}


} // namespace drovel
