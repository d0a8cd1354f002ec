#pragma once
#include "state/Constants.h"

#include "kit/ui/TableView.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <memory>

namespace kit {
class ImageView;
class Timer;
} // namespace kit

namespace drovel {

class JobListCell;
class JobListDelegate;
class PagingDelegate;
class TasksAssignedToDate;
using TaskPtr = std::shared_ptr<TasksAssignedToDate>;

// The sheet of the day's tasks under the home map: a section per task group, a row per task with
// its route label and rail, a note on further tasks on other dates, a spinner while more pages
// load, a request for the next page past the end, the empty state, and a thin moving colour bar
// while tasks load. Loaded from the nib "JobListTable".
class JobListTable : public QWidget, public kit::TableViewDataSource, public kit::TableViewDelegate {
    Q_OBJECT
public:
    explicit JobListTable(QWidget *parent = nullptr);
    ~JobListTable() override;

    QPointer<kit::ImageView> noTaskImageView;
    QPointer<QWidget> backgroundView;
    QPointer<QToolButton> slideUpIcon;
    QPointer<QLabel> backgroundLabel;
    QPointer<kit::TableView> taskListTable;
    int tapConstraintBackgroundView = 0;
    int taskListTableLeading = 0;
    int taskListTableTrailing = 0;
    int taskListTableTop = 0;
    int allClearImageTop = 0;
    int routeNumber = 1;
    static constexpr int defaultLeadingAndTrailingForTaskListTable = 0;
    static constexpr int defaultTopForTaskListTable = 45;
    static constexpr int defaultTopForAllClearImage = 120;
    static constexpr int footerHeight = 5;
    bool forHistory = false;
    QList<QList<TaskPtr>> filteredTasksListArray;
    HistoryEnum controllerType = HistoryEnum::today;
    JobListDelegate *delegate = nullptr;
    PagingDelegate *delegatePaging = nullptr;
    // Set by the screen to end the loading bar at its next step.
    bool stopGradientAnimation = false;

    // The ten route colours; a route value v takes colour (v - 1) mod 10, and 0 below 1.
    static const QList<QColor> &routeColors();
    static int routeColorIndex(qint64 routeValue);
    // Whether saved filters narrow the list: read from the saved settings without changing the
    // session's (an open filter sheet keeps its edits).
    static bool savedFiltersActive(bool forHistory);

    // Takes the groups in filteredTasksListArray and shows them; what every row shares (filters in
    // force, which groups hold unfinished pickups) is worked out here, once.
    void reloadData();
    virtual void setConstraintsForDevice();
    virtual void startGradientAnimation();
    virtual void showEmptyState(bool forTransactions);
    void slideUpAction();
    // Past the end (offset + height strictly above the content height) asks for the next page.
    // overscroll: how far a drag or wheel went on beyond the last row.
    virtual void scrollViewDidScroll(double overscroll = 0);
    static bool isPastTheEnd(double contentHeight, double offsetY, double frameHeight);

    // The loading bar while it runs (null once stopped) and the colours it shows now.
    QWidget *gradientBar() const { return m_gradientBar; }
    QList<QColor> gradientColors() const { return m_shown; }
    // The spinner under the last group while further pages load; the screen removes it.
    QWidget *footerSpinner() const { return m_spinner; }
    void removeFooterSpinner();
    bool isFiltersActive() const { return m_filtersActive; }
    // The empty state's title and subtitle as plain text.
    QString emptyStateText() const { return m_emptyText; }

    // Fills a row's cell for the task at the path.
    void configureCell(JobListCell &cell, const kit::IndexPath &path);

    // Data source and delegate of the table.
    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &, int) override { return 0; }
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &, int) override { return footerHeight; }
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void awakeFromNib();
    void animateGradient();
    void animationDidStop();
    void showFooterSpinner();
    void layOut();

    bool m_filtersActive = false;
    QList<bool> m_openPickups;
    QPointer<QWidget> m_gradientBar;
    QList<QColor> m_fromColors;
    QList<QColor> m_toColors;
    QList<QColor> m_shown;
    std::shared_ptr<kit::Timer> m_gradientTimer;
    QPointer<QWidget> m_spinner;
    QString m_emptyText;
};

} // namespace drovel
