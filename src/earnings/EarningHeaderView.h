#pragma once
#include "kit/ui/CollectionView.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

namespace kit {
class ImageView;
}

namespace drovel {

// What the earnings screen does when a tab of the header is tapped.
class EarningHeaderProtocol {
public:
    virtual ~EarningHeaderProtocol() = default;
    virtual void selectTaskEarnings() = 0;
    virtual void selectHourlyEarnings() = 0;
};

// Above the weekly earnings table: the total payout, the week between its arrows, the day bars with
// their price scale, and the task and hourly tabs. The screen fills and sizes it.
class EarningHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit EarningHeaderView(QWidget *parent = nullptr);

    EarningHeaderProtocol *delegate = nullptr;
    // The tab strip's height: 0 hides the tabs.
    double heightConstraintViewHourly = 44;
    double leadingConstraintbtnHourly = 0;
    QPointer<kit::ImageView> rightArrow;
    QPointer<QPushButton> totalPayoutButton;
    QPointer<kit::CollectionView> barGraphCollectionView;
    QPointer<QPushButton> leftButton;
    QPointer<QPushButton> rightButton;
    QPointer<QLabel> centerLabel;
    QPointer<kit::CollectionView> rupeesScaleCollectionView;
    QPointer<QPushButton> btnHourlyEarning;
    QPointer<QPushButton> btnTaskEarning;
    QPointer<QLabel> lblUnderLine;
    static constexpr double heightForCollectionView = 233;
    std::optional<double> ceilValueForGraphWidth;
    int selectedGraphIndex = -1;
    double leadingForCollectionView = 45;
    double trailingForCollectionView = 10;
    std::optional<QDateTime> currentWeekDate;

    void tapHourlyEarning();
    void tapTaskEarning();
    // Lays the parts out again after the screen changed a constraint.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
