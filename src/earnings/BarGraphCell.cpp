/*
 * Paints one graph column from values kept in layers; just the title and the value are labels.
 * resetBar gives a clean set of layers, drawGridLines and drawBar fill the paths and switch layers
 * on, and paintContent reads them back at each repaint. widthOfCell has to be set first, as both
 * drawing calls return without it. showValue belongs after drawBar, since it places the label by
 * the bar height stored there.
 */
#include "earnings/BarGraphCell.h"

#include "earnings/EarningModel.h"
#include "state/Constants.h"
#include "widgets/AttributedText.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/BasicAnimation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Layer.h"
#include "kit/ui/View.h"

#include <QPainter>
#include <QVBoxLayout>

namespace drovel {
namespace {

const QString attached = QStringLiteral("attached");
const QString bounds = QStringLiteral("bounds");
// Just the key the animation is filed under; what animateBar moves is the mask's position.
const QString growth = QStringLiteral("bounds.size.height");
constexpr double barDuration = 0.35;

double halfTen() { return constants::scaledToScreenWidth(10) / 2; }

bool isOn(const std::unique_ptr<kit::Layer> &layer) { return layer && layer->value(attached).toBool(); }

} // namespace

BarGraphCell::BarGraphCell(QWidget *parent) : QWidget(parent)
{
    daysButton = new QLabel(this);
    daysButton->setAlignment(Qt::AlignCenter);
    daysButton->setWordWrap(true);
    daysButton->setEnabled(false);
    daysButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    valueLabel = new QLabel(this);
    valueLabel->setTextFormat(Qt::PlainText);
    valueLabel->setAlignment(Qt::AlignCenter);
    valueLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // drawBar dereferences the layers without a check, so they must exist from the start. As a
    // virtual call in a constructor it runs this class's version, even when a subclass overrides
    // it.
    resetBar();
}

// Defined here, where kit::Layer is a complete type; the header only forward declares it, and
// unique_ptr needs the full type to delete.
BarGraphCell::~BarGraphCell() = default;

void BarGraphCell::resetBar()
{
    // Fresh layers and paths: nothing of an earlier day survives a reuse.
    drawPath = {};
    shadowPath = {};
    linePath = {};
    line = std::make_unique<kit::Layer>(this);
    outlineShape = std::make_unique<kit::Layer>(this);
    shadowShape = std::make_unique<kit::Layer>(this);
    filledShape = std::make_unique<kit::Layer>(this);
    shadowLayer = std::make_unique<kit::Layer>(this);
    update();
    daysButton->clear();
}

void BarGraphCell::setDayTitle(const QString &day, const QString &date, const QColor &color)
{
    QTextCharFormat dayStyle;
    dayStyle.setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), constants::scaledToScreenWidth(14)));
    dayStyle.setForeground(color);
    QTextCharFormat dateStyle;
    dateStyle.setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(10)));
    dateStyle.setForeground(color);
    AttributedText title(day + QStringLiteral("\n"), dayStyle);
    title.append(date, dateStyle);
    title.showIn(daysButton);
    daysButton->setAlignment(Qt::AlignCenter);
}

void BarGraphCell::drawBar(const QColor &fillColor, const QColor &shadowColor, int selectedIndex, double ratio,
                           double maxHeight, double bottomOffset)
{
    if (!widthOfCell)
        return;
    // A ratio of 0.5 with a maximum of 200 gives 100. In a cell 40 wide the bar starts at 5 and is
    // 30 wide, leaving an eighth free on either side.
    heightOfBar = ratio * maxHeight;
    const double w = *widthOfCell;
    const double top = height() - *heightOfBar - bottomOffset - halfTen();
    drawPath = QPainterPath();
    drawPath.addRoundedRect(QRectF(w / 8, top, w * 3 / 4, *heightOfBar), 2, 2);
    filledShape->setValue(QStringLiteral("fillColor"), fillColor);
    filledShape->setValue(attached, true);
    shadowPath = QPainterPath();
    // Same width as the bar but 4 further left and 2 higher, with a shared bottom edge, so it
    // sticks out at the left and top.
    shadowPath.addRoundedRect(QRectF(w / 8 - 4, top - 2, w * 3 / 4, *heightOfBar + 2), 2, 2);
    shadowLayer->setValue(QStringLiteral("shadowColor"), shadowColor);
    shadowLayer->setValue(QStringLiteral("shadowOpacity"), 0.2);
    shadowLayer->setValue(QStringLiteral("shadowRadius"), 2.0);
    shadowLayer->setValue(attached, true);
    // Only -1 attaches the masks and animates; with other indexes the bar shows whole at once.
    // Masks from an earlier draw stay attached until resetBar replaces them.
    if (selectedIndex == -1) {
        outlineShape->setValue(bounds, drawPath.boundingRect());
        outlineShape->setValue(attached, true);
        shadowShape->setValue(bounds, shadowPath.boundingRect());
        shadowShape->setValue(attached, true);
        animateBar();
    }
    update();
}

