/*
 * Builds one row: a round, bordered plus at the left, a one-pixel connector above and below it,
 * and a text over the remaining width. The constructor creates the children and sets their look
 * but no geometry; resizeEvent then places them from the current size. Both use buttonSide, so the
 * circle's radius and its box stay in step.
 */
#include "create/AddAnotherPickupAndDelivery.h"

#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QResizeEvent>

namespace drovel {

namespace {
// Half of this is the border radius, 12, which turns the square button into a circle.
constexpr int buttonSide = 24;
} // namespace

AddAnotherPickupAndDelivery::AddAnotherPickupAndDelivery(QWidget *parent) : QWidget(parent)
{
    topView = new QWidget(this);
    bottomView = new QWidget(this);
    addIcon = new kit::ImageView(this);
    borderOfAddButton = new QPushButton(this);
    // Clicks pass through the plus to the row beneath it.
    borderOfAddButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    addAnotherTaskLabel = new QLabel(this);
    // As the nib is loaded: dotted connectors, the accent text and a round plus.
    const QImage pattern = Singleton::shared().imageFromBundle(QStringLiteral("iconPattern"));
    for (QWidget *line : {topView.data(), bottomView.data()}) {
        line->setAutoFillBackground(true);
        // A null pattern image falls back to black at alpha 40 of 255.
        QPalette fill = line->palette();
        if (!pattern.isNull())
            fill.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(pattern)));
        else
            fill.setColor(QPalette::Window, QColor(0, 0, 0, 40));
        line->setPalette(fill);
    }
    addAnotherTaskLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    kit::View::setTextColor(addAnotherTaskLabel, colors::themeColor());
    borderOfAddButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(0, 0, 0, 26); border-radius: %1px;"
                                                    " background: white; }")
                                         .arg(buttonSide / 2));
    kit::View::setTemplateImage(borderOfAddButton, Singleton::shared().imageFromBundle(QStringLiteral("plus")), colors::themeColor());
    kit::View::setBackgroundColor(this, Qt::white);
    setMinimumHeight(52);
}

void AddAnotherPickupAndDelivery::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = event->size().height(), w = event->size().width();
    const int x = 20;
    // At height 52, y is 14: connectors cover 0 to 14 and 38 to 52. An odd height gives its spare
    // pixel to the lower one.
    const int y = (h - buttonSide) / 2;
    topView->setGeometry(x + buttonSide / 2, 0, 1, y);
    bottomView->setGeometry(x + buttonSide / 2, y + buttonSide, 1, h - y - buttonSide);
    borderOfAddButton->setGeometry(x, y, buttonSide, buttonSide);
    addIcon->setGeometry(x + 4, y + 4, buttonSide - 8, buttonSide - 8);
    // The text starts at 56 and leaves 12 at the right; a row narrower than 68 gets width 0, not a
    // negative one.
    addAnotherTaskLabel->setGeometry(x + buttonSide + 12, 0, std::max(0, w - x - buttonSide - 24), h);
}

} // namespace drovel
