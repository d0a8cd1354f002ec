/*
 * Builds a repeatable day of task JSON from one pseudo-random sequence, and cuts such days into
 * page replies. generateDay seeds a Draw and passes it by reference through the helpers; each task
 * is planned as a TaskSpec, which taskObject turns into JSON with further draws for names,
 * addresses and phone numbers. Routed groups are made first, then the remaining listed groups,
 * then the offers, all sharing one running job id. Because the sequence is shared, adding,
 * removing or reordering a draw changes what is generated after it. dayPageReply works on a
 * finished day, whether generated or read through dayFromJson.
 */
#include "SimDayGenerator.h"
#include "PolylineEncoder.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace drovel::sim {
namespace {

// Melbourne's centre; tasks fall within about 15 km of it.
constexpr double kCentreLatitude = -37.8136;
constexpr double kCentreLongitude = 144.9631;

// A small 32-bit xorshift generator. Hand it on by reference: a copy would replay the same numbers
// in two places and leave the caller's sequence where it was.
class Draw {
public:
    // Xorshift can't leave a zero state, since shifting and xoring zero gives zero for good, so a
    // zero seed is replaced by a fixed non-zero one.
    explicit Draw(quint32 seed) : m_state(seed ? seed : 0x9e3779b9u) {}
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Gives 0 to n - 1. n must be above zero, because it is the divisor; pick therefore needs a
    // list with at least one entry.
    int below(int n) { return int(next() % quint32(n)); }
    // Runs from 0 up to 0.999999 in steps of a millionth, so 1 itself is never returned.
    double unit() { return double(next() % 1000000u) / 1000000.0; }
    template<typename T>
    const T &pick(const QList<T> &from) { return from.at(below(int(from.size()))); }

private:
    quint32 m_state;
};

// The position and number of entries in these lists are part of the generated result: pick takes
// the next number modulo the list size, so adding a street gives different days for the same seed.
const QStringList kStreets = {
    QStringLiteral("Flinders Street"), QStringLiteral("Collins Street"), QStringLiteral("Bourke Street"),
    QStringLiteral("Lygon Street"), QStringLiteral("Chapel Street"), QStringLiteral("Sydney Road"),
    QStringLiteral("Smith Street"), QStringLiteral("Brunswick Street"), QStringLiteral("Glenferrie Road"),
    QStringLiteral("Acland Street"), QStringLiteral("Racecourse Road"), QStringLiteral("High Street"),
};
const QStringList kSuburbs = {
    QStringLiteral("Melbourne"), QStringLiteral("Carlton"), QStringLiteral("Fitzroy"), QStringLiteral("Richmond"),
    QStringLiteral("St Kilda"), QStringLiteral("Brunswick"), QStringLiteral("Footscray"), QStringLiteral("Hawthorn"),
    QStringLiteral("Prahran"), QStringLiteral("Collingwood"), QStringLiteral("Northcote"), QStringLiteral("Kensington"),
};
const QStringList kPeople = {
    QStringLiteral("Olivia Nguyen"), QStringLiteral("Jack Thompson"), QStringLiteral("Mia Papadopoulos"),
    QStringLiteral("Noah Williams"), QStringLiteral("Charlotte Rossi"), QStringLiteral("Liam O'Brien"),
    QStringLiteral("Amelia Chen"), QStringLiteral("Lucas Singh"), QStringLiteral("Isla Kowalski"),
    QStringLiteral("Henry Tran"), QStringLiteral("Grace Murphy"), QStringLiteral("Leo Haddad"),
};
const QStringList kShops = {
    QStringLiteral("Queen Vic Grocers"), QStringLiteral("Southbank Pharmacy"), QStringLiteral("Yarra Florist"),
    QStringLiteral("Docklands Parcels"), QStringLiteral("Fitzroy Bakehouse"), QStringLiteral("Carlton Books"),
};
// Each template keeps its own fields, so the template filter has something to tell apart.
const QStringList kTemplates = {QStringLiteral("Grocery"), QStringLiteral("Pharmacy"), QStringLiteral("Parcel"),
                                QStringLiteral("Florist")};
// Every status the platform gives a listed task, weighted towards the open ones.
const QList<int> kStatuses = {0, 0, 0, 7, 7, 7, 1, 1, 4, 2, 2, 2, 3, 8, 9, 6};

struct Point {
    double latitude;
    double longitude;
};

// Picks a point in a disc around the centre, spreadKm being its radius. It uses two draws,
// distance first and then angle.
Point nearCentre(Draw &draw, double spreadKm = 15)
{
    // The square root spreads points evenly over the area; without it they would crowd the middle.
    // A draw of 0.25 gives half the radius, 7.5 of 15 km, and that inner disc holds just a quarter
    // of the area.
    const double r = spreadKm * std::sqrt(draw.unit());
    const double angle = draw.unit() * 2 * M_PI;
    const double dLat = r * std::cos(angle) / 111.0;
    // A degree of latitude is about 111 km, but a degree of longitude shrinks with the cosine of
    // the latitude, here to about 88 km. So 15 km is roughly 0.135 degrees north but 0.171 degrees
    // east.
    const double dLon = r * std::sin(angle) / (111.0 * std::cos(kCentreLatitude * M_PI / 180));
    return {kCentreLatitude + dLat, kCentreLongitude + dLon};
}

// Reuses nearCentre for the random offset, then moves it from the centre to p by taking the
// centre's coordinates off again. The longitude scale stays that of the centre, which is close
// enough over these distances.
Point near(Draw &draw, const Point &p, double spreadKm)
{
    const Point offset = nearCentre(draw, spreadKm);
    return {p.latitude + offset.latitude - kCentreLatitude, p.longitude + offset.longitude - kCentreLongitude};
}

QString address(Draw &draw)
{
    return QStringLiteral("%1 %2, %3 VIC").arg(1 + draw.below(240)).arg(draw.pick(kStreets), draw.pick(kSuburbs));
}

// Writes the time without a zone, so a reader has to know that it is local time.
QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// What generateDay decides about a task before taskObject fills in the rest. Type 0 is a pickup
// and type 1 a delivery; types 2 and 3 set neither the pickup nor the delivery flag.
struct TaskSpec {
    qint64 jobId = 0;
    int jobType = 0;
    int status = 0;
    QString relationship;
    QDateTime pickupTime;
    QDateTime deliveryTime;
    Point pickup{};
    // Where the task itself takes place. generateDay sets it equal to pickup except for
    // deliveries, whose point lies elsewhere.
    Point point{};
    QString templateName;
    bool routed = false;
};

// Fills in the customer, shop, addresses and contact data by drawing, so the number of draws
// depends on the task: a pickup uses one address for both address fields, while the other types
// draw a second. Coordinates go out as text with six decimals, and job_time follows the pickup
// time for type 0 and the delivery time otherwise.
QJsonObject taskObject(Draw &draw, const TaskSpec &s)
{
    const QString customer = draw.pick(kPeople);
    const QString shop = draw.pick(kShops);
    const QString pickupAddress = address(draw);
    const QString jobAddress = s.jobType == 0 ? pickupAddress : address(draw);
    QJsonObject o{
        {"job_id", s.jobId},
        {"user_id", 300},
        {"job_type", s.jobType},
        {"job_status", s.status},
        {"has_pickup", s.jobType == 0 ? 1 : 0},
        {"has_delivery", s.jobType == 1 ? 1 : 0},
        {"has_field_input", 1},
        {"is_routed", s.routed ? 1 : 0},
        {"job_count", 1},
        {"vertical", "0"},
        {"customer_username", customer},
        {"customer_email", customer.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('\'')) + QStringLiteral("@example.com.au")},
        {"customer_phone", QStringLiteral("+61 4%1 %2 %3").arg(draw.below(100), 2, 10, QLatin1Char('0'))
                               .arg(draw.below(1000), 3, 10, QLatin1Char('0')).arg(draw.below(1000), 3, 10, QLatin1Char('0'))},
        {"job_pickup_name", shop},
        {"job_pickup_phone", QStringLiteral("+61 3 9%1").arg(draw.below(10000000), 7, 10, QLatin1Char('0'))},
        {"job_pickup_address", pickupAddress},
        {"job_pickup_latitude", QString::number(s.pickup.latitude, 'f', 6)},
        {"job_pickup_longitude", QString::number(s.pickup.longitude, 'f', 6)},
        {"job_pickup_datetime", stamp(s.pickupTime)},
        {"job_delivery_datetime", stamp(s.deliveryTime)},
        {"job_time", stamp(s.jobType == 0 ? s.pickupTime : s.deliveryTime)},
        {"job_address", jobAddress},
        {"job_latitude", QString::number(s.point.latitude, 'f', 6)},
        {"job_longitude", QString::number(s.point.longitude, 'f', 6)},
        {"job_description", QStringLiteral("%1 order for %2").arg(s.templateName, customer)},
        {"order_id", QStringLiteral("MEL-%1").arg(s.jobId)},
        {"accept_button", 1},
        {"fields", QJsonObject{
             {"app_optional_fields", QJsonArray{
                  QJsonObject{{"label", "accept"}, {"required", 0}, {"value", 1}},
                  QJsonObject{{"label", "arrived"}, {"required", 0}, {"value", 1}},
                  QJsonObject{{"label", "auto_arrival_distance"}, {"required", 0}, {"value", "150m"}},
                  QJsonObject{{"label", "signature"}, {"required", draw.below(2)}, {"value", 1}},
                  QJsonObject{{"label", "images"}, {"required", 0}, {"value", 1}},
              }},
             {"custom_field", QJsonArray{
                  QJsonObject{{"label", "Notes"}, {"data_type", "Text"}, {"app_side", "1"},
                              {"data", ""}, {"template_id", s.templateName}},
                  QJsonObject{{"label", "Items"}, {"data_type", "Number"}, {"app_side", "1"},
                              {"data", 1 + draw.below(9)}, {"template_id", s.templateName}},
              }},
         }},
    };
    // The key is left out for a task outside a chain, rather than sent empty.
    if (!s.relationship.isEmpty())
        o.insert(QStringLiteral("pickup_delivery_relationship"), s.relationship);
    return o;
}

} // namespace

