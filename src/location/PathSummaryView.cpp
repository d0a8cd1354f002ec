/*
 * Lays out three figures above their captions and lets each figure count up on its own repeating
 * timer. The three starting methods set a limit, zero the counter and hand a tick method to
 * startCount; the tick then writes the label until the limit is reached and drops its timer. The
 * interval and the step are both derived from the limit, in separate functions with the same
 * thresholds, so a change to one needs a matching change to the other. Captions stay blank until
 * setPathSummary fills them.
 */
#include "location/PathSummaryView.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Texts.h"

#include "kit/core/Clock.h"
#include "kit/ui/Fonts.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>

namespace drovel {
namespace {

QLabel *makeLabel(QWidget *parent, const QString &face, double size, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kit::Fonts::font(face, size));
    return label;
}

// The task caption: in English the agent's own word for a task ("Job(s) Completed").
QString taskCaption()
{
    // The joined form below follows English word order, so other languages take one ready text
    // instead.
    if (Singleton::shared().getLanguageCode() != QLatin1String("en"))
        return taskCompletedSText();
    const QString word = fleetTaskWord();
    return word + sWordText() + QLatin1Char(' ') + completedText();
}

} // namespace

PathSummaryView::PathSummaryView(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    const QString figureFace = QStringLiteral("Montserrat-SemiBold");
    const QString captionFace = QStringLiteral("Montserrat-Regular");
    milesLabel = makeLabel(this, figureFace, 20, QStringLiteral("0"));
    timeLabel = makeLabel(this, figureFace, 20, QStringLiteral("0"));
    taskLabel = makeLabel(this, figureFace, 20, QStringLiteral("0"));
    milesCoveredLabel = makeLabel(this, captionFace, 11, QString());
    hoursLabel = makeLabel(this, captionFace, 11, QString());
    taskCompletedLabel = makeLabel(this, captionFace, 11, QString());
    grid->addWidget(milesLabel, 0, 0);
    grid->addWidget(timeLabel, 0, 1);
    grid->addWidget(taskLabel, 0, 2);
    grid->addWidget(milesCoveredLabel, 1, 0);
    grid->addWidget(hoursLabel, 1, 1);
    grid->addWidget(taskCompletedLabel, 1, 2);
    awakeFromNib();
}

PathSummaryView::~PathSummaryView()
{
    // A running count must not outlive the card it writes to.
    for (const auto &timer : {milesTimer, hoursTimer, taskTimer})
        if (timer)
            timer->invalidate();
}

void PathSummaryView::awakeFromNib()
{
    for (QLabel *caption : {milesCoveredLabel.data(), hoursLabel.data(), taskCompletedLabel.data()})
        if (caption)
            caption->clear();
}

// The limit is a divisor and must be above zero, which both starting methods check. A limit of 10
// ticks every 0.1 s and ends in about one second; 100 ticks every 0.02 s and takes about two.
// Above 1000 the interval stays fixed and tickWholeCount enlarges the step.
double PathSummaryView::wholeCountInterval(qint64 limit)
{
    if (limit > 1000)
        return 0.001;
    return (limit <= 19 ? 1.0 : 2.0) / double(limit);
}

// Up to 10 hours each step is a tenth, so 10 * hours is the number of ticks: 1.5 hours make 15
// ticks in about one second, and 5 hours make 50 ticks of 0.04 s, about two seconds.
double PathSummaryView::hoursCountInterval(double hours)
{
    if (hours > 10)
        return 0.001;
    return (hours < 2 ? 1.0 : 2.0) / (10 * hours);
}

QString PathSummaryView::hoursFigure(double hours)
{
    QString text = QString::number(hours, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

std::shared_ptr<kit::Timer> PathSummaryView::startCount(std::shared_ptr<kit::Timer> &slot, double interval,
                                                        void (PathSummaryView::*tick)())
{
    // A second start of the same count restarts it.
    if (slot)
        slot->invalidate();
    // The guarded pointer turns null when the card is destroyed, so a late tick does nothing
    // instead of calling into a deleted object.
    QPointer<PathSummaryView> card(this);
    slot = kit::Timer::scheduled(interval, true, [card, tick] {
        if (card)
            (card->*tick)();
    });
    return slot;
}

void PathSummaryView::setPathSummary(qint64 distance, const QString &unit)
{
    if (milesCoveredLabel)
        milesCoveredLabel->setText(unit == QLatin1String("KM") ? kmCoveredText() : milesCoveredText());
    if (hoursLabel)
        hoursLabel->setText(hoursText());
    if (taskCompletedLabel)
        taskCompletedLabel->setText(taskCaption());
    // Captions are set even for a zero distance; only the count is skipped, which also keeps zero
    // out of the interval's division.
    if (distance < 1)
        return;
    mileCounter = 0;
    mileLimit = distance;
    startCount(milesTimer, wholeCountInterval(distance), &PathSummaryView::setMiles);
}

void PathSummaryView::startHoursCounter(double hours)
{
    // Written as a negation so that NaN is refused as well; a test for hours <= 0 would let it
    // through.
    if (!(hours > 0))
        return;
    hoursCounter = 0;
    hoursLimit = hours;
    startCount(hoursTimer, hoursCountInterval(hours), &PathSummaryView::setHours);
}

void PathSummaryView::startTasksCounter(qint64 tasks)
{
    if (tasks < 1)
        return;
    taskCounter = 0;
    taskLimit = tasks;
    startCount(taskTimer, wholeCountInterval(tasks), &PathSummaryView::setTasks);
}

namespace {

// One tick of a whole-number count: the step never carries the figure past its total, and the
// count stops on the tick that shows the total.
void tickWholeCount(qint64 &counter, qint64 limit, QLabel *label, std::shared_ptr<kit::Timer> &timer)
{
    // Integer division drops the remainder: 2501 steps by 2, reaches 2500 after 1250 ticks, and
    // the min below turns the next 2502 into 2501.
    const qint64 step = limit > 1000 ? limit / 1000 : 1;
    counter = std::min(counter + step, limit);
    if (label)
        label->setText(QString::number(counter));
    if (counter >= limit) {
        if (timer)
            timer->invalidate();
        // This is the card's own timer member, passed by reference, so the reset marks the count
        // as finished. The label keeps the total although the counter returns to zero.
        timer.reset();
        counter = 0;
    }
}

} // namespace

void PathSummaryView::setMiles()
{
    tickWholeCount(mileCounter, mileLimit, milesLabel, milesTimer);
}

void PathSummaryView::setTasks()
{
    tickWholeCount(taskCounter, taskLimit, taskLabel, taskTimer);
}

void PathSummaryView::setHours()
{
    // Above 10 hours the count takes 100 steps whatever the total: 25 hours go up by 0.25 a tick.
    const double step = hoursLimit > 10 ? hoursLimit / 100 : 0.1;
    hoursCounter += step;
    // Steps of a tenth add up with rounding: a counter within a hair of the total is the total.
    const bool reached = hoursCounter >= hoursLimit - 1e-9;
    // The last tick shows the limit and not the counter: 0.25 hours appear as 0.1, 0.2 and then
    // 0.25, while the counter stands near 0.3.
    if (timeLabel)
        timeLabel->setText(reached ? hoursFigure(hoursLimit) : QString::asprintf("%.1f", hoursCounter));
    if (reached) {
        if (hoursTimer)
            hoursTimer->invalidate();
        hoursTimer.reset();
        hoursCounter = 0;
    }
}

} // namespace drovel
