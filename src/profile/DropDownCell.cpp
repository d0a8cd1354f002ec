/*
 * Builds a drop-down row of one icon and one text and places both by hand on each resize, scaling
 * margins and icon to the screen width.
 */
#include "profile/DropDownCell.h"

#include "state/Constants.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QLabel>

namespace drovel {

DropDownCell::DropDownCell(QWidget *parent) : QWidget(parent)
{
    textLabel = new QLabel(this);
    textLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(15)));
    kit::View::setTextColor(textLabel, Qt::black);
    imageView = new kit::ImageView(this);
    imageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
}

QSize DropDownCell::sizeHint() const
{
    return {int(constants::screenWidth()), 50};
}

void DropDownCell::resizeEvent(QResizeEvent *)
{
    const int h = height();
    const int margin = int(constants::scaledToScreenWidth(20));
    const int icon = int(constants::scaledToScreenWidth(16));
    // The arrow leads the text, as a list of choices reads.
    imageView->setGeometry(margin, (h - icon) / 2, icon, icon);
    // With a margin of 20 and an icon of 16 the text starts at 46. The clamp keeps its width from
    // going negative in a very narrow row.
    const int textLeft = margin + icon + margin / 2;
    textLabel->setGeometry(textLeft, 0, std::max(0, width() - textLeft - margin), h);
}

} // namespace drovel
