// The point form: its rows by use, its checks, what saving a point leaves in the list, the task edit
// against the stand-in, and what each kind of field edit stores.
#include "PlatformSim.h"
#include "SimTaskBoard.h"

#include "create/AddDeliveryPoint.h"
#include "widgets/DetailHeaderView.h"
#include "fields/ChecklistCell.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "location/LocationTracker.h"
#include "state/FleetActions.h"
#include "widgets/CellButton.h"
#include "widgets/CopyableLabel.h"
#include "state/FleetInfoDetails.h"
#include "state/MapConfig.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/HeldReply.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Storyboard.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Describes a custom field as the server sends it. Without data the value is an empty string, not
// null, and app_side "1" makes the field visible; the test of hidden fields overrides it with "2".
QJsonObject field(const QString &label, const QString &type, const QJsonValue &data = QString())
{
    return {{"label", label}, {"display_name", label}, {"data_type", type}, {"fleet_data", data}, {"app_side", "1"}};
}

// Puts a navigation stack in a window and points the app at the simulator. Tests open a form on
// that stack, act on it, and read the outcome from messages, closedWith, the shared task list and
// the simulator's recorded requests.
class PointForm : public testing::Test {
protected:
    void SetUp() override
    {
        // The simulator must be running before its address can be handed to the two overrides, and
        // both are in place before the launch set-up runs, so requests from there on reach the
        // simulator.
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        ASSERT_TRUE(ServerSettings::setMapServiceLoopbackOverride(sim.baseUrl() + QStringLiteral("maps/")));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // The agent's id 77 is what the request checks look for, and "Job" is the word the delete
        // question uses for a task.
        agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->fleetId = 77;
        agent->callTaskAs = QStringLiteral("Job");
        // Writes into the agent, so it has to follow the agent's creation.
        setMayUpdateFields(true);
        Singleton::shared().fleetDetails = agent;
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        // Forced online and without animation, the forms do not depend on the machine's network
        // and pushes and pops need no waiting for a transition.
        kit::Reachability::shared().force(true);
        kit::Animation::setEnabled(false);
        // Layout 0 is the pickup and delivery form. Tests that need another layout write it before
        // they open a form.
        kit::UserDefaults::standard().setInteger(keys::layoutType, 0);
        window = std::make_unique<kit::Window>();
        home = new kit::ViewController;
        stack = new kit::NavigationController(home);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        Singleton::shared().appWindow = window.get();
    }
    void TearDown() override
    {
        // Closing the window destroys the stack and its forms. The work they left in the main
        // queue is drained next, before the shared state is reset, so it cannot run in the middle
        // of the next test.
        window.reset();
        kit::Dispatch::drainMain();
        Singleton::shared().createTaskArray.clear();
        kit::Reachability::shared().force(std::nullopt);
        kit::Animation::setEnabled(true);
        kit::UserDefaults::standard().remove(keys::layoutType);
        // The layout and language are kept in shared defaults and would otherwise carry over into
        // later tests.
        kit::UserDefaults::standard().remove(keys::locale);
    }
    void setMayUpdateFields(bool may)
    {
        // A later call puts a new FleetActions under the same key 1, so a test can withdraw the
        // right that SetUp granted.
        agent->fleetActions.insert(1, std::make_shared<FleetActions>(
                                          QJsonObject{{"action_type", 1}, {"update_custom_field", may}}));
    }
    // Opens the form on the stack as its opener would, after `prepare` sets it up.
    AddDeliveryPoint *open(const std::function<void(AddDeliveryPoint &)> &prepare = {})
    {
        // Created through the storyboard by identifier, and cast because the storyboard hands back
        // a general controller.
        auto *form = qobject_cast<AddDeliveryPoint *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(PointFormScreen::identifier));
        EXPECT_TRUE(form);
        if (!form)
            return nullptr;
        form->callBack = [this](const QString &text) { closedWith << text; };
        // Runs before the push, because the form builds its rows, title and button text from these
        // settings when it is shown. Setting the edit mode later would leave the rows of a new
        // point.
        if (prepare)
            prepare(*form);
        stack->pushViewController(form, false);
        // Runs what showing the form queued, so the caller sees it laid out.
        kit::Dispatch::drainMain();
        return form;
    }
    AddDeliveryPoint *openEdit(const QJsonObject &task)
    {
        // An edit needs both the flag and the parsed task. The index 1 is set although the shared
        // list may be empty: the values come from taskData.
        return open([&](AddDeliveryPoint &form) {
            form.selectedTaskIndex = 1;
            form.editTask = true;
            form.taskData = TasksAssignedToDate::initWithJSON(task);
        });
    }
    static QJsonObject editedTask(qint64 jobType, const QJsonArray &fields = {})
    {
        // The pickup keys and the plain job keys hold different addresses and times, such as 1
        // Mill Lane at 09:00 against 12 Quay Street at 10:00, so a test can tell which side the
        // form read. All the times lie in 2020, well in the past.
        return {{"job_id", 4821},
                {"job_type", jobType},
                {"job_status", 0},
                {"customer_username", "Ana Ruiz"},
                {"customer_phone", "5550100123"},
                {"job_address", "12 Quay Street"},
                {"job_latitude", "53.34"},
                {"job_longitude", "-6.26"},
                {"job_pickup_address", "1 Mill Lane"},
                {"job_pickup_name", "Mill Bakery"},
                {"job_pickup_datetime", "2020-01-02 09:00:00"},
                {"job_time", "2020-01-02 10:00:00"},
                {"job_delivery_datetime", "2020-01-02 11:00:00"},
                {"fields", QJsonObject{{"custom_field", fields}}}};
    }
    QString placeholderOf(AddDeliveryPoint &form, CREATE_TASK_FIELDS kind)
    {
        // The row is looked up by kind, since its position changes with the layout. Without a
        // matching cell the result is an empty string, which fails the comparison instead of
        // crashing.
        auto *cell = qobject_cast<CreateTaskCell *>(
            form.tableViewToCreateNewOrder->cellForRow({0, int(form.createTaskFieldArray.indexOf(kind))}));
        return cell ? cell->placeHolderLabel->text() : QString();
    }
    bool settleUntil(const std::function<bool()> &done)
    {
        // Completions are handed to the main queue and do not run until it is drained, so each
        // poll drains it before testing the condition. The result is false when the wait runs out.
        return waitUntil([&] {
            kit::Dispatch::drainMain();
            return done();
        });
    }

    sim::PlatformSim sim;
    std::shared_ptr<FleetInfoDetails> agent;
    // Texts the app showed to the agent, oldest first and without their type. Tests clear it
    // between cases so that value(0) or last() belongs to the case at hand.
    QStringList messages;
    // What the forms passed to callBack: "Pop" after an accepted task edit, "Dismiss" after adding
    // a new point or deleting a listed one. Saving a listed point adds nothing.
    QStringList closedWith;
    // Owns the stack and, through it, the forms, which is why the pointers below are plain ones.
    std::unique_ptr<kit::Window> window;
    kit::ViewController *home = nullptr;
    kit::NavigationController *stack = nullptr;
};

