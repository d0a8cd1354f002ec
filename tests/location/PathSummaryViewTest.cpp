/*
 * Loads the path summary card and drives its counting figures with a clock moved by hand. Starting
 * a count creates a timer on the card; ticks raise the figure until it shows the total, and the
 * card then lets the timer go. Tests therefore keep their own shared pointer to a timer they want
 * to ask about later. Captions depend on the unit, the stored language and the signed-in agent,
 * which are set before the summary.
 */
#include "location/PathSummaryView.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/ui/Nib.h"
#include "kit/core/UserDefaults.h"

#include <QLabel>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace drovel;

namespace {

// The caller owns the card, so in the loops below it is destroyed at the end of a turn and the
// next case starts with a fresh one.
std::unique_ptr<PathSummaryView> loadCard()
{
    return std::unique_ptr<PathSummaryView>(kit::Nib::loadFirst<PathSummaryView>(QStringLiteral("PathSummaryView")));
}

// Every text the label shows, tick by tick, until the count's timer is gone.
QStringList countUp(QLabel *label, std::shared_ptr<kit::Timer> timer)
{
    // The timer is held by value, so it can still be asked after the card has dropped it. Figures
    // that repeat are recorded once, and the limit of 5000 ticks ends the loop if a count never
    // stops.
    QStringList shown;
    for (int tick = 0; tick < 5000 && timer->isValid(); ++tick) {
        kit::Clock::advance(timer->interval());
        if (shown.isEmpty() || shown.last() != label->text())
            shown << label->text();
    }
    return shown;
}

TEST(PathSummaryView, StartsWithoutCaptionsAndSetsThemByUnitLanguageAndTheAgentsWordForTask)
{
    struct Case {
        const char *unit;
        const char *language; // nullptr: none stored, which is English
        const char *callTaskAs; // nullptr: no agent signed in
        QString distanceCaption;
        QString taskCaption;
    };
    // Only "KM" in capitals gives kilometres; "km" and an empty unit give miles. An empty word for
    // task falls back to "Task", and in French the agent's word is not used. The case without a
    // language has to stay first, because a stored one is not removed between cases.
    const QList<Case> cases{
        {"KM", nullptr, nullptr, kmCoveredText(), "Task(s) Completed"},
        {"km", "en", "Job", milesCoveredText(), "Job(s) Completed"},
        {"Mile", "en", "", milesCoveredText(), "Task(s) Completed"},
        {"", "fr", "Job", milesCoveredText(), taskCompletedSText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        if (c.language)
            kit::UserDefaults::standard().setString(keys::locale, QString::fromLatin1(c.language));
        if (c.callTaskAs) {
            auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
            agent->callTaskAs = QString::fromLatin1(c.callTaskAs);
            Singleton::shared().fleetDetails = agent;
        }
        auto card = loadCard();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->milesCoveredLabel->text(), QString());
        EXPECT_EQ(card->taskCompletedLabel->text(), QString());

        card->setPathSummary(0, QString::fromLatin1(c.unit));
        EXPECT_EQ(card->milesCoveredLabel->text(), c.distanceCaption);
        EXPECT_EQ(card->hoursLabel->text(), hoursText());
        EXPECT_EQ(card->taskCompletedLabel->text(), c.taskCaption);
        EXPECT_FALSE(card->milesTimer) << "a distance of 0 counts nothing";
        // Signs the agent out again, or a later case without one would use this agent's word.
        Singleton::shared().fleetDetails = nullptr;
    }
}

TEST(PathSummaryView, WholeNumberCountsStepAndEndOnTheirExactTotals)
{
    struct Case {
        qint64 total;
        double interval;
        QString secondShown; // the figure after the second tick
    };
    // Below 20 the count is spread over one second, from 20 over two, with at least 1 ms between
    // ticks: 2 / 2500 would be 0.0008, so 0.001 is used. At that size a tick adds 2, which makes
    // the second figure 4.
    const QList<Case> cases{
        {1, 1.0, "1"},
        {12, 1.0 / 12, "2"},
        {19, 1.0 / 19, "2"},
        {20, 2.0 / 20, "2"},
        {1000, 2.0 / 1000, "2"},
        {2500, 0.001, "4"},
        {2501, 0.001, "4"}, // a step of 2 would pass 2501 on the last tick
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        auto card = loadCard();
        card->setPathSummary(c.total, QStringLiteral("KM"));
        card->startTasksCounter(c.total);
        ASSERT_TRUE(card->milesTimer && card->taskTimer);
        EXPECT_DOUBLE_EQ(card->milesTimer->interval(), c.interval);
        EXPECT_DOUBLE_EQ(card->taskTimer->interval(), c.interval);
        // The card clears its own pointers when the counts end, so copies are needed to see that
        // the timers stopped.
        const auto milesTimer = card->milesTimer;
        const auto taskTimer = card->taskTimer;

        // Both counts run on the same clock with the same interval, so this also takes the tasks
        // figure to its total.
        const QStringList miles = countUp(card->milesLabel, milesTimer);
        EXPECT_EQ(miles.last(), QString::number(c.total));
        // A total of 1 shows a single figure, so there is no second one to compare.
        if (c.total > 1) {
            EXPECT_EQ(miles.value(1), c.secondShown);
        }
        EXPECT_EQ(card->taskLabel->text(), QString::number(c.total)) << "the tasks figure ends on its total too";
        EXPECT_FALSE(taskTimer->isValid());
        EXPECT_FALSE(card->milesTimer);
        EXPECT_FALSE(card->taskTimer);
        EXPECT_EQ(card->mileCounter, 0);
    }
}

TEST(PathSummaryView, HoursCountInTenthsOrHundredthsOfTheTotalAndEndOnTheTotal)
{
    struct Case {
        double hours;
        double interval;
        QStringList shown;
    };
    // 0.25 is 2.5 tenths, so the ticks come every 1 / 2.5 = 0.4 s and the third one sets the total
    // itself. 4.0 is 40 tenths over two seconds. 12.5 goes up by a hundredth of itself, 0.125,
    // every millisecond. An empty list leaves the figures in between unchecked.
    const QList<Case> cases{
        {0.25, 1.0 / 2.5, {"0.1", "0.2", "0.25"}}, // counting on by tenths would end on 0.3
        {0.21, 1.0 / 2.1, {"0.1", "0.2", "0.21"}},
        {0.3, 1.0 / 3, {"0.1", "0.2", "0.3"}},
        {4.0, 2.0 / 40, {}},
        {12.5, 0.001, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hours);
        auto card = loadCard();
        card->startHoursCounter(c.hours);
        ASSERT_TRUE(card->hoursTimer);
        EXPECT_DOUBLE_EQ(card->hoursTimer->interval(), c.interval);
        const QStringList shown = countUp(card->timeLabel, card->hoursTimer);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown, c.shown);
        }
        EXPECT_EQ(shown.last(), PathSummaryView::hoursFigure(c.hours));
        EXPECT_FALSE(card->hoursTimer);
    }
    EXPECT_EQ(PathSummaryView::hoursFigure(12.5), "12.5");
    EXPECT_EQ(PathSummaryView::hoursFigure(4), "4.0");

    auto card = loadCard();
    card->startHoursCounter(12.5);
    kit::Clock::advance(0.001);
    EXPECT_EQ(card->timeLabel->text(), "0.1") << "a step of 0.125 shown with one decimal";
    // The counter keeps the full step although the label shows one decimal, so the display does
    // not distort the sum. 0.125 is exact in binary and can be compared directly.
    EXPECT_EQ(card->hoursCounter, 0.125);
    card->startHoursCounter(0);
    card->startTasksCounter(0);
    EXPECT_FALSE(card->taskTimer) << "nothing to count";
}

TEST(PathSummaryView, ItsTimersStopWhenTheCardIsDestroyed)
{
    auto card = loadCard();
    card->setPathSummary(500, QStringLiteral("Mile"));
    card->startHoursCounter(3);
    card->startTasksCounter(40);
    // These are copies of the shared pointers, so the timers outlive the card and can be asked
    // after the reset.
    const auto timers = {card->milesTimer, card->hoursTimer, card->taskTimer};
    card.reset();
    for (const auto &timer : timers)
        EXPECT_FALSE(timer->isValid());
    kit::Clock::advance(5); // nothing left to tick onto a freed card
}

TEST(PathSummaryView, ASecondStartRestartsTheCount)
{
    auto card = loadCard();
    card->startTasksCounter(10);
    const auto first = card->taskTimer;
    // Ten tasks tick every 0.1 s, so the figure stands at 3 here. The new count must begin at 1
    // again, and the old timer must stop, or both would raise the same figure.
    kit::Clock::advance(0.35);
    card->startTasksCounter(3);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(countUp(card->taskLabel, card->taskTimer), (QStringList{"1", "2", "3"}));
}

} // namespace
