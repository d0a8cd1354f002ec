#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;

namespace kit {
class Timer;
}

namespace drovel {

// The home screen's travel summary card: distance, hours and completed tasks, each counting up from
// zero to its figure on the kit clock. Loaded from the nib "PathSummaryView"; the home screen hands
// it the figures and makes no other use of it.
// Every count ends on its exact total, and the card's timers end with the card.
class PathSummaryView : public QWidget {
    Q_OBJECT
public:
    explicit PathSummaryView(QWidget *parent = nullptr);
    ~PathSummaryView() override;

    QPointer<QLabel> milesLabel;
    QPointer<QLabel> timeLabel;
    QPointer<QLabel> taskLabel;
    QPointer<QLabel> milesCoveredLabel;
    QPointer<QLabel> hoursLabel;
    QPointer<QLabel> taskCompletedLabel;

    std::shared_ptr<kit::Timer> milesTimer;
    std::shared_ptr<kit::Timer> hoursTimer;
    std::shared_ptr<kit::Timer> taskTimer;
    qint64 mileCounter = 0;
    double hoursCounter = 0;
    qint64 taskCounter = 0;
    qint64 mileLimit = 0;
    double hoursLimit = 0;
    qint64 taskLimit = 0;

    // Sets the three captions (unit "KM" gives kilometres, anything else miles), then counts the
    // distance, in whole units, when it is at least 1.
    virtual void setPathSummary(qint64 distance, const QString &unit);
    virtual void setMiles();
    // Counts the hours when they are above 0.
    virtual void startHoursCounter(double hours);
    virtual void setHours();
    // Counts the tasks when there is at least one.
    virtual void startTasksCounter(qint64 tasks);
    virtual void setTasks();

    // The seconds between ticks of a whole-number count (distance, tasks) and of the hours count:
    // about one second for a small figure, two for a middle one, the fastest tick for a large one.
    static double wholeCountInterval(qint64 limit);
    static double hoursCountInterval(double hours);
    // The hours as the card shows them: one decimal while counting; the total with a second
    // decimal where one is needed (0.25 stays 0.25, 12.5 is 12.5, 3 is 3.0).
    static QString hoursFigure(double hours);

private:
    void awakeFromNib();
    std::shared_ptr<kit::Timer> startCount(std::shared_ptr<kit::Timer> &slot, double interval,
                                           void (PathSummaryView::*tick)());
};

} // namespace drovel
