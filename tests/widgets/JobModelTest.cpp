/*
 * Checks the texts, colours, map markers, coordinates and pickup-before-delivery rule that
 * JobModel derives from a task. Tasks come from small JSON objects, and some fields are then set
 * directly so that a case controls the exact input. The colours of the kind word and of the tile
 * come from the agent held by the shared Singleton, so the tests of the first line sign an agent
 * in before they ask for the text. Several tests walk a table of cases and print the case name or
 * its input on failure.
 */
#include "widgets/JobModel.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "widgets/JobListCell.h"
#include "widgets/JobModel.h"

#include "kit/map/MapMarker.h"
#include "kit/map/MapView.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

TaskPtr task(const QJsonObject &json = {})
{
    return TasksAssignedToDate::initWithJSON(json);
}

// The Singleton and the caller hold the same object, so a colour written to the returned agent
// afterwards is seen by the next JobModel call. The agent stays in the Singleton when the test
// ends; a test that needs fresh settings has to sign in again.
std::shared_ptr<FleetInfoDetails> signIn()
{
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
    Singleton::shared().fleetDetails = agent;
    return agent;
}

// The colour of the character where the piece starts.
QColor colourOf(const AttributedText &text, const QString &piece)
{
    // Only the first match counts, so a piece must be long enough to be unambiguous: in "10:00 AM
    // - Delivery  - 7" the piece " -" finds the dash after the time, while " - 7" finds the one
    // before the id.
    const qsizetype at = text.string().indexOf(piece);
    EXPECT_GE(at, 0) << piece.toStdString() << " in " << text.string().toStdString();
    return text.formatAt(at).foreground().color();
}

} // namespace

TEST(JobModel, ColoursFromHexTexts)
{
    struct Case {
        QString text;
        QColor asText;
        QColor asTile;
    };
    // The flag only picks the fallback: black for text, white for a tile. Surrounding space and a
    // single leading # are dropped, and what remains must be six characters long, so "##ffffff"
    // fails with seven. Reading stops at the first character that is not a hex digit: "12G456"
    // yields the number 0x12, which lands in the blue channel.
    const Case cases[] = {
        {QStringLiteral("#ff0000"), QColor(255, 0, 0), QColor(255, 0, 0)},
        {QStringLiteral("  00ff00\n"), QColor(0, 255, 0), QColor(0, 255, 0)},
        {QStringLiteral("12G456"), QColor(0, 0, 0x12), QColor(0, 0, 0x12)},
        {QStringLiteral("fffff"), Qt::black, Qt::white},
        {QStringLiteral("#fffffff"), Qt::black, Qt::white},
        {QStringLiteral("##ffffff"), Qt::black, Qt::white},
        {QString(), Qt::black, Qt::white},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JobModel::colorFromHex(c.text, true), c.asText) << c.text.toStdString();
        EXPECT_EQ(JobModel::colorFromHex(c.text, false), c.asTile) << c.text.toStdString();
    }
}

