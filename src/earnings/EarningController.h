#pragma once
#include "earnings/EarningHeaderView.h"
#include "earnings/EarningModel.h"
#include "model/FORMULA_FIELDS.h"
#include "state/PagedList.h"
#include "widgets/navigationBar.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <optional>

namespace drovel {

// The agent's weekly earnings, Monday to Sunday: the total payout, the week between arrows, a bar
// graph of the days with a price scale, and the week's tasks by day or the days' hourly earnings.
// Every week, selected day and further page of tasks is one request for the weekly report.
class EarningController : public kit::ViewController,
                          public kit::TableViewDataSource,
                          public kit::TableViewDelegate,
                          public kit::CollectionViewDataSource,
                          public kit::CollectionViewDelegate,
                          public EarningHeaderProtocol,
                          public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("EarningController");
    explicit EarningController(QObject *parent = nullptr);

    qint64 offset = 0;
    QList<QList<WEEK_JOBS>> weekTasks;
    QList<WEEK_REPORT> weekReport;
    QString weekTotal;
    QString earningsTotal;
    QString weekDistance;
    QString weekDuration;
    EarningModel model;
    double headerHeight = 413;
    double footerHeight = 75;
    QPointer<EarningHeaderView> headerView;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    float maxPriceValue = 0;
    float maxPriceValueHourly = 0;
    std::optional<QDateTime> currentWeekDate;
    int currentDateIndex = 0;
    int numberOfDays = 7;
    int selectedIndex = -1;
    QString weekEndDateStr;
    QString weekStartDateStr;
    bool isTaskEarning = true;
    QPointer<kit::TableView> earningTable;
    double earningTableLeading = 5;
    double earningTableTrailing = 5;
    double earningTableTop = 70;
    static constexpr double defaultLeadingAndTrailingForEarningTable = 5;
    static constexpr double defaultTopForEarningTable = 70;
    QPointer<navigationBar> navigation;

    void setUpCurrentWeek();
    void loadCurrentWeek();
    void setUpEarningTable();
    void setTableConstraints();
    void setUpHeaderView();
    void hideEarningTabs();
    void setWeekTitle(const QString &first, const QString &last);
    void setUpGraphCollections();
    void setUpTableFooter();
    void showNoDataView();
    void updateNoDataView();
    void getWeeklyJobReport(const QString &startDate);
    void showSessionExpiredAlert(const QString &message);
    void reloadWeek();
    void showPreviousWeek();
    void showNextWeek();
    void leftButtonAction() { showPreviousWeek(); }
    void rightButtonAction() { showNextWeek(); }
    void setEarningDetailsTableAndGraph() { loadCurrentWeek(); }
    void setUpNavigationBar();
    void handleWeeklyJobReportReply(bool success, const QJsonObject &reply);
    QWidget *makeNoDataView(const QRect &frame);
    void selectGraphDay(int item);
    void loadNextPageIfNeeded(const kit::IndexPath &path);
    void openEarningDetail(const kit::IndexPath &path);
    QSize graphItemSize(kit::CollectionView &collection, const kit::IndexPath &path);
    void didReceiveMemoryWarning() {}

    // The value the graph shows for a day on the current tab: 0 unless it reads as a number.
    float dayValue(const WEEK_REPORT &day) const;
    // The current tab's graph maximum as the graph draws it, held at the top of a 64-bit whole
    // number: the marks and the bars are drawn from this one value.
    float tabMaximum() const;
    // The scale's mark at a position 0 to 4 for a maximum, evenly spaced down to 0: 200 gives 200,
    // 150, 100, 50, 0.
    static QString scaleMark(float maximum, int item);
    // The month cell at the scale's foot: "Dec", or "Dec/\nJan" for a week across two months.
    QString weekMonthsText() const;
    // Whether a task tab day of the week is being shown, and which date was asked for it.
    std::optional<QString> selectedDayDate() const { return m_dayDate; }

    // EarningHeaderProtocol
    void selectTaskEarnings() override;
    void selectHourlyEarnings() override;
    // NavigationDelegate
    void backAction() override;

    // Table
    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    void willDisplayCell(kit::TableView &table, QWidget *cell, const kit::IndexPath &path) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;
    // Graph and scale
    int numberOfSections(kit::CollectionView &) override { return 1; }
    int numberOfItems(kit::CollectionView &collection, int section) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &collection, const kit::IndexPath &path) override
    {
        return graphItemSize(collection, path);
    }
    void didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    bool hourlyEarningsOff() const;
    bool taskEarningsOff() const;
    QString dateText(const QDate &date) const;
    void askFor(const QString &startDate);
    void replyEnded();
    QWidget *barCell(kit::CollectionView &collection, const kit::IndexPath &path);
    QWidget *scaleCell(kit::CollectionView &collection, const kit::IndexPath &path);

    // Only the newest request's reply is applied: one for another week or day is dropped.
    PagedList m_report;
    std::optional<QString> m_dayDate;
};

} // namespace drovel
