#pragma once
#include "kit/ui/IndexPath.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace kit {
class ImageView;
}

namespace drovel {

// One task's earning: a dot on the day's vertical time line, the date above the task's text, the
// amount at the right.
class EarningCell : public QWidget {
    Q_OBJECT
public:
    explicit EarningCell(QWidget *parent = nullptr);

    QPointer<QWidget> topLine;
    QPointer<QWidget> dot;
    QPointer<QWidget> bottomLine;
    QPointer<QLabel> firstLine;
    QPointer<QLabel> secondLine;
    QPointer<QLabel> amountLabel;
    QPointer<kit::ImageView> rightArrow;
    // Where the texts start; the time line sits in the space before them.
    double leadingConstraint = 40;
    void setLeadingConstraint(double leading);
    // The separator under the row starts this far in; as wide as the row: none.
    double separatorInset = 0;
    void setSeparatorInset(double inset);

    // The day's tasks form one connected line of dots; only the day's first row shows the date.
    void configureTimeline(const kit::IndexPath &path, int rowsInSection);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeTimeline();
};

// One day's hourly earning: the date, the time on duty and the amount.
class HourlyEarningCell : public QWidget {
    Q_OBJECT
public:
    explicit HourlyEarningCell(QWidget *parent = nullptr);

    QPointer<QLabel> lblDate;
    QPointer<QLabel> lblAmount;
    QPointer<QLabel> lblTime;
};

// One line of a task's earning or pricing breakdown.
class EarningDetailCell : public QWidget {
    Q_OBJECT
public:
    explicit EarningDetailCell(QWidget *parent = nullptr);

    QPointer<QLabel> detailLabel;
};

} // namespace drovel
