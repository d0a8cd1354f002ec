// The ride panel over the sheet (destination, ride time, distance), the ride timer that feeds it,
// the sheet's and the panel's springs, the camera following the device, and the completion summary.
#include "taxi/TaxiController.h"

#include "taxi/TaxiDetailView.h"

#include "model/TaskDataModel.h"
#include "widgets/CustomSlider.h"
#include "net/DetailReplies.h"
#include "location/AddressController.h"
#include "location/LocationTracker.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace drovel {

namespace {
// animateDetailView and animateLayout both pass this value, so the sheet and the panel move alike
// when showTimeDetailView starts them together.
constexpr double kSpring = 0.8;
// Both the panel's size and the inner box in layoutRidePanel derive from this height; the fixed
// offsets there assume it.
constexpr double kPanelHeight = 120;

// Sizes given to this helper are design sizes, fitted to the screen's width before the font is
// made.
QFont scaled(const QString &face, double size)
{
    return kit::Fonts::font(face, constants::scaledToScreenWidth(size));
}


} // namespace

// Creates the panel and its parts without placing most of them; layoutRidePanel gives the frames
// and setUpAddressViews the texts and colours. Each widget has a Qt parent, so the panel goes with
// root and the parts go with the panel.
void TaxiController::buildRidePanel(QWidget *root)
{
    timeDetailView = new QWidget(root);
    timeDetailView->resize(int(constants::screenWidth()), int(kPanelHeight));
    kit::View::setBackgroundColor(timeDetailView, Qt::white);
    dotView = new QWidget(timeDetailView);
    dotView->setGeometry(16, 22, 10, 10);
    destinationLabelInTimeDetail = new QLabel(timeDetailView);
    bottomLine = new QWidget(timeDetailView);
    kit::View::setBackgroundColor(bottomLine, QColor(0, 0, 0, 13));
    innerRectView = new QWidget(timeDetailView);
    // The four labels are children of the inner box, so their frames in layoutRidePanel are
    // measured from its corner, not from the panel's.
    timeHeader = new QLabel(innerRectView);
    distanceHeader = new QLabel(innerRectView);
    timeLabel = new QLabel(innerRectView);
    distanceLabel = new QLabel(innerRectView);
    for (QLabel *label : {timeHeader, distanceHeader, timeLabel, distanceLabel})
        label->setAlignment(Qt::AlignCenter);
}

void TaxiController::layoutRidePanel()
{
    // buildRidePanel creates the panel and its parts together, so testing the panel alone stands
    // for all of them.
    if (!timeDetailView)
        return;
    const int w = timeDetailView->width();
    // With a panel 400 wide, the label runs from 36 to 384 and leaves 16 on the right, the same
    // margin the dot has on the left. Its middle, 10 plus half of 34, is 27, which is also the
    // middle of the 10 high dot placed at 22.
    destinationLabelInTimeDetail->setGeometry(36, 10, w - 52, 34);
    bottomLine->setGeometry(36, 44, w - 52, 1);
    // At the panel height of 120 the box is 54 high and starts at 54, so it ends at 108 and leaves
    // 12 below, equal to its side margins.
    innerRectView->setGeometry(12, 54, w - 24, int(kPanelHeight) - 66);
    // Integer halves: a box 351 wide gives two columns of 175 and leaves one pixel unused at the
    // right.
    const int half = innerRectView->width() / 2;
    timeHeader->setGeometry(0, 6, half, 18);
    distanceHeader->setGeometry(half, 6, half, 18);
    timeLabel->setGeometry(0, 26, half, 24);
    distanceLabel->setGeometry(half, 26, half, 24);
}

