/*
 * Builds and stacks the top of a weekly earnings screen: a payout button, a week row between
 * arrows, a sideways bar graph with its scale, and two tabs. The constructor creates the parts
 * without positions; relayout then sets the bands from top to bottom on each resize, or when the
 * owner calls it after changing a public measure. Tab taps go to delegate, while the other buttons
 * and the graph contents are left for the owner to wire and fill.
 */
#include "earnings/EarningHeaderView.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <cmath>

namespace drovel {
namespace {
constexpr int payoutHeight = 60;
constexpr int weekRowHeight = 44;
constexpr int scaleWidth = 40;
} // namespace

EarningHeaderView::EarningHeaderView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    totalPayoutButton = new QPushButton(this);
    totalPayoutButton->setFlat(true);
    leftButton = new QPushButton(this);
    leftButton->setFlat(true);
    rightButton = new QPushButton(this);
    rightButton->setFlat(true);
    rightArrow = new kit::ImageView(this);
    centerLabel = new QLabel(this);
    centerLabel->setTextFormat(Qt::PlainText);
    centerLabel->setAlignment(Qt::AlignCenter);
    barGraphCollectionView = new kit::CollectionView(this);
    barGraphCollectionView->setScrollsHorizontally(true);
    rupeesScaleCollectionView = new kit::CollectionView(this);
    rupeesScaleCollectionView->setAllowsSelection(false);
    btnTaskEarning = new QPushButton(this);
    btnTaskEarning->setFlat(true);
    btnHourlyEarning = new QPushButton(this);
    btnHourlyEarning->setFlat(true);
    lblUnderLine = new QLabel(this);
    connect(btnTaskEarning, &QPushButton::clicked, this, [this] { tapTaskEarning(); });
    connect(btnHourlyEarning, &QPushButton::clicked, this, [this] { tapHourlyEarning(); });

    // As loaded: the arrow image hidden, the week arrows drawn.
    rightArrow->hide();
    const Singleton &session = Singleton::shared();
    leftButton->setIcon(QIcon(QPixmap::fromImage(session.imageFromBundle(QStringLiteral("left_arrow_dark")))));
    rightButton->setIcon(QIcon(QPixmap::fromImage(session.imageFromBundle(QStringLiteral("right_arrow_dark")))));
    btnTaskEarning->setText(QStringLiteral("TASK EARNINGS"));
    btnHourlyEarning->setText(hourlyEarningsCapText());
}

void EarningHeaderView::tapHourlyEarning()
{
    // The delegate is a plain pointer that this view does not delete; with none set, a tap does
    // nothing.
    if (delegate)
        delegate->selectHourlyEarnings();
}

void EarningHeaderView::tapTaskEarning()
{
    if (delegate)
        delegate->selectTaskEarnings();
}

void EarningHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void EarningHeaderView::relayout()
{
    const int w = width();
    totalPayoutButton->setGeometry(0, 0, w, payoutHeight);
    int y = payoutHeight;
    leftButton->setGeometry(5, y, weekRowHeight, weekRowHeight);
    rightButton->setGeometry(w - 5 - weekRowHeight, y, weekRowHeight, weekRowHeight);
    // The label takes what the arrows leave, 49 on each side: a width of 375 gives 277, and a
    // header narrower than 98 gives 0 instead of a negative width.
    centerLabel->setGeometry(weekRowHeight + 5, y, std::max(0, w - 2 * (weekRowHeight + 5)), weekRowHeight);
    y += weekRowHeight;
    const int graphTop = y;
    // Seven days side by side, each as wide as the screen's share gives, even where that runs a
    // point or two past the header's edge.
    const double day = std::ceil((constants::screenWidth() - leadingForCollectionView - trailingForCollectionView) / 7);
    // On a 375-wide screen a day is (375 - 45 - 10) / 7 = 45.7, rounded up to 46. Seven days take
    // 322 where the header leaves 320, so the larger width wins.
    barGraphCollectionView->setGeometry(int(leadingForCollectionView), graphTop,
                                        std::max(int(day * 7), w - int(leadingForCollectionView + trailingForCollectionView)),
                                        int(heightForCollectionView));
    // Its marks, each a sixth high, sit level with the grid lines of the bars.
    rupeesScaleCollectionView->setGeometry(0, graphTop + 14, scaleWidth, int(heightForCollectionView));
    y += int(heightForCollectionView);
    const int tabs = int(heightConstraintViewHourly);
    // Halving drops the remainder: at 375 the left tab gets 187 and the right one the other 188.
    const int half = w / 2;
    btnTaskEarning->setGeometry(0, y, half, tabs);
    btnHourlyEarning->setGeometry(half + int(leadingConstraintbtnHourly), y, w - half, tabs);
    // The x is kept as it stands, so laying out again does not undo a move to the other tab. A
    // strip of height 0 takes the line with it.
    lblUnderLine->setGeometry(lblUnderLine->x(), y + std::max(0, tabs - 2), half, tabs > 0 ? 2 : 0);
}

} // namespace drovel
