#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

// One day of the incentive history: the day of the month over month and year, the tasks done and
// the incentive earned.
class IncentiveHistoryCell : public QWidget {
    Q_OBJECT
public:
    explicit IncentiveHistoryCell(QWidget *parent = nullptr);

    QPointer<QLabel> lblDollars;
    QPointer<QLabel> lblTasks;
    QPointer<QLabel> lblMonthYear;
    QPointer<QLabel> lblDate;
};

} // namespace drovel
