/*
 * Places the parts of one row by hand: an icon at the left, a wrapping label, and the buttons
 * packed against the right edge. Resizes, shows and layout requests all end in layoutParts, which
 * works out the positions again from the current size and from which buttons are hidden, so a
 * hidden button gives its space to the label.
 */
#include "detail/UserDetailCell.h"

#include "state/Singleton.h"
#include "widgets/CellButton.h"

#include "kit/ui/View.h"

#include <QEvent>
#include <QLabel>

namespace drovel {

UserDetailCell::UserDetailCell(QWidget *parent)
    : QWidget(parent), icon(new QLabel(this)), detailLabel(new QLabel(this)), actionButton(new CellButton(this)),
      messageButton(new CellButton(this)), unreadCount(new QLabel(this)), videoCallButton(new CellButton(this))
{
    setFixedHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    detailLabel->setWordWrap(true);
    unreadCount->setAlignment(Qt::AlignCenter);
    unreadCount->setStyleSheet(QStringLiteral("color: white; background: rgb(229, 57, 53); border-radius: 8px;"));
    unreadCount->hide();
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
    int right = w - 12;
    // The order sets the place: action outermost, then video, then message.
    for (CellButton *button : {actionButton, videoCallButton, messageButton}) {
        if (button->isHidden())
            continue;
        button->move(right - button->width(), (h - button->height()) / 2);
        right -= button->width() + 8;
    }
    unreadCount->setGeometry(messageButton->x() + messageButton->width() - 10, messageButton->y() - 4, 16, 16);
    // The label ends where the buttons begin. At a width of 320 with no buttons, right stays 308
    // and the default constraint of 10 cancels the added 10, giving a label 260 wide.
    detailLabel->setGeometry(48, 0, std::max(0, right - 48 - int(trainlingConstraint) + 10), h);
}

} // namespace drovel