TEST(JobModel, FirstLineByJobKind)
{
    signIn();
    // The expected status word is taken from the same lookup, so rewording a status does not break
    // the table below.
    const QString started = Singleton::attributedStatusTitle(1, 0).text;
    struct Case {
        const char *what;
        QJsonObject json;
        QString line;
    };
    // An appointment shows both times and no kind word, and an unknown kind such as 7 shows
    // neither a time nor a word. The vertical flag turns "Pickup" into "Taxi". Without status and
    // id the line still ends in the space that follows the kind word.
    const Case cases[] = {
        {"pickup", {{"job_type", 0}}, QStringLiteral("9:30 AM - Pickup ") + started + QStringLiteral(" - 42")},
        {"ride pickup", {{"job_type", 0}, {"vertical", 1}}, QStringLiteral("9:30 AM - Taxi ") + started + QStringLiteral(" - 42")},
        {"delivery", {{"job_type", 1}}, QStringLiteral("11:00 AM - Delivery ") + started + QStringLiteral(" - 42")},
        {"appointment", {{"job_type", 2}}, QStringLiteral("9:30 AM - 11:00 AM ") + started + QStringLiteral(" - 42")},
        {"no kind", {{"job_type", 7}}, started + QStringLiteral(" - 42")},
        {"no status, no id", {{"job_type", 1}, {"job_status", QJsonValue()}, {"job_id", QJsonValue()}},
         QStringLiteral("11:00 AM - Delivery ")},
    };
    for (const Case &c : cases) {
        // Each case is laid over this base object. A null in the case removes the key instead of
        // storing a null, which is how the last case loses its status and id.
        QJsonObject json{{"job_id", 42}, {"job_status", 1}};
        for (auto it = c.json.begin(); it != c.json.end(); ++it)
            it.value().isNull() ? void(json.remove(it.key())) : void(json.insert(it.key(), it.value()));
        const TaskPtr t = task(json);
        // Clearing the id by hand keeps the case independent of what the initialiser stores when
        // the key is missing.
        if (!json.contains(QStringLiteral("job_id")))
            t->jobId.reset();
        // Fixed times are set after parsing so that the comparison covers the layout of the line
        // and not the conversion of dates.
        t->jobPickupDateTimeInTwelveHoursFormat = QStringLiteral("9:30 AM");
        t->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("11:00 AM");
        EXPECT_EQ(JobModel::titleAndTimeText(*t, false).string(), c.line) << c.what;
    }

    const TaskPtr dated = task({{"job_type", 1}, {"job_id", 42}, {"job_status", 1}, {"job_delivery_datetime", "2026-12-13 11:00:00"}});
    const QString withDates = JobModel::titleAndTimeText(*dated, true).string();
    EXPECT_FALSE(withDates.contains(started)) << "the offer cards show no status";
    // The status is left out but its surrounding spaces stay, hence the two spaces between
    // "Delivery" and the dash.
    EXPECT_TRUE(withDates.endsWith(QStringLiteral(" - Delivery  - 42"))) << withDates.toStdString();
    EXPECT_TRUE(withDates.startsWith(changeDateFormat(QStringLiteral("2026-12-13 11:00:00"), serverDateFormat,
                                                      displayDateFormat(false) + QStringLiteral(" hh:mm a"))));
    // A date that cannot be parsed becomes empty text, and the separator after it remains, so the
    // line starts with " - ".
    dated->jobDeliveryDatetime = QStringLiteral("someday");
    EXPECT_EQ(JobModel::titleAndTimeText(*dated, true).string(), QStringLiteral(" - Delivery  - 42"));
}

TEST(JobModel, ColouredKindWordAndTileFromTheAgentsSettings)
{
    auto agent = signIn();
    agent->deliveryTextColor = QStringLiteral("#ff0000");
    agent->deliveryTileColor = QStringLiteral(" 00ff00 ");
    const TaskPtr delivery = task({{"job_type", 1}, {"job_id", 7}});
    delivery->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("10:00 AM");
    JobListCell cell;
    // Passing a cell makes the same call do two things: it returns the text and also paints the
    // cell's tile from the agent's tile colour.
    const AttributedText line = JobModel::titleAndTimeText(*delivery, false, &cell);
    EXPECT_EQ(colourOf(line, QStringLiteral("10:00 AM")), QColor(Qt::black));
    EXPECT_EQ(colourOf(line, QStringLiteral(" -")), QColor(Qt::black));
    EXPECT_EQ(colourOf(line, QStringLiteral("Delivery")), QColor(255, 0, 0));
    EXPECT_EQ(colourOf(line, QStringLiteral(" - 7")), QColor(Qt::black));
    EXPECT_EQ(cell.tileColor(), QColor(0, 255, 0));

    agent->deliveryTileColor = QStringLiteral("00ff0");
    JobListCell badTile;
    JobModel::titleAndTimeText(*delivery, false, &badTile);
    EXPECT_EQ(badTile.tileColor(), QColor(Qt::white)) << "a bad tile colour falls back to white";

    const TaskPtr appointment = task({{"job_type", 2}});
    JobListCell untouched;
    // Blue is neither a fallback nor a colour of the agent, so any write to the tile by the call
    // would show.
    untouched.setTileColor(Qt::blue);
    JobModel::titleAndTimeText(*appointment, false, &untouched);
    EXPECT_EQ(untouched.tileColor(), QColor(Qt::blue)) << "only pickups and deliveries have tiles";
}

