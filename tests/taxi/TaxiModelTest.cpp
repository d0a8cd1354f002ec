// The taxi ride model: rows by status, settings read by label, the ride target, the sheet's texts,
// the clock and distance, the destination write-back and the status change's answers.
#include "taxi/TaxiModel.h"

#include "model/CustomFields.h"
#include "net/APIPaths.h"
#include "state/Singleton.h"
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"

#include <QJsonArray>

namespace drovel::test {
namespace {

// The data type is "Text" for every field made here, so numbers reach the model as strings and its
// own parsing is what gets tested.
CustomFieldsPtr field(const QString &label, const QString &data)
{
    return std::make_shared<CustomFields>(QJsonObject{{"label", label}, {"data", data}, {"data_type", "Text"}});
}

// The model reads its task from the singleton, so selecting is done by publishing there. The
// returned pointer shares that object: a test can change the task between two calls and see what
// the model wrote into it.
TaskPtr selectTask(qint64 jobType, std::optional<qint64> status, QList<CustomFieldsPtr> fields = {})
{
    auto task = std::make_shared<TasksAssignedToDate>(QJsonObject{});
    task->jobType = jobType;
    task->jobStatus = status;
    task->customFieldArray = fields;
    // The trailing letters are deliberate: the target coordinate must still come out as 30.71,
    // although ride settings refuse text such as "3x".
    task->jobPickupLatitude = QStringLiteral("30.71abc");
    task->jobPickupLongitude = QStringLiteral("76.8");
    task->jobLatitude = QStringLiteral("51.45");
    task->jobLongitude = QStringLiteral("-2.58");
    task->jobPickupAddress = QStringLiteral("Sector 17, Chandigarh");
    task->jobAddress = QStringLiteral("12 Harbour Street, Bristol");
    Singleton::shared().selectedTaskDetails = task;
    return task;
}

class TaxiModelTest : public testing::Test {
protected:
    // The singleton outlives each test. Without the reset, the checks that begin with no selected
    // task would find the one left by the test before.
    void TearDown() override { Singleton::shared().selectedTaskDetails.reset(); }
};

TEST_F(TaxiModelTest, RowsFollowTheRideStatus)
{
    TaxiModel model;
    // Statuses 0 and 7 give three rows. The others listed give four, and so does a task with no
    // status at all.
    const std::pair<std::optional<qint64>, int> cases[] = {{0, 3}, {7, 3}, {1, 4}, {4, 4}, {2, 4}, {std::nullopt, 4}};
    for (const auto &[status, rows] : cases) {
        selectTask(0, status);
        model.prepareRows();
        EXPECT_EQ(model.sections, QList<DETAIL_SECTION>{DETAIL_SECTION::jobDetails});
        // The fallback of -1 only labels the absent status in a failure message; the model itself
        // gets the empty optional.
        EXPECT_EQ(model.detailRows.size(), rows) << status.value_or(-1);
    }
}

TEST_F(TaxiModelTest, SettingsAreReadByLabelAndOnlyValidNumbersCount)
{
    TaxiModel model;
    selectTask(0, 7, {field("Notes", "x")});
    // The only field has a label that is no setting, so what follows are the values the model
    // holds when the task brings none.
    model.readRideSettings();
    EXPECT_EQ(model.distanceUnit, "km");
    EXPECT_EQ(model.currencySymbol, "$");
    EXPECT_EQ(model.destinationAddress, "");
    EXPECT_EQ(model.destinationLatitude, 0);
    EXPECT_EQ(model.minimumPickupDistance, 500);
    EXPECT_TRUE(model.baseFare.isZero());

    // The same model reads a second task, so the new values must replace the ones from the first
    // read. The latitude comes twice, first valid and then "nan".
    selectTask(0, 7,
               {field("distanceUnit", "mile"), field("baseFare", "12.90"), field("surgeFactor", "1.5"),
                field("timeFare", " 2"), field("distanceFare", "3x"), field("thresholdTime", "inf"),
                field("destinationLatitude", "30.7333"), field("destinationLatitude", "nan"),
                field("destinationLongitude", "76.7794"), field("minPickupDistance", ""),
                field("currencySymbol", "€"), field("destinationAddress", "Airport")});
    model.readRideSettings();
    EXPECT_EQ(model.distanceUnit, "mile");
    // Money compares by value, so "12.90" read from the field equals "12.9" here.
    EXPECT_EQ(model.baseFare, *Money::fromText("12.9"));
    EXPECT_EQ(model.surgeFactor.displayText(), "1.5");
    EXPECT_TRUE(model.timeFare.isZero()) << "a leading blank is no number";
    EXPECT_TRUE(model.distanceFare.isZero()) << "nor is a trailing character";
    // "inf" is a word that number parsers often accept. Here it counts as invalid, and the
    // threshold stays zero.
    EXPECT_TRUE(model.thresholdTime.isZero());
    EXPECT_EQ(model.destinationLatitude, 30.7333) << "the later invalid value leaves the earlier";
    EXPECT_EQ(model.destinationLongitude, 76.7794);
    // An empty text is no number either, so the distance stays at 500 instead of falling to 0.
    EXPECT_EQ(model.minimumPickupDistance, 500);
    EXPECT_EQ(model.currencySymbol, "€");
    EXPECT_EQ(model.destinationAddress, "Airport");
}

TEST_F(TaxiModelTest, TheTargetIsTheDestinationOnceStartedElseTheTaskPoint)
{
    TaxiModel model;
    EXPECT_EQ(model.rideTargetCoordinate(), QGeoCoordinate(0, 0)) << "no task";
    // The destination is filled in before the ride starts, so choosing it too early would show in
    // the checks for status 7.
    model.destinationLatitude = 30.7333;
    model.destinationLongitude = 76.7794;
    selectTask(0, 7);
    EXPECT_EQ(model.rideTargetCoordinate(), QGeoCoordinate(30.71, 76.8)) << "the leading number of the text";
    // Job type 2 takes the job's own point, 51.45 and -2.58, where type 0 took the pickup's.
    selectTask(2, 7);
    EXPECT_EQ(model.rideTargetCoordinate(), QGeoCoordinate(51.45, -2.58));
    // Type 4 has no point of its own: the result is 0, 0 even though the task carries both pairs
    // of coordinates.
    selectTask(4, 7);
    EXPECT_EQ(model.rideTargetCoordinate(), QGeoCoordinate(0, 0));
    // With status 1 the destination wins over the pickup that job type 0 would otherwise give.
    selectTask(0, 1);
    EXPECT_EQ(model.rideTargetCoordinate(), QGeoCoordinate(30.7333, 76.7794));
}

TEST_F(TaxiModelTest, TheSheetsTimeLineAndAddress)
{
    // Both text functions are static and take the task as an argument, so nothing has to be
    // selected in the singleton.
    TasksAssignedToDate task{QJsonObject{}};
    task.jobPickupDateTimeInTwelveHoursFormat = QStringLiteral("09:30 AM");
    task.jobDeliveryDateTimeInTwelveFormat = QStringLiteral("10:15 AM");
    task.jobPickupAddress = QStringLiteral("Pickup street");
    task.jobAddress = QStringLiteral("Drop street");
    struct Case {
        std::optional<qint64> type;
        qint64 vertical;
        const char *text;
        const char *address;
    };
    // For type 0 the vertical decides between "Taxi" and "Pickup". Only type 0 shows the pickup
    // address; an unknown or absent type shows "-" for the time but still the drop address.
    const Case cases[] = {{0, 1, "09:30 AM - Taxi", "Pickup street"}, {0, 0, "09:30 AM - Pickup", "Pickup street"},
                          {1, 0, "10:15 AM - Delivery", "Drop street"}, {2, 0, "09:30 AM - 10:15 AM", "Drop street"},
                          {5, 0, "-", "Drop street"}, {std::nullopt, 0, "-", "Drop street"}};
    for (const Case &c : cases) {
        task.jobType = c.type;
        task.vertical = c.vertical;
        EXPECT_EQ(TaxiModel::jobTimeText(task), c.text);
        EXPECT_EQ(TaxiModel::rideAddress(task), c.address);
    }
    // Type 3 shows a time range as type 2 does, and an absent delivery time is filled in as
    // "00:00".
    task.jobType = 3;
    task.jobDeliveryDateTimeInTwelveFormat.reset();
    EXPECT_EQ(TaxiModel::jobTimeText(task), "09:30 AM - 00:00");
}

TEST_F(TaxiModelTest, TheClockCountsSecondsAndRestoresFromTheTask)
{
    TaxiModel model;
    EXPECT_EQ(model.rideClockText("00:00:05", false), "00:00:00") << "no task";
    TaskPtr task = selectTask(0, 1);
    // With false the new time is the shown text plus one second: 59 + 1 = 60 seconds, which
    // carries into the minutes and is stored on the task.
    EXPECT_EQ(model.rideClockText("00:00:59", false), "00:01:00");
    EXPECT_EQ(task->travelledTime, 60);
    EXPECT_EQ(model.rideClockText("09:59:59", false), "10:00:00");
    // Hours are neither wrapped at 24 nor cut to two digits.
    EXPECT_EQ(model.rideClockText("123:04:04", false), "123:04:05");
    // With true the text is ignored and the stored time is shown with no second added: 3725 = 1 ×
    // 3600 + 2 × 60 + 5.
    task->travelledTime = 3725;
    EXPECT_EQ(model.rideClockText("00:00:00", true), "01:02:05");
    // Unreadable text counts as zero, so the clock goes on from one second.
    EXPECT_EQ(model.rideClockText("garbage", false), "00:00:01");
}

TEST_F(TaxiModelTest, DistancesByUnit)
{
    // A mile counts as 1609 metres, so half a mile is 804.5. The unit is matched in capitals too,
    // as the next check shows.
    EXPECT_EQ(TaxiModel::metresFromDistanceText("mile", "0.50 mile(s)"), 804.5);
    EXPECT_EQ(TaxiModel::metresFromDistanceText("KM", "1.24 KM(s)"), 1240);
    TaxiModel model;
    TaskPtr task = selectTask(0, 1);
    task->travelledDistance = 1234.2;
    // With true the distance comes from the task: 1234.2 m is 1.2342 km and shows as 1.24, so
    // hundredths are rounded up.
    EXPECT_EQ(model.travelledDistanceText({}, "km", "0.00 km(s)", true), "1.24 km(s)");
    // With no positions given nothing is added, but the metres read from the label are still
    // written to the task, replacing its 1234.2.
    EXPECT_EQ(model.travelledDistanceText({}, "mile", "0.50 mile(s)", false), "0.50 mile(s)");
    EXPECT_EQ(task->travelledDistance, 804.5);
    EXPECT_EQ(model.travelledDistanceText({}, "", "0 (s)", false), "0.00 (s)");
}

TEST_F(TaxiModelTest, ANewDestinationIsWrittenIntoTheTasksFields)
{
    TaxiModel model;
    TaskPtr task = selectTask(0, 1, {field("destinationAddress", ""), field("destinationLatitude", "0"),
                                     field("destinationLongitude", "0"), field("Other", "kept")});
    kit::Location location;
    location.coordinate = QGeoCoordinate(30.7333, 76.7794);
    // Fields are found by label and their data is replaced as text, with coordinates written
    // without padding zeros. A field with another label stays as it was.
    model.writeDestinationFields(location, "Airport Road");
    EXPECT_EQ((*task->customFieldArray)[0]->data, "Airport Road");
    EXPECT_EQ((*task->customFieldArray)[1]->data, "30.7333");
    EXPECT_EQ((*task->customFieldArray)[2]->data, "76.7794");
    EXPECT_EQ((*task->customFieldArray)[3]->data, "kept");
}

TEST(TaxiStatusReplies, TheAnswersTheScreenReceives)
{
    struct Case {
        bool answered;
        QJsonObject reply;
        bool success;
        qint64 status;
    };
    // The last column is the status handed to the screen, which can differ from the one received:
    // no answer, or a status sent as text, becomes 999, and 304 becomes 201. The codes 200, 410
    // and 101 count as success.
    const Case cases[] = {
        {false, {}, false, 999},
        {true, {{"status", "200"}}, false, 999},
        {true, {{"status", 200}}, true, 200},
        {true, {{"status", 410}, {"message", "gone"}}, true, 410},
        {true, {{"status", 101}}, true, 101},
        {true, {{"status", 304}}, false, 201},
        {true, {{"status", 201}, {"message", "Already done"}}, false, 201},
        {true, {{"status", 400}, {"message", "No"}}, false, 400},
    };
    for (const Case &c : cases) {
        const auto [success, reply] = TaxiModel::handleChangeJobStatusReply(c.answered, c.reply);
        EXPECT_EQ(success, c.success) << c.status;
        EXPECT_EQ(reply.value("status").toInteger(), c.status);
        // A refusal must always have something to show, also where the platform sent no message,
        // as with 304.
        if (!success)
            EXPECT_FALSE(reply.value("message").toString().isEmpty());
    }
    EXPECT_EQ(TaxiModel::handleChangeJobStatusReply(true, {{"status", 304}}).second.value("message").toString(),
              "Unable to process the request. Please try again");
}

class TaxiStatusChange : public ServiceSimTest {};

TEST_F(TaxiStatusChange, OfflineAnswersAfterTheCallAndOnlineSendsTexts)
{
    TaxiModel model;
    // Forcing the network off has to come before the call, since the model then answers by itself
    // and sends no request.
    kit::Reachability::shared().force(false);
    std::optional<std::pair<bool, QJsonObject>> answer;
    model.changeJobStatus("token", 42, 1, "", [&](bool ok, const QJsonObject &reply) { answer = {ok, reply}; });
    EXPECT_FALSE(answer) << "answered after the call returns";
    // The offline answer is queued on the main dispatch, so it arrives only when that queue is
    // drained. Callers can rely on the callback not running inside the call.
    kit::Dispatch::drainMain();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second.value("status").toInt(), 999);
    EXPECT_EQ(answer->second.value("message").toString(),
              "Unable to connect with the server. Check your internet connection and try again.");
    EXPECT_TRUE(sim.requests(api::changeJobStatus).isEmpty());

    kit::Reachability::shared().force(true);
    // The old answer must go, or the wait below would be over at once with the offline reply still
    // in it.
    answer.reset();
    sim.setReply(api::changeJobStatus, sim::SimReply::json({{"status", 304}, {"message", "Already started"}}));
    model.changeJobStatus(sim::PlatformSim::defaultAccessToken, 42, 1, "late", [&](bool ok, const QJsonObject &reply) {
        answer = {ok, reply};
    });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second.value("status").toInt(), 201);
    // The id and status went in as numbers. QJsonValue::toString gives an empty string for a
    // number, so these checks also prove that they are sent as text.
    const QJsonObject sent = lastParameters(api::changeJobStatus);
    EXPECT_EQ(sent.value("job_id").toString(), "42");
    EXPECT_EQ(sent.value("job_status").toString(), "1");
    EXPECT_EQ(sent.value("reason").toString(), "late");
    EXPECT_EQ(sent.value("lat").toString(), "") << "no position sent unless battery usage is 3";
}

} // namespace
} // namespace drovel::test