TEST_F(PointForm, RowsTitlesAndPlaceholdersFollowTheUse)
{
    struct Case {
        bool edit;
        // Read as the task's job type when edit is set, otherwise as the layout stored in the
        // defaults. The two count differently: an appointment is job type 3 but layout 1.
        qint64 jobTypeOrLayout;
        // Tells delivery (1) from pickup (0) for a new point in layout 0; the other rows leave it
        // at 0.
        int indication;
        int rows;
        QString startPlaceholder;
        QString save;
    };
    // Pickup and delivery have seven rows and a single "Before" time. The other uses have eight,
    // the extra one being the end date.
    for (const Case &c : QList<Case>{{true, 1, 0, 7, "Deliver Before", "Save delivery point"},
                                     {true, 0, 0, 7, "Pickup Before", "Save pickup point"},
                                     {true, 3, 0, 8, "Start Time", "Save Appointment"},
                                     {true, 2, 0, 8, "Start Time", "Save Field Workforce"},
                                     // No job type, or one past the four: an end time like a field workforce task.
                                     {true, -1, 0, 8, "Start Time", "Save Field Workforce"},
                                     {true, 5, 0, 8, "Start Time", "Save Field Workforce"},
                                     {false, 0, 1, 7, "Deliver Before", "Save delivery point"},
                                     {false, 0, 0, 7, "Pickup Before", "Save pickup point"},
                                     {false, 1, 0, 8, "Start Time", "Save Appointment"},
                                     {false, 2, 0, 8, "Start Time", "Save Field Workforce"}}) {
        SCOPED_TRACE(testing::Message() << c.edit << " " << c.jobTypeOrLayout << " " << c.indication);
        AddDeliveryPoint *form = nullptr;
        if (c.edit) {
            QJsonObject task = editedTask(c.jobTypeOrLayout);
            // -1 stands for a task without the key, which is a different input from a task whose
            // type is the number -1.
            if (c.jobTypeOrLayout < 0)
                task.remove("job_type");
            form = openEdit(task);
        } else {
            // Stored before the form is opened, since the layout decides which rows are built.
            kit::UserDefaults::standard().setInteger(keys::layoutType, c.jobTypeOrLayout);
            form = open([&](AddDeliveryPoint &f) { f.indicationOfType = c.indication; });
        }
        ASSERT_TRUE(form);
        EXPECT_EQ(form->createTaskFieldArray.size(), c.rows);
        EXPECT_EQ(form->createTaskFieldArray.contains(CREATE_TASK_FIELDS::endDate), c.rows == 8);
        EXPECT_EQ(form->saveDataOutlet->text(), c.save);
        EXPECT_EQ(placeholderOf(*form, CREATE_TASK_FIELDS::date), c.startPlaceholder);
        // The address and template rows carry their kinds as tags, wherever they sit.
        const int addressRow = int(form->createTaskFieldArray.indexOf(CREATE_TASK_FIELDS::address));
        auto *addressCell = qobject_cast<CreateTaskCell *>(form->tableViewToCreateNewOrder->cellForRow({0, addressRow}));
        // The template row comes directly after the address in both the seven-row and the
        // eight-row form.
        auto *templateCell = qobject_cast<CreateTaskCell *>(form->tableViewToCreateNewOrder->cellForRow({0, addressRow + 1}));
        ASSERT_TRUE(addressCell && templateCell);
        // A tag is not a row number: in the pickup form the address sits in row 5 and still
        // carries tag 6.
        EXPECT_EQ(addressCell->textViewCell->tag, 6);
        EXPECT_EQ(templateCell->textViewCell->tag, 7);
        // Each case starts again from the home screen, so forms do not pile up on the stack.
        stack->popViewController(false);
        kit::Dispatch::drainMain();
    }
}

