#pragma once
#include "home/HomeTasksCore.h"
#include "home/HomeTasksView.h"
#include "lists/JobListDelegate.h"
#include "lists/PagingDelegate.h"
#include "net/NoInternetConnectionView.h"
#include "widgets/TopWarningView.h"
#include "widgets/navigationBar.h"

#include "kit/MapViewDelegate.h"
#include "kit/ViewController.h"

#include <QGeoCoordinate>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

// includes: shell
#include "kit/ItemListView.h"
#include <QStringList>
#include <QVariantMap>

// includes: map
#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

// includes: sheet

// includes: menu

// includes: face

namespace kit {
class MapMarker;
class MapView;
} // namespace kit

namespace drovel {

class JobListTable;
class PathSummaryView;

// The sheet's last drag direction.
enum class SwipeDirection { topToBottom, bottomToTop };

// The home map's record of one task marker. A task without a point keeps its place in the list
// with no location, so marker indexes follow the list order.
struct LocationMarkerModel {
    std::optional<QGeoCoordinate> location;
    std::shared_ptr<kit::MapMarker> locationMarker;
    qint64 jobStatus = 0;
    int section = 0;
    int row = 0;
};

// The agent's home screen: the day's tasks on a map under a list sheet, the navigation bar with
// the list date, the side menu, the duty strip, the travel summary and the offers button. Storyboard
// "Home", identifier "HomeBaseController"; a second instance shows a past date (fromHistoryView).
// The day's loading, paging, cache and triggers live in the owned HomeTasksCore; this class shows
// them. Its operations are spread over .cpp files by concern.
class HomeBaseController : public kit::ViewController,
                           public HomeTasksView,
                           public JobListDelegate,
                           public PagingDelegate,
                           public NavigationDelegate,
                           public NoInternetConnectionDelegate,
                           public WarningViewDelegate,
                           public kit::MapViewDelegate {
    Q_OBJECT
public:
    explicit HomeBaseController(QObject *parent = nullptr);
    ~HomeBaseController() override;

    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("HomeBaseController");

    // Set before the view loads (and before core() is first asked for): the history copy shows
    // NetworkingHelper's currentDateForHistory.
    bool fromHistoryView = false;
    // The day-tasks core, made on first use for this instance's history flag: paging state
    // (currentPage, isLoadingList, ...), loads and triggers.
    HomeTasksCore &core();

    // ---- Stored properties (defaults as set by both initialisers) ----
    Groups filteredTasksListArray;
    Groups searchedTasksListArray;
    QPointer<JobListTable> runningJobsView;
    std::optional<SwipeDirection> panDirection;
    QPointer<navigationBar> navigation;
    QPointer<NoInternetConnectionView> internetToast;
    int mapIndex = 0;
    QList<LocationMarkerModel> locationMarkerModel;
    std::optional<qint64> hasRouting;
    int previousIndex = 0;
    QPointer<QPushButton> directionButton;
    double maxHideLimit = 40;
    QPointer<QWidget> menuView;
    std::optional<QGeoCoordinate> myCurrentLocation;
    QPointer<kit::ViewController> taskDetailViewController;
    static constexpr double leftRightMargin = 5;
    static constexpr double runningJobOrigin = 75;
    double menuViewOrigin = 0;                // screen height
    double maxTranslatingPointToMinimize = 0; // 0.4 x screen width
    double minimizeOrigin = 0;
    static constexpr double defaultHeightOfButtons = 60;
    bool isItFirstTimeForNewTaskButton = true;
    bool forceTouch = false;
    QPointer<PathSummaryView> pathSummaryView;
    QPointer<QWidget> scanView;
    QPointer<TopWarningView> warningView;
    QPointer<QWidget> switchButtonView;
    double navigationYPos = 0;
    double navigationHeight = 70; // safe-area top extra + 70
    bool forFirstTime = true;
    static constexpr double leadingForIpad = 50;
    static constexpr double defaultLeadingForCurrentLocationButton = 23;
    int newTaskCount = 0;

    // Outlets of the scene.
    QPointer<QWidget> menuButtonView;
    QPointer<QPushButton> bottomMenuButton;
    QPointer<QPushButton> nextTaskButton;
    QPointer<kit::MapView> googleMapView;
    QPointer<QPushButton> previousTaskButton;
    QPointer<QPushButton> newButton;
    QPointer<QPushButton> currentLocationButton;
    QPointer<QWidget> bottomView;
    double currentLocationBottomConstraint = 0;
    double currentLocationButtonLeading = 23;

    // ======== Shell: view load, appearance, observers, bar, title, prompts, strips, badges ========
    // (owner: shell)
    void showTutorialIfNeeded() override;
    void showNoInternetBanner() override;
    void showSyncFailedAlert(const QString &day, const QString &message) override;
    void showAlertMessage(const QString &message) override;
    void update(ViewUpdate what) override;
    void loadNextPage() override;
    void removeInternetToast() override;

    // View load: the start-up prompts (outside history), the bar and its title, the strips.
    void checkTermsAndBankDetails();
    void presentTermsAndConditions();
    void presentBankDetails();
    void setUpNavigationBar();
    void setDayTitle();
    // The list date as the title shows it ("MMMM d" in the app language), today when it has none.
    QString dayTitleDate() const;
    // The bar's title again, for the shown date (the history date on the history copy).
    void setNavigationDateTitle();
    // The notification warning strip under the status area, made once.
    void showTopWarningView();
    // The off-duty strip on the list sheet at y; removed while the agent is on duty.
    void showSwitchButtonView(double y);
    void hideSwitchButtonView();
    void showInternetToast();

    // Observers (each acts only on the active instance, today's or history's).
    void updateCurrentDayTaskList(const QVariantMap &userInfo);
    void updateOnOffDuty();
    void setNotificationBadgeCount();
    void updateChatCount();
    // Side-menu rows the badges touch: the notification count's row, and the chat row when the
    // menu lists no chat title.
    static constexpr int notificationsMenuRow = 1;
    static constexpr int chatMenuRowFallback = 4;
    // The chat row: where the menu lists its chat title, else chatMenuRowFallback.
    static int chatMenuRow(const QStringList &menuListArray, const std::optional<QString> &murmoTitle);

    // Appearance, refresh and the menu button.
    void revealTaskList();
    void handleRefresh();
    void refreshTaskList();
    // The list's pull-to-refresh, made on first use; its title is "Updating".
    kit::RefreshControl *refreshControl();
    void bottomMenuAction();
    void animateMenuOpening();
    void openNotifications();
    void openPendingChatPush();
    // Seconds the menu waits before closing after it opened a screen.
    static constexpr double menuCloseDelay = 0.35;
    // Seconds after appearing before a pushed-away sheet comes back.
    static constexpr double revealDelay = 1.0;
    // Whether the view-load observers ("PushNotification", "viewTravelSummary") are in place.
    bool observesForLife() const { return m_observesForLife; }

protected:
    // The map fills the view; the floating controls keep their places over it.
    void layoutContent() override;

private:
    // "PushNotification" and "viewTravelSummary", for the screen's life, once.
    void observeForLife();
    // Today's instance while today shows, the history copy while history shows.
    bool isActiveInstance() const;
    // A screen of the home's storyboard over the home screen, skipped when it is not registered.
    void presentOverHome(const QString &identifier, kit::ModalPresentationStyle style);
    bool m_observesForLife = false;
    QPointer<kit::RefreshControl> m_refreshControl;

public:

    // ======== Map, markers, routes, navigation links, travel summary ========
    // (owner: map)
    void setUpMap();
    void setCurrentLocationButtonLeading();
    void styleCurrentLocationButton();
    void setToCurrentLocation();
    void addTaskMarkers();
    // True when it fell back to the agent's position (no such marker, or a task without a point).
    bool selectTaskMarker(int index, bool animated);
    void nextTaskAction(int index);
    // The next and previous buttons.
    void nextTaskButtonAction();
    void previousTaskButtonAction();
    // The map's delegate and the map buttons' actions, each made once (setUpMap calls it).
    void connectMapControls();
    bool didTapMarker(kit::MapView &map, kit::MapMarker &marker) override;
    void drawRoutePolylines();
    // The detail screen asking is not used beyond the selected task it shows.
    void requestRouteToSelectedTask(kit::ViewController *detail = nullptr);
    void onOstrelDirectionsResponse(const QJsonObject &reply, const QGeoCoordinate &origin,
                                    const QGeoCoordinate &destination);
    void onGoogleDirectionsResponse(const QJsonObject &reply, const QGeoCoordinate &origin,
                                    const QGeoCoordinate &destination);
    void showRoutePolyline(const QString &points, const QGeoCoordinate &origin, const QGeoCoordinate &destination,
                           double bottom);
    void fitRouteOnMap(const QGeoCoordinate &origin, const QGeoCoordinate &destination, double bottom);
    void fitOriginAndDestination(const QGeoCoordinate &origin, const QGeoCoordinate &destination);
    void addDirectionButton();
    void enableDirectionButton();
    void directionAction();
    void openInMaps();
    void showNavigationAppMissingAlert(const QString &appName, const QString &mode, const QGeoCoordinate &origin,
                                       const QGeoCoordinate &destination);
    static inline const QColor themeBlue = QColor(70, 149, 246);

    // Travel summary.
    void showTravelSummary();
    void addPathSummaryView();
    void hidePathSummaryView();
    void fetchFleetHistory();
    void onFleetHistoryResponse(bool success, const QJsonObject &reply);
    void drawPathHistory(const QJsonArray &points);
    void showPathOnMainQueue(const QList<QGeoCoordinate> &path);
    // The request's "timezone": the device zone's offset from GMT now, in minutes, sign inverted.
    static qint64 timezoneParameter(const QDateTime &now);

protected:
    // Map drawing runs only while the application is active and the map is there.
    bool canDrawOnMap() const;

public:

    // ======== List sheet, new-task button, re-filter, opening tasks and returning ========
    // (owner: sheet)
    void prepareListForLoading(bool listIsEmpty, bool showGradient) override;
    void setListScrollEnabled(bool enabled) override;
    void endRefreshing() override;
    void hideActivityIndicator() override;
    void stopLoadingShimmer() override;
    void removePagingFooter() override;
    void showFilteredList(const Groups &filtered) override;
    void showListState(bool hasTasks) override;
    TopScreen topScreen() const override;
    void closeTaskDetail(qint64 jobId) override;
    void checkDetailAutoArrival(const TaskPtr &task) override;
    void advanceTaxiRide(const TaskPtr &task, bool needsCode) override;
    bool isOffersPopupOpen() const override;
    void setOffersPopupTasks(const Groups &offers) override;
    void closeOffersPopup() override;
    void openTaskFromList(std::optional<int> row, bool markStarted, int section) override;
    void openTaxiTask(int row, int section) override;

    // ======== Side-menu actions, barcode lookup, home controls ========
    // (owner: menu)
    void backAction() override;
    void hideTopWarning() override;
    void toggleListSheet() override;

    // ======== Face check and the duty strip's delegate ========
    // (owner: face)

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::unique_ptr<HomeTasksCore> m_core;
};

} // namespace drovel