void TaxiController::setUpAddressViews()
{
    if (!timeDetailView)
        return;
    // Half of the dot's side of 10, which makes the square a circle.
    kit::View::setCornerRadius(dotView, 5);
    kit::View::setTextColor(destinationLabelInTimeDetail, Qt::black);
    // The recogniser is made once, so setting the views up again does not open the address picker
    // twice for one tap.
    if (!m_destinationTap) {
        QPointer<TaxiController> self(this);
        m_destinationTap = new kit::TapGestureRecognizer(destinationLabelInTimeDetail, [self](kit::GestureRecognizer &tap) {
            if (self && tap.state() == kit::GestureRecognizer::State::ended)
                self->gotoAddressController();
        });
    }
    const QColor header(0, 0, 0, 128);
    timeHeader->setText(rideTimeCapText());
    distanceHeader->setText(distanceCapText());
    for (QLabel *label : {timeHeader, distanceHeader}) {
        kit::View::setTextColor(label, header);
        label->setFont(scaled(QStringLiteral("Montserrat-Regular"), 12));
        addCharacterSpacing(label, 1);
    }
    // The starting texts matter beyond their looks: updateRideSummary hands the text on show back
    // to the model when it works out the next one. resetRideTimer puts the same two texts back.
    timeLabel->setText(QStringLiteral("00:00:00"));
    distanceLabel->setText(QStringLiteral("0.0"));
    for (QLabel *label : {timeLabel, distanceLabel}) {
        kit::View::setTextColor(label, Qt::black);
        label->setFont(scaled(QStringLiteral("Montserrat-Regular"), 18));
    }
    kit::View::setShadow(timeDetailView, {QColor(0, 0, 0, 128), QPointF(2, -3), 0.7, 3});
    kit::View::setCornerRadius(timeDetailView, 14);
    kit::View::setCornerRadius(innerRectView, 5);
    kit::View::setBorder(innerRectView, 1, QColor(0, 0, 0, 13));
    layoutRidePanel();
    // The panel starts pushed down by its own height. animateLayout brings it up by setting the
    // translation back to 0.
    kit::View::setTranslation(timeDetailView, {0, double(timeDetailView->height())});
}

// ---- Springs ----

void TaxiController::animateDetailView(QWidget *sheetView, double offset)
{
    // An offset of 0 raises the sheet to its own place; any other value lowers it by that much.
    // The two states also differ in the table's list cell, the handle's rotation and the direction
    // button, so callers should move the sheet through here and not by its translation alone.
    TaxiDetailView *sheet = taxiDetailsView;
    if (!sheetView || !sheet)
        return;
    sheet->detailsTable->verticalScrollBar()->setValue(0);
    QPointer<TaxiController> self(this);
    // The animation and its completion may run after the screen or the sheet has gone, so both are
    // held weakly and tested again inside.
    QPointer<QWidget> moved(sheetView);
    kit::animate(
        kSpring, 0,
        [self, moved, offset] {
            if (!self || !moved || !self->taxiDetailsView)
                return;
            TaxiDetailView *sheet = self->taxiDetailsView;
            if (offset != 0) {
                sheet->showListCell = true;
                // The reload follows the change of showListCell so that the table is rebuilt with
                // the new value.
                sheet->detailsTable->reloadData();
                kit::View::setTranslation(moved, {0, offset});
                kit::View::setTranslation(sheet->slideButton, {0, 0});
                sheet->slideButton->setProperty("rotation", 0.0);
                // This reads the translation after the move above. On a screen 800 high, lowering
                // the sheet by 500 asks for the route again, while lowering it by 800 puts it out
                // of sight and skips both the route and the button.
                if (kit::View::translation(sheet).y() != self->screenHeight()) {
                    self->requestRoute();
                    const TaskPtr task = Singleton::shared().selectedTaskDetails;
                    // A latitude of 0 stands for no target, and the button is then not brought up.
                    const bool target = self->taxiModel && self->taxiModel->rideTargetCoordinate().latitude() != 0;
                    if (task && !TaskDataModel::isFinishedStatus(task->jobStatus) && target && self->directionButton)
                        kit::View::setAlpha(self->directionButton, 1);
                }
            } else {
                sheet->showListCell = false;
                sheet->detailsTable->reloadData();
                if (self->directionButton)
                    kit::View::setAlpha(self->directionButton, 0);
                kit::View::setTranslation(moved, {0, 0});
                // The handle points down while the sheet is raised.
                sheet->slideButton->setProperty("rotation", 180.0);
                // The raised sheet covers more of the map, so the camera is set on the ride again.
                self->focusCameraOnRide();
            }
        },
        [self, moved, offset](bool) {
            if (self && moved && moved == self->taxiDetailsView && offset == 0)
                self->taxiDetailsView->detailsTable->verticalScrollBar()->setValue(0);
        });
}