TEST_F(PointForm, ANewPointStartsAtTheAgentsAddressUnlessOneIsThere)
{
    kit::Location fix;
    fix.coordinate = QGeoCoordinate(53.3498, -6.2603);
    // The form takes its starting coordinates from this shared fix and asks the map service for
    // the address that belongs to them.
    LocationTracker::shared().myLocation = fix;
    agent->mapConfig = std::make_shared<MapConfig>();
    agent->mapConfig->type = 0;
    agent->OstrelMaps->ios_fm_key = "fm-key";
    AddDeliveryPoint *form = open();
    // The address comes from a reverse lookup, so it arrives some time after the form is on
    // screen.
    ASSERT_TRUE(settleUntil([&] { return !form->address.isEmpty(); }));
    EXPECT_EQ(form->address, QStringLiteral("12 Harbour Road, Sample City"));
    // Coordinates are kept as text, with the digits of the fix and no padding.
    EXPECT_EQ(form->latitude, QStringLiteral("53.3498"));
    EXPECT_EQ(form->longitude, QStringLiteral("-6.2603"));
    // Row 5 is the address in the seven-row form. The looked-up text must reach the cell on screen
    // as well as the field behind it.
    auto *row = qobject_cast<CreateTaskCell *>(form->tableViewToCreateNewOrder->cellForRow({0, 5}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textViewCell->toPlainText(), form->address);

    // A listed point keeps its own address.
    auto listed = std::make_shared<CreateTaskModel>();
    listed->address = QStringLiteral("1 Mill Lane");
    Singleton::shared().createTaskArray = {listed};
    // Counted before the second form opens, so that the wait below sees the lookup made by that
    // form.
    const int asked = int(sim.requests(QStringLiteral("maps/search_reverse")).size());
    AddDeliveryPoint *again = open([](AddDeliveryPoint &f) { f.selectedTaskIndex = 0; });
    // The lookup goes out for a listed point too. Waiting for it shows that the address was not
    // kept merely because nobody asked for another.
    ASSERT_TRUE(settleUntil([&] { return sim.requests(QStringLiteral("maps/search_reverse")).size() > asked; }));
    kit::Dispatch::drainMain();
    EXPECT_EQ(again->address, QStringLiteral("1 Mill Lane"));
    // The tracker is shared and TearDown leaves it alone, so the fix is removed here; otherwise
    // later forms would start at this place.
    LocationTracker::shared().myLocation.reset();
}

TEST_F(PointForm, AnEditedPickupShowsItsPickupSide)
{
    // Job type 0 makes the form read the job_pickup_ keys. Reading the plain ones would give 12
    // Quay Street and 10:00.
    AddDeliveryPoint *form = openEdit(editedTask(0));
    EXPECT_EQ(form->address, QStringLiteral("1 Mill Lane"));
    EXPECT_EQ(form->name, QStringLiteral("Mill Bakery"));
    EXPECT_EQ(form->date, QStringLiteral("2020-01-02 09:00:00"));
    EXPECT_EQ(form->navigation->titleLabel->text(), QStringLiteral("Edit pickup point"));
}

TEST_F(PointForm, ChecksStopAtTheFirstFailure)
{
    struct Case {
        int layout;
        QString phone, email, address;
        // Seconds from the form's own start time to the end time. It matters in layout 1, which
        // has an end date row.
        qint64 endAfterStart;
        QString message; // empty: valid
    };
    // Phone numbers of 8 to 16 digits pass, and so does an empty one. An empty email passes but
    // one of blanks does not, while spaces around a good address are ignored. The end must be a
    // full minute after the start: 59 seconds fail, 60 pass.
    for (const Case &c : QList<Case>{{0, "1234567", "", "Quay", 0, "Please enter a valid Phone Number"},
                                     {0, "12345678", "", "Quay", 0, ""},
                                     {0, "1234567890123456", "", "Quay", 0, ""},
                                     {0, "12345678901234567", "", "Quay", 0, "Please enter a valid Phone Number"},
                                     {0, "", "   ", "Quay", 0, "Please enter a valid Email"},
                                     {0, "", " ana@example.ie ", "Quay", 0, ""},
                                     {0, "", "ana@example", "Quay", 0, "Please enter a valid Email"},
                                     {0, "", "", "", 0, "Please enter a valid Address"},
                                     {1, "", "", "Quay", 59, "End time must be greater than start time"},
                                     {1, "", "", "Quay", 60, ""}}) {
        SCOPED_TRACE((c.phone + c.email + QString::number(c.endAfterStart)).toStdString());
        kit::UserDefaults::standard().setInteger(keys::layoutType, c.layout);
        AddDeliveryPoint *form = open();
        form->phone = c.phone;
        form->email = c.email;
        form->address = c.address;
        const kit::DateFormatter times(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Measured from the start time the form chose itself, so the gap is exact whatever the
        // clock says.
        form->endDate = times.string(times.date(form->date)->addSecs(c.endAfterStart));
        messages.clear();
        // The result reads the other way round from the name: true means a check failed and the
        // form must not be saved.
        EXPECT_EQ(form->validateFields(), !c.message.isEmpty());
        // For a valid case no message was shown, and value(0) on an empty list gives the empty
        // string the table holds.
        EXPECT_EQ(messages.value(0), c.message);
        stack->popViewController(false);
        kit::Dispatch::drainMain();
    }
}

TEST_F(PointForm, TheDefaultTimeGoesStaleForNewPointsOnly)
{
    AddDeliveryPoint *pickup = open();
    // An address is needed, or its own check could fail and hide what the time check does.
    pickup->address = QStringLiteral("Quay");
    EXPECT_FALSE(pickup->validateFields());
    // The default start lies less than twenty minutes ahead, so moving the clock by 1200 seconds
    // puts it in the past while the form is still open.
    kit::Clock::advance(20 * 60);
    EXPECT_TRUE(pickup->validateFields());
    EXPECT_EQ(messages.last(), QStringLiteral("Pickup time must be greater than current time"));
    // Turning the open form into a delivery changes the wording of the message, not the rule.
    pickup->setIndicationOfType(1);
    EXPECT_TRUE(pickup->validateFields());
    EXPECT_EQ(messages.last(), QStringLiteral("Delivery time must be greater than current time"));

    // An edited task keeps its time in the past.
    AddDeliveryPoint *edit = openEdit(editedTask(1));
    messages.clear();
    EXPECT_FALSE(edit->validateFields());
    // The allowance for an edited task covers past times; text that is no date at all is still
    // refused, with a message of its own.
    edit->date = QStringLiteral("yesterday");
    EXPECT_TRUE(edit->validateFields());
    EXPECT_EQ(messages.last(), QStringLiteral("Please enter valid time"));
}

TEST_F(PointForm, SavingANewPointAddsItAndAListedOneStaysInPlace)
{
    AddDeliveryPoint *form = open([](AddDeliveryPoint &f) { f.indicationOfType = 1; });
    // No position fix is set in this test, so the place is filled in by hand; without an address
    // the save would stop at the checks.
    form->address = QStringLiteral("12 Quay Street");
    form->latitude = QStringLiteral("53.34");
    form->longitude = QStringLiteral("-6.26");
    form->saveDeliveryPoint();
    // The button comes back half a second later, whatever the save did.
    EXPECT_FALSE(form->saveDataOutlet->isEnabled());
    kit::Clock::advance(0.5);
    kit::Dispatch::drainMain();
    ASSERT_EQ(Singleton::shared().createTaskArray.size(), 1);
    const CreateTaskModel &added = *Singleton::shared().createTaskArray.first();
    // Both values follow from indicationOfType 1, set before the form was shown.
    EXPECT_EQ(added.jobType, 1);
    EXPECT_EQ(added.has_delivery, 1);
    // Layout 0 has no end date row, so a new point is stored without an end time.
    EXPECT_TRUE(added.endTime.isEmpty());
    EXPECT_EQ(closedWith, QStringList{"Dismiss"});

    // Re-opened and saved untouched: same place, same coordinates and end time.
    Singleton::shared().createTaskArray.first()->endTime = QStringLiteral("2030-01-01 10:00:00");
    // A second point makes a change of order or an extra entry visible.
    auto other = std::make_shared<CreateTaskModel>();
    Singleton::shared().createTaskArray.append(other);
    closedWith.clear();
    AddDeliveryPoint *again = open([](AddDeliveryPoint &f) { f.selectedTaskIndex = 0; });
    // The start is the one value changed here. It shows that the save wrote to the listed point,
    // while the coordinates and end time show that the rest was left as it was.
    again->date = QStringLiteral("2030-01-01 09:00:00");
    again->saveDeliveryPoint();
    kit::Dispatch::drainMain();
    ASSERT_EQ(Singleton::shared().createTaskArray.size(), 2);
    const CreateTaskModel &kept = *Singleton::shared().createTaskArray.first();
    EXPECT_EQ(kept.latitude, QStringLiteral("53.34"));
    EXPECT_EQ(kept.longitude, QStringLiteral("-6.26"));
    EXPECT_EQ(kept.endTime, QStringLiteral("2030-01-01 10:00:00"));
    EXPECT_EQ(kept.startTime, QStringLiteral("2030-01-01 09:00:00"));
    // Compares pointers: the second entry is still the same object, not a copy put in its place.
    EXPECT_EQ(Singleton::shared().createTaskArray.last(), other);
    // A changed listed point only pops the form.
    EXPECT_TRUE(closedWith.isEmpty());
    EXPECT_EQ(stack->topViewController(), home);
}

TEST_F(PointForm, DeletingAListedPointAsksWithTheAgentsWord)
{
    EXPECT_EQ(AddDeliveryPoint::deleteQuestion(), QStringLiteral("Are you sure to delete the current Job?"));
    AddDeliveryPoint *fresh = open();
    // A point that is not in the list yet has nothing to delete, so the action does not ask.
    fresh->navEditAction();
    EXPECT_FALSE(stack->presentedViewController());

    Singleton::shared().createTaskArray = {std::make_shared<CreateTaskModel>()};
    AddDeliveryPoint *listed = open([](AddDeliveryPoint &f) { f.selectedTaskIndex = 0; });
    // Visibility is asked relative to the parent, so the answer does not depend on whether the
    // window is really on screen.
    EXPECT_TRUE(listed->navigation->editButton->isVisibleTo(listed->navigation));
    listed->navEditAction();
    auto *alert = qobject_cast<kit::AlertController *>(stack->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("Are you sure to delete the current Job?"));
    // Until OK is triggered the point stays in the list; the callback that follows is the sign
    // that it was removed.
    ASSERT_TRUE(alert->triggerAction(QStringLiteral("OK")));
    settleUntil([&] { return !closedWith.isEmpty(); });
    EXPECT_TRUE(Singleton::shared().createTaskArray.isEmpty());
    EXPECT_EQ(closedWith, QStringList{"Dismiss"});
}

TEST_F(PointForm, ATaskEditIsJudgedByItsStatus)
{
    // The board holds a task with the same id as the edited one. The scripted replies of the loop
    // do not need it, but the last part of the test changes it for real.
    sim.taskBoard().addTask(QJsonObject{{"job_id", 4821}, {"job_type", 1}, {"job_status", 0}});
    const QJsonArray fields{field("Note", "Text", "hello")};
    struct Case {
        QJsonObject reply;
        int http;
        bool closes;
        QString message;
    };
    // An answer closes the form when its status is 200 and it brings a message. A refusal shows
    // its own text, and a 200 without a message counts as not processed and shows the general one.
    for (const Case &c : QList<Case>{{{{"status", 200}, {"message", "Task updated"}}, 200, true, "Task updated"},
                                     {{{"status", 400}, {"message", "Refused"}}, 400, false, "Refused"},
                                     {{{"status", 200}}, 200, false, "Unable to process the request. Please try again"}}) {
        sim.setReply(QStringLiteral("fleet/edit_task"), sim::SimReply::json(c.reply, c.http));
        closedWith.clear();
        messages.clear();
        AddDeliveryPoint *form = openEdit(editedTask(1, fields));
        form->saveDeliveryPoint();
        // Each outcome shows a message, so its arrival marks the end of the request in all three
        // cases.
        ASSERT_TRUE(settleUntil([&] { return messages.contains(c.message); }));
        EXPECT_EQ(messages.last(), c.message);
        EXPECT_EQ(closedWith == QStringList{"Pop"}, c.closes);
        // After a refusal the form stays open for another try, so the test takes it off the stack
        // itself.
        if (!c.closes) {
            stack->popViewController(false);
            kit::Dispatch::drainMain();
        }
    }
    // The first request belongs to the accepted case, sent while the agent still had the right to
    // change fields. The custom fields travel under meta_data as the array items.
    const QJsonObject sent = sim.requests(QStringLiteral("fleet/edit_task")).first().parameters;
    EXPECT_EQ(sent.value("job_id").toInt(), 4821);
    EXPECT_EQ(sent.value("fleet_id").toInt(), 77);
    EXPECT_EQ(sent.value("customer_address").toString(), QStringLiteral("12 Quay Street"));
    EXPECT_TRUE(sent.value("meta_data").toObject().value("items").isArray());

    // Without the right to change fields nothing of them is sent.
    // The stand-in applies it to its task.
    setMayUpdateFields(false);
    sim.clearReply(QStringLiteral("fleet/edit_task"));
    closedWith.clear();
    AddDeliveryPoint *form = openEdit(editedTask(1, fields));
    // Without the right the task's field gets no section: the single entry is the one for the job
    // details.
    EXPECT_EQ(form->customFieldsArray.size(), 1);
    form->address = QStringLiteral("40 Dock Road");
    form->saveDeliveryPoint();
    ASSERT_TRUE(settleUntil([&] { return !closedWith.isEmpty(); }));
    EXPECT_EQ(closedWith, QStringList{"Pop"});
    // The key is absent, not sent empty, so the request says nothing about the fields.
    EXPECT_FALSE(sim.requests(QStringLiteral("fleet/edit_task")).last().parameters.contains("meta_data"));
    EXPECT_EQ(sim.taskBoard().task(4821)->value("job_address").toString(), QStringLiteral("40 Dock Road"));
}

TEST_F(PointForm, AnEditThatFailsKeepsTheFormAndItsValues)
{
    // Three ways to fail: a body that is not JSON, an error from the server and a connection that
    // breaks off.
    for (const sim::Failure failure : {sim::Failure::htmlBody, sim::Failure::serverError, sim::Failure::dropConnection}) {
        sim.setFailure(QStringLiteral("fleet/edit_task"), failure);
        messages.clear();
        AddDeliveryPoint *form = openEdit(editedTask(1));
        form->phone = QStringLiteral("555010099");
        // Requests of earlier rounds stay recorded, so each round waits for one more than it
        // found.
        const qsizetype sent = sim.requests(QStringLiteral("fleet/edit_task")).size();
        form->saveDeliveryPoint();
        ASSERT_TRUE(settleUntil([&] { return sim.requests(QStringLiteral("fleet/edit_task")).size() > sent; }));
        // The request having arrived does not mean that its failure has been handled, so the
        // replies are settled before the form is looked at.
        ASSERT_TRUE(settleReplies());
        EXPECT_FALSE(messages.isEmpty()) << "the agent is told";
        EXPECT_TRUE(closedWith.isEmpty());
        EXPECT_EQ(stack->topViewController(), form);
        // What the agent typed survives the failure and can be sent again.
        EXPECT_EQ(form->phone, QStringLiteral("555010099"));
        // Moves the clock on by the half second the save button stays disabled.
        kit::Clock::advance(0.5);
        kit::Dispatch::drainMain();
        EXPECT_TRUE(form->saveDataOutlet->isEnabled());
        stack->popViewController(false);
        kit::Dispatch::drainMain();
    }
}

TEST_F(PointForm, ASessionEndOnTheEditShowsTheLogoutAlert)
{
    sim.setReply(QStringLiteral("fleet/edit_task"),
                 sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}, 200));
    AddDeliveryPoint *form = openEdit(editedTask(1));
    form->saveDeliveryPoint();
    // An ended session is told in an alert and not through messages, so the wait looks for a
    // presented controller.
    ASSERT_TRUE(settleUntil([&] { return stack->presentedViewController() != nullptr; }));
    auto *alert = qobject_cast<kit::AlertController *>(stack->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("Session expired"));
    // The form's callback is not called, so its opener is not told that the edit went through.
    EXPECT_TRUE(closedWith.isEmpty());
}