int GeneratedDay::taskCount() const
{
    // Counts the tasks inside the groups, not the groups: a chain of one pickup and two deliveries
    // adds three. Offers are left out.
    int count = 0;
    for (const QJsonArray &list : {tasks, routedTasks})
        for (const QJsonValue &group : list)
            count += int(group.toArray().size());
    return count;
}

GeneratedDay generateDay(const QDate &day, quint32 seed, int taskCount)
{
    // Multiplying spreads neighbouring seeds far apart, and adding the day number gives each date
    // its own start. The unsigned arithmetic wraps at 32 bits, and a sum of zero is caught by
    // Draw.
    Draw draw(seed * 2654435761u + quint32(day.toJulianDay()));
    GeneratedDay out;
    const QDateTime start(day, QTime(7, 0));
    // The first id is a multiple of 1000 between 800000 and 1799000. From there ids count up by
    // one through routes, listed tasks and offers, so none repeats within a day.
    qint64 nextJobId = 800000 + qint64(draw.below(1000)) * 1000;
    int made = 0;

    // About an eighth of the day rides on routes of four to eight stops; the odd route comes
    // without "is_route", as the platform sends an unoptimised one.
    const int routedTarget = taskCount / 8;
    // Integer division gives 125 routed tasks for 1000, and none for fewer than 8.
    while (made < routedTarget) {
        // The last route takes just what is left, so it can be shorter than four stops: with 123
        // of 125 made, it gets two.
        const int stops = std::min(4 + draw.below(5), routedTarget - made);
        const bool numbered = draw.below(6) != 0;
        const Point depot = nearCentre(draw, 8);
        QDateTime when = start.addSecs(60 * draw.below(240));
        // The line starts at the depot and gains four points per stop, three bends and the stop
        // itself, so a route of four stops has 17 points.
        QList<RoutePoint> path{{depot.latitude, depot.longitude}};
        QJsonArray group;
        Point last = depot;
        for (int i = 0; i < stops; ++i) {
            TaskSpec s;
            s.jobId = nextJobId++;
            s.jobType = i == 0 ? 0 : 1;
            // Repeated entries act as weights: 0 stands three times among the 16 statuses, so it
            // comes up about three times in 16.
            s.status = draw.pick(kStatuses);
            s.pickupTime = when;
            // The clock moves on by 10 to 34 minutes per stop. A stop's delivery time thus becomes
            // the next stop's pickup time, which keeps the route in time order.
            when = when.addSecs(60 * (10 + draw.below(25)));
            s.deliveryTime = when;
            s.pickup = depot;
            // The first stop is the pickup at the depot. Later ones lie within 2.5 km of the stop
            // before, so the route wanders on instead of circling the depot.
            s.point = i == 0 ? depot : near(draw, last, 2.5);
            s.templateName = draw.pick(kTemplates);
            s.routed = true;
            // A few bends between stops, so the line follows streets rather than the crow.
            for (int bend = 0; bend < 3; ++bend) {
                // The bends sit at a quarter, half and three quarters of the way, each shifted by
                // up to 0.001 degrees, about 110 m in latitude.
                const double f = (bend + 1) / 4.0;
                path.append({last.latitude + (s.point.latitude - last.latitude) * f + (draw.unit() - 0.5) * 0.002,
                             last.longitude + (s.point.longitude - last.longitude) * f + (draw.unit() - 0.5) * 0.002});
            }
            // The stop goes in without a shift, so the drawn line passes through the task's own
            // coordinates.
            path.append({s.point.latitude, s.point.longitude});
            last = s.point;
            QJsonObject task = taskObject(draw, s);
            if (numbered)
                task.insert(QStringLiteral("is_route"), 1);
            group.append(task);
        }
        // Group and polyline are appended together, so the same index in both arrays means the
        // same route.
        out.routedTasks.append(group);
        out.polylines.append(QString::fromLatin1(encodePolyline(path, 1e6)));
        made += stops;
    }

    // The rest: pickup-delivery chains (one pickup, one to three deliveries at the pickup's time),
    // single deliveries, appointments and field visits, through the day.
    while (made < taskCount) {
        // Of ten values, 0 to 4 make a chain, 5 and 6 a delivery, 7 and 8 type 2, and 9 type 3.
        const int kind = draw.below(10);
        const QDateTime when = start.addSecs(60 * draw.below(12 * 60));
        QJsonArray group;
        if (kind < 5) {
            // Capped so that the chain, with its pickup, can't run past taskCount. With 998 of
            // 1000 made there is at most one delivery; with 999 made the pickup stands alone.
            const int deliveries = std::min(1 + draw.below(3), std::max(0, taskCount - made - 1));
            // Named after the chain's first job id, read before the loop advances it, so two
            // chains of a day can't share a relationship.
            const QString relationship = QStringLiteral("mel-%1").arg(nextJobId);
            const Point shop = nearCentre(draw, 10);
            const QString templateName = draw.pick(kTemplates);
            const int status = draw.pick(kStatuses);
            for (int i = 0; i <= deliveries; ++i) {
                TaskSpec s;
                s.jobId = nextJobId++;
                s.jobType = i == 0 ? 0 : 1;
                s.status = status;
                s.relationship = relationship;
                s.pickupTime = when;
                // The pickup gets 20 minutes, and the deliveries 35, 50 and 65 minutes after the
                // shared pickup time.
                s.deliveryTime = when.addSecs(60 * (20 + 15 * i));
                s.pickup = shop;
                s.point = i == 0 ? shop : near(draw, shop, 4);
                s.templateName = templateName;
                group.append(taskObject(draw, s));
            }
        } else {
            TaskSpec s;
            s.jobId = nextJobId++;
            s.jobType = kind < 7 ? 1 : kind < 9 ? 2 : 3;
            s.status = draw.pick(kStatuses);
            s.pickupTime = when;
            s.deliveryTime = when.addSecs(60 * 30);
            s.pickup = nearCentre(draw);
            s.point = s.jobType == 1 ? near(draw, s.pickup, 4) : s.pickup;
            s.templateName = draw.pick(kTemplates);
            group.append(taskObject(draw, s));
        }
        made += int(group.size());
        out.tasks.append(group);
    }

    // Offers: waiting for the agent, each with its countdown.
    const int offers = 6 + draw.below(6);
    for (int i = 0; i < offers; ++i) {
        TaskSpec s;
        s.jobId = nextJobId++;
        s.jobType = draw.below(2);
        s.status = 6;
        s.pickupTime = start.addSecs(60 * (60 + draw.below(10 * 60)));
        s.deliveryTime = s.pickupTime.addSecs(45 * 60);
        s.pickup = nearCentre(draw, 10);
        s.point = s.jobType == 0 ? s.pickup : near(draw, s.pickup, 4);
        s.templateName = draw.pick(kTemplates);
        QJsonObject offer = taskObject(draw, s);
        // Between 30 and 299 seconds.
        offer.insert(QStringLiteral("time_left_in_seconds"), 30 + draw.below(270));
        offer.insert(QStringLiteral("just_now"), i < 2 ? 1 : 0);
        out.newTasks.append(QJsonArray{offer});
    }
    return out;
}

