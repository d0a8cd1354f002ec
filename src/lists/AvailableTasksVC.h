#pragma once
#include "lists/FilterForAvailableTask.h"
#include "lists/NewTaskCell.h"
#include "net/RequestBuilder.h"
#include "state/AvailableTaskUpdation.h"

#include "state/AvailableTasksScreen.h"
#include "state/PagedList.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QGeoCoordinate>
#include <QJsonObject>
#include <QPointer>
#include <memory>
#include <optional>

class QLabel;

namespace kit {
class ImageView;
class RefreshControl;
} // namespace kit

namespace drovel {

class FleetInfoDetails;
class TasksAssignedToDate;

// The open pool tasks of one day: offers any agent may take first, each its pickup, its delivery or
// both, as a stack of cards with accept and decline. Pull to refresh, the title opens the calendar,
// the filter sheet sorts by time or distance. Pushes refresh the list or drop offers others took.
class AvailableTasksVC : public kit::ViewController,
                         public AvailableTasksScreen,
                         public AvailableTaskUpdation,
                         public FilterForAvailableTask,
                         public NavigationDelegate,
                         public kit::TableViewDataSource,
                         public kit::TableViewDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("AvailableTasksVC");
    static inline const QString calendarIdentifier = QStringLiteral("calendarViewController");
    using Offer = QList<std::shared_ptr<TasksAssignedToDate>>;

    explicit AvailableTasksVC(QObject *parent = nullptr);

    QPointer<kit::TableView> allAvailabaleTasksTable;
    QPointer<QWidget> outerViewOfTable;
    QPointer<QLabel> noTaskLabel;
    QPointer<kit::ImageView> noTaskImage;
    QPointer<navigationBar> navigation;
    QString callTaskAs;
    QList<Offer> allAvailableTasksBeforeSorting;
    QList<Offer> allAvailableTasksAfterSorting;
    QPointer<kit::RefreshControl> refreshControl;
    QString currentDate;

    void getFreelancerJobs(bool showLoader) override;
    void removeTaskFromList(const QList<qint64> &jobIds) override;
    void didSelectCalendarDate(const QString &day) override;
    void updateFilterIcon() override;
    void applySorting() override;
    void backAction() override;

    // The card controls of the offer at this position of the sorted list.
    void acceptActionWithTap(int index);
    void declineActionWithSender(int index);
    void filterAction();
    void gotoCalendar();
    void reloadTheData();

    // The empty state's picture name and text, as last set.
    QString emptyStateImageName() const { return m_emptyImage; }

    // Card texts. The distance: a space, the distance rounded half away from zero to two decimals, a
    // space and "KM Away" or "Miles Away"; empty without a point or a position.
    static QString distanceText(const TasksAssignedToDate &task, const FleetInfoDetails *fleet,
                                const std::optional<QGeoCoordinate> &position);
    // "2 more delivery" for a delivery of three jobs; empty for one job.
    static QString moreJobsText(const TasksAssignedToDate &task);

    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForRow(kit::TableView &table, const kit::IndexPath &path) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &table, int section) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    void setupNavigationBar();
    void setDateTitle();
    void setupTable();
    void showLoadingView();
    void hideLoadingView();
    void handleFreelancerJobsReply(bool success, const QJsonObject &reply);
    void acceptTask(const Offer &offer, qint64 jobId, int status);
    void declineTask(const Offer &offer, qint64 jobId, const QString &relationship);
    // taken: the job and the status the request asks the platform to take.
    ReplyCompletion taskActionAnswer(const Offer &offer, std::optional<std::pair<qint64, qint64>> taken);
    void handleTaskActionReply(bool success, const Offer &offer, const QJsonObject &reply);
    void updateEmptyState();
    void setEmptyStateTexts();
    bool anySortFlag() const;
    void fillCard(NewTaskCell &cell, const kit::IndexPath &path, bool live);

    QPointer<QWidget> m_loadingView;
    std::unique_ptr<NewTaskCell> m_sizingCell;
    QString m_emptyImage;
    // The pool's requests: another day or a reload supersedes the one before.
    PagedList m_pool;
};

} // namespace drovel