TEST_F(PointForm, TemplatesFillTheListAndASessionEndClosesTheForm)
{
    AddDeliveryPoint *form = open();
    // The form asks for the templates by itself when it opens, for the agent's id.
    ASSERT_TRUE(settleUntil([&] { return !form->templateArray.isEmpty(); }));
    EXPECT_EQ(form->templateArray, (QStringList{"Groceries", "Parcels", "Pharmacy"}));
    EXPECT_EQ(sim.requests(QStringLiteral("get_templates")).last().parameters.value("fleet_id").toInt(), 77);

    // Malformed or other answers change nothing.
    form->onTemplatesResponse(true, {{"status", 200}, {"data", QJsonArray{"A", 3}}});
    form->onTemplatesResponse(false, {});
    form->onTemplatesResponse(true, {{"status", "200"}, {"data", QJsonArray{"A"}}});
    EXPECT_EQ(form->templateArray.size(), 3);

    // Handed to the form directly, so this answer does not pass through the code that handles
    // replies from the network.
    form->onTemplatesResponse(true, {{"status", 101}, {"message", "Signed out"}});
    auto *alert = qobject_cast<kit::AlertController *>(stack->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), QStringLiteral("Signed out"));
    ASSERT_TRUE(alert->triggerAction(QStringLiteral("OK")));
    settleUntil([&] { return stack->topViewController() == home; });
    EXPECT_EQ(stack->topViewController(), home);
    // The session ends where a lost session's reply lands, not here: the alert only tells.
    EXPECT_FALSE(Singleton::shared().getAccessToken().isEmpty());
}

