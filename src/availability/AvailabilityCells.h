#pragma once
#include "availability/AvailabilityModel.h"

#include <QDate>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

namespace drovel {

// The colour legend over the week grid and the schedule editor: the header's shade, a round dot
// and a text for available, unavailable and busy.
void styleAvailabilityLegend(QWidget *header, const QList<QWidget *> &dots, const QList<QLabel *> &labels, double dotSize);

// A day of the grid's header row: the day of the month above the weekday.
class DayCollectionCell : public QWidget {
    Q_OBJECT
public:
    explicit DayCollectionCell(QWidget *parent = nullptr);
    QPointer<QLabel> dayLabel;
};

// An hour of the grid's (and the schedule editor's) time column.
class TimeCollectionCell : public QWidget {
    Q_OBJECT
public:
    explicit TimeCollectionCell(QWidget *parent = nullptr);
    QPointer<QLabel> timeLabel;
};

// One hour of one day: a dot for each quarter-hour slot, top to bottom.
class AvailabilityDotCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int numberOfDots = 4;
    static constexpr int dotSize = 7;
    explicit AvailabilityDotCell(QWidget *parent = nullptr);
    QList<QPointer<QWidget>> dotCollection;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A centred title between two arrows.
class DateHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit DateHeaderView(QWidget *parent = nullptr);
    QPointer<QLabel> centerLabel;
    QPointer<QPushButton> leftButton;
    QPointer<QPushButton> rightButton;
    AvailabilityModel model;
    std::optional<QDate> currentWeekDate;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
