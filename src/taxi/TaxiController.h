#pragma once
#include "taxi/TaxiModel.h"
#include "taxi/TaxiViewDelegate.h"

#include "widgets/CustomSliderDelegate.h"
#include "state/InvoiceResult.h"
#include "state/SessionEpoch.h"
#include "state/StatusType.h"
#include "state/StatusViewClear.h"
#include "notify/TaskActions.h"
#include "state/TaskOTPControllerDelegate.h"
#include "location/AddressDelegate.h"
#include "model/FORMULA_FIELDS.h"
#include "net/NoInternetConnectionView.h"
#include "state/TaxiRideScreen.h"
#include "widgets/navigationBar.h"

#include "kit/location/Location.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ViewController.h"

#include <QGeoCoordinate>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kit {
class MapMarker;
class MapView;
class Timer;
} // namespace kit

namespace drovel {

class ChangeStatusViewController;
class CustomSlider;
class InvoiceModel;
class TaskEditDropDownViewController;
class TaxiDetailView;
struct RideRoute;
enum class EditType;

// The full-screen ride of a taxi-style task (the session's selected task): a map with the ride's
// target and route, a bottom sheet with the ride's facts, a ride panel with clock and distance, a
// slide button through the ride's statuses and a round button that hands the target to a navigation
// application. Storyboard "Home", identifier "TaxiController".
class TaxiController : public kit::ViewController,
                       public TaxiRideScreen,
                       public TaxiViewDelegate,
                       public CustomSliderDelegate,
                       public TaskOTPControllerDelegate,
                       public NavigationDelegate,
                       public NoInternetConnectionDelegate,
                       public AddressDelegate,
                       public StatusViewClear {
    Q_OBJECT
public:
    explicit TaxiController(QObject *parent = nullptr);
    ~TaxiController() override;

    // ---- The views ----
    kit::MapView *googleMapView = nullptr;
    QPushButton *currentLocationButton = nullptr;
    double bottomConstraint = 0;
    QWidget *timeDetailView = nullptr;
    QLabel *distanceHeader = nullptr;
    QLabel *timeHeader = nullptr;
    QLabel *timeLabel = nullptr;
    QLabel *distanceLabel = nullptr;
    QWidget *dotView = nullptr;
    QLabel *destinationLabelInTimeDetail = nullptr;
    QWidget *innerRectView = nullptr;
    QWidget *bottomLine = nullptr;
    double timeDetailViewBottomConstraint = 0;
    double currentLocationBottomConstraint = 0;
    double timeDetailViewLeading = 5;
    double timeDetailViewTrailing = 5;
    double currentLocationLeading = 15;

    // ---- The ride's state ----
    std::optional<QString> acceptTitle;
    std::optional<QString> rejectTitle;
    std::optional<qint64> viewShowStatus;
    std::optional<QString> stateTitle;
    std::optional<QString> loadingTitle;
    std::optional<QColor> positiveStatusColor;
    bool hideLeftButton = false;
    std::optional<QString> accessToken;
    // The history line under construction ("description", "creation_datetime").
    QMap<QString, QString> dictionary;
    QString taskUpdatingStatus;
    int hitProgessCount = 0;
    int locationUpdateCount = 0;
    QPointer<NoInternetConnectionView> internetToast;
    std::shared_ptr<kit::MapMarker> endPointMarker;
    std::shared_ptr<kit::MapMarker> currentMarker;
    float mapCurrentZoomLevel = 16;
    double updatedConstraintValue = 15;
    std::optional<kit::Location> previousLocation;
    std::shared_ptr<kit::Timer> rideTimer;
    bool initialCalculationOfRide = false;
    std::optional<kit::Location> myCurrentLocation;
    std::shared_ptr<TaxiModel> taxiModel;
    std::optional<bool> panUpward; // the sheet's pan, once its way is fixed
    QPointer<TaxiDetailView> taxiDetailsView;
    QPointer<navigationBar> navigation;
    QPointer<QPushButton> directionButton;
    QPointer<CustomSlider> slider;
    double minimizeOrigin;
    static constexpr double sliderHeight = 70;
    double jobOrigin;
    const double maxTranslatingPointToMinimize;
    double leftRightMargin = 5;
    QPointer<QLabel> firstMenuImage;
    QPointer<QLabel> secondMenuImage;
    QPointer<QLabel> thirdMenuImage;
    QPointer<TaskEditDropDownViewController> editDropdown;
    QPointer<ChangeStatusViewController> changeStatusVC;
    TaskActions taskActions{*this, *this, changeStatusVC};
    QPointer<InvoiceModel> invoiceModel;

    // ---- Set-up, map and route ----
    void setUpNavigationBar();
    void setUpTaxiDetailView();
    void addSlider();
    void adjustLayoutForDevice();
    void layoutBottomViews();
    void setUpMap();
    void focusCameraOnRide();
    void requestRoute();
    void onDirectionsResponse(const QJsonObject &reply, const QGeoCoordinate &origin, const QGeoCoordinate &destination);
    void handleGoogleDirections(const QJsonObject &reply, const QGeoCoordinate &origin, const QGeoCoordinate &destination);
    void followRoute(const RideRoute &route, const QGeoCoordinate &origin, const QGeoCoordinate &destination);
    void fitRideBounds(const QGeoCoordinate &origin, const QGeoCoordinate &destination);
    void drawRoute(const QString &points, const QGeoCoordinate &origin, const QGeoCoordinate &destination,
                   double bottomInset);
    void placeRouteMarkers(const QGeoCoordinate &origin, const QGeoCoordinate &destination, double bottomInset);
    void addDirectionsButton();
    void directionAction() override;
    void enableDirectionButton();
    void postNotification();
    void openQueuedChatPush();
    // The current location of the ride: the tracker's fix, else the last stored one.
    static std::optional<kit::Location> currentLocation();

    // ---- Ride states and the status road ----
    void updateRideState();
    void refreshRideViews();
    void setBackButtonHidden(bool hidden);
    void setNavigationTitle(const QString &prefix);
    void setSliderLoadingText();
    void acceptTask();
    void changeJobStatus(qint64 status, const QString &reason);
    void onLocationFlushResponse(bool success, const QJsonObject &reply, qint64 status, const QString &reason);
    void continueAfterLocationFlush(const QJsonObject &reply, qint64 status, const QString &reason);
    static void removeFlushedLocations(const QJsonObject &reply);
    void sendTaxiStatus(qint64 status, const QString &reason);
    // What the ride's task and the session keep of a status reply, screen or not; true when the ride
    // has ended with it. The screen then draws it. A finished ride's invoice keeps the ride going
    // only while its screen is there to show it.
    static bool settleTaxiStatus(const TaskPtr &task, qint64 status, const QJsonObject &line, bool success,
                                 const QJsonObject &reply, bool screenOpen);
    static bool settleAcceptedStatus(const TaskPtr &task, qint64 status, std::optional<qint64> acceptValue,
                                     const QJsonObject &historyLine, bool screenOpen);
    static bool hasInvoiceToShow(const TasksAssignedToDate &task);
    void onTaxiStatusResponse(bool success, const QJsonObject &reply, qint64 status, bool rideOver);
    void handleTaxiStatusReply(const QJsonObject &reply, qint64 status, bool rideOver);
    void drawAcceptedStatus(bool rideOver);
    // The history line of the status being sent, from `dictionary`.
    QJsonObject historyLine() const;
    void leaveTaxiMode();
    void getInvoiceHTML();
    void onInvoiceResult(const InvoiceResult &result);
    void handleTaskUpdate() override;
    void advanceRide(bool needsCode) override;
    void refreshTaxiModel();
    bool checkPickupDistance();
    void showAlert(const QString &message);
    void showNoInternetView();
    void backAction(QObject *sender);
    // Whether a status change is on its road (from the slide to its reply).
    bool isChangingStatus() const { return m_changing; }

    // ---- Ride panel, timer and summary ----
    void setUpAddressViews();
    void animateDetailView(QWidget *view, double offset);
    void showTimeDetailView(bool lowerSheet, bool lowerPanel, bool hideAll);
    void animateLayout(double offset);
    void layoutPanelControls();
    void updateRideSummary();
    void resetRideTimer();
    void updateTravelledDistance();
    void moveCamera(double latitude, double longitude);
    void currentLocationAction(QObject *sender);
    void gotoAddressController() override;
    // Reads the completion of an accepted "successful" and opens its summary when it has one.
    void showCompletionSummary(const QJsonObject &data);
    void showCompletedTaskEarning(const QList<FormulaFieldsPtr> &earnings, const QList<FormulaFieldsPtr> &pricing,
                                  const QString &totalDistance, const QString &totalDuration, bool completed,
                                  std::optional<qint64> rating);
    void onSummaryDismissed();

    // ---- Actions ----
    void toggleDetailView() override;
    void valueChanged(kit::PanGestureRecognizer &gesture);
    // The drag itself: its state and vertical translation in the sheet's superview.
    void dragSheet(kit::GestureRecognizer::State state, double t);
    void callCustomer(int tag) override;
    void handleMaskingReply(bool success, const QJsonObject &reply);
    QRectF callSheetAnchor(int tag) const;
    void placePhoneCall(const QUrl &url);
    static bool canPlaceCall(const QUrl &url);
    void messageCustomer() override;
    void startVideoCall() override;
    void openAppleMapsDirections(double latitude, double longitude);
    void askDefaultNavigation(const QString &appName, const QString &mode, double fromLatitude, double fromLongitude,
                              double toLatitude, double toLongitude)
    {
        taskActions.askWebDirections(appName, mode, fromLatitude, fromLongitude, toLatitude, toLongitude);
    }
    void setUpSlider();
    void positiveSlideAction();
    void negativeSlideAction();
    void showLocationAlert() { taskActions.showLocationAlert(); }
    void presentTaskOTP(const TaskPtr &task);
    void leaveToTaskList();
    // Back to the task list from whatever the navigation shows, then "filterData".
    static void leaveRideNavigation(kit::NavigationController *navigation);
    void sliderDidSwipePositive() override { positiveSlideAction(); }
    void sliderDidSwipeNegative() override { negativeSlideAction(); }
    void sliderNeedsLocationPermission() override { showLocationAlert(); }
    void otpVerified() override;
    void otpCancelled() override { updateRideState(); }
    void backAction() override;
    void removeInternetToast() override;

    // ---- Menu, export and destination ----
    void setupEditMenuItems();
    void showMenuDots();
    void editAction();
    void handleEditMenuAction(EditType choice);
    void exportTaskPDF() { taskActions.exportTaskPDF(); }
    static std::optional<qint64> selectedJobId();
    void editTaskDetails();
    void onAddDeliveryPointClosed(const QString &result);
    void didPickAddress(const QGeoCoordinate &location, const QString &address, int tag) override;
    void didPickDestination(const QGeoCoordinate &location, const QString &address, int tag);
    void updateDestination(const QGeoCoordinate &location, const QString &address);
    static void sendDestinationField(QPointer<TaxiController> screen, int step, qint64 jobId,
                                     const QGeoCoordinate &location, const QString &address);

    // ---- Reasons and the status list ----
    void declineTask(qint64 previousStatus, const QString &placeholder);
    void askCancelReason(qint64 previousStatus, const QString &placeholder);
    void submitSliderReason(qint64 previousStatus, const QString &reason);
    void sendFleetStatusChange(qint64 status, const QString &reason);
    void onChangeJobStatusResponse(bool success, const QJsonObject &reply, qint64 status, bool rideOver);
    void showChangeStatusView(StatusType type, const QStringList &reasons, qint64 selectedJobStatus, bool fromSlider)
    {
        taskActions.showChangeStatus(type, reasons, selectedJobStatus, fromSlider);
    }
    void clearStatusView() override { taskActions.closeChangeStatus(); }
    void didSelectJobStatus(qint64 status, const QString &placeholder) override;
    // The pop-up's outcomes under the names the ride screen gives them.
    void removeStatusView() { clearStatusView(); }
    void didSelectStatus(qint64 status, const QString &placeholder) { didSelectJobStatus(status, placeholder); }
    void changeStatusWithReason(qint64 status, const QString &reason) { sendFleetStatusChange(status, reason); }
    void didSelectSliderReason(qint64 previousStatus, const QString &reason) { submitSliderReason(previousStatus, reason); }
    void didSubmitReason(qint64 status, const QString &reason) override { sendFleetStatusChange(status, reason); }
    void didSubmitSliderReason(qint64 previousStatus, const QString &reason) override
    {
        submitSliderReason(previousStatus, reason);
    }
    void didCancelSliderReason(qint64 previousStatus) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;

private:
    void buildRidePanel(QWidget *root);
    void layoutRidePanel();
    void writeHistoryTime();
    void roadStep(qint64 status, const QString &reason);
    void endChange();
    void giveUpChange();
    // The error banner with a reply's message; nothing without one.
    static void showReplyError(const QString &message);
    double screenWidth() const;
    double screenHeight() const;
    bool m_changing = false;
    SessionEpoch::Mark m_changeSession; // the session the change on the road was started in
    QPointF m_panStart;
    // The navigation the ride was shown in: a finished ride leaves it before its summary opens.
    QPointer<kit::NavigationController> m_rideNavigation;
    QPointer<kit::PanGestureRecognizer> m_sheetPan;
    QPointer<kit::TapGestureRecognizer> m_destinationTap;
    bool m_directionBusy = false;
};

} // namespace drovel