TEST_F(PointForm, CustomFieldSectionsByTypeWithHiddenFieldsCollapsed)
{
    QJsonObject hidden = field("Secret", "Text", "x");
    hidden.insert("app_side", "2");
    // Covers the cases that decide a section: plain text, documents, a type without a kind, a
    // field not meant for the app and a checkbox.
    const QJsonArray fields{field("Ref", "Text"), field("Files", "DocumentWithExpiry"), field("Odd", "Hologram"),
                            hidden, field("Box", "Checkbox", "false")};
    AddDeliveryPoint *form = openEdit(editedTask(3, fields));
    // Section 0 is the job details. The unknown type is gone from the task's list as well, so
    // section n shows field n - 1, and the hidden field keeps its place at section 3.
    EXPECT_EQ(form->customFieldsArray, (QList<DETAIL_SECTION>{DETAIL_SECTION::jobDetails, DETAIL_SECTION::text,
                                                              DETAIL_SECTION::document, DETAIL_SECTION::text,
                                                              DETAIL_SECTION::checkbox}));
    kit::TableView &table = *form->tableViewToCreateNewOrder;
    EXPECT_EQ(form->numberOfRows(table, 2), 0); // a document field without documents
    // The hidden section is shrunk to almost nothing and not left out, so the sections after it
    // keep their numbers.
    EXPECT_DOUBLE_EQ(form->heightForHeader(table, 3), 0.01);
    EXPECT_DOUBLE_EQ(form->heightForRow(table, {3, 0}), 0.01);
    // The last section has the tall footer; the ones before it use 15.
    EXPECT_DOUBLE_EQ(form->heightForFooter(table, 4), 125);
    EXPECT_DOUBLE_EQ(form->heightForFooter(table, 0), 15);
    EXPECT_TRUE(form->isCustomFieldRow(0));
    EXPECT_FALSE(form->isCustomFieldRow(5));

    // The checkbox header writes "true", then "false", into both values.
    auto *header = qobject_cast<DetailHeaderView *>(form->viewForHeader(table, 4));
    ASSERT_TRUE(header);
    // The header comes from a direct call and not from the table, so giving it a parent means it
    // is destroyed with the form's view.
    header->setParent(form->view());
    form->checkboxHeaderAction(header->addButton);
    // Section 4 less one for the job details: the checkbox is field 3.
    const CustomFieldsPtr box = form->taskData->customFieldArray->at(3);
    EXPECT_EQ(box->data, QStringLiteral("true"));
    EXPECT_EQ(box->fleetData, QStringLiteral("true"));
    form->checkboxHeaderAction(header->addButton);
    EXPECT_EQ(box->fleetData, QStringLiteral("false"));

    // A new point never shows custom fields.
    EXPECT_EQ(open()->customFieldsArray.size(), 1);
}

