/*
 * Ties the day editor's parts together in one controller: it is data source and delegate for
 * collection views, and delegate for the overlay, arrow bar, save bar and copy sheet. A tap on one
 * of those views arrives as a call to the matching override, while slot taps and scrolling arrive
 * through the collection and scroll overrides. sendDayRequest takes its reply handler as a member
 * pointer, so the answer comes back to a method of this same object. The widgets are held in
 * QPointers, which turn null once Qt destroys them.
 */
#pragma once
#include "availability/AvailabilityModel.h"
#include "availability/ScheduleEditorViews.h"

#include "kit/ui/CollectionView.h"
#include "kit/ui/ScrollTracking.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <optional>

namespace drovel {

// A forward declaration is enough for the pointers named here; code that calls into switchButton
// or sender needs widgets/CellButton.h.
class CellButton;

// One day's availability in quarter-hour slots: the agent switches slots or the whole day, copies
// the day to days that follow, and saves or resets. Edits the shared week in place and calls back
// with "Release" whenever it closes itself, so the week reloads.
class EditScheduleController : public kit::ViewController,
                               public kit::CollectionViewDataSource,
                               public kit::CollectionViewDelegate,
                               public kit::ScrollViewDelegate,
                               public UnavailableDelegate,
                               public CopyRepeatDelegate,
                               public SaveCancelDelegate,
                               public ArrowButtonDelegate {
    Q_OBJECT
public:
    // registerScenes() uses this string as the key under "Home", so a lookup by name has to use
    // the same constant.
    static inline const QString identifier = QStringLiteral("EditScheduleController");
    static constexpr double repeatCellWidth = 55;
    static constexpr double repeatCellHeight = 75;
    // The same 380 that CopyRepeatView starts from and subtracts in layoutPopup(); the two must
    // change together.
    static constexpr double copyRepeatPopupHeight = 380;
    static constexpr double headerHeight = 75;
    explicit EditScheduleController(QObject *parent = nullptr);

    QPointer<QWidget> navigationBar;
    double heightOfNavigation = 64;
    QPointer<QPushButton> backButton;
    QPointer<QLabel> titleLabel;
    QPointer<CellButton> switchButton;
    QPointer<QLabel> availableStatusLabel;
    QPointer<QWidget> headerView;
    double topConstraint = 0;
    QPointer<QWidget> availableColorView;
    QPointer<QWidget> unavailableColorView;
    QPointer<QWidget> busyColorView;
    QPointer<QLabel> availableLabel;
    QPointer<QLabel> unavailableLabel;
    QPointer<QLabel> busyLabel;
    QPointer<QLabel> headerTitle;
    QPointer<kit::CollectionView> timeCollectionView;
    QPointer<kit::CollectionView> availabilityCollectionView;
    double bottomConstraint = 50;
    double topconstraintOfBottomView = 0;

    std::optional<QString> selectedDate;
    bool availabilityStatus = false;
    // Empty means that no weekday is set, which keeps that case apart from a weekday numbered 0.
    std::optional<int> weekday;
    // Calling an empty std::function throws, so test it before the call.
    std::function<void(const QString &)> callback;
    QList<int> updatedAvailabilityStatusIndex;
    double availableColorViewHeight = 17;
    int maximumDays = 1;
    // 24 hours of 4 quarter-hours make 96, so slots counted from zero run from 0 to 95.
    int maximumTimeSlots = 96;
    double timeCellWidth = 50;
    double timeCellHeight = 52;
    double availabilityCellWidth = 52;
    // Equal to timeCellHeight, so a row is as tall in one list as in the other; change both
    // together.
    double availabilityCellHeight = 52;
    int currentScrollingView = 0;
    double previousContentOffset = 0;
    QPointer<ArrowBottomView> arrowBottomView;
    QPointer<SaveCancelButton> saveCancelButton;
    QPointer<CopyRepeatView> copyRepeatView;
    QPointer<UnavailableMarkView> unavailableView;
    AvailabilityModel model;

    // Actions.
    void backAction() { goBack(); }
    void switchAction() { handleSwitch(); }
    void checkAction(CellButton *sender);

    void unavailableMarkTapped() override;
    void arrowButtonTapped() override;
    void copyRepeatCloseTapped() override;
    // The sheet does not check its selection before calling, so this can arrive with no weekday
    // chosen while the button is enabled.
    void copyRepeatDoneTapped() override;
    // Comes from restoreSelection() before the cells are reloaded, and from a frequency tap before
    // lastStateOfForeverButton is stored. During the call, the buttons' selected state is the
    // current one, not that flag.
    void copyRepeatSelectionChanged() override;
    void saveTapped() override;
    // Sent by the button that carries the reset title.
    void cancelTapped() override;

    virtual void setUpNavigationBar();
    virtual void setUpLegend();
    virtual void setUpCollectionViews();
    virtual void showUnavailableMark(bool hideTopMessage, bool hideBottomMessage);
    virtual void addArrowBottomView();
    virtual void showSaveCancelButton();
    virtual void addCopyRepeatView();
    virtual void adjustPopupHeight(const QString &text);
    virtual void raiseBottomBars();
    virtual void hideSaveCancelButton();
    virtual void revertUnsavedChanges();
    virtual void saveDaySchedule();
    virtual void blockDay();
    virtual void unblockDay();
    virtual void showBusyDayAlert();
    virtual void handleScroll(QAbstractScrollArea *scrollView);
    virtual void showSessionExpiredAlert(const QString &message);
    virtual void showRightsChangedAlert(const QString &message, const QJsonObject &data);

    void updateAvailableStatusLabel();
    void postDayBlocked(int blocked, bool showingOverlay = false);
    void restoreSwitchAfterBusyAlert();
    void applyChangedRights(const QJsonObject &data);
    void goBack();
    void handleSwitch();
    void handleSetDayAvailabilityReply(bool success, const QJsonObject &reply);
    void handleBlockDayReply(bool success, const QJsonObject &reply);
    void handleUnblockDayReply(bool success, const QJsonObject &reply);

    // One set of callbacks faces more than one collection view, so the collection argument is what
    // tells the lists apart.
    int numberOfSections(kit::CollectionView &collection) override;
    int numberOfItems(kit::CollectionView &collection, int section) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    void didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    // Goes through the virtual handleScroll(), so a subclass changes the scroll behaviour there.
    void scrollViewDidScroll(QAbstractScrollArea *scrollView) override { handleScroll(scrollView); }
    void scrollViewWillBeginDragging(QAbstractScrollArea *scrollView) override;
    void scrollViewWillBeginDecelerating(QAbstractScrollArea *scrollView) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void layoutContent() override;

private:
    bool editsLoadedDay() const;
    // Shares ownership instead of copying, so a change made through the result is seen by every
    // other holder of that day.
    std::shared_ptr<AvailabilityDay> editedDay() const;
    bool isBusy(int slot) const;
    bool nothingPending() const;
    void fadeOutMark();
    void releaseAndPop();
    // The three reply handlers above have exactly the signature of the handler parameter, so any
    // of them can be passed; a new one must take the same two arguments.
    void sendDayRequest(int blocked, const QJsonArray &copyDates, int everyWeek,
                        void (EditScheduleController::*handler)(bool, const QJsonObject &), bool showingOverlay);
    bool handleCommonStatus(bool success, const QJsonObject &reply);
    double bottomInset() const;
    void placeBottomBars();
    // The bottom bars' place (from the top, and above the bottom inset), the view laid out anew.
    void moveBottomBars(double top, double aboveInset);
    // The switch turned on: the day open again, the unavailable mark gone.
    void markDayAvailable(AvailabilityDay &day);
    void dropCopyRepeatPopup(const std::function<void(EditScheduleController &, QWidget *)> &then);
    double m_barLift = 0;
};

} // namespace drovel
