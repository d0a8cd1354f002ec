// Reading one page of the day: pairing under the default order and the routed groups.
#include "HomeFixture.h"

#include "home/DayTasksReply.h"
#include "support/ConsoleCapture.h"
#include "support/InPlaceReading.h"

namespace drovel::test {
namespace {

QJsonObject page(const QJsonArray &tasks, const QJsonArray &routed = {})
{
    return {{"status", 200}, {"data", QJsonObject{{"tasks", tasks}, {"routed_tasks", routed}}}};
}

QJsonObject at(qint64 jobId, int jobType, const QString &time)
{
    return HomeFixture::taskJson(jobId, jobType, 7, time);
}

// Everything a page holds, each task by its record's form.
QByteArrayList pageForm(const DayTasksReply &page)
{
    // The words between the parts keep the boundaries: without "group", the groups {1}, {2} and
    // the single group {1, 2} would flatten to the same list.
    QByteArrayList form;
    for (const auto &group : page.groups)
        form << "group" << recordForms(group);
    form << "routed" << recordForms(page.routed);
    for (const auto &group : page.newTasks)
        form << "offers" << recordForms(group);
    // An absent count is written as -1 and absent polylines as "none", so absent differs from a
    // count of 0 and from an empty array.
    form << QByteArray::number(page.totalNewTaskCount.value_or(-1)) << QByteArray::number(page.listedObjectCount)
         << QByteArray::number(page.hasTasks) << QByteArray::number(page.hasRoutedTasks)
         << (page.polylines ? QJsonDocument(*page.polylines).toJson(QJsonDocument::Compact) : QByteArray("none"));
    return form;
}

} // namespace

TEST(DayReply, PairsTasksOfOnePickupTime)
{
    const QString nine = QStringLiteral("2026-03-02 09:00:00");
    const QString ten = QStringLiteral("2026-03-02 10:00:00");
    // Under the default order 12, 11 at nine becomes 11, 12, the lower id first even though 12 is
    // the pickup. A lone pickup at ten moves ahead of that pair, a lone delivery stays behind it.
    // With the flag off the order sent is kept: 12, 11, 13.
    struct Case {
        const char *name;
        QJsonArray group;
        bool defaultOrder;
        QList<qint64> order;
    } cases[] = {
        {"pair before a delivery", {at(12, 0, nine), at(11, 1, nine), at(13, 1, ten)}, true, {11, 12, 13}},
        {"a pickup before the pair", {at(12, 0, nine), at(11, 1, nine), at(13, 0, ten)}, true, {13, 11, 12}},
        {"agent's own order", {at(12, 0, nine), at(11, 1, nine), at(13, 1, ten)}, false, {12, 11, 13}},
        {"no times count as equal", {HomeFixture::taskJson(22, 1, 7, {}), HomeFixture::taskJson(21, 1, 7, {})}, true, {21, 22}},
        {"different times stay", {at(31, 0, nine), at(32, 1, ten)}, true, {31, 32}},
    };
    for (const Case &c : cases) {
        // Appended because a single QJsonArray in braces may be taken as a copy of it, which would
        // lose the level that makes it a group.
        QJsonArray groups;
        groups.append(c.group);
        const DayTasksReply read = DayTasksReply::read(page(groups), c.defaultOrder);
        ASSERT_EQ(read.groups.size(), 1) << c.name;
        EXPECT_EQ(HomeFixture::jobIds(read.groups), c.order) << c.name;
    }
}

// Numbers count route groups, not tasks: 3 and 4 share 1, the group of 5 gets 0 without using up a
// number, so 6 gets 2.
TEST(DayReply, NumbersOnlyTheRoutesMarkedAsRoutes)
{
    const QJsonArray routed{
        QJsonArray{at(1, 0, {}), at(2, 1, {})},
        QJsonArray{QJsonObject{{"job_id", 3}, {"is_route", 1}}, QJsonObject{{"job_id", 4}, {"is_route", 1}}},
        QJsonArray{QJsonObject{{"job_id", 5}, {"is_route", "1"}}},
        QJsonArray{QJsonObject{{"job_id", 6}, {"is_route", 1}}},
    };
    // Task 8 is marked as routed inside the list, so it leaves its group, and 7 stays there alone.
    QJsonArray listed;
    listed.append(QJsonArray{at(7, 1, {}), HomeFixture::taskJson(8, 1, 7, {}, {{"is_routed", 1}})});
    const DayTasksReply read = DayTasksReply::read(page(listed, routed), true);
    QList<qint64> ids;
    QList<qint64> numbers;
    for (const auto &t : read.routed) {
        ids << *t->jobId;
        numbers << t->routeValue;
    }
    EXPECT_EQ(ids, (QList<qint64>{8, 1, 2, 3, 4, 5, 6})) << "routed tasks of the list come first";
    EXPECT_EQ(numbers, (QList<qint64>{0, 0, 0, 1, 1, 0, 2})) << "\"is_route\" as text numbers nothing";
    EXPECT_EQ(HomeFixture::jobIds(read.groups), QList<qint64>{7});
}

TEST(DayReply, PassesOverWhatIsNoGroupOfTasks)
{
    // The text and the object are skipped, the two empty arrays leave a single empty group, and
    // the bare 1 beside task 9 is dropped. A count of 2.5 is no integer and reads as absent.
    const QJsonObject reply{{"data", QJsonObject{
        {"tasks", QJsonArray{QJsonArray{}, "text", QJsonArray{}, QJsonArray{1, at(9, 1, {})}, QJsonObject()}},
        {"routed_tasks", "none"},
        {"total_new_task_count", 2.5},
        {"new_tasks", QJsonArray{QJsonArray{}, 7}},
        {"polylines", QJsonObject()},
    }}};
    const DayTasksReply read = DayTasksReply::read(reply, true);
    EXPECT_EQ(read.groups.size(), 2) << "one empty group, one task";
    EXPECT_EQ(read.listedObjectCount, 1);
    EXPECT_TRUE(read.routed.isEmpty());
    EXPECT_FALSE(read.totalNewTaskCount);
    EXPECT_EQ(read.newTasks.size(), 1) << "an empty offered group is kept";
    EXPECT_FALSE(read.polylines);
    EXPECT_TRUE(read.isLastPage());
    EXPECT_FALSE(DayTasksReply::read({{"data", "x"}}, true).isLastPage()) << "no list, no end";
    EXPECT_FALSE(DayTasksReply::read({{"data", QJsonObject{{"total_new_task_count", 1e30}}}}, true).totalNewTaskCount)
        << "past a 64-bit integer";
}

TEST(DayReply, ReadInPlaceAsThroughQJsonDocument)
{
    QList<QPair<QString, QByteArray>> seeds = seedFiles(QStringLiteral(DROVEL_SOURCE_DIR "/fuzz/seeds/day_reply"));
    // With no seed files, only the two replies added below would be compared and the test would
    // pass on far less.
    ASSERT_FALSE(seeds.isEmpty());
    QJsonArray listed;
    listed.append(QJsonArray{at(12, 0, QStringLiteral("2026-03-02 09:00:00")), at(11, 1, QStringLiteral("2026-03-02 09:00:00"))});
    QJsonArray routed;
    routed.append(QJsonArray{QJsonObject{{"job_id", 3}, {"is_route", 1}}, QJsonObject{{"job_id", 4}, {"is_route", 1.0}}});
    seeds.append({QStringLiteral("paired and routed"), QJsonDocument(page(listed, routed)).toJson()});
    // The generated day of 1,000 tasks, as it is.
    seeds.append({QStringLiteral("generated day"),
                  QJsonDocument(sim::dayPageReply(sim::generateDay(QDate(2026, 3, 2), 7), 0, std::nullopt)).toJson()});
    const ConsoleCapture quiet;
    SeedVariants variants(20260302);
    for (const auto &[name, seed] : std::as_const(seeds)) {
        const bool large = seed.size() > 100'000;
        // A seed over 100,000 bytes is read once as it is. A smaller one is read 301 times:
        // unchanged at 0, then as variants 1 to 300.
        for (int i = 0; i <= (large ? 0 : 300); ++i) {
            const QByteArray bytes = i == 0 ? seed : variants.next(seed);
            // For bytes that do not parse, QJsonDocument gives an empty object, so the reader in
            // place must also end with an empty page and not keep what it read before the error.
            for (const bool defaultOrder : {true, false})
                ASSERT_EQ(pageForm(DayTasksReply::read(bytes, defaultOrder)),
                          pageForm(DayTasksReply::read(QJsonDocument::fromJson(bytes).object(), defaultOrder)))
                    << qPrintable(name) << " variant " << i << ": " << bytes.left(400).toStdString();
        }
    }
}

TEST(DayReply, GeneratedDayIsRealistic)
{
    const QDate day(2026, 3, 2);
    const sim::GeneratedDay generated = sim::generateDay(day, 7);
    EXPECT_EQ(generated.taskCount(), 1000);
    EXPECT_EQ(sim::generateDay(day, 7).tasks, generated.tasks) << "the same seed, the same day";
    const DayTasksReply read = DayTasksReply::read(sim::dayPageReply(generated, 0, std::nullopt), true);
    QSet<qint64> statuses;
    QSet<QString> relationships;
    // Routed tasks are not in the groups, so they are counted first and the listed ones added to
    // reach 1000.
    int tasks = int(read.routed.size());
    for (const auto &g : read.groups)
        for (const auto &t : g) {
            ++tasks;
            statuses.insert(t->jobStatus.value_or(-1));
            // An absent latitude reads as 0 and fails the check, as a northern one would.
            EXPECT_LT(t->jobLatitude.value_or(QStringLiteral("0")).toDouble(), 0) << "south of the equator";
            if (t->pickupDeliveryRelationship)
                relationships.insert(*t->pickupDeliveryRelationship);
        }
    EXPECT_EQ(tasks, 1000);
    for (qint64 s : {0, 1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_TRUE(statuses.contains(s)) << s;
    EXPECT_GT(relationships.size(), 50);
    EXPECT_EQ(read.polylines->size(), generated.routedTasks.size());
    EXPECT_FALSE(read.newTasks.isEmpty());
    for (const auto &g : read.newTasks)
        EXPECT_GT(g.first()->time_left_in_seconds.value_or(0), 0);
}

} // namespace drovel::test
