// The week screen and its grid: replies, the reload panel, rights, the editor opened once, cells,
// taps and the views moving together.
#include "AvailabilityFixture.h"

#include "availability/AvailabilityCells.h"
#include "availability/AvailabilityController.h"
#include "availability/AvailabilityView.h"
#include "availability/EditScheduleController.h"
#include "model/AvailabilityDay.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ScrollTracking.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QScrollBar>
#include <memory>

namespace drovel::test {
namespace {

// Replies are scripted and requests counted under this exact string, spelling included. A
// different spelling here would match nothing the screen asks for, and the waits for a week
// request would fail.
const QString week = QStringLiteral("get_week_availablilty");

// A day whose slots have the statuses given, the rest available.
QJsonObject day(const QString &date, const QMap<int, int> &statuses = {}, int blocked = 0)
{
    QJsonArray slots;
    // Slots are quarter hours, so 96 make a day: slot s is dot s % 4 of hour s / 4, which puts
    // slot 9 on the second dot of hour 2.
    for (int slot = 0; slot < 96; ++slot)
        slots.append(QJsonObject{{"slot_timming", QString::number(slot)}, {"available_status", statuses.value(slot, 0)}});
    return {{"date_time", date}, {"is_day_blocked", blocked}, {"slots", slots}};
}

// Builds a week starting on 16 December 2026. The statuses in firstDay go to the third day (index
// 2, the 18th) and the fourth day (index 3) is blocked, so a shorter list has neither.
QJsonObject weekReply(int days, const QJsonValue &limit, const QMap<int, int> &firstDay = {})
{
    QJsonArray list;
    for (int d = 0; d < days; ++d)
        list.append(day(QDate(2026, 12, 16).addDays(d).toString(Qt::ISODate), d == 2 ? firstDay : QMap<int, int>{},
                        d == 3 ? 1 : 0));
    QJsonObject data{{"days", list}, {"fleet_calendar__edit_status", 1}};
    // An undefined limit leaves the key out altogether, which is the case the tests without a
    // limit need; a null would still insert the key.
    if (!limit.isUndefined())
        data.insert("availability_days_limit", limit);
    return {{"status", 200}, {"message", "ok"}, {"data", data}};
}

// Drives the screen against the simulator. Both open and reload count the week requests, set off a
// new one, wait for it to arrive and then wait for the spinner to stop, so a test reads the screen
// after its answer was handled.
class WeekScreen : public AvailabilityFixture {
protected:
    AvailabilityController *open()
    {
        // Counted before the push, because showing the screen is what sends the request; a count
        // taken afterwards could already include it.
        const auto before = sim.requests(week).size();
        auto *screen = push<AvailabilityController>(AvailabilityController::identifier);
        // The ASSERT macros of GoogleTest need a function returning void, so this helper uses
        // EXPECT and hands the screen back even after a failed wait.
        EXPECT_TRUE(awaitRequest(week, before));
        EXPECT_TRUE(answered(screen));
        return screen;
    }
    // Asks for the week again and waits for the answer.
    bool reload(AvailabilityController *screen)
    {
        const auto before = sim.requests(week).size();
        screen->getAvailabilityDataFromServer();
        return awaitRequest(week, before) && answered(screen);
    }
    // Reads the spinner as the sign of an answer. It means something once the request is known to
    // be out: before that an idle spinner would pass at once.
    static bool answered(AvailabilityController *screen)
    {
        return settle([screen] { return !screen->activityIndicator->isAnimating(); });
    }
    // Gives an invalid colour when the item has no cell or the dot no background, so a comparison
    // with a status colour fails instead of crashing. The index must be one of the cell's dots, 0
    // to 3.
    static QColor dot(AvailabilityView &grid, int item, int index)
    {
        auto *cell = qobject_cast<AvailabilityDotCell *>(grid.cellForItem(*grid.availabilityCollectionView, {0, item}));
        return cell ? kit::View::backgroundColor(cell->dotCollection[index]).value_or(QColor()) : QColor();
    }
    // Calls recorded by the Grid fixture below, one "date|available|index" string each, in the
    // order of the taps.
    QStringList opened;
};

TEST_F(WeekScreen, RepliesShapeTheGrid)
{
    // Twelve days with a limit sent as text: all twelve are stored, but the grid shows ten
    // columns.
    reply(week, weekReply(12, "10"));
    AvailabilityController *screen = open();
    ASSERT_TRUE(screen->availabilityView);
    EXPECT_EQ(screen->availabilityView->maximumDays, 10);
    EXPECT_EQ(Singleton::shared().availabilityData.size(), 12);
    EXPECT_DOUBLE_EQ(screen->availabilityView->availabilityWidthConstraint, screen->availabilityView->availabilityCellWidth * 10);
    // 24 hours by 10 days, one item per hour and day.
    EXPECT_EQ(screen->availabilityView->availabilityCollectionView->numberOfItems(0), 240);
    EXPECT_FALSE(screen->activityIndicator->isAnimating());

    // Without a limit the grid keeps its days and reloads.
    reply(week, weekReply(5, QJsonValue(QJsonValue::Undefined)));
    ASSERT_TRUE(reload(screen));
    EXPECT_EQ(screen->availabilityView->maximumDays, 10);
    EXPECT_EQ(Singleton::shared().availabilityData.size(), 5);

    // 500 and 201 change nothing.
    for (int status : {500, 201}) {
        reply(week, {{"status", status}, {"message", "no"}});
        ASSERT_TRUE(reload(screen));
        EXPECT_FALSE(screen->reloadView);
        EXPECT_TRUE(screen->availabilityView->isVisible());
        EXPECT_EQ(Singleton::shared().availabilityData.size(), 5);
    }
    const QJsonObject sent = asked(week).last();
    EXPECT_EQ(sent.value("blank_array_check"), 1);
    // The exact second can be expected because the test clock stands at a set moment, on the same
    // day weekReply starts from.
    EXPECT_EQ(sent.value("local_date_time"), "2026-12-16 10:00:00");
}

TEST_F(WeekScreen, NoLimitMakesNoGridAndAFailureOffersAReload)
{
    reply(week, weekReply(3, QJsonValue(QJsonValue::Undefined)));
    AvailabilityController *screen = open();
    // The missing limit has a different effect here than after a first good reply: there is no
    // earlier day count to keep, so no grid is made, though the three days are stored.
    EXPECT_FALSE(screen->availabilityView);
    EXPECT_EQ(Singleton::shared().availabilityData.size(), 3);

    // The scripted reply is taken out so that the failure is what answers the reload.
    sim.clearReply(week);
    sim.setFailure(week, sim::Failure::htmlBody);
    ASSERT_TRUE(reload(screen));
    ASSERT_TRUE(screen->reloadView);
    EXPECT_EQ(screen->reloadView->textLabel->text(), "Tap to reload again");

    // The tap takes the panel away at once; the grid comes on the answer.
    sim.setFailure(week, std::nullopt);
    const auto before = sim.requests(week).size();
    kit::Touch::tap(screen->reloadView);
    EXPECT_FALSE(screen->reloadView);
    ASSERT_TRUE(awaitRequest(week, before));
    ASSERT_TRUE(answered(screen));
    ASSERT_TRUE(screen->availabilityView);
    EXPECT_TRUE(screen->availabilityView->isVisible());
    EXPECT_EQ(screen->availabilityView->maximumDays, 60);
}

TEST_F(WeekScreen, WithdrawnRights)
{
    AvailabilityController *screen = open();
    // The order matters: with view right 1 the screen stays on the stack and can be reloaded for
    // the second round, while 0 takes it off.
    for (int view : {1, 0}) {
        reply(week, {{"status", 210}, {"message", "Rights changed"}, {"data", QJsonObject{{"fleet_calendar__view_status", view}}}});
        ASSERT_TRUE(reload(screen));
        kit::AlertController *alert = kit::AlertController::presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->actionTitles(), QStringList{"OK"});
        alert->triggerAction("OK");
        settleReplies();
        // In the second round the screen has left the stack and may be gone, so its pointer is
        // compared here and not followed.
        EXPECT_EQ(nav->topViewController() == screen, view == 1);
        EXPECT_EQ(Singleton::shared().availabilityViewStatus, view);
    }
}

TEST_F(WeekScreen, AnEndedSessionDropsTheWeek)
{
    AvailabilityController *screen = open();
    // Without stored days at the start, the empty list at the end would prove nothing.
    ASSERT_FALSE(Singleton::shared().availabilityData.isEmpty());
    reply(week, {{"status", 101}, {"message", "Session expired"}});
    ASSERT_TRUE(reload(screen));
    ASSERT_TRUE(kit::AlertController::presentedAlert());
    EXPECT_EQ(kit::AlertController::presentedAlert()->message(), "Session expired");
    kit::AlertController::presentedAlert()->triggerAction("OK");
    settleReplies();
    EXPECT_TRUE(Singleton::shared().availabilityData.isEmpty());
    EXPECT_TRUE(Singleton::shared().getAccessToken().isEmpty());
}

TEST_F(WeekScreen, TheEditorOpensOnceAndTheWeekReloadsWhenItCloses)
{
    AvailabilityController *screen = open();
    screen->openEditSchedule("Fri, 18 Dec 2026", true, 2);
    // Asked for before the first editor has settled on the stack. The week still holds that
    // editor, so this call is dropped and the date and weekday below stay those of the first.
    screen->openEditSchedule("Sat, 19 Dec 2026", true, 3);
    settleReplies();
    auto *editor = qobject_cast<EditScheduleController *>(nav->topViewController());
    ASSERT_TRUE(editor);
    // The root, the week and one editor; a second editor would make four.
    EXPECT_EQ(nav->viewControllers().size(), 3);
    EXPECT_EQ(editor->weekday, 2);
    EXPECT_EQ(editor->selectedDate, "Fri, 18 Dec 2026");
    const auto before = sim.requests(week).size();
    editor->backAction();
    ASSERT_TRUE(awaitRequest(week, before));
    ASSERT_TRUE(answered(screen));
    EXPECT_EQ(nav->topViewController(), screen);
    // Letting go of the closed editor is what allows the next tap to open one.
    EXPECT_FALSE(screen->editScheduleController);
}

// Presented rather than pushed, the week has no stack to put the editor on: none is left made and
// unowned, which would also keep every later tap from opening one.
TEST_F(WeekScreen, WithNoStackNoEditorIsLeftAndOnAStackItOpens)
{
    auto *alone = new AvailabilityController;
    alone->openEditSchedule("Fri, 18 Dec 2026", true, 2);
    EXPECT_FALSE(alone->editScheduleController);
    // No stack or window owns this controller, so the test frees it.
    delete alone;
    AvailabilityController *screen = open();
    screen->openEditSchedule("Fri, 18 Dec 2026", true, 2);
    settleReplies();
    EXPECT_TRUE(qobject_cast<EditScheduleController *>(nav->topViewController()));
}

// Takes the screen's place as the grid's delegate, so a tap that would open the editor is written
// to opened and the stack stays as it is.
class Grid : public WeekScreen, public AvailabilityDelegate {
protected:
    void SetUp() override
    {
        WeekScreen::SetUp();
        // Five days under a limit of seven leave columns 5 and 6 without data. On day 2, slots 4
        // and 9 are busy and slot 8 has status 1.
        reply(week, weekReply(5, 7, {{4, 2}, {9, 2}, {8, 1}}));
        screen = open();
        grid = screen->availabilityView;
        ASSERT_TRUE(grid);
        grid->setDelegate(this);
    }
    void openEditSchedule(const QString &date, bool available, int index) override
    {
        // A bool passes through arg as 1 or 0, so an available day 2 ends in "|1|2".
        opened << QStringLiteral("%1|%2|%3").arg(date).arg(available).arg(index);
    }
    kit::ViewController *availabilityScreen() override { return screen; }

