/*
 * Follows the travel summary from the request for the agent's day to the card's figures, the path
 * on the map and the messages after a failure. The card is swapped for a recording subclass under
 * the same nib name, so the home screen makes it without knowing. Most tests set a reply on the
 * simulated server, open the summary and wait until the card, an alert or a message has received
 * something. Closing the summary is covered too, with the day's markers drawn again.
 */
#include "HomeMapTestFixture.h"

#include "location/PathSummaryView.h"
#include "net/NetworkingHelper.h"
#include "util/Texts.h"

#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/ui/Nib.h"
#include "kit/core/Reachability.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimeZone>

using namespace drovel;

namespace {

using test::HomeMapFixture;

// The card with the figures it was handed written down.
class RecordingCard : public PathSummaryView {
public:
    // Static because the home screen makes the card itself, so a test has no instance to read
    // from. The lists outlive a card and are therefore cleared between tests.
    static inline QList<QPair<qint64, QString>> distances;
    static inline QList<double> hours;
    static inline QList<qint64> tasks;
    void setPathSummary(qint64 distance, const QString &unit) override
    {
        // Notes the figures first and then passes them on, so the card still behaves as usual.
        distances << qMakePair(distance, unit);
        PathSummaryView::setPathSummary(distance, unit);
    }
    void startHoursCounter(double h) override { hours << h; PathSummaryView::startHoursCounter(h); }
    void startTasksCounter(qint64 t) override { tasks << t; PathSummaryView::startTasksCounter(t); }
};

class HomeSummary : public HomeMapFixture {
protected:
    void SetUp() override
    {
        HomeMapFixture::SetUp();
        RecordingCard::distances.clear();
        RecordingCard::hours.clear();
        RecordingCard::tasks.clear();
        kit::Nib::registerNib<RecordingCard>(QStringLiteral("PathSummaryView"));
        NetworkingHelper::shared().currentDate = QStringLiteral("2026-03-02");
    }
    void TearDown() override
    {
        // The registration outlasts the test, so the plain card is put back under the name.
        kit::Nib::registerNib<PathSummaryView>(QStringLiteral("PathSummaryView"));
        HomeMapFixture::TearDown();
    }

    void answer(const QJsonObject &reply) { sim.setReply(QStringLiteral("get_fleet_history"), sim::SimReply::json(reply)); }
    // The status that decides success is a field of the reply's body, next to the data.
    static QJsonObject ok(const QJsonObject &data) { return {{"status", 200}, {"message", "Success"}, {"data", data}}; }

    // Opens the summary and waits for the reply to reach the card, the banner or an alert.
    void openAndWait()
    {
        const auto seen = [this] { return RecordingCard::distances.size() + home->alerts.size() + messages.size(); };
        // Counted before the summary opens, because an answer that comes at once, as it may when
        // offline, would otherwise be missed and the wait would run out.
        const auto before = seen();
        home->addPathSummaryView();
        ASSERT_TRUE(test::waitUntil([&] { return seen() > before; }));
        settle();
    }

