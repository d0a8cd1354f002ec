// The status controls, the next status, negative choices, the history line, the required-field
// check and the reply normaliser: no change leaves the device here (offline, offline work off).
#include "StatusFixture.h"

#include "detail/ChangeJobStatusReply.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "model/TaskTableData.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace drovel::test {
namespace {

// A value of std::nullopt stands for a setting the task does not carry, which is not the same as
// 0: in the tests below an accept value of 0 gives "Acknowledge", while an absent one leaves the
// controls as they were. The object is made from empty JSON and filled by hand, so no test depends
// on how the JSON is read.
AppOptionalFieldsPtr rule(std::optional<qint64> value, bool required = false)
{
    auto r = std::make_shared<AppOptionalFields>(QJsonObject());
    r->value = value;
    r->required = required;
    return r;
}

// The cases fill this by position and what they leave out keeps its default: {1, 0} means accept
// 1, arrived 0 and both hide settings 0. An empty {} is therefore a task with accept 1 and arrived
// 1, not a task without settings.
struct Rules {
    std::optional<qint64> accept = 1;
    std::optional<qint64> arrived = 1;
    std::optional<qint64> hideCancel = 0;
    std::optional<qint64> hideFailed = 0;
};

// The fixture's own status, type, job links and four rules are overwritten, so a case rests on its
// table row alone. Job type 0 with a delivery id makes a pickup that has a delivery to go on to.
TaskPtr ruledTask(qint64 status, Rules rules, qint64 jobType = 1, qint64 deliveryJobId = 0)
{
    TaskPtr t = StatusFixture::task(QStringLiteral("delivery"));
    t->jobStatus = status;
    t->jobType = jobType;
    t->deliveryJobId = deliveryJobId;
    t->pickupJobId = 0;
    t->acceptOptionalField = rule(rules.accept);
    t->arrivedOptionalField = rule(rules.arrived);
    t->hideCancelOptionalField = rule(rules.hideCancel);
    t->hideFailedOptionalField = rule(rules.hideFailed);
    return t;
}

// The status the last change started with, from its analytics event.
std::optional<qint64> startedStatus()
{
    // Later events overwrite earlier ones, so the last start wins, and an empty result means that
    // no change was started. A test that starts several changes clears the events in between, or
    // an old start would answer for a missing one.
    std::optional<qint64> status;
    for (const auto &e : kit::Analytics::events())
        if (e.name == QLatin1String("task_detail_view_task_status"))
            status = e.parameters.value(QStringLiteral("Status")).toLongLong();
    return status;
}

class StatusModelTest : public StatusFixture {
protected:
    void SetUp() override
    {
        StatusFixture::SetUp();
        // Every change is dropped on the device: the decisions are what these tests look at.
        setOnline(false);
        kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    }
};

} // namespace

TEST_F(StatusModelTest, ControlsFollowTheStatusAndTheTaskRules)
{
    // Hiding a button changes the layout but not its title. Status 1 with {1, 0, 0, 1} has no
    // arrival step, so the positive title is already "Successful"; hideFailed 1 then gives layout
    // 1 and a hidden left button, while the negative title is still "Failed".
    struct Case {
        qint64 status;
        Rules rules;
        qint64 jobType, deliveryJobId;
        int layout;
        bool hideLeft;
        QString accept, reject;
    } cases[] = {
        {0, {1}, 1, 0, 2, false, "Accept", "Decline"},
        {0, {0}, 1, 0, 2, true, "Acknowledge", ""},
        {0, {2}, 1, 0, 2, false, "Start", "Cancel"},
        {7, {1, 1, 1}, 1, 0, 1, true, "Start", "Cancel"},
        {1, {1, 1, 0}, 1, 0, 2, false, "Arrived", "Cancel"},
        {1, {1, 0, 0, 1}, 1, 0, 1, true, "Successful", "Failed"},
        {4, {1, 1}, 1, 0, 2, false, "Successful", "Failed"},
        {2, {}, 0, 51002, 3, false, "Go to delivery", ""},
        {2, {}, 0, 0, 4, false, "", ""},
        {8, {}, 1, 0, 4, false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " accept " << c.rules.accept.value_or(-1));
        auto &m = model();
        // Put back before each case, so that a true left by one row cannot pass for the result of
        // the next: the second row ends with true and the third expects false.
        m.hideLeftButton = false;
        select(ruledTask(c.status, c.rules, c.jobType, c.deliveryJobId));
        m.updateStatusView();
        EXPECT_EQ(m.viewShowStatus, c.layout);
        EXPECT_EQ(m.hideLeftButton, c.hideLeft);
        EXPECT_EQ(m.acceptTitle, c.accept);
        EXPECT_EQ(m.rejectTitle, c.reject);
    }
    // One refresh for each updateStatusView call, so selecting a task must not refresh the buttons
    // by itself.
    EXPECT_EQ(screen->count("refreshStatusButtons"), int(std::size(cases)));
}