    AvailabilityController *screen = nullptr;
    QPointer<AvailabilityView> grid;
};

TEST_F(Grid, CellsShowTheirDayHourAndSlots)
{
    AvailabilityModel model;
    // Item 9 of a 7-day grid: day 2, hour 1, slots 4 to 7 (4 busy).
    EXPECT_EQ(dot(*grid, 9, 0), model.colorForStatus(2));
    EXPECT_EQ(dot(*grid, 9, 1), model.colorForStatus(0));
    // Item 16 is 2 × 7 + 2, so hour 2 of day 2.
    EXPECT_EQ(dot(*grid, 16, 0), model.colorForStatus(1)); // slot 8
    // Days 5 and 6 are past the loaded week: dated, plain white, all green.
    for (int item : {5, 6, 12, 13})
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(dot(*grid, item, d), model.colorForStatus(0));
    auto header = [&](int item) {
        return qobject_cast<DayCollectionCell *>(grid->cellForItem(*grid->dayCollectionView, {0, item}));
    };
    ASSERT_TRUE(header(6));
    EXPECT_EQ(header(6)->dayLabel->text(), model.dayHeaderText(6));
    EXPECT_EQ(header(6)->dayLabel->text(), "22\nTue");
    EXPECT_EQ(header(6)->dayLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    // Day 3 is the blocked one, and its header is drawn in half-transparent white.
    EXPECT_EQ(header(3)->dayLabel->palette().color(QPalette::WindowText), QColor(255, 255, 255, 128));
    auto *hour = qobject_cast<TimeCollectionCell *>(grid->cellForItem(*grid->timeCollectionView, {0, 13}));
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->timeLabel->text(), "01:00 PM");
}

TEST_F(Grid, TapsFollowTheEditRightAndTheBusyFirstDot)
{
    grid->didSelectItem(*grid->availabilityCollectionView, {0, 9}); // first dot busy
    grid->didSelectItem(*grid->timeCollectionView, {0, 1});
    EXPECT_TRUE(opened.isEmpty());
    grid->didSelectItem(*grid->dayCollectionView, {0, 2});
    // Item 10 is 1 × 7 + 3. A blocked day still opens the editor, with available passed as false.
    grid->didSelectItem(*grid->availabilityCollectionView, {0, 10}); // day 3, blocked
    const AvailabilityModel model;
    EXPECT_EQ(opened, (QStringList{model.displayDateAddingDays(2) + "|1|2", model.displayDateAddingDays(3) + "|0|3"}));

    opened.clear();
    // The right is read at the tap, so changing it needs no reload.
    Singleton::shared().availabilityEditStatus = 0;
    grid->didSelectItem(*grid->dayCollectionView, {0, 2});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Grid, ViewsMoveTogetherAndLockEachOther)
{
    QAbstractScrollArea *day = grid->dayCollectionView, *hours = grid->timeCollectionView,
                        *dots = grid->availabilityCollectionView, *sideways = grid->availabilityScrollView;
    struct Case {
        QAbstractScrollArea *moved;
        int current;
        QList<QAbstractScrollArea *> held;
    };
    // Each row names the view being dragged, its number and the views that must not scroll
    // meanwhile. Dragging the sideways view holds none, dragging the header row holds the other
    // three.
    for (const Case &c : QList<Case>{{sideways, 4, {}}, {dots, 3, {day}}, {hours, 2, {day, sideways}},
                                     {day, 1, {hours, sideways, dots}}}) {
        grid->lockOtherScrollViews(c.moved);
        EXPECT_EQ(grid->currentScrollingView, c.current);
        for (QAbstractScrollArea *view : {day, hours, dots, sideways})
            EXPECT_EQ(kit::ScrollTracking::isScrollEnabled(view), !c.held.contains(view));
        grid->scrollViewDidEndDragging(c.moved, false);
        for (QAbstractScrollArea *view : {day, hours, dots, sideways})
            EXPECT_TRUE(kit::ScrollTracking::isScrollEnabled(view));
        // Ending the drag frees all four views but leaves the number of the last dragged one in
        // place.
        EXPECT_EQ(grid->currentScrollingView, c.current);
    }

    // The header row drags the grid sideways; the grid drags the hour column.
    grid->lockOtherScrollViews(day);
    // The lock comes first, as in a drag, so currentScrollingView already names the header row
    // when its bar moves.
    day->horizontalScrollBar()->setValue(40);
    EXPECT_EQ(sideways->horizontalScrollBar()->value(), 40);
    grid->lockOtherScrollViews(dots);
    dots->verticalScrollBar()->setValue(110);
    EXPECT_EQ(hours->verticalScrollBar()->value(), 110);
    grid->lockOtherScrollViews(sideways);
    sideways->horizontalScrollBar()->setValue(30);
    EXPECT_EQ(day->horizontalScrollBar()->value(), 30);
}

TEST_F(Grid, OnlyCellsInViewAreMade)
{
    // 60 days by 24 hours are 1440 items, far above the 200 cells allowed below.
    reply(week, weekReply(60, 60));
    ASSERT_TRUE(reload(screen));
    ASSERT_EQ(grid->maximumDays, 60);
    const int made = grid->availabilityCollectionView->contentView()->findChildren<AvailabilityDotCell *>().size();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 200);
    grid->availabilityScrollView->horizontalScrollBar()->setValue(grid->availabilityScrollView->horizontalScrollBar()->maximum());
    // Item 59 is the first hour of the last day. At the right end it has a cell, while item 0 at
    // the left edge has lost its own.
    EXPECT_TRUE(grid->availabilityCollectionView->cellForItem({0, 59}));
    EXPECT_FALSE(grid->availabilityCollectionView->anyCellAt({0, 0}));
}

} // namespace
} // namespace drovel::test
