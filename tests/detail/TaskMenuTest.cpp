// The task's overflow menu: its items by the task's relation, the agent's rights and language, the
// bar's colours and dots, and what a chosen item does.
#include "DetailScreenFixture.h"

#include "widgets/ChangeStatusViewController.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/navigationBar.h"

#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QGuiApplication>

namespace drovel::test {
namespace {

class TaskMenu : public DetailScreenFixture {
protected:
    void TearDown() override
    {
        kit::UserDefaults::standard().remove(keys::locale);
        kit::UserDefaults::standard().remove(keys::mapStyle);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        DetailScreenFixture::TearDown();
    }
    // The signed-in agent with the task rights given.
    static void agentWith(bool update, bool changeStatus, const QString &callTaskAs = {})
    {
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
        agent->callTaskAs = callTaskAs;
        agent->fleetActions.clear();
        agent->fleetActions.insert(1, std::make_shared<FleetActions>(
                                          QJsonObject{{"action_type", 1}, {"update", update}, {"change_job_status", changeStatus}}));
        Singleton::shared().fleetDetails = agent;
    }
    QStringList menuTexts(std::optional<qint64> relatedType)
    {
        detail->setupEditMenuItems(relatedType);
        EXPECT_EQ(detail->editDropdown->menuItems.size(), detail->editDropdown->menuCellText.size());
        return detail->editDropdown->menuCellText;
    }
};

TEST_F(TaskMenu, ItemsFollowTheRelationRightsLanguageAndStatus)
{
    struct Case {
        qint64 relatedType;
        bool update, changeStatus;
        qint64 status;
        QString callTaskAs, language;
        QStringList texts;
    };
    const QList<Case> cases{
        {0, false, false, 4, {}, "en", {"Export Task"}},
        {2, true, true, 1, {}, "en", {"Go to delivery", "Export Task", "Edit Task", "Change Task Status"}},
        {1, true, false, 4, "Order", "en", {"Go to pickup", "Export Order", "Edit Order"}},
        {3, true, true, 4, "Job", "es", {"Go to related Task", "Export Task", "Edit Job", "Change Job Status"}},
        // A successful or declined task cannot be edited or moved on.
        {2, true, true, 2, {}, "en", {"Go to delivery", "Export Task"}},
        {0, true, true, 8, {}, "en", {"Export Task"}},
        // Another relation shows only what the rights give.
        {7, true, true, 4, {}, "en", {"Edit Task", "Change Task Status"}},
    };
    TaskPtr task = showcase(4);
    ASSERT_TRUE(open(task));
    for (const Case &c : cases) {
        agentWith(c.update, c.changeStatus, c.callTaskAs);
        kit::UserDefaults::standard().setString(keys::locale, c.language);
        task->jobStatus = c.status;
        EXPECT_EQ(menuTexts(c.relatedType), c.texts) << "related " << c.relatedType << " status " << c.status;
    }
    // Rebuilt for every bar: never a repeat.
    agentWith(true, true);
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("en"));
    menuTexts(7);
    menuTexts(7);
    EXPECT_EQ(menuTexts(7), (QStringList{"Edit Task", "Change Task Status"}));
    EXPECT_EQ(detail->editDropdown->menuItems, (QList<EditType>{EditType::editTask, EditType::changeStatus}));
    // A task without a status may be changed; no agent settings give neither right.
    task->jobStatus.reset();
    EXPECT_EQ(menuTexts(0).size(), 3);
    Singleton::shared().fleetDetails = nullptr;
    EXPECT_EQ(menuTexts(0), QStringList{"Export Task"});
    EXPECT_FALSE(editTypeFromRaw(4));
    EXPECT_EQ(editTypeFromRaw(2), EditType::exportTask);
}

TEST_F(TaskMenu, BarColoursAndDotsFollowTheMapStyleAndLayoutDirection)
{
    ASSERT_TRUE(open(showcase(4)));
    // Without a map style nothing is recoloured.
    const std::optional<QColor> before = kit::View::backgroundColor(detail->firstMenuImage);
    detail->applyNavigationBarStyle();
    detail->colourMenuDots(2);
    EXPECT_EQ(kit::View::backgroundColor(detail->firstMenuImage), before);

    kit::UserDefaults::standard().setInteger(keys::mapStyle, 0);
    detail->applyNavigationBarStyle();
    detail->layoutMenuDots();
    EXPECT_EQ(kit::View::backgroundColor(detail->firstMenuImage), QColor(Qt::white));
    EXPECT_EQ(kit::View::backgroundColor(detail->navigation), QColor(Qt::black));
    // The blur goes behind the bar's content, never a window of its own, and leaves the bar again.
    const QPointer<QWidget> blur = detail->navigation->blurEffectView.data();
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->parentWidget(), static_cast<QWidget *>(detail->navigation));
    EXPECT_TRUE(blur->isVisibleTo(detail->navigation));
    kit::UserDefaults::standard().setInteger(keys::mapStyle, 1);
    detail->applyNavigationBarStyle();
    EXPECT_FALSE(blur->parentWidget());
    detail->layoutMenuDots();
    EXPECT_EQ(kit::View::backgroundColor(detail->thirdMenuImage), QColor(Qt::black));
    // The dots fall one under another, each above the edit button's top.
    EXPECT_LT(detail->secondMenuImage->y(), detail->firstMenuImage->y());
    EXPECT_LT(detail->thirdMenuImage->y(), detail->secondMenuImage->y());
    EXPECT_EQ(detail->firstMenuImage->x(), detail->view()->width() - 30);

    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    detail->layoutMenuDots();
    EXPECT_EQ(detail->firstMenuImage->x(), 30);
}

