// The walk's roads to a task the agent creates, to the customer's video call and to a ride pushed to
// the agent: each drives the app's own controls as the agent would, and the requests go through the
// walk's answering.
#include "Walk.h"

#include "create/AddDeliveryPoint.h"
#include "create/CreateNewOrder.h"
#include "detail/DetailController.h"
#include "home/HomeBaseController.h"
#include "lists/NewTaskCell.h"
#include "lists/NewTasksController.h"
#include "model/TaskDataModel.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "notify/OpenTokViewController.h"
#include "notify/openVideoCotrollerView.h"
#include "profile/MenuList.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/PushFlags.h"
#include "widgets/CellButton.h"
#include "widgets/UserDetailCell.h"

#include "SimTaskBoard.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"

#include <QPushButton>
#include <QTest>
#include <QTimeZone>

namespace drovel::test {

void Walk::pullEmptyDay()
{
    HomeBaseController *home = backToHome();
    if (home && home->filteredTasksListArray.isEmpty() && kit::Reachability::shared().isReachable() && home->refreshControl()) {
        askDayAgain(home, 0);
        acceptHeld({api::viewTasksForDate});
    }
}

bool Walk::reachCreatedTasks()
{
    // The menu's "Create a task": a pickup point filled and saved, then the task sent.
    HomeBaseController *home = backToHome();
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!home || !agent || !agent->canCreateTask())
        return false;
    // The form takes the agent's place for the point's address.
    standAt(QGeoCoordinate(-37.8136, 144.9631));
    home->showMenuView();
    advance(0.5);
    auto *menu = qobject_cast<MenuList *>(home->menuView.data());
    if (!menu || !menu->createTaskButton || !menu->createTaskButton->isVisibleTo(menu)) {
        m_action = QStringLiteral("the menu offers no task to create");
        return true;
    }
    m_action = QStringLiteral("the menu's \"%1\"").arg(menu->createTaskButton->text());
    tapShown(menu->createTaskButton);
    advance(1.5);
    const QPointer<CreateNewOrder> order = qobject_cast<CreateNewOrder *>(topScreen());
    if (!order || !order->pickupBtn || !order->pickupBtn->isVisible()) {
        m_action += QStringLiteral(", no new task form");
        return true;
    }
    m_action += QStringLiteral(", \"%1\"").arg(order->pickupBtn->text());
    tapShown(order->pickupBtn);
    advance(1.5);
    const QPointer<AddDeliveryPoint> point = qobject_cast<AddDeliveryPoint *>(topScreen());
    if (!point || !point->saveDataOutlet) {
        m_action += QStringLiteral(", no point form");
        return true;
    }
    // Its templates and the address of the agent's place come in before the agent types.
    acceptHeld({api::getTemplates});
    advance(1);
    fillPage();
    m_action += QStringLiteral(", the form filled");
    // The address row opens its map where the agent's place found no address: the agent picks the
    // place shown, and comes back to the form from whatever else opened over it.
    if (const QString filled = m_action; point && topScreen() != point && pressLabelled({QStringLiteral("Pick this location")})) {
        m_action = filled + QStringLiteral(", the map's place picked");
        answerWhileHeld({QStringLiteral("maps/search_reverse")}, 6);
    }
    for (int guard = 0; guard < 3 && point && topScreen() != point; ++guard)
        goBack();
    if (!point || !order)
        return true;
    if (topScreen() != point || !point->saveDataOutlet->isEnabled()) {
        m_action += QStringLiteral(", left before its save");
        return true;
    }
    m_action += QStringLiteral(", \"%1\"").arg(point->saveDataOutlet->text());
    tapShown(point->saveDataOutlet);
    advance(1.5);
    if (topScreen() != order || !order->createOrderButtonOutlet || !order->createOrderButtonOutlet->isVisible()) {
        m_action += QStringLiteral(", the point not taken");
        return true;
    }
    m_action += QStringLiteral(", \"%1\"").arg(order->createOrderButtonOutlet->text());
    tapShown(order->createOrderButtonOutlet);
    // Back on the list once it is answered, the agent pulls it where the day went with the form.
    answerWhileHeld({api::fleetCreateMultipleTasks}, 12);
    pullEmptyDay();
    return true;
}