TEST(JobModel, SecondLineNamesThePointOfTheTasksKind)
{
    struct Case {
        const char *what;
        QJsonObject json;
        QString name;
        QString line;
    };
    // A pickup takes its own name and address and ignores the customer. Other tasks take the
    // customer's name, and an empty one counts as missing and gives way to the task's name. With
    // no name at all the ", " is dropped too, so the address stands alone.
    const Case cases[] = {
        {"pickup", {{"job_type", 0}, {"job_pickup_name", "Ana"}, {"job_pickup_address", "1 Quay St"}, {"customer_username", "Bo"}},
         {}, QStringLiteral("Ana, 1 Quay St")},
        {"delivery", {{"job_type", 1}, {"customer_username", "Bo"}, {"job_address", "2 Hill Rd"}}, {},
         QStringLiteral("Bo, 2 Hill Rd")},
        {"empty customer, task name", {{"job_type", 1}, {"customer_username", ""}, {"job_address", "2 Hill Rd"}},
         QStringLiteral("Depot"), QStringLiteral("Depot, 2 Hill Rd")},
        {"no names at all", {{"job_address", "2 Hill Rd"}}, {}, QStringLiteral("2 Hill Rd")},
    };
    for (const Case &c : cases) {
        const TaskPtr t = task(c.json);
        t->name = c.name;
        EXPECT_EQ(JobModel::addressText(*t).string(), c.line) << c.what;
    }
}

TEST(JobModel, MetadataAlternatesLabelsAndValues)
{
    // The list is read in pairs of label and value, and the key "t_d" is shown as "Description".
    const QStringList items{QStringLiteral("t_d"), QStringLiteral("Fragile"), QStringLiteral("Weight"), QStringLiteral("4 kg")};
    const AttributedText block = JobModel::metadataText(items);
    EXPECT_EQ(block.string(), QStringLiteral("Description: Fragile\nWeight: 4 kg"));
    EXPECT_EQ(colourOf(block, QStringLiteral("Description")), QColor(Qt::black));
    // The piece begins at the colon, which shows that the colon is formatted with the value and
    // not with the label.
    EXPECT_EQ(colourOf(block, QStringLiteral(": Fragile")).alpha(), 128);
    const AttributedText lines = JobModel::metadataLinesText(items);
    // The lines form puts a line break before each pair, the first included, so it can be appended
    // straight to other text. Its labels are half transparent, unlike those of the block form.
    EXPECT_EQ(lines.string(), QStringLiteral("\nDescription: Fragile\nWeight: 4 kg"));
    EXPECT_EQ(colourOf(lines, QStringLiteral("Description")).alpha(), 128);
    EXPECT_TRUE(JobModel::metadataText({}).isEmpty());
}

TEST(JobModel, MarkerImagesByStatus)
{
    // Statuses 3, 8 and 9 share the failed image.
    const std::pair<std::optional<qint64>, QString> cases[] = {
        {0, QStringLiteral("assigned")}, {1, QStringLiteral("intransit")}, {2, QStringLiteral("completed")},
        {3, QStringLiteral("failed")},   {8, QStringLiteral("failed")},    {9, QStringLiteral("failed")},
        {4, QStringLiteral("arrived")},  {7, QStringLiteral("accepted")},
    };
    for (const auto &[status, name] : cases) {
        EXPECT_EQ(JobModel::markerName(status), QStringLiteral("marker_") + name);
        EXPECT_EQ(JobModel::selectedMarkerName(status), QStringLiteral("marker_selected_") + name);
        EXPECT_FALSE(JobModel::selectedMarkerImage(status).isNull()) << name.toStdString();
        kit::MapMarker marker;
        JobModel::setMarkerImage(marker, status);
        EXPECT_FALSE(marker.icon().isNull()) << name.toStdString();
    }
    // Statuses 5 and 6 and a missing status have no marker image of their own. The selected name
    // falls back to assigned, whereas setMarkerImage leaves the icon unset.
    for (const std::optional<qint64> status : {std::optional<qint64>(5), std::optional<qint64>(6), std::optional<qint64>()}) {
        EXPECT_EQ(JobModel::selectedMarkerName(status), QStringLiteral("marker_selected_assigned"));
        kit::MapMarker marker;
        JobModel::setMarkerImage(marker, status);
        EXPECT_TRUE(marker.icon().isNull()) << "keeps the kit's default pin";
    }
}