TEST_F(TaskMenu, TheMenuOpensClosesAndRunsTheChosenItem)
{
    agentWith(true, true);
    TaskPtr task = showcase(4);
    task->related_job_type = 0;
    ASSERT_TRUE(open(task));
    detail->setupEditMenuItems(0);
    detail->editAction();
    ASSERT_TRUE(settle([&] { return qobject_cast<TaskEditDropDownViewController *>(detail->presentedViewController()); }));
    QPointer<TaskEditDropDownViewController> menu = detail->editDropdown;
    EXPECT_EQ(menu->dropDownHeightConstraint, 3 * TaskEditDropDownViewController::kRowHeight);
    auto *row = qobject_cast<EditOptionTableViewCell *>(menu->editDropdownTableView->cellForRow({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->optionLabel->text(), QStringLiteral("Export Task"));
    // Change status: the status list over the screen, the menu gone.
    menu->didSelectRow(*menu->editDropdownTableView, {0, 2});
    ASSERT_TRUE(settle([&] { return detail->changeStatusVC; }));
    EXPECT_FALSE(qobject_cast<TaskEditDropDownViewController *>(detail->presentedViewController()));
    detail->clearStatusView();

    // No items at all: an empty list that a tap beside it closes.
    agentWith(false, false);
    task->related_job_type = 9;
    detail->reloadDetailTable();
    detail->editAction();
    ASSERT_TRUE(settle([&] { return qobject_cast<TaskEditDropDownViewController *>(detail->presentedViewController()); }));
    EXPECT_EQ(detail->editDropdown->dropDownHeightConstraint, 0);
    detail->editDropdown->dismissDropdown();
    EXPECT_TRUE(settle([&] { return !detail->presentedViewController(); }));

    // Location off: the warning instead of the menu.
    Singleton::shared().isLocationEnabled = false;
    detail->editAction();
    settleReplies();
    EXPECT_FALSE(qobject_cast<TaskEditDropDownViewController *>(detail->presentedViewController()));
    Singleton::shared().isLocationEnabled = true;
}

TEST_F(TaskMenu, RelatedTasksWaitForRunningUploads)
{
    TaskPtr task = showcase(4);
    task->related_job_count = 2;
    ASSERT_TRUE(open(task));
    detail->statusControls->showPreviousTaskStrip();
    sim.setFailure(QStringLiteral("fetch_fleet_job_report"), sim::Failure::timeout);
    detail->fetchJobReport(false);
    ASSERT_TRUE(settle([&] { return sim.heldCount() == 1; }));
    sim.clearRequests();
    detail->handleEditMenuAction(EditType::relatedTask);
    ASSERT_TRUE(settle([&] { return messages.contains(QStringLiteral("Please wait Data is uploading...")); }));
    EXPECT_EQ(messages.last(), QStringLiteral("Please wait Data is uploading..."));
    ASSERT_TRUE(settleRepliesBeside(1));
    EXPECT_TRUE(sim.requests(QStringLiteral("get_related_tasks_fleet")).isEmpty());
    // The previous-task strip went at once.
    for (QWidget *child : detail->view()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(child->isVisible() && (child->property("tag").toInt() == 200 || child->property("tag").toInt() == 201));
    sim.setFailure(QStringLiteral("fetch_fleet_job_report"), std::nullopt);
}

} // namespace
} // namespace drovel::test