// Moves sheet and panel in one call. A false flag is not a flag ignored: with lowerSheet false the
// sheet is raised, and with lowerPanel false the panel comes up.
void TaxiController::showTimeDetailView(bool lowerSheet, bool lowerPanel, bool hideAll)
{
    animateDetailView(taxiDetailsView, lowerSheet && taxiDetailsView ? taxiDetailsView->height() : 0);
    if (lowerPanel) {
        animateLayout(timeDetailView ? timeDetailView->height() : 0);
    } else {
        // The button is hidden while the panel rises. layoutPanelControls shows it again at its
        // new place once the panel has arrived, provided there is a destination.
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        animateLayout(0);
    }
    if (hideAll) {
        if (slider)
            slider->hide();
        bottomConstraint = 0;
        timeDetailViewBottomConstraint = 0;
        if (taxiDetailsView)
            taxiDetailsView->hide();
        if (timeDetailView)
            timeDetailView->hide();
    }
}

// Offset 0 brings the panel up, any other value slides it down by that much. The panel is shown
// before it rises but hidden only after it has gone down, so that both movements can be seen.
void TaxiController::animateLayout(double offset)
{
    if (!timeDetailView)
        return;
    QPointer<TaxiController> self(this);
    kit::animate(
        kSpring, 0,
        [self, offset] {
            if (!self || !self->timeDetailView)
                return;
            if (offset != 0) {
                kit::View::setTranslation(self->timeDetailView, {0, offset});
            } else {
                self->timeDetailView->show();
                self->timeDetailView->raise();
                kit::View::setTranslation(self->timeDetailView, {0, 0});
            }
        },
        [self, offset](bool) {
            if (!self || !self->timeDetailView)
                return;
            if (offset != 0) {
                self->timeDetailView->hide();
                return;
            }
            // The controls are placed through the main queue after the spring has ended. The
            // screen may go in between, hence the second test of self.
            kit::Dispatch::main([self] {
                if (self)
                    self->layoutPanelControls();
            });
        });
}

void TaxiController::layoutPanelControls()
{
    if (!timeDetailView || !currentLocationButton)
        return;
    // With a panel 120 high and a button 50 high this gives 190, which keeps the button 20 clear
    // of the panel. It is set before layoutContent so that the layout can use it.
    currentLocationBottomConstraint = timeDetailView->height() + currentLocationButton->height() + 20;
    layoutContent();
    if (!directionButton)
        return;
    // Any destination counts, north or south of the equator.
    const bool target = taxiModel && taxiModel->destinationLatitude.value_or(0) != 0;
    if (!target) {
        kit::View::setAlpha(directionButton, 0);
        return;
    }
    kit::View::setAlpha(directionButton, 1);
    const double x = kit::Device::isPad() ? screenWidth() - leftRightMargin - 70 : screenWidth() - 75;
    // The panel's top is read after layoutContent, so it is the settled one. With the top at 600
    // the button spans 570 to 620 and overlaps the panel by 20, which is why it is raised above it
    // next.
    kit::View::setFrame(directionButton, QRect(int(x), timeDetailView->geometry().top() - 30, 50, 50));
    directionButton->raise();
}

// ---- The ride timer ----

