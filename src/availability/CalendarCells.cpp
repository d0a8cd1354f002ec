/*
 * Builds the small widgets of the calendar: a day cell and a button showing today's date. Both
 * create their children in the constructor and place them in resizeEvent, and the children ignore
 * the mouse so taps reach the widget beneath them. TodayButton passes a finished tap to its
 * delegate; its date stays blank until showTodayDate is called.
 */
#include "availability/CalendarCells.h"

#include "state/Constants.h"
#include "util/AuxillaryDates.h"
#include "util/Localization.h"
#include "util/Texts.h"

#include "kit/core/DateFormatter.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {

const QColor blue(70, 149, 246);

QLabel *label(QWidget *parent, double size)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), size));
    return l;
}

} // namespace

CalendarCollectionViewCell::CalendarCollectionViewCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    background = new QWidget(this);
    background->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::View::setBackgroundColor(background, Qt::white);
    // Half of the 25 side, which makes the square a circle; the dot's 2.5 is likewise half of 5.
    kit::View::setCornerRadius(background, 12.5);
    dateLabel = label(this, constants::scaledToScreenWidth(14));
    kit::View::setTextColor(dateLabel, Qt::black);
    pendingTaskView = new QWidget(this);
    pendingTaskView->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::View::setCornerRadius(pendingTaskView, 2.5);
    kit::View::setBackgroundColor(pendingTaskView, blue);
    pendingTaskView->hide();
    bottomLine = new QWidget(this);
    bottomLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::View::setBackgroundColor(bottomLine, QColor(0, 0, 0, 13));
}

void CalendarCollectionViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int side = 25;
    // In a cell 50 by 39 the circle sits at 12, 5. Its bottom() is 29, the last row inside it, so
    // the dot starts at 31 and clears the line at 38.
    background->setGeometry((width() - side) / 2, (height() - side) / 2 - 2, side, side);
    dateLabel->setGeometry(background->geometry());
    pendingTaskView->setGeometry((width() - 5) / 2, background->geometry().bottom() + 2, 5, 5);
    bottomLine->setGeometry(4, height() - 1, std::max(0, width() - 8), 1);
}

TodayButton::TodayButton(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, QColor(0, 0, 0, 0));
    new kit::TapGestureRecognizer(this, [this](kit::GestureRecognizer &tap) {
        if (tap.state() == kit::GestureRecognizer::State::ended)
            buttonTapped();
    });
    icon = new kit::ImageView(this);
    icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QImage image = bundleImage(QStringLiteral("iconTodayTap"));
    if (!image.isNull()) {
        icon->setImage(image);
        icon->setTemplateTint(blue);
    }
    todayLabel = label(this, constants::scaledToScreenWidth(14));
    kit::View::setTextColor(todayLabel, blue);
    todayLabel->setText(todayText());
    dateLabel = label(this, constants::scaledToScreenWidth(12) - 2);
    kit::View::setTextColor(dateLabel, blue);
}

void TodayButton::showTodayDate()
{
    // The formatter prints in UTC, so the date given to it must carry the local clock as UTC;
    // changing one side alone could show the wrong day near midnight. The fixed locale gives
    // Western digits and dd gives two of them, such as 07.
    dateLabel->setText(kit::DateFormatter(QStringLiteral("dd"), QStringLiteral("en_US_POSIX"), QStringLiteral("UTC"))
                           .string(Auxillary::localNowAsUTCDate()));
}

void TodayButton::buttonTapped()
{
    if (delegate)
        delegate->todayButtonTapped();
}

void TodayButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    icon->setGeometry(0, 8, 30, 30);
    // The date lies within the icon, which spans 8 to 38.
    dateLabel->setGeometry(0, 15, 30, 20);
    todayLabel->setGeometry(32, 0, std::max(0, width() - 32), height());
}

} // namespace drovel
