/*
 * Applies one shared look to plain Qt buttons, fields and divider lines. Sizes go through the same
 * scaling to the screen width, and a null widget is passed over, so callers need not check.
 */
#include "entry/EntryStyle.h"

#include "state/Constants.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace drovel::entryStyle {

QFont font(const QString &face, double designSize)
{
    return kit::Fonts::font(face, constants::scaledToScreenWidth(designSize));
}

void fillButton(QPushButton *button, const QString &title, double designSize)
{
    // Sets the font anew, so spaceLetters has to come after this call or its spacing is lost.
    if (!button)
        return;
    button->setText(title);
    button->setFont(font(QStringLiteral("Montserrat-Regular"), designSize));
    button->setFlat(true);
    button->setAutoFillBackground(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colors::themeColor());
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    kit::View::setBackgroundColor(button, colors::themeColor());
}

void styleField(QLineEdit *field, const QString &placeholder)
{
    if (!field)
        return;
    const QFont light = font(QStringLiteral("Montserrat-Light"), 16);
    field->setFont(light);
    field->setFrame(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, Qt::black);
    palette.setColor(QPalette::Highlight, colors::themeColor());
    palette.setColor(QPalette::Base, Qt::white);
    field->setPalette(palette);
    field->setPlaceholderText(placeholder);
}

void styleLine(QWidget *line, double alpha)
{
    // The fraction becomes a 0 to 255 value and is cut, not rounded: 0.05 gives 12.75 and so 12.
    if (line)
        kit::View::setBackgroundColor(line, QColor(0, 0, 0, int(alpha * 255)));
}

void spaceLetters(QPushButton *button, double spacing)
{
    if (!button)
        return;
    // Starts from the button's present font, which keeps its face and size.
    QFont spaced = button->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    button->setFont(spaced);
}

} // namespace drovel::entryStyle
