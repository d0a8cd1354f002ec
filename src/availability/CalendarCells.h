#pragma once
#include "kit/ui/ImageView.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

// One item of a calendar month: a weekday letter, or a day on its highlight with the pending dot
// and the line beneath.
class CalendarCollectionViewCell : public QWidget {
    Q_OBJECT
public:
    explicit CalendarCollectionViewCell(QWidget *parent = nullptr);
    QPointer<QWidget> background;
    QPointer<QLabel> dateLabel;
    QPointer<QWidget> pendingTaskView;
    QPointer<QWidget> bottomLine;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class TodayButtonDelegate {
public:
    virtual ~TodayButtonDelegate() = default;
    virtual void todayButtonTapped() = 0;
};

// Today's day of month above "Today", in the calendar's bar.
class TodayButton : public QWidget {
    Q_OBJECT
public:
    explicit TodayButton(QWidget *parent = nullptr);
    QPointer<kit::ImageView> icon;
    QPointer<QLabel> dateLabel;
    QPointer<QLabel> todayLabel;
    TodayButtonDelegate *delegate = nullptr;

    void showTodayDate();
    void buttonTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
