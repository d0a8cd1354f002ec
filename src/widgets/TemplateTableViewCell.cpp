/*
 * Lays out one picker row and works out how tall it must be. The static height calculation and the
 * live label take their font and side margins from the same two helpers, so a row given the
 * computed height at the same width measures the text as the label wraps it.
 */
#include "widgets/TemplateTableViewCell.h"

#include "state/Constants.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QFontMetrics>
#include <QLabel>
#include <cmath>

namespace drovel {
namespace {
QFont labelFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16));
}

int horizontalMargin()
{
    return int(std::lround(constants::scaledToScreenWidth(16)));
}

constexpr int verticalMargin = 12;
constexpr int minimumRowHeight = 44;
} // namespace

TemplateTableViewCell::TemplateTableViewCell(QWidget *parent) : QWidget(parent)
{
    templateLabel = new QLabel(this);
    awakeFromNib();
}

void TemplateTableViewCell::awakeFromNib()
{
    templateLabel->setWordWrap(true);
    templateLabel->setFont(labelFont());
    kit::View::setTextColor(templateLabel, Qt::black);
}

int TemplateTableViewCell::heightFor(const QString &text, int width)
{
    const int textWidth = std::max(1, width - 2 * horizontalMargin());
    const QRect bounds = QFontMetrics(labelFont()).boundingRect(QRect(0, 0, textWidth, 100000),
                                                                Qt::TextWordWrap | Qt::AlignLeft, text);
    // Text 20 pixels high gives 20 + 24 = 44, exactly the minimum; two lines of 20 give 64.
    return std::max(minimumRowHeight, bounds.height() + 2 * verticalMargin);
}

void TemplateTableViewCell::resizeEvent(QResizeEvent *)
{
    const int margin = horizontalMargin();
    templateLabel->setGeometry(margin, 0, std::max(0, width() - 2 * margin), height());
}

} // namespace drovel
