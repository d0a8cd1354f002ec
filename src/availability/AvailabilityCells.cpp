/*
 * Builds the widgets the week grid is made of and paints the colour legend. Each cell makes its
 * label or dots once, in its constructor, and leaves them in guarded pointers for its owner to
 * fill with text and colour later. Labels in the cells follow the cell's size through a layout,
 * while the dots and the title bar are placed by hand at each resize.
 */
#include "availability/AvailabilityCells.h"

#include "state/Constants.h"
#include "util/Localization.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>

namespace drovel {
namespace {

// Installs a layout on the parent, so call it once for a widget. The label lets the mouse through,
// which makes a press land on the cell itself.
QLabel *cellLabel(QWidget *parent, double size)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(size)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    return label;
}

} // namespace

// Both lists run in status order, 0 available, 1 unavailable, 2 busy, and the labels need all
// three entries because each one is written to.
void styleAvailabilityLegend(QWidget *header, const QList<QWidget *> &dots, const QList<QLabel *> &labels, double dotSize)
{
    const AvailabilityModel model;
    const QStringList texts{availableText(), unavailableText(), busyText()};
    kit::View::setBackgroundColor(header, colors::availabilityHeaderColor());
    for (int status = 0; status < 3; ++status) {
        kit::View::setBackgroundColor(dots.value(status), model.colorForStatus(status));
        kit::View::setCornerRadius(dots.value(status), dotSize / 2);
        labels.value(status)->setText(texts[status]);
    }
}

DayCollectionCell::DayCollectionCell(QWidget *parent) : QWidget(parent)
{
    dayLabel = cellLabel(this, 12);
    dayLabel->setWordWrap(true);
}

TimeCollectionCell::TimeCollectionCell(QWidget *parent) : QWidget(parent)
{
    timeLabel = cellLabel(this, 10);
    kit::View::setTextColor(timeLabel, QColor(255, 255, 255, 128));
}

AvailabilityDotCell::AvailabilityDotCell(QWidget *parent) : QWidget(parent)
{
    for (int i = 0; i < numberOfDots; ++i) {
        auto *dot = new QWidget(this);
        dot->resize(dotSize, dotSize);
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        kit::View::setCornerRadius(dot, dotSize / 2.0);
        dotCollection.append(dot);
    }
}

void AvailabilityDotCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At height 44 the dots take 28, the gap is 16 / 5 = 3 and the first dot starts at 3. At
    // height 20 the gap is held at 1 and the top becomes -5, so the column overflows at both ends
    // instead of overlapping.
    const int gap = std::max(1, (height() - numberOfDots * dotSize) / (numberOfDots + 1));
    const int top = (height() - numberOfDots * dotSize - (numberOfDots - 1) * gap) / 2;
    for (int i = 0; i < dotCollection.size(); ++i)
        if (dotCollection[i])
            dotCollection[i]->move((width() - dotSize) / 2, top + i * (dotSize + gap));
}

DateHeaderView::DateHeaderView(QWidget *parent) : QWidget(parent)
{
    centerLabel = new QLabel(this);
    centerLabel->setTextFormat(Qt::PlainText);
    centerLabel->setAlignment(Qt::AlignCenter);
    leftButton = new QPushButton(this);
    rightButton = new QPushButton(this);
    for (auto [button, image] : {std::pair{leftButton.data(), QStringLiteral("left_arrow_dark")},
                                 std::pair{rightButton.data(), QStringLiteral("right_arrow_dark")}}) {
        button->setFlat(true);
        button->setIcon(QIcon(QPixmap::fromImage(bundleImage(image))));
    }
}

void DateHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The arrows are squares of the bar's height: at 320 by 44 the title gets 232 between them. A
    // bar narrower than two squares leaves the title no width.
    const int side = height();
    leftButton->setGeometry(0, 0, side, side);
    rightButton->setGeometry(width() - side, 0, side, side);
    centerLabel->setGeometry(side, 0, std::max(0, width() - 2 * side), side);
}

} // namespace drovel
