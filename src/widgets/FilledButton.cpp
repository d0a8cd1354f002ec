/*
 * Gives a button its face colour through both the palette and the kit's colour helpers.
 */
#include "widgets/FilledButton.h"

#include "kit/ui/View.h"

#include <QPushButton>

namespace drovel {

void fillButton(QPushButton *button, const QColor &background, const QColor &title)
{
    button->setFlat(true);
    // A fully transparent background turns the fill off instead of painting it.
    button->setAutoFillBackground(background.alpha() > 0);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, background);
    palette.setColor(QPalette::ButtonText, title);
    button->setPalette(palette);
    kit::View::setBackgroundColor(button, background);
    kit::View::setTextColor(button, title);
}

} // namespace drovel