bool Walk::reachVideoCall()
{
    // The customer's video call, offered on a task the office made where the agent may call so;
    // the call's screen hung up while it still rings.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent || agent->video_Call != 1)
        return false;
    pullEmptyDay();
    if (!openDetailOnline([](const TasksAssignedToDate &t) {
               return t.vertical != 1 && !TaskDataModel::isFinishedStatus(t.jobStatus) && t.createdBy == 4;
           }))
        return false;
    // The contact rows lead the detail: scrolled to before the call is found.
    const std::optional<ShownSection> top = scrolledSection(DETAIL_SECTION::jobDetails);
    DetailController *detail = top ? top->detail : detailShown();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!detail || !task)
        return true;
    const qint64 job = task->jobId.value_or(0);
    // The contact's row is the one naming them (the shop for a pickup): the place's row has its own buttons.
    const QString name = task->jobType == 0 ? task->jobPickupName.value_or(QString()) : task->customerUsername.value_or(QString());
    CellButton *video = nullptr;
    for (UserDetailCell *cell : detail->view()->findChildren<UserDetailCell *>())
        if (cell->videoCallButton && cell->videoCallButton->isVisibleTo(detail->view()) && cell->videoCallButton->isEnabled()
            && cell->detailLabel && cell->detailLabel->text() == name)
            video = cell->videoCallButton;
    if (!video) {
        m_action = QStringLiteral("task %1: no video call offered on the detail").arg(job);
        return true;
    }
    m_action = QStringLiteral("video call the customer of task %1").arg(job);
    if (!tapShown(video)) {
        m_action += QStringLiteral(" (gone before the tap)");
        return true;
    }
    // The session the platform makes for the call, then its screen.
    acceptHeld({api::generateFleetToCustomerOpentokSession});
    advance(1);
    auto *call = qobject_cast<OpenTokViewController *>(topScreen());
    openVideoCotrollerView *ringing = call && call->isViewLoaded() ? call->view()->findChild<openVideoCotrollerView *>() : nullptr;
    if (!ringing || !ringing->callDisconnectbutton || !ringing->callDisconnectbutton->isVisible()) {
        m_action += QStringLiteral(", no call screen");
        return true;
    }
    m_action += QStringLiteral(", hung up while it rings");
    tapShown(ringing->callDisconnectbutton);
    advance(1);
    return true;
}

bool Walk::reachRideFromPush()
{
    // The platform offers the agent a ride of today by a push; the agent accepts it on the pop-up,
    // and the app asks the platform for the ride by its id to open its screen.
    HomeBaseController *home = backToHome();
    if (!home || !kit::Reachability::shared().isReachable())
        return false;
    // The ride is the platform's before it pushes it: the board answers for it from then on.
    constexpr qint64 kRide = 990150;
    const QTimeZone device(kit::TimeZones::current().toUtf8());
    const QDateTime now = device.isValid() ? kit::Clock::now().toTimeZone(device) : kit::Clock::now().toLocalTime();
    const QString planned = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QJsonObject ride = m_sim.readFixture(QStringLiteral("taxi_ride_task.json"));
    ride.insert(QStringLiteral("job_id"), kRide);
    ride.insert(QStringLiteral("job_status"), 6);
    ride.insert(QStringLiteral("order_id"), QStringLiteral("RIDE-2250"));
    for (const QString &key : {QStringLiteral("job_pickup_datetime"), QStringLiteral("job_time")})
        ride.insert(key, planned);
    ride.insert(QStringLiteral("job_delivery_datetime"), now.addSecs(30 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_sim.taskBoard().addTask(ride);
    const QJsonObject push{{"flag", pushFlag::newTask},
                           {"job_id", kRide},
                           {"accept_button", 1},
                           {"vertical", 1},
                           {"timer", 120},
                           {"d", kit::Clock::now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                           {"jobs", QJsonArray{ride}},
                           {"message", "A ride for you"},
                           {"aps", QJsonObject{{"alert", "A ride for you"}}}};
    m_host.didReceivedRemoteNotificationData(push);
    advance(1);
    auto *offers = qobject_cast<NewTasksController *>(topScreen());
    if (!offers || !offers->isViewLoaded()) {
        m_action = QStringLiteral("a ride pushed, no offers shown");
        return true;
    }
    for (NewTaskCell *card : offers->view()->findChildren<NewTaskCell *>())
        if (card->tag == 0 && card->accept && card->accept->isVisibleTo(offers->view())) {
            m_action = QStringLiteral("a ride pushed, accepted on its card");
            tapShown(card->accept);
            // The platform takes it, then the ride is asked for.
            acceptHeld({api::changeJobStatus});
            advance(1);
            return true;
        }
    m_action = QStringLiteral("a ride pushed, its card offers no accept");
    return true;
}

} // namespace drovel::test