// A field the form has no kind for leaves with its section: every later section keeps its own field.
TEST_F(PointForm, AFieldOfAnUnknownTypeShiftsNoLaterSection)
{
    // The type is changed after the parse and before the push. That way the form itself meets an
    // unknown type, where the test above had it in the JSON.
    AddDeliveryPoint *form = open([&](AddDeliveryPoint &f) {
        f.selectedTaskIndex = 1;
        f.editTask = true;
        f.taskData = TasksAssignedToDate::initWithJSON(
            editedTask(3, {field("Ref", "Text"), field("Odd", "Text"), field("Box", "Checkbox", "false")}));
        f.taskData->customFieldArray->at(1)->dataType = QStringLiteral("Hologram");
    });
    ASSERT_TRUE(form);
    EXPECT_EQ(form->customFieldsArray, (QList<DETAIL_SECTION>{DETAIL_SECTION::jobDetails, DETAIL_SECTION::text,
                                                              DETAIL_SECTION::checkbox}));
    kit::TableView &table = *form->tableViewToCreateNewOrder;
    // The checkbox moved up to section 2 when the unknown field left. Its header must carry the
    // label of its own field and not that of the field dropped.
    auto *header = qobject_cast<DetailHeaderView *>(form->viewForHeader(table, 2));
    ASSERT_TRUE(header);
    header->setParent(form->view());
    EXPECT_EQ(header->headerLabel->text(), QStringLiteral("Box"));
    form->checkboxHeaderAction(header->addButton);
    const auto &fields = *form->taskData->customFieldArray;
    // Looked up by label, because the field's index depends on whether the unknown one is still in
    // the list.
    const auto box = std::find_if(fields.cbegin(), fields.cend(), [](const CustomFieldsPtr &f) { return f->label == "Box"; });
    ASSERT_NE(box, fields.cend());
    EXPECT_EQ((*box)->fleetData, QStringLiteral("true"));
}

