#pragma once
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "fields/TaskTableButton.h"
#include "fields/TaskTableCell.h"
#include "fields/TaskTableController.h"
#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "model/TasksAssignedToDate.h"
#include "net/RequestRegistry.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "util/DefaultsKeys.h"
#include "widgets/CopyableLabel.h"
#include "widgets/MessageBanner.h"

#include "PlatformSim.h"
#include "SimTables.h"
#include "SimTaskBoard.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace drovel::test {

// The last event of that name.
inline std::optional<kit::LoggedEvent> loggedEvent(const QList<kit::LoggedEvent> &events, const QString &name)
{
    for (auto it = events.crbegin(); it != events.crend(); ++it)
        if (it->name == name)
            return *it;
    return std::nullopt;
}

// A column of a table field's "head".
inline QJsonObject column(const QString &type, const QString &label, bool required = false, int side = 1)
{
    return {{"type", type}, {"display_name", label}, {"label", label}, {"required", required ? 1 : 0}, {"app_side", side}};
}

// One row of cells, one per column, "head" from the columns.
inline QJsonArray row(const QJsonArray &head, const QJsonArray &values)
{
    QJsonArray cells;
    for (qsizetype i = 0; i < head.size(); ++i)
        cells.append(QJsonObject{{"head", head.at(i).toObject().value("label")}, {"val", values.at(i)}});
    return cells;
}

// What a task with one "Table" field ("Stock") is made of.
struct TableTask {
    qint64 jobId = 5100;
    int status = 4;
    int arrived = 1;
    int accept = 1;
    QString appSide = QStringLiteral("1");
    bool beforeStart = false;
    QJsonArray head{column("text", "Item", true), column("status", "Status"), column("number", "Qty", true),
                    column("phone", "Phone")};
    QJsonArray body;

    TableTask()
    {
        body.append(row(head, {"Bread", "0", 12, "+61 3 9555 0101"}));
        body.append(row(head, {"Milk", "1", 4, ""}));
        body.append(row(head, {"Eggs", "2", 30, ""}));
    }

    QJsonObject json() const
    {
        return {{"job_id", jobId},
                {"job_status", status},
                {"job_type", 0},
                {"fields", QJsonObject{
                     {"app_optional_fields", QJsonArray{QJsonObject{{"label", "accept"}, {"value", accept}},
                                                        QJsonObject{{"label", "arrived"}, {"value", arrived}}}},
                     {"custom_field", QJsonArray{QJsonObject{
                          {"label", "Stock"}, {"display_name", "Stock"}, {"data_type", "Table"}, {"app_side", appSide},
                          {"before_start", beforeStart ? 1 : 0},
                          {"data", QJsonObject{{"head", head}, {"body", body}, {"subHead", QJsonArray()}}}}}},
                 }}};
    }
};

// A signed-in agent, the stand-in on loopback knowing the task, and the table field screen of the
// task's "Stock" field presented as the task detail presents it.
class TableFixture : public ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        signInAgent();
        kit::Reachability::shared().force(true);
        kit::Animation::setEnabled(false);
        kit::Analytics::clear();
        kit::CrashReports::clear();
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
        root = new kit::ViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        Singleton::shared().appWindow = &window;
    }

    void TearDown() override
    {
        settle();
        window.setRootViewController(nullptr);
        Singleton::setMessagePresenter(&MessageBanner::show);
        kit::Animation::setEnabled(true);
        kit::Reachability::shared().force(std::nullopt);
        ServiceSimTest::TearDown();
    }

    // Presents the screen for the task; readOnly unset leaves the presenter's flag unset.
    TaskTableController *open(const TableTask &spec, std::optional<bool> readOnly = false, bool forEditTask = false)
    {
        sim.taskBoard().addTask(spec.json());
        task = TasksAssignedToDate::initWithJSON(spec.json());
        Singleton::shared().selectedTaskDetails = task;
        screen = qobject_cast<TaskTableController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(TaskTableController::identifier));
        screen->selectedIndex = 0;
        screen->jobId = spec.jobId;
        screen->jobStatus = forEditTask ? 4 : spec.status;
        screen->appOptionalField = spec.arrived;
        screen->taskStatus = readOnly;
        screen->forEditTask = forEditTask;
        screen->closureReloadTbl = [this] { ++reloads; };
        root->present(screen, false);
        settle();
        return screen;
    }

    TaskTableData &table() const { return *task->customFieldArray->at(0)->taskTableData; }

public:
    // Lets replies land and queued steps run.
    void settle(double seconds = 0.2)
    {
        // A request reaches the network thread a moment after it is asked for, and its answer comes
        // back through the main queue: wait for a quiet spell with nothing running.
        int quiet = 0;
        EXPECT_TRUE(waitUntil([&quiet] {
            kit::Dispatch::drainMain();
            quiet = RequestRegistry::shared().runningCount() == 0 ? quiet + 1 : 0;
            return quiet >= 25;
        }));
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }

    // Runs whole sync passes of the stored changes, one after another, as the detail starts them.
    void syncPasses(int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            OfflineDataModel::make()->syncUnsyncedTasksFromJobDetail();
            ASSERT_TRUE(waitUntil([] {
                kit::Dispatch::drainMain();
                return !OfflineDataModel::isSyncRunning();
            }, 20000));
            settle();
        }
    }

protected:
    TaskTableButton *bar(int section) const
    {
        return qobject_cast<TaskTableButton *>(screen->taskTable->footerView(section));
    }
    TaskTableCell *line(int section, int position) const
    {
        return qobject_cast<TaskTableCell *>(screen->taskTable->cellForRow({section, position}));
    }
    QList<QJsonObject> sent() const
    {
        QList<QJsonObject> out;
        for (const auto &r : sim.requests(QStringLiteral("update_tb_custom_field")))
            out << r.parameters;
        return out;
    }

    kit::Window window;
    kit::ViewController *root = nullptr;
    TaskTableController *screen = nullptr;
    TaskPtr task;
    QStringList messages;
    int reloads = 0;
};

} // namespace drovel::test
