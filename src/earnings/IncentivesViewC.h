/*
 * Declares a screen that serves as data source and delegate for its own widgets: the table, the
 * stepped bar and the navigation bar call back through the interfaces it inherits. The table's row
 * count is the size of arrWeeklyReport, and each cell request passes through cellForRow to
 * configureHistoryCell, so that list is the state both sides share. The stepped bar asks for its
 * texts index by index, and since selection is refused for every index it only displays progress.
 * Most of the screen's steps are virtual, so a subclass can replace one and keep the rest.
 */
#pragma once
#include "state/PagedList.h"
#include "widgets/FlexibleSteppedProgressBar.h"
#include "widgets/navigationBar.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <optional>

namespace drovel {

// The agent's incentive plan for a period of seven days: tasks completed, the step targets, the
// per-task offer, the next goal, the period's and today's totals, and the history of days.
class IncentivesViewC : public kit::ViewController,
                        public kit::TableViewDataSource,
                        public kit::TableViewDelegate,
                        public FlexibleSteppedProgressBarDelegate,
                        public NavigationDelegate {
    Q_OBJECT
public:
    // Half of the key under which earnings::registerScenes() registers this class; the other half
    // is the storyboard name "Home".
    static inline const QString identifier = QStringLiteral("IncentivesViewC");
    explicit IncentivesViewC(QObject *parent = nullptr);

    // These pointers do not own their widgets. Each is null until assigned and turns null again
    // when its widget is destroyed, so test it before use.
    QPointer<QLabel> lblCompletedTasks;
    QPointer<QLabel> lblNextGoal;
    double constraintHViewNextGoal = 95;
    QPointer<QWidget> viewNextGoal;
    double constraintHeightTodayTaskProgress = 100;
    QPointer<QLabel> lblThisWeekIncentive;
    QPointer<QLabel> lblNoPlan;
    QPointer<QWidget> viewNoPlan;
    QPointer<QWidget> viewPlanToday;
    QPointer<QLabel> lblTaskIncentiveBottom;
    QPointer<QLabel> lblAfter;
    QPointer<QLabel> lblIncentiveT;
    QPointer<QLabel> lblTaskT;
    QPointer<QLabel> lblTodayTask;
    QPointer<QWidget> viewTodayTaskIncen;
    QPointer<QLabel> lblNextGoalIncentives;
    QPointer<QLabel> lblNextGoalTasks;
    double viewTopConstraint = 70;
    QPointer<QWidget> viewBtn;
    QPointer<QPushButton> btnPlanToday;
    QPointer<QLabel> lblUnderLine;
    QPointer<QPushButton> btnHistory;
    double viewLeading = 5;
    double viewTrailing = 5;
    QPointer<kit::TableView> tblIncentives;
    double earningTableLeading = 5;
    double earningTableTrailing = 5;
    QPointer<QLabel> lblSorryNoPlan;
    QPointer<QLabel> lblNothing;
    QPointer<QLabel> lblHeaderDate;
    QPointer<QWidget> viewHeader;
    QPointer<QPushButton> btnDateBack;
    QPointer<FlexibleSteppedProgressBar> progressBar;
    QPointer<navigationBar> navigation;
    QPointer<QLabel> lblNoHistory;
    QPointer<QWidget> viewFooter;
    QPointer<QPushButton> btnDateForward;
    QPointer<QWidget> veiwOneTaskStraightLine;
    QPointer<QLabel> lblOneTaskIncentive;
    QPointer<kit::ImageView> imgViewOneTask;
    QPointer<QLabel> lblOneTaskImg;
    QPointer<QLabel> lblOneTaskLine;
    QPointer<QWidget> viewOneTask;
    // One entry per table row. The count is read from here at each query, so a row index is valid
    // only while it is below the current size.
    QList<QJsonObject> arrWeeklyReport;
    // Both dates start out unset, which differs from holding an invalid date; check that a value
    // is present before dereferencing either one.
    std::optional<QDateTime> back_Date;
    std::optional<QDateTime> forward_Date;
    QString starting_datetime;
    QString ending_datetime;
    QString currency = QStringLiteral("$");
    // These two equal the starting values written out above: 5 for earningTableLeading and
    // earningTableTrailing, 70 for viewTopConstraint. The members do not refer to the constants,
    // so a changed default has to be edited in both places.
    static constexpr double defaultLeadingAndTrailingForEarningTable = 5;
    static constexpr double defaultTopForEarningTable = 70;
    QList<QJsonObject> arrBulkTaskTarget;

    virtual void showBulkTaskTargets(int count, bool single, bool reached);
    virtual void setUpDateRange();
    virtual void adjustLayoutForDevice();
    virtual void setUpTable();
    virtual void setUpDateHeader();
    virtual void leftButtonAction();
    virtual void rightButtonAction();
    virtual void styleViews();
    virtual void showIncentiveTotal(const QString &amount, bool today);
    virtual void tapPlanToday(QPushButton *sender);
    virtual void tapHistory(QPushButton *sender);
    virtual void fetchIncentiveReport();
    void setUpNavigationBar();
    void handleIncentiveReport(bool success, const QJsonObject &reply);
    QWidget *configureHistoryCell(kit::TableView &table, const kit::IndexPath &path);
    // The progress bar's size as made: 100 wide for two targets, else 300 (500 on a tablet).
    QSize progressBarSize() const { return m_progressSize; }

    // Table
    int numberOfRows(kit::TableView &, int) override { return int(arrWeeklyReport.size()); }
    // The same height for every row, whatever its entry holds, so the cell's content has to fit
    // into 58.
    double heightForRow(kit::TableView &, const kit::IndexPath &) override { return 58; }
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override
    {
        return configureHistoryCell(table, path);
    }
    // Stepped bar
    bool canSelectItemAtIndex(FlexibleSteppedProgressBar &, int) override { return false; }
    // The optional result lets a position have no text at all, which is distinct from an empty
    // string.
    std::optional<QString> textAtIndex(FlexibleSteppedProgressBar &bar, int index,
                                       FlexibleSteppedProgressBarTextLocation position) override;
    void backAction() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    void writePeriod(const QString &separator);
    void replyWithoutData();
    // The "No Incentive targets" footer, or a footer of no height.
    void showNoHistoryFooter(bool shown);
    void moveUnderline(QPushButton *button);
    QWidget *makePlanView();
    QWidget *makeHeaderView();

    // The report's requests: another period supersedes the one before.
    PagedList m_report;
    // A default QSize is invalid, -1 by -1, and progressBarSize() returns exactly that until a
    // size is stored here.
    QSize m_progressSize;
};

} // namespace drovel