TEST_F(StatusModelTest, AnAssignedTaskWithoutAnAcceptSettingKeepsItsControlsAndSendsNothing)
{
    auto &m = model();
    // The layout and title are given values beforehand, because only a value that was there before
    // can show that the update left it alone.
    m.viewShowStatus = 2;
    m.acceptTitle = QStringLiteral("earlier");
    select(ruledTask(0, {std::nullopt}));
    m.updateStatusView();
    m.positiveAction();
    EXPECT_EQ(m.acceptTitle, QStringLiteral("earlier"));
    EXPECT_FALSE(startedStatus());
}

TEST_F(StatusModelTest, PositiveActionPicksTheNextStatus)
{
    // The expected step depends on the rules as well as the status. From 0, accept 1 or 0 leads to
    // 7 and accept 2 straight to 1; from 1, arrived 1 leads to 4 and arrived 0 skips the arrival
    // and goes to 2. The name can differ where the status does not: 7 is "Accepted" or
    // "Acknowledged".
    struct Case {
        qint64 status;
        Rules rules;
        qint64 expected;
        QString name;
    } cases[] = {
        {0, {1}, 7, "Accepted"},    {0, {0}, 7, "Acknowledged"}, {0, {2}, 1, "Started"},
        {7, {}, 1, "Started"},      {1, {1, 1}, 4, "Arrived"},  {1, {1, 0}, 2, "Successful"},
        {4, {}, 2, "Successful"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.status);
        kit::Analytics::clear();
        select(ruledTask(c.status, c.rules));
        model().positiveAction();
        EXPECT_EQ(startedStatus(), c.expected);
        EXPECT_EQ(model().taskUpdatingStatus, c.name);
        // The device is offline with offline work off, so the change is dropped after its start
        // was recorded. The task must still hold the old status, unlike a "Failed" choice, which
        // writes its status at once.
        EXPECT_EQ(Singleton::shared().selectedTaskDetails->jobStatus, c.status) << "the positive road changes no status";
    }
}

TEST_F(StatusModelTest, TheHistoryLineIsTheStatusWordAtTheTimeWithMillisecondsAndZone)
{
    select(ruledTask(7, {}));
    model().positiveAction();
    EXPECT_EQ(model().dictionary.value("description"), QStringLiteral("Started at"));
    // Accepts for example 2024-05-01T08:00:01.000+0100: exactly three digits of milliseconds and
    // an offset without a colon. A closing Z or +01:00 would not match.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4}$)")
                    .match(model().dictionary.value("creation_datetime"))
                    .hasMatch())
        << model().dictionary.value("creation_datetime").toStdString();
}

TEST_F(StatusModelTest, ASuccessfulTaskClosesTheScreenAndASuccessfulPickupHandsOver)
{
    // Status 2 has no next status, so the positive action turns to the screen instead. Which way
    // it goes depends on the delivery id: 0 closes the screen with layout 4, while 51002 on a job
    // of type 0 starts the hand-over with layout 3.
    select(ruledTask(2, {}, 1, 0));
    model().positiveAction();
    EXPECT_EQ(model().viewShowStatus, 4);
    EXPECT_EQ(screen->count("closeDetailScreen"), 1);

    select(ruledTask(2, {}, 0, 51002));
    model().positiveAction();
    EXPECT_EQ(model().viewShowStatus, 3);
    EXPECT_EQ(screen->count("stopStatusProgress"), 1) << "the hand-over started";
    EXPECT_FALSE(startedStatus());
}

TEST_F(StatusModelTest, NegativeChoices)
{
    // Declining keeps the old status until the platform agrees, and sends 8.
    TaskPtr t = select(ruledTask(0, {1}));
    // True does not mean that a change was made: it also comes back below for an unknown title and
    // when there is no screen to ask on. False is the answer while an image is uploading.
    EXPECT_TRUE(model().negativeAction(QStringLiteral("Decline")));
    EXPECT_EQ(t->jobStatus, 0);
    EXPECT_EQ(startedStatus(), 8);
    EXPECT_EQ(model().taskUpdatingStatus, QStringLiteral("Declined"));

    // Failing sets 3 at once and asks the reason.
    kit::Analytics::clear();
    // Arrived 0 matters here: at status 1 it makes "Failed" the negative choice, where arrived 1
    // would offer "Cancel".
    t = select(ruledTask(1, {1, 0}));
    EXPECT_TRUE(model().negativeAction(QStringLiteral("Failed")));
    EXPECT_EQ(t->jobStatus, 3);
    EXPECT_EQ(screen->count("askFailOrCancelReason 1"), 1);
    EXPECT_FALSE(startedStatus());

    // With no screen to ask the reason on, the choice is not made.
    t = select(ruledTask(1, {1, 0}));
    // The status is 1 again afterwards, so the early write of 3 may not outlast a question that
    // cannot be asked. The delegate has to be set again before the next step, which uses the same
    // model.
    model().setDelegate(nullptr);
    EXPECT_TRUE(model().negativeAction(QStringLiteral("Failed")));
    EXPECT_EQ(t->jobStatus, 1);
    model().setDelegate(screen, screen);

    // An unknown title changes nothing but the waiting state.
    t = select(ruledTask(7, {}));
    EXPECT_TRUE(model().negativeAction(QStringLiteral("Maybe")));
    EXPECT_EQ(t->jobStatus, 7);

    // An image still uploading refuses.
    t->imageUploadingStatus = true;
    EXPECT_FALSE(model().negativeAction(QStringLiteral("Cancel")));
    EXPECT_EQ(t->jobStatus, 7);
    EXPECT_EQ(messages.last(), QStringLiteral("Please wait Image is uploading..."));
}