void BarGraphCell::animateBar()
{
    // The mask starts one bar height below its place, where it uncovers nothing of the bar, and
    // slides up to zero, so the bar seems to grow from the baseline. Both masks share one
    // animation and keep step.
    auto grow = std::make_shared<kit::BasicAnimation>(QStringLiteral("position"));
    grow->fromValue = QPointF(0, heightOfBar.value_or(0));
    grow->toValue = QPointF(0, 0);
    grow->duration = barDuration;
    grow->fillMode = kit::LayerAnimation::FillMode::forwards;
    grow->removedOnCompletion = false;
    outlineShape->addAnimation(grow, growth);
    shadowShape->addAnimation(grow, growth);
    QPointer<BarGraphCell> self(this);
    kit::Dispatch::mainAfter(barDuration, [self] {
        if (self && self->valueLabel)
            self->valueLabel->show();
    });
}

void BarGraphCell::showValue(float value, double bottomOffset)
{
    valueLabel->raise();
    valueLabel->setText(value == 0.0f ? QString() : shortestFloatText(value));
    // The bar's top lies half a scaled 10 above height plus offset, so this leaves the other half
    // as a gap between bar and text.
    valueLabelBottomOutlet = heightOfBar.value_or(0) + bottomOffset + constants::scaledToScreenWidth(10);
    kit::View::setTextColor(valueLabel, QColor(0, 0, 0, 178));
    valueLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), constants::scaledToScreenWidth(10)));
    placeValueLabel();
}

void BarGraphCell::drawGridLines(int index, double graphHeight)
{
    if (!widthOfCell)
        return;
    const double w = *widthOfCell;
    const double step = graphHeight / (noOfLines - 1);
    double y = height() - halfTen();
    for (int k = 1; k <= noOfLines; ++k) {
        // The step comes off before drawing, so no line falls on the baseline: five lines with a
        // graph height of 200 lie 50, 100, 150, 200 and 250 above it.
        y -= step;
        const double from = index == 0 ? w / 4 : 0;
        const double to = index == 6 ? w * 3 / 4 : w;
        linePath.moveTo(from, y);
        linePath.lineTo(to, y);
    }
    line->setValue(QStringLiteral("strokeColor"), QColor(0, 0, 0, 13));
    line->setValue(QStringLiteral("lineWidth"), 0.5);
    line->setValue(attached, true);
    update();
}

std::optional<QRectF> BarGraphCell::presentedMask(const kit::Layer &mask) const
{
    if (!mask.value(attached).toBool())
        return std::nullopt;
    const QPointF shift = mask.presentedPosition();
    return mask.value(bounds).toRectF().translated(shift);
}

void BarGraphCell::paintContent(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The grid lies under everything else.
    if (isOn(line)) {
        QPen pen(line->value(QStringLiteral("strokeColor")).value<QColor>(), line->value(QStringLiteral("lineWidth")).toDouble());
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(linePath, pen);
    }
    if (isOn(filledShape)) {
        painter.save();
        if (const auto mask = presentedMask(*outlineShape))
            painter.setClipRect(*mask);
        painter.fillPath(drawPath, filledShape->value(QStringLiteral("fillColor")).value<QColor>());
        painter.restore();
    }
    if (isOn(shadowLayer)) {
        painter.save();
        // Widened by the shadow's radius of 2 so that the mask does not cut off the soft edge.
        if (const auto mask = presentedMask(*shadowShape))
            painter.setClipRect(mask->adjusted(-2, -2, 2, 2));
        QColor shadow = shadowLayer->value(QStringLiteral("shadowColor")).value<QColor>();
        const double opacity = shadowLayer->value(QStringLiteral("shadowOpacity")).toDouble();
        const double radius = shadowLayer->value(QStringLiteral("shadowRadius")).toDouble();
        // A soft edge: rings fading out over the shadow's radius.
        for (double r = radius; r > 0; r -= 0.5) {
            // With opacity 0.2 and radius 2, the outermost ring gets 0.02 and the innermost 0.08;
            // the added 0.5 keeps the outermost above zero. The rings overlap, so the shadow is
            // darkest along the path itself.
            shadow.setAlphaF(float(opacity * (1 - r / (radius + 0.5)) / 2));
            QPen pen(shadow, r * 2);
            painter.strokePath(shadowPath, pen);
        }
        painter.restore();
    }
}

void BarGraphCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintContent(painter);
}

void BarGraphCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int titleHeight = int(height() / 6.0);
    daysButton->setGeometry(0, height() - titleHeight, width(), titleHeight);
    placeValueLabel();
}

void BarGraphCell::placeValueLabel()
{
    // Measured up from the bottom edge, so it has to be redone whenever the height, the text or
    // the outlet changes.
    const int labelHeight = valueLabel->sizeHint().height();
    valueLabel->setGeometry(0, int(height() - valueLabelBottomOutlet - labelHeight), width(), labelHeight);
}

rupeesScaleCollectionCell::rupeesScaleCollectionCell(QWidget *parent) : QWidget(parent)
{
    rupeeLabel = new QLabel(this);
    rupeeLabel->setTextFormat(Qt::PlainText);
    rupeeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addWidget(rupeeLabel);
}

} // namespace drovel