void TaxiController::updateRideSummary()
{
    // Draws the destination line, the clock and the distance from the model. An empty destination
    // is turned into a red prompt with the line beneath it; a known one is shown in black without
    // the line.
    if (!taxiModel)
        return;
    const QString destination = taxiModel->destinationAddress.value_or(QString());
    if (destination.isEmpty()) {
        destinationLabelInTimeDetail->setText(enterDestinationText());
        kit::View::setTextColor(destinationLabelInTimeDetail, Qt::red);
        destinationLabelInTimeDetail->setFont(scaled(QStringLiteral("Montserrat-Light"), 14));
        kit::View::setBackgroundColor(dotView, Qt::red);
        bottomLine->show();
    } else {
        destinationLabelInTimeDetail->setText(destination);
        kit::View::setTextColor(destinationLabelInTimeDetail, Qt::black);
        destinationLabelInTimeDetail->setFont(scaled(QStringLiteral("Montserrat-SemiBold"), 16));
        kit::View::setBackgroundColor(dotView, Qt::black);
        bottomLine->hide();
    }
    timeLabel->setText(taxiModel->rideClockText(timeLabel->text(), initialCalculationOfRide));
    updateTravelledDistance();
    // Cleared last, because the clock text and the distance text above both need to see whether
    // this is the first calculation of the ride.
    initialCalculationOfRide = false;
}

// Feeds the model one location at a time and remembers the latest in previousLocation. With no
// known location the label keeps its text.
void TaxiController::updateTravelledDistance()
{
    const std::optional<kit::Location> last = LocationTracker::getLastUserLocation();
    if (!last)
        return;
    // The first location has no predecessor, so it stands in for one. The camera is not moved
    // until the second call that finds a location.
    if (!previousLocation) {
        previousLocation = last;
        if (taxiModel)
            distanceLabel->setText(taxiModel->travelledDistanceText(*last, taxiModel->distanceUnit, distanceLabel->text(),
                                                                    initialCalculationOfRide));
        return;
    }
    // The model gets the earlier location here, so previousLocation must not be overwritten until
    // the text has been made.
    if (taxiModel)
        distanceLabel->setText(taxiModel->travelledDistanceText(*previousLocation, taxiModel->distanceUnit,
                                                                distanceLabel->text(), initialCalculationOfRide));
    previousLocation = last;
    moveCamera(last->coordinate.latitude(), last->coordinate.longitude());
}

void TaxiController::resetRideTimer()
{
    // Without a timer nothing is reset, so a repeated call leaves the task's travelled time and
    // distance untouched.
    if (!rideTimer)
        return;
    rideTimer->invalidate();
    rideTimer.reset();
    // The next updateRideSummary then counts as the first calculation of a new ride.
    initialCalculationOfRide = true;
    if (timeLabel)
        timeLabel->setText(QStringLiteral("00:00:00"));
    if (distanceLabel)
        distanceLabel->setText(QStringLiteral("0.0"));
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task) {
        task->travelledTime = 0;
        task->travelledDistance = 0;
    }
    // The panel stays up only for a task with status 2, the successful one. With no task selected
    // it is hidden too.
    if (timeDetailView && !(task && task->jobStatus == 2))
        timeDetailView->hide();
}

// ---- Camera ----

void TaxiController::moveCamera(double latitude, double longitude)
{
    // Hands the move to the main queue, and drops it if by then the screen or map is gone or the
    // application is not active.
    QPointer<TaxiController> self(this);
    kit::Dispatch::main([self, latitude, longitude] {
        if (!self || !self->googleMapView
            || kit::Application::applicationState() != kit::Application::State::active)
            return;
        kit::MapView *map = self->googleMapView;
        map->setPadding({});
        map->beginTransaction(1);
        // Starting from the present camera and replacing its target alone keeps the zoom and the
        // angle the driver has set.
        kit::CameraPosition camera = map->camera();
        camera.target = QGeoCoordinate(latitude, longitude);
        map->animateToCamera(camera);
        map->commitTransaction();
        self->mapCurrentZoomLevel = float(map->camera().zoom);
    });
}