TEST_F(StatusModelTest, ARefusedRequiredFieldCheckSendsNothingAndRestoresTheControls)
{
    // With arrived 0 the next status from 1 is 2, the point where required notes are due. The
    // notes list is present but empty, so the check refuses before the start event is recorded.
    TaskPtr t = select(ruledTask(1, {1, 0}));
    t->noteOptionalField = rule(1, true);
    t->addedNotesArray = QList<TaskHistoryPtr>();
    model().positiveAction();
    EXPECT_FALSE(startedStatus());
    EXPECT_EQ(model().viewShowStatus, 2);
    EXPECT_EQ(screen->count("hideWaitingView"), 1);
    ASSERT_TRUE(kit::AlertController::presentedAlert(window.get()));
}

// ---- The required-field check ----

namespace {
// Makes a field that is required, on side "1" and without a value, which is missing unless the
// case says otherwise. The change runs last, so it can override any of these defaults; it is
// tested first because calling an empty std::function throws.
CustomFieldsPtr field(const QString &label, const QString &type, std::function<void(CustomFields &)> change = {})
{
    auto f = CustomFields::initWithJSON(QJsonObject{{"label", label}, {"display_name", label}, {"data_type", type},
                                                    {"required", true}, {"app_side", "1"}});
    f->displayLabelName = label;
    f->dataType = type;
    f->required = true;
    f->appSide = QStringLiteral("1");
    if (change)
        change(*f);
    return f;
}
} // namespace

TEST_F(StatusModelTest, MissingNotesAndTwoFieldsMakeTheFiveLineMessage)
{
    TaskPtr t = select(ruledTask(4, {}));
    t->noteOptionalField = rule(1, true);
    t->addedNotesArray = QList<TaskHistoryPtr>();
    t->customFieldArray = QList<CustomFieldsPtr>{field("A", "Text"), field("B", "Number"),
                                                 field("Filled", "Text", [](CustomFields &f) { f.data = "x"; })};
    EXPECT_FALSE(model().checkMandatoryFields(*t));
    kit::AlertController *alert = kit::AlertController::presentedAlert(window.get());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), QStringLiteral("Field(s) Mandatory"));
    EXPECT_EQ(alert->actionTitles(), QStringList{"OK"});
    // The text is two parts joined: the line for the notes, then the custom-field text, which
    // begins with its own line break and so makes the blank line. "Filled" holds "x" and is not
    // listed.
    EXPECT_EQ(alert->message(), QStringLiteral("* Add Notes \n\nCustom Fields\n- A\n- B\n"));
}