    // The last distance the card was handed, as "distance unit".
    static QString lastDistance()
    {
        if (RecordingCard::distances.isEmpty())
            return QStringLiteral("none");
        return QStringLiteral("%1 %2").arg(RecordingCard::distances.last().first).arg(RecordingCard::distances.last().second);
    }
};

TEST_F(HomeSummary, CardFiguresFromTheReply)
{
    // Distances are cut down to whole units: 2999 / 1000 gives 2 KM, 3218 / 1609 gives 2, and 1608
    // / 1609 gives 0. Metres may come as text or number. A unit that is absent or not text falls
    // back to "Mile".
    struct Case {
        QJsonObject data;
        qint64 distance;
        QString unit;
    } cases[] = {
        {{{"distance_in", "KM"}, {"distance_in_metres", 2999}}, 2, "KM"},
        {{{"distance_in_metres", "3218"}}, 2, "Mile"},
        {{{"distance_in", "Miles"}, {"distance_in_metres", 1609}}, 1, "Miles"},
        {{{"distance_in", 5}, {"distance_in_metres", 1608}}, 0, "Mile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit.toStdString() + " " + std::to_string(c.distance));
        // Cleared for each case, so a card that is handed nothing shows as "none" and not as the
        // previous figure.
        RecordingCard::distances.clear();
        answer(ok(c.data));
        openAndWait();
        EXPECT_EQ(lastDistance(), QStringLiteral("%1 %2").arg(c.distance).arg(c.unit));
    }
    RecordingCard::distances.clear();
    // 5400 seconds, sent as text, are 5400 / 3600 = 1.5 hours.
    answer(ok({{"time_in_sec", "5400"}, {"completed_tasks", 7}}));
    openAndWait();
    EXPECT_EQ(RecordingCard::hours.last(), 1.5);
    EXPECT_EQ(RecordingCard::tasks.last(), 7);
    auto *card = home->pathSummaryView.data();
    ASSERT_TRUE(card);
    EXPECT_EQ(kit::View::frame(card).height(), 102);
    // Up is negative: 102 + 50 = 152.
    EXPECT_EQ(kit::View::translation(card).y(), -152) << "slid up by its height and 50";
}

TEST_F(HomeSummary, RequestCarriesTheDayAndTheZoneAndPrintsNothingOfIt)
{
    // The parameter is the offset from UTC in minutes with its sign turned round: 5 h 30 min ahead
    // gives -330, and 3 h behind gives 180.
    EXPECT_EQ(HomeBaseController::timezoneParameter(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone(5 * 3600 + 1800))), -330);
    EXPECT_EQ(HomeBaseController::timezoneParameter(QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone(-3 * 3600))), 180);
    EXPECT_EQ(HomeBaseController::timezoneParameter(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)), 0);

    // The message handler is a plain function pointer, so the lambda cannot capture anything; a
    // static list can be used without capture. It is cleared because it survives a repeated run.
    static QStringList lines;
    lines.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines << m; });
    // Switches on the categories under "drovel.", so that lines which are normally silent are
    // searched for the token too.
    QLoggingCategory::setFilterRules(QStringLiteral("drovel.*=true"));
    answer(ok({}));
    openAndWait();
    QLoggingCategory::setFilterRules({});
    qInstallMessageHandler(previous);

    const QJsonObject sent = lastParameters(QStringLiteral("get_fleet_history"));
    EXPECT_EQ(sent.value("fleet_id").toInteger(), 77);
    EXPECT_EQ(sent.value("date").toString(), "2026-03-02");
    // Compared with the machine's own zone, so the test does not depend on where it runs.
    EXPECT_EQ(sent.value("timezone").toInteger(), HomeBaseController::timezoneParameter(QDateTime::currentDateTime()));
    EXPECT_EQ(sent.value("access_token").toString(), sim::PlatformSim::defaultAccessToken);
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(sim::PlatformSim::defaultAccessToken)) << line.toStdString();

    agent->fleetId.reset();
    // The request from above is forgotten first, so an empty list really means that none was sent.
    sim.clearRequests();
    home->fetchFleetHistory();
    settle();
    EXPECT_TRUE(sim.requests(QStringLiteral("get_fleet_history")).isEmpty()) << "no fleet id, no request";
}

TEST_F(HomeSummary, PathSkipsOnlyPointsWithoutAPosition)
{
    // Four of the eight entries stay: the first, the last, and the two with a single coordinate of
    // 0. A pair of zeros counts as no position, and so do text that is not a number, a missing
    // latitude and an entry that is not an object.
    const QJsonArray points{QJsonObject{{"lat", "-37.81"}, {"lng", "144.96"}},
                            QJsonObject{{"lat", 0}, {"lng", 0}},
                            QJsonObject{{"lat", "0"}, {"lng", "144.97"}},   // on the equator
                            QJsonObject{{"lat", -37.83}, {"lng", "0.0"}},  // on the meridian
                            QJsonObject{{"lat", "north"}, {"lng", "144.9"}},
                            QJsonObject{{"lng", "144.9"}},
                            "not a point",
                            QJsonObject{{"lat", -37.84}, {"lng", 144.99}}};
    answer(ok({{"path_history", points}}));
    openAndWait();
    const auto lines = map().polylines();
    ASSERT_EQ(lines.size(), 2) << "the blue path and the kit's plain one";
    EXPECT_EQ(lines[0]->path().size(), 4);
    // The points keep their order, so index 1 is the one on the equator and index 2 the one on the
    // meridian.
    EXPECT_EQ(lines[0]->path()[1].latitude(), 0.0);
    EXPECT_EQ(lines[0]->path()[2].longitude(), 0.0);
    EXPECT_EQ(lines[0]->strokeWidth(), 5);
    EXPECT_EQ(lines[0]->strokeColor(), HomeBaseController::themeBlue);
    EXPECT_TRUE(lines[0]->isGeodesic());
    EXPECT_EQ(lines[1]->path(), lines[0]->path());

    // Together with the lines from the first reply, this gives the second opening something of
    // both kinds to clear.
    map().addMarker(std::make_shared<kit::MapMarker>(QGeoCoordinate(-37.8, 144.9)));
    answer(ok({{"path_history", QJsonArray{}}}));
    openAndWait();
    EXPECT_TRUE(map().polylines().isEmpty() && map().markers().isEmpty()) << "an empty day leaves the map cleared";
}