void TaxiController::currentLocationAction(QObject *)
{
    if (!googleMapView)
        return;
    // The tracker's own fix is preferred, but one with latitude 0 counts as missing and the last
    // stored location takes its place. With neither, only the viewing angle changes.
    const auto &fix = LocationTracker::shared().myLocation;
    const std::optional<kit::Location> location =
        fix && fix->coordinate.latitude() != 0 ? fix : LocationTracker::getLastUserLocation();
    googleMapView->beginTransaction(1);
    if (location) {
        googleMapView->animateToZoom(16);
        googleMapView->animateToLocation(location->coordinate);
    }
    googleMapView->animateToViewingAngle(45);
    googleMapView->commitTransaction();
}

// ---- Destination picker and summary ----

void TaxiController::gotoAddressController()
{
    // The picker answers through its delegate, this screen, and the choice ends in
    // updateDestination.
    auto *picker = new AddressController;
    picker->setDelegate(this);
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
    present(picker, true);
}

void TaxiController::showCompletionSummary(const QJsonObject &data)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The task may be null here. The summary itself decides from the reply whether there is
    // something to open.
    const CompletionSummary summary = CompletionSummary::read(data, task.get());
    if (!summary.opens())
        return;
    const JobReport &report = summary.report;
    showCompletedTaskEarning(report.earnings, report.pricing, report.totalDistance, report.totalDuration, false,
                             summary.rating);
}

void TaxiController::showCompletedTaskEarning(const QList<FormulaFieldsPtr> &earnings,
                                              const QList<FormulaFieldsPtr> &pricing, const QString &totalDistance,
                                              const QString &totalDuration, bool completed,
                                              std::optional<qint64> rating)
{
    const kit::Storyboard home(QStringLiteral("Home"));
    // A ride screen already taken off its stack has no navigation controller of its own, so the
    // remembered one presents the summary instead.
    kit::NavigationController *nav = navigationController() ? navigationController() : m_rideNavigation.data();
    // The summary belongs to the earnings feature; without it the ride simply ends.
    if (!nav || !home.hasScene(QStringLiteral("CompletedTaskEarningController")))
        return;
    kit::ViewController *screen = home.instantiateViewController(QStringLiteral("CompletedTaskEarningController"));
    if (!screen)
        return;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The values are handed over by property name, so a renamed property on the summary would not
    // be caught when compiling. They are set before the screen is presented.
    screen->setProperty("earningsFormulaFields", QVariant::fromValue(earnings));
    screen->setProperty("pricingFormulaFields", QVariant::fromValue(pricing));
    screen->setProperty("totalDuration", totalDuration);
    screen->setProperty("totalDistance", totalDistance);
    // Only a rating equal to 1 turns this on; a missing rating compares unequal and gives false,
    // just as 0 does.
    screen->setProperty("isRatingAvailable", rating == 1);
    screen->setProperty("isPricingAvailable", !pricing.isEmpty());
    screen->setProperty("isEarningsAvailable", !earnings.isEmpty());
    screen->setProperty("jobId", QString::number(task ? task->jobId.value_or(0) : 0));
    screen->setProperty("completedTask", completed);
    QPointer<kit::NavigationController> presenter(nav);
    // The type is spelled out because QVariant stores the exact type it is given; a bare lambda
    // would be kept under a type the reader could not ask for. It holds the navigation controller
    // weakly and not this screen.
    const std::function<void(bool)> dismissed = [presenter](bool) {
        // The ride screen has usually left by now: the summary's end returns to the task list itself.
        kit::animate(0.1, [] {}, [presenter](bool) { leaveRideNavigation(presenter); });
    };
    screen->setProperty("dismissCallback", QVariant::fromValue(dismissed));
    nav->present(screen, true);
}

void TaxiController::onSummaryDismissed()
{
    QPointer<TaxiController> self(this);
    // The animation changes nothing; it serves as a short pause before the ride screen is left.
    kit::animate(0.1, [] {}, [self](bool) {
        if (self)
            self->leaveToTaskList();
    });
}

} // namespace drovel