TEST_F(StatusModelTest, FieldValuesDueTimesAndUploads)
{
    // Each row changes one thing in a required field. What counts as a value depends on the type:
    // "false" with "0" leaves a checkbox missing, "[]" leaves a document missing, and "delete"
    // marks a text as removed.
    struct Case {
        const char *what;
        qint64 status;
        CustomFieldsPtr f;
        QString expected; // the custom-field text
    } cases[] = {
        {"checkbox false/0 is missing", 4, field("C", "Checkbox", [](CustomFields &f) { f.data = "false"; f.fleetData = "0"; }),
         "\nCustom Fields\n- C\n"},
        {"checkbox ticked", 4, field("C", "Checkbox", [](CustomFields &f) { f.fleetData = "true"; }), ""},
        {"text deleted", 4, field("T", "Text", [](CustomFields &f) { f.fleetData = "delete"; }), "\nCustom Fields\n- T\n"},
        {"document []", 4, field("D", "Document", [](CustomFields &f) { f.data = "[]"; }), "\nCustom Fields\n- D\n"},
        {"side 2 never", 4, field("S", "Text", [](CustomFields &f) { f.appSide = "2"; }), ""},
        {"not due before arrival", 1, field("N", "Text"), ""},
        {"before start is due at accepted", 7, field("B", "Text", [](CustomFields &f) { f.before_start = true; }),
         "\nCustom Fields\n- B\n"},
        {"no barcodes is verified", 4, field("V", "BarcodeVerification"), ""},
        {"image uploading stops", 1, field("I", "Image", [](CustomFields &f) {
             // The field is not required, yet the upload still stops the check, and the result is
             // the bare word "Uploading" in place of a list of labels.
             f.required = false;
             f.imageArray = QJsonArray{"a.jpg", "b.jpg"};
             f.fleetData = "Uploading";
         }),
         "Uploading"},
        {"table with options still in a cell, listed once", 4, field("Tab", "Table", [](CustomFields &f) {
             f.taskTableData = std::make_shared<TaskTableData>(QJsonObject());
             // Both columns are required and the one row still holds "a,b", the options and not a
             // choice. The label must come out once for the table, not once for each column.
             f.taskTableData->head = QJsonArray{QJsonObject{{"type", "dropdown"}, {"required", "1"}},
                                               QJsonObject{{"type", "status"}, {"required", "1"}}};
             f.taskTableData->detailArray = {QJsonArray{"a,b"}};
             f.taskTableData->status = {"0"};
         }),
         "\nCustom Fields\n- Tab\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Arrived 1 makes the arrival the next step from status 1, which is why the plain text
        // field is not due there but is at 4.
        TaskPtr t = select(ruledTask(c.status, {1, 1}));
        t->customFieldArray = QList<CustomFieldsPtr>{c.f};
        EXPECT_EQ(model().mandatoryFieldsMissing(*t), c.expected);
    }
    EXPECT_EQ(messages.last(), QStringLiteral("Please wait Image is uploading..."));
    EXPECT_FALSE(kit::AlertController::presentedAlert(window.get())) << "an upload stop shows only the banner";
}

TEST_F(StatusModelTest, ATrailingBlankBarcodeIsDroppedBeforeTheCheck)
{
    TaskPtr t = select(ruledTask(4, {}));
    t->scannerOptionalField = rule(1, true);
    // The blank entry would make the list look filled. The check removes it from the task's own
    // list first, and the list left empty then counts as a missing barcode.
    auto blank = std::make_shared<TaskHistory>(QJsonObject{{"id", 0}, {"description", ""}});
    t->addedScannerArray = QList<TaskHistoryPtr>{blank};
    EXPECT_FALSE(model().checkMandatoryFields(*t));
    EXPECT_TRUE(t->addedScannerArray->isEmpty());
    EXPECT_EQ(StatusModel::missingBarcodeLine(*t), QStringLiteral("* Add Barcode \n"));
}

// ---- The reply normaliser ----

TEST(ChangeJobStatusReplyTest, EveryShapeEndsInAKnownBranch)
{
    const QString generic = QStringLiteral("Unable to process the request. Please try again");
    // For the rows that succeed the message is not compared, since the whole reply must come
    // through unchanged. Status 0 stands for a reply without a usable whole number: a missing key,
    // the text "200" and 200.5 all end there, while a message that came with the reply is kept.
    struct Case {
        const char *what;
        bool answered;
        QJsonObject reply;
        bool success;
        qint64 status;
        QString message;
    } cases[] = {
        {"no answer (an HTML page too)", false, {}, false, 999, generic},
        {"200", true, {{"status", 200}, {"message", "ok"}, {"data", QJsonObject()}}, true, 200, "ok"},
        {"101", true, {{"status", 101}, {"message", "gone"}}, true, 101, "gone"},
        {"410", true, {{"status", 410}, {"data", QJsonObject{{"job_id", 5}}}}, true, 410, ""},
        {"201", true, {{"status", 201}, {"message", "no"}}, false, 201, "no"},
        {"304 becomes 201", true, {{"status", 304}}, false, 201, generic},
        {"501", true, {{"status", 501}, {"message", "gone away"}}, false, 501, "gone away"},
        {"{}", true, {}, false, 0, generic},
        {"status as text", true, {{"status", "200"}, {"message", "ok"}}, false, 0, "ok"},
        {"a fraction", true, {{"status", 200.5}}, false, 0, generic},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto n = ChangeJobStatusReply::normalise(c.answered, c.reply);
        EXPECT_EQ(n.success, c.success);
        EXPECT_EQ(n.reply.value("status").toInteger(), c.status);
        // Success means that the reply is handed on as it came, and it covers 101 and 410 as well
        // as 200. Callers must still look at the status before they treat the change as accepted.
        if (n.success)
            EXPECT_EQ(n.reply, c.reply);
        else
            EXPECT_EQ(n.reply.value("message").toString(), c.message);
    }
}

} // namespace drovel::test