TEST(JobModel, TaskCoordinateKeepsTheEquatorAndTheMeridian)
{
    struct Case {
        const char *what;
        QJsonObject json;
        std::optional<QGeoCoordinate> point;
    };
    // One coordinate may be zero, but both at zero count as no position. A missing or unreadable
    // latitude must not turn into 0, because with longitude 77.1 it would give a plausible point
    // on the equator. Numbers are read from the start of the text, so "-33.9 S" gives -33.9. A
    // pickup without its own point does not borrow the job's point.
    const Case cases[] = {
        {"delivery", {{"job_type", 1}, {"job_latitude", "30.7"}, {"job_longitude", "76.8"}}, QGeoCoordinate(30.7, 76.8)},
        {"on the equator", {{"job_type", 1}, {"job_latitude", "0"}, {"job_longitude", "32.5"}}, QGeoCoordinate(0, 32.5)},
        {"on the meridian", {{"job_type", 3}, {"job_latitude", "51.48"}, {"job_longitude", "0.0"}}, QGeoCoordinate(51.48, 0)},
        {"south and west", {{"job_type", 2}, {"job_latitude", "-33.9 S"}, {"job_longitude", "-70.6"}}, QGeoCoordinate(-33.9, -70.6)},
        {"both exactly 0", {{"job_type", 1}, {"job_latitude", "0"}, {"job_longitude", "0"}}, std::nullopt},
        {"latitude missing", {{"job_type", 1}, {"job_longitude", "77.1"}}, std::nullopt},
        {"unreadable", {{"job_type", 1}, {"job_latitude", "north"}, {"job_longitude", "77.1"}}, std::nullopt},
        {"pickup uses its pickup point",
         {{"job_type", 0}, {"job_latitude", "1"}, {"job_longitude", "2"}, {"job_pickup_latitude", "3"}, {"job_pickup_longitude", "4"}},
         QGeoCoordinate(3, 4)},
        {"pickup without its point", {{"job_type", 0}, {"job_latitude", "1"}, {"job_longitude", "2"}}, std::nullopt},
        {"no kind", {{"job_latitude", "1"}, {"job_longitude", "2"}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(JobModel::taskCoordinate(*task(c.json)), c.point) << c.what;
}

TEST(JobModel, DeliveryWaitsForUnfinishedPickups)
{
    const TaskPtr pickup = task({{"job_type", 0}, {"job_status", 1}});
    const TaskPtr delivery = task({{"job_type", 1}});
    // The rule is switched on by the delivery itself, through the value 1 in its optional field.
    delivery->deliveryDisabled = std::make_shared<AppOptionalFields>(QJsonObject{{"value", 1}});
    // The list shares the task objects, so the status changes made below through pickup are seen
    // by isDeliveryBlocked without rebuilding the list.
    const QList<TaskPtr> list{pickup, delivery};
    EXPECT_TRUE(JobModel::isDeliveryBlocked(list, 1));
    EXPECT_FALSE(JobModel::isDeliveryBlocked(list, 0)) << "a pickup never waits";
    EXPECT_FALSE(JobModel::isDeliveryBlocked(list, 2)) << "outside the list";
    pickup->jobStatus.reset();
    EXPECT_TRUE(JobModel::isDeliveryBlocked(list, 1)) << "a pickup without a status is not finished";
    // These four statuses end a pickup, whether it was completed (2) or failed (3, 8, 9), and
    // either outcome releases the delivery.
    for (qint64 done : {2, 3, 8, 9}) {
        pickup->jobStatus = done;
        EXPECT_FALSE(JobModel::isDeliveryBlocked(list, 1)) << done;
    }
    // Status 0 is unfinished again, so only the switched-off rule can explain the result that
    // follows.
    pickup->jobStatus = 0;
    delivery->deliveryDisabled = std::make_shared<AppOptionalFields>(QJsonObject{{"value", 0}});
    EXPECT_FALSE(JobModel::isDeliveryBlocked(list, 1)) << "the rule is off";
}
