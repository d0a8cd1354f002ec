#pragma once
#include "create/CreateTaskModel.h"
#include "widgets/navigationBar.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace drovel {

// The screen on which the agent puts a new task together from points and sends it: a choice card
// while there are none, then the points with rows to add more, the assignment choice when the
// agent may create unassigned tasks, and the create button. The points live on the session
// (Singleton::createTaskArray); the point form writes them.
class CreateNewOrder : public kit::ViewController,
                       public kit::TableViewDataSource,
                       public kit::TableViewDelegate,
                       public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("CreateNewOrder");
    enum class CreateNewOrderCases { regularTasks, assignmentType };
    enum class RowsForAssignment { selfAssignment, autoAssignment };

    explicit CreateNewOrder(QObject *parent = nullptr);

    QPointer<QWidget> newTaskView;
    QPointer<QPushButton> pickupBtn;
    QPointer<QPushButton> deliveryBtn;
    QPointer<kit::TableView> taskListTableView;
    QPointer<QPushButton> createOrderButtonOutlet;
    double tableLeading = 5;
    double tableTrailing = 5;
    double tableTop = 0;
    int numberOfCells = 1;
    QPointer<navigationBar> navigation;
    QList<CreateNewOrderCases> sectionsOfNewTask;
    QList<RowsForAssignment> rowsForAssignment;
    RowsForAssignment selectedAssignmentType = RowsForAssignment::selfAssignment;

    // The rows of the point section for these points, and how many of them add another point.
    static int pointRows(const QList<std::shared_ptr<CreateTaskModel>> &points, int &addRows);
    // The point's two lines in the list.
    static QString pointTitleText(const CreateTaskModel &point);
    static QString pointDetailText(const CreateTaskModel &point);
    // The kind of point an add-another row opens the form for (0 pickup, 1 any other).
    int addAnotherRowType(int row) const;

    void pickupAction();
    void deliveryAction();
    void tapped();
    void createTaskAction();
    void backAction() override;
    void openAddDeliveryPoint(int type, int index);
    void pointFormDidClose();
    void onCreateTasksResponse(bool success, const QJsonObject &reply);
    void handleCreateTasksResponse(bool success, const QJsonObject &reply);

    // ---- Table ----
    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;
    double heightForHeader(kit::TableView &table, int section) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &table, int section) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void layoutContent() override;

private:
    void setUpNavigationBar();
    void setUpTableView();
    void updateEmptyState();
    // Card, list and button down out of sight (and the title off to the right).
    void slideOut(bool title);
    void adjustForDevice();
    void showAlert(const QString &message);
    // The location warning instead, when location or background refresh is off.
    static bool locationAllowsPoints();
    static qint64 layout();
    bool m_sending = false;
};

} // namespace drovel
