#pragma once
#include "home/HomeTasksCore.h"
#include "home/HomeTasksView.h"
#include "net/NoInternetConnectionView.h"
#include "widgets/JobListDelegate.h"
#include "widgets/PagingDelegate.h"
#include "widgets/TopWarningView.h"
#include "widgets/navigationBar.h"

#include "kit/map/MapViewDelegate.h"
#include "kit/ui/ViewController.h"

#include <QGeoCoordinate>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

// includes: shell
#include "state/Constants.h"
#include "kit/ui/ItemListView.h"
#include <QVariantMap>

// includes: map
#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

// includes: sheet
#include "state/TaskDetailScreen.h"
#include "state/BankDetailsDelegate.h"
#include "state/TermsConsentScreen.h"
#include "kit/ui/Gestures.h"

// includes: menu
#include "state/ScannerView.h"

#include <QJsonObject>
#include <functional>

// includes: face
#include "home/SwitchButtonViewDelegate.h"
#include "kit/cloud/AwsSigner.h"
#include "kit/media/FaceComparison.h"
#include "kit/media/ImagePicker.h"
#include <QImage>
#include <QJsonObject>
#include <functional>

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
                           public kit::MapViewDelegate,
                           public TNCVCProtocol,
                           public BankDetailsDelegate {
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
    // The paging and offer state (currentPage, isLoadingList, timerToSaveMultipleHits, newTaskCount,
    // hasAcceptOrDeclineActionTaken, isTimerOn, isCameraOpened) is the core's.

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
    void bankDetailsDidClose() override { showTutorialIfNeeded(); }
    // The first-run tutorial over this screen, below its bar, from the given point.
    void presentTutorial(TUTORIAL_START_POINT start);
    void showNoInternetBanner() override;
    void showSyncFailedAlert(const QString &day, const QString &message) override;
    void showAlertMessage(const QString &message) override;
    void update(ViewUpdate what) override;
    void loadNextPage() override;
    void removeInternetToast() override;

    // View load: the start-up prompts (outside history), the bar and its title, the strips.
    void checkTermsAndBankDetails();
    void presentTermsAndConditions();
    void presentBankDetails() override;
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
    // The screen presented; null while nobody registered the identifier.
    kit::ViewController *presentOverHome(const QString &identifier, kit::ModalPresentationStyle style);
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

    // The sheet: made once, dragged between expanded (0) and collapsed (minimizeOrigin).
    void setUpJobListTable();
    void valueChanged(kit::PanGestureRecognizer &gesture);
    void resetListPosition(QWidget *view, double target);
    void setListScrollEnabled(bool enable, QWidget *view);
    void showMenuView();
    // The offers pop-up.
    void presentNewTasks();
    void openOffersAfterButtonSlide(bool finished);
    void onOffersClosed();
    // The new-task button.
    void styleNewTaskButton();
    void updateNewTaskButton();
    void newTaskAction();
    // Re-filtering after every change of the day's tasks.
    void getFilterData();
    void clearTaskData();
    void updateFilterButton();
    void removeListFooter();
    bool indexOfSelectedTask();
    void refreshVisibleDetail(kit::ViewController *detail);
    void refreshOpenTaskDetail();
    // Opening a task and coming back.
    void openTask(int row, int section);
    void openTaxiScreen(int row, int section);
    void animateTaskOpening();
    void presentTaskDetail(int section);
    static bool isAnyRemainingPickup(const QList<TaskPtr> &group);
    void restoreAfterDetail();
    void restoreTitleAfterDetail();
    void fetchTaskChatCount(int section, int row);
    // A long press on a task card stands in for the firm press: the preview, then its opening.
    kit::ViewController *previewTaskCard(QPoint inTable);
    void commitTaskPreview();
    void restoreAfterPeekDetail();
    // Both returns end here: the controls back, the sheet up, the day's title back.
    void raiseSheetAfterDetail();
    void showInsufficientTaskDataMessage();
    void rebuildSelectedTaskRelatedTasks(const TaskPtr &task);
    // Shared by the tap and the long press: the home's controls go while a detail shows, and come
    // back after it; the closures the detail calls.
    void moveHomeAsideForDetail(bool flipMenuButton);
    void bringHomeBackFromDetail(bool flipMenuButton);
    void handClosures(TaskDetailScreen &detail, bool fromPreview);
    void presentDetail(kit::ViewController *detail);

    // The filter button's current image, by name.
    QString filterButtonImage;
    // The pop-up of offered tasks while it is open.
    QPointer<kit::ViewController> offersPopup;
    // The screen whose name the visible screen answers to: its storyboard identifier, else the last
    // part of its class name.
    static QString screenName(const kit::ViewController *screen);
    kit::ViewController *visibleScreen() const;
    // The sheet's one pan gesture and where its drag started in the sheet's superview; the
    // task table's long press for the preview.
    QPointer<kit::PanGestureRecognizer> sheetPanGesture;
    QPointF sheetPanStart;
    QPointer<kit::LongPressGestureRecognizer> previewPress;
    // The placeholder the sheet's table shows while a first load runs.
    QPointer<QWidget> loadingPlaceholder;


    // ======== Side-menu actions, barcode lookup, home controls ========
    // (owner: menu)
    // The navigation bar's back button: to the home screen from the history copy, else back to the
    // host application's own screen.
    void backAction() override;
    void navigationBackAction();
    void hideTopWarning() override;
    // The sheet's slide-up control: closes an open menu, else raises a lowered sheet or lowers it.
    void toggleListSheet() override;
    // The duty strip's way out (hideSwitchButtonView runs it).
    void animateDutyBannerAway();
    void filterAction();
    void gotoCalendar();

    // The side menu calls the operation of the row tapped. Row 0 (the duty switch) opens nothing;
    // from countBeforeAppWebToken on, rows are the agent's web pages in list order.
    static constexpr int countBeforeAppWebToken = 17;
    void openMenuRow(int row);
    void openTaskHistory();
    void openAvailableTasks();
    void openAvailability();
    void openEarnings();
    void openTransactionsOrBankDetails();
    void openAgentWallet();
    void openIncentives();
    void openCapacityManagement();
    void openPaymentTypes();
    void openHeatMap();
    void openChatFromMenu();
    void openChatSecondFromMenu();
    void openSettings();
    void openTutorials();
    // Only an http(s) address opens.
    void openAppWebView(const QString &name, const QString &url);
    void requestSupportEmail();
    void onSupportEmailResponse(bool success, const QJsonObject &reply);
    void composeSupportMail(const QString &recipient);
    // Fetches the agent's teams and tags first when the profile shows them.
    void openProfile();
    void onTeamsTagsResponse(bool success, const QJsonObject &reply);
    void openProfileScreen();
    void openCreateTask();
    void hideMenuView();
    // hideMenuView after the delay on the kit clock, unless this screen has gone by then.
    void hideMenuViewAfter(double seconds);

    // The chat kit's two screens behind the chat rows. The kit shows its conversation list for the
    // operator chat and has no announcements screen yet; the chat screens' owner installs its own.
    enum class MenuChat { operatorChat, announcements };
    static void setMenuChatOpener(std::function<void(MenuChat, kit::ViewController &from)> open);
    void openMenuChat(MenuChat which);

    // Barcode lookup: the scanner over the home screen, the code sent to the platform.
    void openScannerWithPermission();
    // Answers at once when the camera's use is settled, else once asked, on the main thread.
    void requestCameraAccessIfNeeded(std::function<void(bool granted)> answer);
    void showScanner();
    void scanTasks(const QString &code);
    void onScanTasksReply(bool success, const QJsonObject &reply);
    void showScanResultAlert(const QString &title, const QString &message, bool failed);
    void barcodeScanned(const QString &code, const kit::IndexPath &indexPath);
    void scannerDismissed();
    // The scanner view's delegate: this screen's scanner operations.
    struct ScannerLink final : ScannerDelegate {
        explicit ScannerLink(HomeBaseController &home) : home(home) {}
        void barcodeScanned(const QString &code, const kit::IndexPath &indexPath) override
        {
            home.barcodeScanned(code, indexPath);
        }
        void scannerDismissed() override { home.scannerDismissed(); }
        HomeBaseController &home;
    };
    ScannerLink scannerLink{*this};

    // Both event loggers, with no parameters.
    static void logMenuEvent(const QString &name);
    // A scene of this screen's storyboard, prepared and pushed on its stack; null, with nothing
    // pushed, when the scene is not registered or the screen has no stack.
    kit::ViewController *pushMenuScene(const QString &identifier,
                                       const std::function<void(kit::ViewController &)> &prepare = {},
                                       bool animated = true);


    // ======== Face check and the duty strip's delegate ========
    // (owner: face)
    // The duty strip's delegate: this screen's operations, for the strip it shows.
    SwitchButtonViewDelegate *switchButtonDelegate();

    // The face check before going on duty, started by a duty switch that has done its own checks
    // and not yet sent the change. On a match the side menu's change runs when the menu shows,
    // else the duty strip's.
    void checkFaceAuthentication();
    // "Your profile picture is not updated..." with "Proceed" (the profile) and "Cancel".
    void showProfilePictureAlert();
    // The same alert, as the start-up prompts raise it.
    void promptProfilePictureUpdate();
    void openSelfieCamera();
    void presentFrontCamera();
    void requestCameraAccessIfNeeded();
    // The picker's answer: a selfie, or nothing when cancelled.
    void handlePickedSelfie(const std::optional<kit::ImagePicker::Info> &info);
    void startFaceComparison(const QImage &selfie);
    // Platform path: the selfie's upload, then "compare_face_image".
    void sendCompareFaceImage(bool uploaded, const QString &address);
    void onCompareFaceImageResponse(bool success, const QJsonObject &reply);
    void handleCompareFaceImageReply(const QJsonObject &reply);
    // A match's duty change: the side menu's while it shows, else the duty strip's.
    void goOnDutyAfterFaceCheck();
    // Device path: the profile picture, the comparison, the selfie's upload, the attempt reported.
    void onProfileImageDownloaded(const std::optional<QByteArray> &data, const std::optional<QString> &error);
    void compareFacesOnDevice(const QImage &profilePicture);
    void onCompareFacesResult(const kit::FaceComparison::Result &result);
    void saveFaceCompareAttempt(bool uploaded, const QString &address);
    void onFaceCompareAttemptSaved(bool success, const QJsonObject &reply);
    // The text, " or start chat with system admin", with "Cancel" and "Start chat".
    void showFaceMismatchAlert(const QString &text);
    void showFaceMismatchAlertFromReply(const QJsonObject &reply);


    QPointer<kit::ImagePicker> imagePicker;
    // The comparison client of the running check, made anew for each.
    std::unique_ptr<kit::FaceComparison> rekognition;
    // One check's request parameters, filled step by step, and its prepared selfie.
    QJsonObject faceCheckParameters;
    QImage faceCheckSelfie;
    // The comparison's credentials, in memory from the check's start to its comparison only.
    std::optional<kit::AwsSigner::Credentials> faceCheckCredentials;
    std::unique_ptr<SwitchButtonViewDelegate> switchButtonDelegateAdapter;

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
