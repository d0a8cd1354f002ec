/*
 * Declares a calendar screen that shows months in three collection views and answers for them
 * itself, as data source, delegate and scroll delegate. The Qt properties let another screen set
 * it up by name: the screen type and the date for the available tasks go straight into monthData,
 * and the receiver of a chosen day is kept as a weak pointer. The position of a selected cell and
 * its day, month and year texts are separate optionals, so a choice can be absent. Touches on the
 * background and the edit action both end in dismissCalendar.
 */
#pragma once
#include "availability/CalendarCells.h"
#include "availability/CalendarDataView.h"
#include "model/MonthTasksList.h"
#include "net/NoInternetConnectionView.h"
#include "state/PagedList.h"
#include "widgets/navigationBar.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ScrollTracking.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <optional>

namespace drovel {

// A forward declaration is enough here, since the header only passes pointers to this type; code
// that calls through such a pointer needs the full definition.
class AvailableTaskUpdation;

// The month calendar of the agent's tasks: a panel dropping from the top with one month a page,
// the chosen day's pending and complete counts, and the chosen day handed back to the screen that
// opened it (the home's day list or history, the wallet, the available tasks).
class CalendarViewController : public kit::ViewController,
                               public TodayButtonDelegate,
                               public NoInternetConnectionDelegate,
                               public NavigationDelegate,
                               public kit::CollectionViewDataSource,
                               public kit::CollectionViewDelegate,
                               public kit::ScrollViewDelegate {
    Q_OBJECT
    Q_PROPERTY(int screenType READ screenTypeValue WRITE setScreenTypeValue)
    Q_PROPERTY(bool isApiHitRequired MEMBER isApiHitRequired)
    Q_PROPERTY(QString dateForAvailableTasks READ dateForAvailableTasks WRITE setDateForAvailableTasks)
    Q_PROPERTY(QObject *availableTaskUpdation READ availableTaskUpdationObject WRITE setAvailableTaskUpdation)
public:
    // An inline static gives the whole program one QString, however many sources include this
    // header.
    static inline const QString identifier = QStringLiteral("calendarViewController");
    static constexpr double scrollViewHeight = 273;
    static inline const QString cellIdentifier = QStringLiteral("Cell");
    explicit CalendarViewController(QObject *parent = nullptr);

    // QPointer does not own its widget and turns null once the widget is deleted, so test these
    // fields wherever the view may not be loaded or may already be gone.
    QPointer<QWidget> activityIndicatorView;
    QPointer<QLabel> monthLabel;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    QPointer<QWidget> backgroundLayerView;
    double heightConstraint = 0;
    QPointer<kit::CollectionView> collectionView1;
    QPointer<kit::CollectionView> collectionView2;
    QPointer<kit::CollectionView> collectionView3;
    QStringList nxtMonth;
    QStringList prvMonth;
    QStringList curMonth;
    QStringList tasksDatesArray;
    CalendarDataView monthData;
    bool onceLoad = true;
    // An unset optional is not the same as an empty text. Test it before dereferencing, because
    // reading an unset one is undefined behaviour.
    std::optional<QString> monthNum;
    std::optional<QString> yearNum;
    std::optional<QString> accessToken;
    QList<MonthTasksListPtr> datesArray;
    QPointer<QScrollArea> monthScrollView;
    QPointer<NoInternetConnectionView> internetToast;
    double previousOffsetValueOfScroll = 0;
    QPointer<navigationBar> navigation;
    QStringList weekdayArray;
    QPointer<QLabel> pendingStatuslabel;
    QPointer<QLabel> totalTaskLabel;
    // A cell position alone does not fix a date, as the same cell stands for different days in
    // different months, so the day, month and year are kept beside it.
    std::optional<kit::IndexPath> selectedIndexPath;
    std::optional<QString> selectedMonthNum;
    std::optional<QString> selectedDateNum;
    std::optional<QString> selectedYearNum;
    int monthCounter = 0;
    QPointer<TodayButton> todayButton;
    QPointer<kit::ActivityIndicatorView> activityIndicatorMain;
    QPointer<QPushButton> previousButton;
    QPointer<QPushButton> nextButton;
    // Exposed as a MEMBER property without a setter: writing it by name changes the flag and
    // starts nothing by itself.
    bool isApiHitRequired = true;
    // The buttons under the grid, made by buildCalendarView.
    QPointer<QPushButton> leftButton;
    QPointer<QPushButton> rightButton;

    // Null until a receiver is set and again after it is deleted. The receiver is stored as a
    // plain QObject, so it has to be converted to this type on the way out.
    AvailableTaskUpdation *availableTaskUpdation() const;
    void setAvailableTaskUpdation(QObject *receiver);

    virtual void animatePresentation();
    virtual void setUpNavigationBar();
    virtual void addLoader();
    virtual void dismissCalendar();
    virtual void buildCalendarView();
    virtual void setDayTaskCounts(const QString &completed, const QString &pending);
    virtual void setUpMonthCollectionViews();
    virtual void viewTaskAction();
    virtual void selectDateForAvailableTasks();
    virtual void viewTravelSummaryAction();
    virtual void registerCells(kit::CollectionView *collection, int tag);
    virtual bool isSelectedDate(const QString &day) const;
    virtual void fetchMonthTasks();
    virtual void handleMonthTasksResponse(const QJsonObject &reply);
    virtual void reloadCalendar();
    void highlightReferenceDate(CalendarCollectionViewCell *cell, const QString &day, int item);
    void showNoInternetView();

    // Shares its way out with editAction, and as dismissCalendar is virtual, an override of it
    // changes both.
    void backgroundTouch() { dismissCalendar(); }
    void editAction() { dismissCalendar(); }
    void previousMonth();
    void nextMonth();
    void todayButtonTapped() override;
    void removeInternetToast() override { noInternetViewDidHide(); }
    void noInternetViewDidHide();
    // Does nothing, so a back action reported to this screen leaves the calendar open.
    void backAction() override {}
    void onViewTasksResponse(bool success, const QJsonObject &reply);

    // One object answers for all three collections, so the collection argument is what tells the
    // pages apart.
    int numberOfItems(kit::CollectionView &collection, int section) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    void didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    // When willDecelerate is true the content is still moving, and the resting position is known
    // only at scrollViewDidEndDecelerating.
    void scrollViewDidEndDragging(QAbstractScrollArea *scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(QAbstractScrollArea *scrollView) override;

    // The counts of a day of the shown month; absent for a day without tasks.
    MonthTasksListPtr tasksOfDay(const QString &day) const;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void layoutContent() override;

private:
    int screenTypeValue() const { return int(monthData.screenType); }
    void setScreenTypeValue(int type);
    QString dateForAvailableTasks() const { return monthData.dateForAvailableTasks; }
    // Only stores the text; nothing is reloaded or redrawn by the assignment.
    void setDateForAvailableTasks(const QString &date) { monthData.dateForAvailableTasks = date; }
    QObject *availableTaskUpdationObject() const { return m_availableTaskUpdation; }
    // Returns a reference, so a change made through it alters the stored list itself; copy the
    // list to keep the old texts.
    QStringList &pageTexts(int tag);
    void showDayCounts(const QString &day);
    void handDayOver(const QString &date);
    void setPagingEnabled(bool enabled);
    void changeMonth(int step);

    // Weak on purpose of lifetime: the calendar does not keep the receiver alive, and the pointer
    // clears itself when the receiver is destroyed.
    QPointer<QObject> m_availableTaskUpdation;
    QPointer<QWidget> m_legendLabel;
    QPointer<QWidget> m_pendingDot;
    QPointer<QWidget> m_completeDot;
    bool m_dismissing = false;
    // The month's counts: each month shown supersedes the requests for the one before.
    PagedList m_month;
};

} // namespace drovel