TEST_F(PointForm, PickedDatesAreStoredForThePlatformInAnyLanguage)
{
    // Set before the form opens. Dates written with this language's digits or words could not be
    // read back by the server, so the stored text has to stay the same as in English.
    kit::UserDefaults::standard().setString(keys::locale, QStringLiteral("ar"));
    const QJsonArray fields{field("When", "Date-Time"), field("Day", "Date", "2024/03/05")};
    AddDeliveryPoint *form = openEdit(editedTask(3, fields));
    // The rows a pick writes into are on screen.
    form->tableViewToCreateNewOrder->scrollToRow({2, 0}, kit::ItemListView::ScrollPosition::bottom);
    // The tag 10 is section 1 times ten plus row 0, and 20 is section 2. The afternoon time 02:05
    // PM is stored as 14:05:00.
    form->applyPickedDate(QStringLiteral("2024-03-05 02:05 PM"), 10);
    EXPECT_EQ(form->taskData->customFieldArray->at(0)->fleetData, QStringLiteral("2024-03-05 14:05:00"));
    // A field of type Date is stored without a time part.
    form->applyPickedDate(QStringLiteral("2024-03-05"), 20);
    EXPECT_EQ(form->taskData->customFieldArray->at(1)->data, QStringLiteral("2024-03-05"));

    // The time rows too; Cancel empties a row.
    form->applyPickedDate(QString(), 20);
    EXPECT_TRUE(form->taskData->customFieldArray->at(1)->fleetData.isEmpty());
    form->tableViewToCreateNewOrder->scrollToRow({0, 0}, kit::ItemListView::ScrollPosition::top);
    // The form's own time rows pass their kind as the tag, where custom fields pass a number built
    // from their section.
    form->applyPickedDate(QStringLiteral("2024-03-06 09:30 AM"), int(CREATE_TASK_FIELDS::date));
    EXPECT_EQ(form->date, QStringLiteral("2024-03-06 09:30:00"));
    form->applyPickedDate(QString(), int(CREATE_TASK_FIELDS::endDate));
    EXPECT_TRUE(form->endDate.isEmpty());
}

TEST_F(PointForm, TypedValuesAreCheckedTrimmedAndWrittenOnlyWhenChanged)
{
    const QJsonArray fields{field("Ref", "Text", "abc"), field("Mail", "Email")};
    AddDeliveryPoint *form = openEdit(editedTask(3, fields));
    kit::TableView &table = *form->tableViewToCreateNewOrder;
    // Cells exist for rows on screen, so the table is scrolled before the two cells are fetched.
    table.scrollToRow({2, 0}, kit::ItemListView::ScrollPosition::bottom);
    auto *text = qobject_cast<CustomFieldsCell *>(table.cellForRow({1, 0}));
    auto *mail = qobject_cast<CustomFieldsCell *>(table.cellForRow({2, 0}));
    ASSERT_TRUE(text && mail);
    const CustomFieldsPtr ref = form->taskData->customFieldArray->at(0);
    // A marker: any write to the field would replace it. The stored "  abc " differs from "abc" in
    // its blanks alone, which does not count as a change.
    ref->data = QStringLiteral("kept");
    ref->fleetData = QStringLiteral("  abc ");
    form->commitCustomFieldText(1, QStringLiteral("abc"));
    EXPECT_EQ(ref->data, QStringLiteral("kept")); // unchanged: nothing written

    text->detailView->setPlainText(QStringLiteral("  xyz  "));
    // With the button unselected, the tap takes over the text typed in the cell.
    text->actionButton->setSelected(false);
    form->customFieldActionTapped(10);
    EXPECT_EQ(ref->fleetData, QStringLiteral("xyz"));

    mail->detailView->setPlainText(QStringLiteral("not-a-mail"));
    mail->actionButton->setSelected(false);
    form->customFieldActionTapped(20);
    EXPECT_EQ(messages.last(), QStringLiteral("Please enter a valid Mail"));
    // A refused value leaves the button unselected and the stored value empty, so the agent can
    // correct the text and tap again.
    EXPECT_FALSE(mail->actionButton->isSelected());
    EXPECT_TRUE(form->taskData->customFieldArray->at(1)->fleetData.isEmpty());
}

TEST_F(PointForm, ChecklistRowsToggleAndStoreEveryItem)
{
    // One complete item, one with an id alone and one with a text alone, to show what is stored
    // for the parts that are missing.
    const QJsonArray items{QJsonObject{{"check", true}, {"id", 1}, {"value", "Seal"}}, QJsonObject{{"id", 2}},
                           QJsonObject{{"value", "Sign"}}};
    const QJsonArray fields{field("List", "Checklist", items)};
    AddDeliveryPoint *form = openEdit(editedTask(3, fields));
    // An item may come with neither a tick nor a text.
    form->taskData->customFieldArray->at(0)->checklistArray[1]->check.reset();
    form->taskData->customFieldArray->at(0)->checklistArray[1]->value.reset();
    kit::TableView &table = *form->tableViewToCreateNewOrder;
    EXPECT_EQ(table.numberOfRows(1), 0);
    // The argument is the index of the field, while the table calls below use its section, which
    // is one higher. A checklist starts closed and this tap opens it.
    form->checklistHeaderTapAction(0);
    EXPECT_EQ(table.numberOfRows(1), 3);
    auto *header = qobject_cast<DetailHeaderView *>(table.headerView(1));
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->addButton->property("turned").toBool());

    // Picks the item without a tick, which counts as unticked and so becomes true.
    form->didSelectRow(table, {1, 1});
    const QJsonArray stored = QJsonDocument::fromJson(form->taskData->customFieldArray->at(0)->fleetData.toUtf8()).array();
    ASSERT_EQ(stored.size(), 3);
    // The whole list is stored again as JSON text, not just the item tapped. A missing text or id
    // is written as 0 and a missing tick as false.
    EXPECT_EQ(stored.at(1).toObject(), (QJsonObject{{"check", true}, {"id", 2}, {"value", 0}}));
    EXPECT_EQ(stored.at(2).toObject().value("check"), QJsonValue(false));
    EXPECT_EQ(stored.at(2).toObject().value("id"), QJsonValue(0));

    form->checklistHeaderTapAction(0);
    EXPECT_EQ(table.numberOfRows(1), 0);
}