QJsonObject dayPageReply(const GeneratedDay &day, int offset, std::optional<int> limit)
{
    QJsonArray tasks;
    int index = 0;
    for (const QJsonValue &group : day.tasks) {
        const int size = int(group.toArray().size());
        // offset and limit count tasks, but a group is never split. With groups of 3, 2 and 4
        // tasks starting at 0, 3 and 5, a limit of 4 puts the first two on page one, five tasks in
        // all; offset 4 then starts with the third.
        if (index >= offset && (!limit || index < offset + *limit))
            tasks.append(group);
        index += size;
    }
    const bool first = offset == 0;
    QJsonObject reply{
        {"status", 200},
        {"message", QStringLiteral("Successful")},
        {"data", QJsonObject{
             {"tasks", tasks},
             {"routed_tasks", first ? day.routedTasks : QJsonArray()},
             {"new_tasks", first ? day.newTasks : QJsonArray()},
             {"polylines", first ? day.polylines : QJsonArray()},
         }},
    };
    if (first) {
        // toObject returns a copy, so the changed object has to be put back into the reply. Later
        // pages carry no offer count.
        QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        data.insert(QStringLiteral("total_new_task_count"), day.newTasks.size());
        reply.insert(QStringLiteral("data"), data);
    }
    return reply;
}

GeneratedDay dayFromJson(const QJsonObject &json)
{
    // A missing key, or one that isn't an array, gives an empty array.
    GeneratedDay day;
    day.tasks = json.value(QStringLiteral("tasks")).toArray();
    day.routedTasks = json.value(QStringLiteral("routed_tasks")).toArray();
    day.newTasks = json.value(QStringLiteral("new_tasks")).toArray();
    day.polylines = json.value(QStringLiteral("polylines")).toArray();
    return day;
}

// Makes the whole default day and keeps its offers. A smaller task count would be quicker but
// would leave the sequence elsewhere, and the offers would no longer match those of generateDay.
QJsonArray generatedOffers(const QDate &day, quint32 seed) { return generateDay(day, seed).newTasks; }

} // namespace drovel::sim
