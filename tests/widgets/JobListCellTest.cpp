/*
 * Checks the dot and the connecting lines that a job list cell draws for its row, in two modes
 * chosen by the last argument of configureRouteDecoration: false for the route rail, true for the
 * status rail. Each case builds a new cell, hands it the whole group and the row's place in it,
 * and reads back colours and line visibility, so no state carries over between rows. Expectations
 * are kept in tables, one entry per row.
 */
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "widgets/JobListCell.h"

#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// A missing route flag and a flag of 0 are distinct inputs that both mean unrouted; the mixed
// group below relies on that.
TaskPtr task(std::optional<qint64> routed, qint64 dotLine = 0, std::optional<qint64> status = 0)
{
    auto t = TasksAssignedToDate::initWithJSON({});
    t->isRouted = routed;
    t->dotLineValue = dotLine;
    t->jobStatus = status;
    return t;
}

struct Rail {
    QColor fill;
    QColor border;
    bool line;
};

Rail decorate(const QList<TaskPtr> &group, int row, const QString &routeText = {})
{
    // The cell is owned here and dies on return, so its state is copied out into a Rail.
    std::unique_ptr<JobListCell> cell(kit::Nib::loadFirst<JobListCell>(QStringLiteral("JobListCell")));
    EXPECT_TRUE(cell);
    // The label has to be set before decorating: a text in it marks the start of a route. Row 4 of
    // the routed group is black with "Route 5" and white without it.
    cell->routeLabel->setText(routeText);
    cell->configureRouteDecoration({0, row}, {group}, false);
    // The cell is never shown, so visibility is asked relative to it; plain isVisible() would be
    // false for every child.
    EXPECT_FALSE(cell->topPatternLine->isVisibleTo(cell.get())) << "the route rail has no line above";
    return {cell->dotFill(), cell->dotBorder(), cell->patternLine->isVisibleTo(cell.get())};
}

const QColor black(Qt::black);
const QColor white(Qt::white);

} // namespace

TEST(JobListCell, RouteRailFollowsTheRowsPlaceInItsGroupAndRoute)
{
    const QList<TaskPtr> single{task(0)};
    const QList<TaskPtr> three{task(std::nullopt), task(0), task(0)};
    const QList<TaskPtr> routed{task(1), task(1), task(1), task(1), task(1)};
    const QList<TaskPtr> capped{task(1), task(1, -1), task(1)};
    const QList<TaskPtr> oneRouted{task(1)};
    const QList<TaskPtr> cappedFirst{task(1, -1), task(1)};
    struct Case {
        const char *what;
        // A reference, so the lists above must outlive the table.
        const QList<TaskPtr> &group;
        int row;
        QString route;
        Rail rail;
    };
    // The line below is drawn unless the row is the last of its group or its dot-line value is -1.
    // The border stays black throughout; the fill tells a start from a continuation or an end.
    const Case cases[] = {
        {"one unrouted task", single, 0, {}, {black, black, false}},
        {"unrouted first row", three, 0, {}, {black, black, true}},
        {"unrouted middle row", three, 1, {}, {black, black, true}},
        {"unrouted last row", three, 2, {}, {white, black, false}},
        {"one routed task", oneRouted, 0, QStringLiteral("Route 4"), {black, black, false}},
        {"route start", routed, 0, QStringLiteral("Route 4"), {black, black, true}},
        {"route goes on", routed, 1, {}, {white, black, true}},
        {"route start on the group's last row", routed, 4, QStringLiteral("Route 5"), {black, black, false}},
        {"route goes on to the group's last row", routed, 4, {}, {white, black, false}},
        {"dot-line value -1 beats the route start", capped, 1, QStringLiteral("Route 2"), {white, black, false}},
        {"dot-line value -1 on a first row", cappedFirst, 0, {}, {white, black, false}},
    };
    for (const Case &c : cases) {
        const Rail rail = decorate(c.group, c.row, c.route);
        EXPECT_EQ(rail.fill, c.rail.fill) << c.what;
        EXPECT_EQ(rail.border, c.rail.border) << c.what;
        EXPECT_EQ(rail.line, c.rail.line) << c.what;
    }
}

TEST(JobListCell, StatusRailJoinsRelatedTasksInTheirStatusColours)
{
    const QList<TaskPtr> group{task(0, 0, 0), task(0, 0, 1), task(0, 0, 2)};
    const QColor assigned = Singleton::statusColor(0);
    const QColor started = Singleton::statusColor(1);
    const QColor successful = Singleton::statusColor(2);
    struct Case {
        int row;
        bool above;
        QColor aboveColor;
        QColor fill;
        QColor border;
        bool below;
    };
    // The line above takes the colour of the previous row's status and the dot that of its own:
    // row 1 has status 0 above and a border in status 1. The ends are filled and the middle is
    // hollow. Row 0 has its upper line hidden but still coloured.
    const Case cases[] = {
        {0, false, assigned, assigned, assigned, true},
        {1, true, assigned, white, started, true},
        {2, true, started, successful, successful, false},
    };
    for (const Case &c : cases) {
        JobListCell cell;
        cell.configureRouteDecoration({0, c.row}, {group}, true);
        EXPECT_EQ(cell.topPatternLine->isVisibleTo(&cell), c.above) << c.row;
        EXPECT_EQ(kit::View::backgroundColor(cell.topPatternLine), c.aboveColor) << c.row;
        EXPECT_EQ(cell.dotFill(), c.fill) << c.row;
        EXPECT_EQ(cell.dotBorder(), c.border) << c.row;
        EXPECT_EQ(cell.patternLine->isVisibleTo(&cell), c.below) << c.row;
        EXPECT_EQ(kit::View::backgroundColor(cell.patternLine), c.border) << "a solid line in the row's colour";
    }

    // A missing status is accepted and drawn in the same colour as status 0.
    JobListCell unknown;
    unknown.configureRouteDecoration({0, 0}, {{task(0, 0, std::nullopt)}}, true);
    EXPECT_EQ(unknown.dotFill(), assigned) << "a task without a status takes the colour of an unlisted one";
}

TEST(JobListCell, StartsWithItsVeilHiddenAndTheNoteStyled)
{
    JobListCell cell;
    EXPECT_FALSE(cell.blurView->isVisibleTo(&cell));
    // Alpha 128 of 255 makes the veil about half transparent.
    EXPECT_EQ(kit::View::backgroundColor(cell.blurView)->alpha(), 128);
    EXPECT_EQ(cell.viewMoreTask->text(), QStringLiteral(" "));
    EXPECT_EQ(cell.viewMoreTask->palette().color(QPalette::WindowText), QColor(70, 149, 246));
    // The label must start empty, since a text there would count as a route start.
    EXPECT_TRUE(cell.routeLabel->text().isEmpty());
    // Ten colours match the indexes 0 to 9 that JobListTable::routeColorIndex gives in the table's
    // tests.
    EXPECT_EQ(JobListCell::polylineColorArray().size(), 10);
}