TEST_F(PointForm, ScansOnlyReachBarcodeFields)
{
    const QJsonArray fields{field("Code", "Barcode"), field("Ref", "Text", "keep")};
    AddDeliveryPoint *form = openEdit(editedTask(3, fields));
    // Section 2 is the text field, so the scan must leave it alone; section 1 below is the barcode
    // field and takes it.
    form->storeScannedBarcode(QStringLiteral("ABC-1"), {2, 0});
    EXPECT_EQ(form->taskData->customFieldArray->at(1)->fleetData, QStringLiteral("keep"));
    form->storeScannedBarcode(QStringLiteral("ABC-1"), {1, 0});
    EXPECT_EQ(form->taskData->customFieldArray->at(0)->data, QStringLiteral("ABC-1"));
}

TEST_F(PointForm, DocumentsOpenFromTheirCopyOrSayWhyNot)
{
    // Served by the simulator, so the document can really be fetched.
    const QString address = sim.baseUrl() + QStringLiteral("files/manual.pdf?bytes=64");
    // A document field carries its addresses as one text that holds a JSON array. The second entry
    // is no address, yet it is kept as an attachment and reported when opened.
    const QJsonArray fields{field("Docs", "Document", QString::fromUtf8(QJsonDocument(QJsonArray{address, QStringLiteral("not a url")}).toJson()))};
    AddDeliveryPoint *form = openEdit(editedTask(3, fields));
    const CustomFieldsPtr docs = form->taskData->customFieldArray->at(0);
    ASSERT_EQ(docs->addedDocumentArray.size(), 2);

    // The first argument picks the document and the second the field. This one fails at once,
    // without a request.
    form->openAttachment(1, 0, ImageType::document);
    EXPECT_EQ(messages.last(), QStringLiteral("File is corrupted"));

    // Opened addresses are recorded for the whole test program, so the test compares with the
    // count it started from.
    const int openedBefore = int(kit::Application::openedURLs().size());
    form->openAttachment(0, 0, ImageType::document);
    ASSERT_TRUE(settleUntil([&] { return kit::Application::openedURLs().size() > openedBefore; }));
    const QString copy = QUrl(docs->addedLocalDocumentArray.value(0)).toLocalFile();
    // The copy is named after the job id and the two indexes, and its ending comes from the path
    // without the query.
    EXPECT_TRUE(copy.endsWith(QStringLiteral("4821_0_0.pdf")));
    EXPECT_EQ(kit::Application::openedURLs().last(), QUrl::fromLocalFile(copy));

    // Offline the copy still opens; without one the agent is told there is no connection.
    kit::Reachability::shared().force(false);
    form->openAttachment(0, 0, ImageType::document);
    // No wait is needed: a copy on disk is opened directly, without a download.
    EXPECT_EQ(kit::Application::openedURLs().size(), openedBefore + 2);
    QFile::remove(copy);
    form->openAttachment(0, 0, ImageType::document);
    EXPECT_EQ(messages.last(), QStringLiteral("Unable to connect with the server. Check your internet connection and try again."));
}

// Only the form's copy of the task records a fetched document: one answered after the form has gone
// is nobody's, and no download is left behind.
TEST_F(PointForm, ADocumentFetchedAfterTheFormHasGoneLeavesNoDownload)
{
    const QString address = sim.baseUrl() + QStringLiteral("files/manual.pdf?bytes=64");
    const QJsonArray fields{field("Docs", "Document", QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson()))};
    AddDeliveryPoint *form = openEdit(editedTask(3, fields));
    // The strip fetches its copy on its own; without it the form fetches the document again.
    ASSERT_TRUE(settleReplies());
    // Keeps the field and its list of copies within reach of the test.
    const CustomFieldsPtr docs = form->taskData->customFieldArray->at(0);
    QFile::remove(QUrl(docs->addedLocalDocumentArray.value(0)).toLocalFile());
    // The answer is held back while the attachment is opened and the form popped, so the form is
    // gone before the document can arrive.
    ASSERT_TRUE(closeWhileHeld(
        sim, "files/manual.pdf", [&] { form->openAttachment(0, 0, ImageType::document); },
        [&] { stack->popViewController(false); }, form));
    // Lets the held request be answered in the normal way, now that nobody is left to take the
    // document.
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settleBackgroundWork());
    // The download ends in the background and its completion runs on the main queue, so both are
    // let through before the folder is listed.
    kit::Dispatch::drainMain();
    EXPECT_EQ(QDir(kit::Paths::tmp()).entryList({"download-*"}, QDir::Files), QStringList());
}

} // namespace
} // namespace drovel::test
