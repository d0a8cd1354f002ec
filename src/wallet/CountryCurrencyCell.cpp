/*
 * Builds a cell of two equal halves, each a caption, a value with a small icon beside it, and a
 * thin line below. The constructor has one helper create both halves and fill the cell's public
 * pointers, then styles the widgets through those pointers. The value and caption texts are not
 * set here, so whoever holds the cell fills them in.
 */
#include "wallet/CountryCurrencyCell.h"

#include "util/Localization.h"
#include "widgets/ScaledFont.h"

#include "kit/ui/View.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace drovel {
namespace {

// One half: caption over the value with its icon, and an underline.
QWidget *half(QWidget *parent, QPointer<QLabel> &placeholder, QPointer<QLabel> &value, QPointer<QPushButton> &icon,
              QPointer<QLabel> &line)
{
    auto *outer = new QWidget(parent);
    placeholder = new QLabel(outer);
    value = new QLabel(outer);
    // Plain text keeps a value holding markup characters from being read as rich text.
    value->setTextFormat(Qt::PlainText);
    icon = new QPushButton(outer);
    icon->setFlat(true);
    icon->setFixedSize(18, 18);
    line = new QLabel(outer);
    line->setFixedHeight(1);
    auto *grid = new QGridLayout(outer);
    grid->setContentsMargins(0, 6, 0, 4);
    grid->setVerticalSpacing(4);
    // Caption and line span both columns, so only the value shares its row with the icon.
    grid->addWidget(placeholder, 0, 0, 1, 2);
    grid->addWidget(value, 1, 0);
    grid->addWidget(icon, 1, 1);
    grid->addWidget(line, 2, 0, 1, 2);
    return outer;
}

} // namespace

CountryCurrencyCell::CountryCurrencyCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    countryOuterView = half(this, countryPlaceholder, countryText, countryDropdownImage, countryBottomLine);
    currencyOuterView = half(this, currencyPlaceholder, currencyText, currencyDropdownImage, currencyBottomLine);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(25, 4, 20, 4);
    row->setSpacing(20);
    row->addWidget(countryOuterView, 1);
    row->addWidget(currencyOuterView, 1);
    setMinimumHeight(70);
    // Must follow both half() calls: styling dereferences the pointers they fill.
    setUpViews();
}

void CountryCurrencyCell::setUpViews()
{
    for (QLabel *value : {countryText.data(), currencyText.data()})
        value->setFont(scaledFont(QStringLiteral("Montserrat-Light"), 16));
    for (QLabel *caption : {countryPlaceholder.data(), currencyPlaceholder.data()}) {
        caption->setFont(scaledFont(QStringLiteral("Montserrat-Light"), 14));
        kit::View::setTextColor(caption, QColor(0, 0, 0, 128));
    }
    for (QLabel *line : {countryBottomLine.data(), currencyBottomLine.data()}) {
        kit::View::setBackgroundColor(line, QColor(0, 0, 0, 13));
        line->clear();
    }
    // The lock is tinted grey as a template, while the arrow below keeps the colours of its image.
    kit::View::setTemplateImage(countryDropdownImage, bundleImage(QStringLiteral("lock")), QColor(170, 170, 170));
    currencyDropdownImage->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("smallDownArrow")))));
    // The icons never take touches: a tap reaches the half around them.
    countryDropdownImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    currencyDropdownImage->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace drovel
