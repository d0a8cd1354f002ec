/*
 * Lays out one filter row: a checkmark on the left, the title in the middle and a count on the
 * right. The children are made and styled in the constructor, and their places are recomputed on
 * each resize, so the row follows its width.
 */
#include "lists/FilterViewCell.h"

#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"

#include <QLabel>

namespace drovel {

FilterViewCell::FilterViewCell(QWidget *parent) : QWidget(parent)
{
    filterName = new QLabel(this);
    filterNumber = new QLabel(this);
    filterNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    filterCellIcon = new kit::ImageView(this);
    filterCellIcon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    awakeFromNib();
}

void FilterViewCell::awakeFromNib()
{
    filterCellIcon->hide();
    filterCellIcon->setImage(Singleton::shared().imageFromBundle(QStringLiteral("smallCheckmark")));
    const QFont light = kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16));
    for (QLabel *label : {filterName.data(), filterNumber.data()}) {
        label->setFont(light);
        label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    }
    filterNumber->hide();
}

QSize FilterViewCell::sizeHint() const
{
    return {int(constants::screenWidth()), int(constants::scaledToScreenWidth(50))};
}

// With no scaling, a 375 by 50 cell has margin 20 and icon 18. The icon sits at y 16 and the title
// starts at 20 + 18 + 10 = 48 with width 247. It ends at 295, where the 60 wide number begins.
void FilterViewCell::resizeEvent(QResizeEvent *)
{
    const int h = height();
    const int margin = int(constants::scaledToScreenWidth(20));
    const int icon = int(constants::scaledToScreenWidth(18));
    filterCellIcon->setGeometry(margin, (h - icon) / 2, icon, icon);
    const int textLeft = margin + icon + margin / 2;
    const int numberWidth = int(constants::scaledToScreenWidth(60));
    filterName->setGeometry(textLeft, 0, std::max(0, width() - textLeft - numberWidth - margin), h);
    filterNumber->setGeometry(width() - margin - numberWidth, 0, numberWidth, h);
}

} // namespace drovel
