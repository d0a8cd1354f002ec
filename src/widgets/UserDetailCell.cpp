/*
 * Draws a fixed-height row: an icon, a wrapping text, up to three buttons at the right and a badge
 * on the message button. The constructor creates the parts as children of the row, with the badge,
 * dot and strips hidden, so whoever fills the row shows what it needs. One routine, layoutParts,
 * places everything and runs again on resize, on show and on layout requests.
 */
#include "widgets/UserDetailCell.h"

#include "state/Singleton.h"
#include "widgets/CellButton.h"

#include "kit/ui/View.h"

#include <QEvent>
#include <QLabel>

namespace drovel {

UserDetailCell::UserDetailCell(QWidget *parent)
    : QWidget(parent), bottomPattern(new QWidget(this)), dot(new QWidget(this)), topPattern(new QWidget(this)),
      actionButton(new CellButton(this)), icon(new QLabel(this)), detailLabel(new QLabel(this)), line(new QWidget(this)),
      messageButton(new CellButton(this)), unreadCount(new QLabel(this)), videoCallButton(new CellButton(this))
{
    setFixedHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    detailLabel->setWordWrap(true);
    kit::View::setTextColor(detailLabel, Qt::black);
    unreadCount->setAlignment(Qt::AlignCenter);
    // The size is set first because the corner radius below is read from it: 16 / 2 = 8.
    unreadCount->resize(16, 16);
    // A circle: the badge is as wide as it is high.
    unreadCount->setStyleSheet(QStringLiteral("color: white; background: red; border-radius: %1px;").arg(unreadCount->height() / 2));
    unreadCount->hide();
    kit::View::setBackgroundColor(line, QColor(0, 0, 0, 13));
    for (QWidget *marker : {dot, topPattern, bottomPattern})
        marker->hide();
    kit::View::setBackgroundColor(dot, Qt::black);
    kit::View::setCornerRadius(dot, 5);
    const QImage pattern = Singleton::shared().imageFromBundle(QStringLiteral("iconPattern"));
    if (!pattern.isNull()) {
        for (QWidget *strip : {topPattern, bottomPattern}) {
            QPalette palette = strip->palette();
            palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(pattern)));
            strip->setPalette(palette);
            // A plain child widget paints its palette's window brush only with this switched on;
            // without it the pattern would not appear.
            strip->setAutoFillBackground(true);
        }
    }
}

void UserDetailCell::setIcon(const QString &name)
{
    iconName = name;
    icon->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(name))
                        .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void UserDetailCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

bool UserDetailCell::event(QEvent *event)
{
    // Buttons shown or hidden move the label's trailing edge.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        layoutParts();
    return QWidget::event(event);
}

void UserDetailCell::layoutParts()
{
    const int w = width();
    const int h = height();
    icon->setGeometry(16, (h - 22) / 2, 22, 22);
    // At the fixed height of 56 the icon spans 17 to 39. The strips take 0 to 15 and 41 to 56,
    // leaving 2 pixels free on either side of it.
    topPattern->setGeometry(16 + 10, 0, 2, (h - 22) / 2 - 2);
    bottomPattern->setGeometry(16 + 10, (h + 22) / 2 + 2, 2, (h - 22) / 2 - 2);
    dot->setGeometry(16 + 6, (h - 10) / 2, 10, 10);
    line->setGeometry(48, h - 1, w - 48, 1);
    int right = w - 12;
    // Buttons are packed from the right edge inwards in this order, and hidden ones take no space.
    // At width 375 with two visible buttons 30 wide, they land at x 333 and 295, and right ends at
    // 287.
    for (CellButton *button : {actionButton, videoCallButton, messageButton}) {
        if (button->isHidden())
            continue;
        button->move(right - button->width(), (h - button->height()) / 2);
        right -= button->width() + 8;
    }
    // Placed after the loop because it hangs on the message button's new position: it overlaps the
    // top right corner, 6 pixels past the side and 4 above.
    unreadCount->setGeometry(messageButton->x() + messageButton->width() - 10, messageButton->y() - 4, 16, 16);
    // The added 10 cancels the default trailing space of 10. With right at 287 the label is 239
    // wide; a space of 55 makes it 194.
    detailLabel->setGeometry(48, 0, std::max(0, right - 48 - int(trainlingConstraint) + 10), h);
}

} // namespace drovel