// The replies that carry no figures: each leaves the card at 0 Mile, with the message where one
// is due.
TEST_F(HomeSummary, FailuresSessionEndAndOffline)
{
    answer({{"status", 404}, {"message", "Nothing"}});
    openAndWait();
    EXPECT_EQ(lastDistance(), "0 Mile");
    EXPECT_EQ(messages, QStringList{"Nothing"});

    answer({{"status", 200}, {"message", "odd"}});
    RecordingCard::distances.clear();
    home->addPathSummaryView();
    // Nothing is due to arrive, so openAndWait() would fail here. A condition that stays false
    // simply lets the time pass before the list is checked.
    test::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(RecordingCard::distances.isEmpty()) << "200 without data changes nothing";

    // Emptied so that the one message counted below is the offline one. The distances are already
    // empty, so the 0 Mile is new as well.
    messages.clear();
    kit::Reachability::shared().force(false);
    openAndWait();
    kit::Reachability::shared().force(true);
    EXPECT_EQ(lastDistance(), "0 Mile");
    EXPECT_EQ(messages.size(), 1);

    // Last, as it ends the session: the alert tells the agent and the card is handed nothing.
    answer({{"status", 101}, {"message", "Session expired"}});
    RecordingCard::distances.clear();
    // The wait ends through the alert this time, as the card receives nothing.
    openAndWait();
    EXPECT_EQ(home->alerts, QStringList{"Session expired"});
    EXPECT_TRUE(RecordingCard::distances.isEmpty());
}

TEST_F(HomeSummary, OpeningLowersTheSheetAndClosingRedrawsTheDay)
{
    home->filteredTasksListArray = {{taskAt(1, QPair<QString, QString>{"-37.8", "144.9"})}};
    home->addTaskMarkers();
    // A plain widget will do for the strip, since the test checks no more than its removal.
    auto strip = new QWidget(home->view());
    home->switchButtonView = strip;
    home->addDirectionButton();
    answer(ok({{"path_history", QJsonArray{QJsonObject{{"lat", -37.81}, {"lng", 144.96}}}}}));

    // With the shared flag raised, this screen is the inactive one and must ignore the call.
    Singleton::shared().fromHistoryView = true;
    home->showTravelSummary();
    settle();
    EXPECT_FALSE(home->pathSummaryView) << "the history copy's summary is not this one's";

    Singleton::shared().fromHistoryView = false;
    home->showTravelSummary();
    ASSERT_TRUE(test::waitUntil([this] { return !map().polylines().isEmpty(); }));
    settle();
    EXPECT_FALSE(home->switchButtonView);
    EXPECT_EQ(kit::View::alpha(home->directionButton), 0.0);
    EXPECT_EQ(kit::View::alpha(home->previousTaskButton), 0.0);
    EXPECT_TRUE(map().markers().isEmpty());
    ASSERT_TRUE(home->pathSummaryView);

    QPointer<PathSummaryView> card = home->pathSummaryView.data();
    home->hidePathSummaryView();
    settle();
    // Delivers the pending deleteLater() events, without which the card could still exist at the
    // next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    EXPECT_FALSE(home->pathSummaryView);
    EXPECT_TRUE(map().polylines().isEmpty());
    EXPECT_EQ(map().markers().size(), 1) << "the day's markers are back";
    // The first task's marker is selected again, as part of redrawing the day.
    EXPECT_EQ(map().selectedMarker(), home->locationMarkerModel[0].locationMarker.get());
}

TEST_F(HomeSummary, TheStandInDrawsADayAroundMelbourne)
{
    // No reply is set here, so the simulated server answers with the day it generates itself.
    home->addPathSummaryView();
    ASSERT_TRUE(test::waitUntil([this] { return !map().polylines().isEmpty(); }));
    const auto path = map().polylines().first()->path();
    EXPECT_GT(path.size(), 100);
    // distanceTo() works in metres, so each point has to lie within 15 km of the centre.
    for (const QGeoCoordinate &p : path)
        EXPECT_LT(p.distanceTo(QGeoCoordinate(-37.84, 144.99)), 15000);
    EXPECT_GT(RecordingCard::distances.last().first, 10);
    EXPECT_EQ(RecordingCard::distances.last().second, "KM");
}

} // namespace
