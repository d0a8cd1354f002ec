/*
 * Draws a row of step circles joined by a line, with texts above, below and inside them. Setters
 * store a value and request a pass; the pass, run at the next paint or by displayIfNeeded,
 * computes the centres, fills the shape layers, asks the delegate for texts and moves the mask.
 * paintEvent then walks m_order from bottom to top. The progress layer is laid out for the full
 * row and clipped by the mask, so progress is animated by moving the mask's centre alone.
 */
#include "widgets/FlexibleSteppedProgressBar.h"

#include "state/Constants.h"

#include "kit/core/Clock.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace drovel {
namespace {
constexpr double twoPi = 2 * M_PI;

// Adds a clockwise arc in screen angles (0 towards +x, growing clockwise), joined to the path by a
// straight line from the current point, as the platform's arcs are.
void addArc(QPainterPath &path, QPointF c, double r, double start, double end)
{
    // An end before the start wraps round clockwise: from pi + 0.2 to -0.2 the sweep is -3.54,
    // which becomes 2.74, the upper arc between two joints. More than a full turn is cut to one.
    double sweep = end - start;
    if (sweep < 0)
        sweep = std::fmod(sweep, twoPi) + twoPi;
    sweep = std::min(sweep, twoPi);
    const QPointF from(c.x() + r * std::cos(start), c.y() + r * std::sin(start));
    if (path.elementCount() == 0)
        path.moveTo(from);
    else
        path.lineTo(from);
    // Qt measures angles counter-clockwise in degrees, so both are negated: a start of pi/2, which
    // points down on screen, becomes -90.
    path.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), -start * 180 / M_PI, -sweep * 180 / M_PI);
}

QPainterPath circle(QPointF p, double r)
{
    QPainterPath path;
    // A radius of zero or less gives an empty path, which paintEvent skips.
    if (r > 0)
        path.addRoundedRect(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r), r, r);
    return path;
}

// The ease-in-ease-out timing curve, control points (0.42, 0) and (0.58, 1).
double easeInEaseOut(double x)
{
    // One coordinate of a cubic curve whose end points are fixed at 0 and 1; p1 and p2 are that
    // coordinate of the two control points.
    const auto bezier = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // The curve gives x and y by t, so t is first found for the wanted x by halving the interval.
    // This works because x grows steadily with t, and 40 halvings leave an error of about 1e-12.
    // An x of 0.5 gives t 0.5 and returns 0.5.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        (bezier(t, 0.42, 0.58) < x ? lo : hi) = t;
    }
    return bezier(t, 0, 1);
}

double fontSize(const QFont &font)
{
    // pixelSize is -1 for a font set in points, so the point size stands in for it.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

QFont sized(QFont font, double size)
{
    // Qt refuses a pixel size of zero or less, hence the minimum of 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

// The text's typographic size, rounded up.
QSizeF fitted(const QString &text, const QFont &font)
{
    const QFontMetricsF m(font);
    return {std::ceil(m.horizontalAdvance(text)), std::ceil(m.ascent() + m.descent())};
}

QFont defaultStepFont()
{
    return kit::Fonts::font(QStringLiteral("HelveticaNeue-Medium"), 14);
}

QFont defaultCenterFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(15);
    f.setBold(true);
    return f;
}
} // namespace

std::optional<FlexibleSteppedProgressBarTextLocation> textLocationFromRaw(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return FlexibleSteppedProgressBarTextLocation(raw);
}

FlexibleSteppedProgressBar::FlexibleSteppedProgressBar(QWidget *parent) : QWidget(parent)
{
    const QColor theme = colors::themeColor();
    m_selectOuterColor = theme;
    currentSelectedCenterColor = theme;
    m_selectedBackgoundColor = theme;
    // commonInit's defaults.
    currentSelectedTextColor = m_selectedBackgoundColor;
    lastStateCenterColor = m_backgroundShapeColor;
    m_stepTextColor = QColor(142, 142, 147); // the system grey
    selectedOuterCircleStrokeColor = m_selectedBackgoundColor;
    lastStateOuterCircleStrokeColor = m_selectedBackgoundColor;
    m_stepTextFont = defaultStepFont();
    m_centerLayerTextFont = defaultCenterFont();
    centerLayerTextColor = m_stepTextColor;
    // The bar takes taps and drags and does nothing with them: its owner sets the selection.
    new kit::TapGestureRecognizer(this, [](kit::GestureRecognizer &) {});
    new kit::PanGestureRecognizer(this, [](kit::GestureRecognizer &) {});
    // The list runs from the bottom layer to the top one. The two last-state layers join it only
    // when setUseLastState turns them on.
    for (Layer l : {Layer::clearCenters, Layer::background, Layer::progress, Layer::clearSelection,
                    Layer::selectionCenter, Layer::selection, Layer::roadToSelection})
        m_order.push_back({Kind::shape, int(l)});
    setAttribute(Qt::WA_TranslucentBackground);
}

FlexibleSteppedProgressBar::~FlexibleSteppedProgressBar()
{
    // The repeating timer would otherwise go on firing after the bar is gone.
    if (m_frames)
        m_frames->invalidate();
}

std::optional<FlexibleSteppedProgressBar::TextLayer> FlexibleSteppedProgressBar::find(const QMap<int, TextLayer> &layers,
                                                                                      int index)
{
    const auto it = layers.find(index);
    if (it == layers.end())
        return std::nullopt;
    return *it;
}

void FlexibleSteppedProgressBar::setNeedsDisplay()
{
    // A value changed by the pass itself (or by the delegate during it) is drawn by that pass or the
    // next one asked for from outside; it never asks for another pass, so passes cannot cycle.
    if (m_drawing)
        return;
    m_needsDisplay = true;
    update();
}

// The generated setters check nothing; out-of-range sizes are dealt with by the effective… methods
// when the pass runs. Several setters in a row cost one pass, since they only raise the flag.
#define DROVEL_REDRAWING_SETTER(Setter, Type, member) \
    void FlexibleSteppedProgressBar::Setter(Type v)    \
    {                                                  \
        member = std::move(v);                         \
        setNeedsDisplay();                             \
    }
DROVEL_REDRAWING_SETTER(setNumberOfPoints, int, m_numberOfPoints)
DROVEL_REDRAWING_SETTER(setSelectOuterColor, const QColor &, m_selectOuterColor)
DROVEL_REDRAWING_SETTER(setCompletedTillIndex, int, m_completedTillIndex)
DROVEL_REDRAWING_SETTER(setLineHeight, double, m_lineHeight)
DROVEL_REDRAWING_SETTER(setSelectedOuterCircleLineWidth, double, m_selectedOuterCircleLineWidth)
DROVEL_REDRAWING_SETTER(setLastStateOuterCircleLineWidth, double, m_lastStateOuterCircleLineWidth)
DROVEL_REDRAWING_SETTER(setTextDistance, double, m_textDistance)
DROVEL_REDRAWING_SETTER(setRadius, double, m_radius)
DROVEL_REDRAWING_SETTER(setProgressLineHeight, double, m_progressLineHeight)
DROVEL_REDRAWING_SETTER(setDisplayStepText, bool, m_displayStepText)
DROVEL_REDRAWING_SETTER(setStepTextFont, std::optional<QFont>, m_stepTextFont)
DROVEL_REDRAWING_SETTER(setStepTextColor, std::optional<QColor>, m_stepTextColor)
DROVEL_REDRAWING_SETTER(setCenterLayerTextFont, std::optional<QFont>, m_centerLayerTextFont)
DROVEL_REDRAWING_SETTER(setBackgroundShapeColor, const QColor &, m_backgroundShapeColor)
DROVEL_REDRAWING_SETTER(setSelectedBackgoundColor, const QColor &, m_selectedBackgoundColor)
#undef DROVEL_REDRAWING_SETTER

void FlexibleSteppedProgressBar::setCurrentIndex(int index)
{
    // The delegate is told before the change and can still read the old index. It is called even
    // when the index stays the same.
    if (delegate)
        delegate->willSelectItemAtIndex(*this, index);
    m_currentIndex = index;
    setNeedsDisplay();
}

void FlexibleSteppedProgressBar::setProgressRadius(double v)
{
    // The mask's corner radius follows it; the mask here is a path, so only the pass uses it.
    m_progressRadius = v;
    setNeedsDisplay();
}

void FlexibleSteppedProgressBar::setUseLastState(bool on)
{
    m_useLastState = on;
    // The centre is raised after its ring so that it lies on top. The next pass raises the texts
    // above both.
    if (on) {
        bringToTop({Kind::shape, int(Layer::lastState)});
        bringToTop({Kind::shape, int(Layer::lastStateCenter)});
    }
    setNeedsDisplay();
}

void FlexibleSteppedProgressBar::bringToTop(Entry entry)
{
    // Removing first keeps an entry in the list at most once; one not yet listed is simply added.
    std::erase(m_order, entry);
    m_order.push_back(entry);
}

// Zero means not set, and a radius beyond half the height is ignored as well. At a height of 40,
// 15 stays 15, while 0 and 25 both give 20.
double FlexibleSteppedProgressBar::effectiveRadius() const
{
    const double half = height() / 2.0;
    return m_radius != 0 && m_radius <= half ? m_radius : half;
}

double FlexibleSteppedProgressBar::effectiveProgressRadius() const
{
    const double half = height() / 2.0;
    return m_progressRadius != 0 && m_progressRadius <= half ? m_progressRadius : half;
}

double FlexibleSteppedProgressBar::effectiveLineHeight() const
{
    // The fallback is 0.4 of the height, so 16 for a bar 40 high.
    return m_lineHeight != 0 && m_lineHeight <= height() ? m_lineHeight : 0.4 * height();
}

// The progress line is never thicker than the background line: with a line of 16, both 0 and 20
// give 16.
double FlexibleSteppedProgressBar::effectiveProgressLineHeight() const
{
    const double line = effectiveLineHeight();
    return m_progressLineHeight != 0 && m_progressLineHeight <= line ? m_progressLineHeight : line;
}

// Traces circles and connecting lines as one outline, along the upper edge from left to right and
// back along the lower edge. The arcs stop short of the horizontal by the angle a, which leaves
// the openings where the line enters.
QPainterPath FlexibleSteppedProgressBar::shapePath(const std::vector<QPointF> &centres, double r, double h)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int n = int(centres.size());
    if (n == 0 || !(r > 0))
        return path;
    // Half the line's height taken as an arc length: h 16 and r 20 give 0.4 radians, where the
    // circle is 7.8 above its centre, close to the line's 8.
    const double a = (h / 2) / r;
    // The free space between neighbouring circles: centres 20 and 120 with r 20 leave 60. Two
    // points use 0; the line then ends at the first circle's edge and addArc's joining line covers
    // the rest.
    const double gap = n >= 3 ? (centres[1].x() - centres[0].x()) - 2 * r : 0;
    double c = centres[0].x();
    for (int i = 0; i < n; ++i) {
        const QPointF p = centres[size_t(i)];
        addArc(path, p, r, i == 0 ? M_PI : M_PI + a, i == n - 1 ? 0 : -a);
        if (i < n - 1) {
            path.lineTo(c + gap + r, p.y() - h / 2);
            c += gap + 2 * r;
        }
    }
    // With three or more points c now holds the last centre, and the same steps are taken
    // backwards.
    for (int i = n - 1; i >= 0; --i) {
        const QPointF p = centres[size_t(i)];
        addArc(path, p, r, i == n - 1 ? 0 : a, i == 0 ? M_PI : M_PI - a);
        if (i > 0) {
            path.lineTo(c - gap - r, p.y() + h / 2);
            c -= gap + 2 * r;
        }
    }
    return path;
}

// Covers everything left of the step's circle, the circle included, and cuts the line beyond it.
// With a radius of 20 and a line of 16 the straight edge stands 18.4 right of the centre, and the
// arc bulges to 20 where the line leaves the circle.
QPainterPath FlexibleSteppedProgressBar::maskPathFor(QPointF p) const
{
    QPainterPath path;
    const double pr = effectiveProgressRadius();
    if (!(pr > 0))
        return path;
    const double plh = effectiveProgressLineHeight();
    const double a = (plh / 2) / pr;
    const double xo = std::cos(a) * pr;
    path.moveTo(0, 0);
    path.lineTo(p.x() + xo, 0);
    path.lineTo(p.x() + xo, p.y() - plh);
    addArc(path, p, pr, -a, a);
    path.lineTo(p.x() + xo, height());
    path.lineTo(0, height());
    path.closeSubpath();
    return path;
}

void FlexibleSteppedProgressBar::displayIfNeeded()
{
    if (m_needsDisplay)
        drawingPass();
}

// The order matters: the centres feed the shapes, texts and mask, and updateMask still needs the
// old m_previousIndex to time its animation. While m_drawing is set, setters store values without
// requesting another pass.
void FlexibleSteppedProgressBar::drawingPass()
{
    m_needsDisplay = false;
    m_drawing = true;
    // Without a separate last state, progress simply reaches the current step.
    if (!m_useLastState)
        m_completedTillIndex = m_currentIndex;

    const int n = std::max(0, m_numberOfPoints);
    // The larger radius insets both ends so that the outer circles fit. A width of 340 with k 20
    // and 4 points gives steps of 100 and centres at 20, 120, 220 and 320.
    const double k = std::max(effectiveRadius(), effectiveProgressRadius());
    m_centerPoints.clear();
    for (int i = 0; i < n; ++i) {
        // A single point would divide by zero; it gets no step and sits at the left end.
        const double step = n > 1 ? (width() - 2 * k) / (n - 1) : 0;
        m_centerPoints.emplace_back(k + i * step, height() / 2.0);
    }
    QPointer<FlexibleSteppedProgressBar> alive(this);
    layOutShapes();
    layOutTexts(); // asks the delegate
    // The delegate may have deleted the bar, after which no member may be touched.
    if (!alive)
        return;
    updateMask();
    m_previousIndex = m_currentIndex;
    m_drawing = false;
}

void FlexibleSteppedProgressBar::layOutShapes()
{
    const auto &c = m_centerPoints;
    const int n = int(c.size());
    const auto point = [&](int i) -> std::optional<QPointF> {
        if (i < 0 || i >= n)
            return std::nullopt;
        return c[size_t(i)];
    };
    const double r = effectiveRadius(), pr = effectiveProgressRadius();
    const double k = std::max(r, pr);
    const QColor clear = Qt::transparent;
    const auto set = [this](Layer l, QPainterPath path, QColor fill, std::optional<QColor> stroke = {}, double width = 1) {
        m_layers[int(l)] = {std::move(path), fill, stroke, width};
    };
    set(Layer::clearCenters,
        shapePath(c, k + std::max(m_selectedOuterCircleLineWidth, m_lastStateOuterCircleLineWidth), effectiveLineHeight()),
        viewBackgroundColor);
    set(Layer::background, shapePath(c, r, effectiveLineHeight()), m_backgroundShapeColor);
    set(Layer::progress, shapePath(c, pr, effectiveProgressLineHeight()), m_selectedBackgoundColor);

    // An index outside the points draws nothing there.
    const auto current = point(m_currentIndex);
    const QColor ringColor = selectedOuterCircleStrokeColor.value_or(m_selectedBackgoundColor);
    set(Layer::clearSelection, current ? circle(*current, std::max(pr, pr + m_selectedOuterCircleLineWidth)) : QPainterPath(),
        viewBackgroundColor);
    set(Layer::selection, current ? circle(*current, r) : QPainterPath(), m_selectOuterColor);
    // With a last state in use the ring moves out by its own width: radius 20 and width 3 give 23.
    const double ringRadius = m_useLastState ? pr + m_selectedOuterCircleLineWidth : pr;
    set(Layer::selectionCenter, current ? circle(*current, ringRadius) : QPainterPath(), clear, ringColor,
        m_selectedOuterCircleLineWidth);

    const auto completed = point(m_completedTillIndex);
    if (m_useLastState && completed) {
        QPainterPath ring;
        // addArc cuts the two turns asked for here to one full circle.
        addArc(ring, *completed, pr + m_lastStateOuterCircleLineWidth, 0, 4 * M_PI);
        set(Layer::lastState, ring, viewBackgroundColor,
            lastStateOuterCircleStrokeColor.value_or(m_selectedBackgoundColor), m_lastStateOuterCircleLineWidth);
        set(Layer::lastStateCenter, circle(*completed, r), lastStateCenterColor.value_or(m_backgroundShapeColor));
    }
    // The first step has no predecessor, so no road is laid for it.
    const auto prev = point(m_currentIndex - 1);
    if (m_useLastState && current && prev) {
        QPainterPath road;
        // The property values here, not the effective ones.
        road.moveTo(prev->x() + m_progressRadius + m_selectedOuterCircleLineWidth, prev->y());
        road.lineTo(current->x() - m_progressRadius - r, current->y());
        set(Layer::roadToSelection, road, clear, m_selectedBackgoundColor, m_progressLineHeight);
    }
}

void FlexibleSteppedProgressBar::layOutTexts()
{
    QPointer<FlexibleSteppedProgressBar> alive(this);
    const QFont stepFont = m_stepTextFont.value_or(defaultStepFont());
    const double stepSize = fontSize(stepFont);
    const double pr = effectiveProgressRadius();
    const auto text = [&](int i, FlexibleSteppedProgressBarTextLocation where) {
        std::optional<QString> given;
        if (delegate)
            given = delegate->textAtIndex(*this, i, where);
        // The index itself, counted from 0, stands in when there is no delegate or it gives
        // nothing. An empty text from the delegate is kept as empty.
        return given.value_or(QString::number(i));
    };
    const int n = int(m_centerPoints.size());
    for (int pass = 0; pass < 2; ++pass) {
        const bool top = pass == 0;
        // The face the screens use; the size stays that of the step font.
        const QFont face = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(top ? 14 : 12));
        auto &layers = top ? m_topTexts : m_bottomTexts;
        for (int i = 0; i < n; ++i) {
            const QString s = text(i, top ? FlexibleSteppedProgressBarTextLocation::top : FlexibleSteppedProgressBarTextLocation::bottom);
            // Checked after each question to the delegate, which may delete the bar or change the
            // points while answering.
            if (!alive || i >= int(m_centerPoints.size()))
                return;
            TextLayer &layer = layers[i];
            layer.text = s;
            layer.font = sized(face, stepSize);
            layer.color = Qt::black;
            const QSizeF size = fitted(s, layer.font);
            const QPointF p = m_centerPoints[size_t(i)];
            // Texts are centred this far from the circle's centre: a radius of 20 and a distance
            // of 10 put the upper one 30 above it.
            const double dy = top ? -pr - m_textDistance : pr + m_textDistance;
            layer.frame = QRectF(p.x() - size.width() / 2, p.y() - size.height() / 2 + dy, size.width(), size.height());
            bringToTop({top ? Kind::top : Kind::bottom, i});
        }
    }
    const QFont centerFont = m_centerLayerTextFont.value_or(defaultCenterFont());
    for (int i = 0; i < n; ++i) {
        TextLayer &layer = m_centerTexts[i];
        layer.font = sized(centerFont, fontSize(centerFont));
        // Steps after the current one get a transparent mark, which paintEvent skips.
        layer.color = i <= m_currentIndex ? QColor(Qt::white) : QColor(Qt::transparent);
        QSizeF size = layer.frame.size();
        if (isTask) {
            layer.text = QString(QChar(0x2713));
            size = fitted(layer.text, layer.font);
        }
        const QPointF p = m_centerPoints[size_t(i)];
        layer.frame = QRectF(p.x() - size.width() / 2 - 1, p.y() - size.height() / 2 - 2, size.width(), size.height());
        // The centre texts are raised last and so end up above the shapes and the other texts.
        bringToTop({Kind::center, i});
    }
}

// Works out the position from the clock rather than from counted frames, so late or dropped frames
// do not lengthen the animation.
std::optional<QPointF> FlexibleSteppedProgressBar::presentedMaskCentre() const
{
    if (!m_maskAnimation)
        return m_maskCentre;
    const auto &anim = *m_maskAnimation;
    const double elapsed = kit::Clock::nowSeconds() - anim.beganAt;
    if (anim.duration <= 0 || elapsed >= anim.duration)
        return anim.to;
    const double f = easeInEaseOut(std::clamp(elapsed / anim.duration, 0.0, 1.0));
    // From no mask the fill grows out of the left edge.
    const double pr = effectiveProgressRadius();
    // Starting at -xo - pr keeps the whole mask off the bar at first: with a radius of 20 and a
    // line of 16 the centre is at -38.4 and the arc reaches only -18.4. The lower bound avoids
    // dividing by a zero radius.
    const double xo = std::cos((effectiveProgressLineHeight() / 2) / std::max(pr, 1e-9)) * pr;
    const QPointF from = anim.from.value_or(QPointF(-xo - pr, anim.to.y()));
    return from + (anim.to - from) * f;
}

QPainterPath FlexibleSteppedProgressBar::presentedMaskPath() const
{
    const auto centre = presentedMaskCentre();
    return centre ? maskPathFor(*centre) : QPainterPath();
}

void FlexibleSteppedProgressBar::updateMask()
{
    // An index outside the points leaves the previous mask in place.
    if (m_completedTillIndex < 0 || m_completedTillIndex >= int(m_centerPoints.size()))
        return;
    const QPointF target = m_centerPoints[size_t(m_completedTillIndex)];
    // Read before the animation is replaced: a change made halfway then continues from the
    // position on screen instead of jumping.
    const std::optional<QPointF> from = presentedMaskCentre();
    m_maskCentre = target;
    m_maskPath = maskPathFor(target);
    // Time grows with the distance, so going from step 1 to step 3 takes two step durations. No
    // distance gives 0, and the mask goes straight to its target.
    m_maskAnimation = MaskAnimation{stepAnimationDuration * std::abs(m_completedTillIndex - m_previousIndex),
                                    kit::Clock::nowSeconds(), from, target};
    if (m_frames)
        m_frames->invalidate();
    if (m_maskAnimation->duration <= 0)
        return;
    QPointer<FlexibleSteppedProgressBar> self(this);
    const double endsAt = m_maskAnimation->beganAt + m_maskAnimation->duration;
    // The timer only asks for repaints and leaves m_needsDisplay alone, so a frame moves the mask
    // without a new layout pass. It also repaints once when the time is up, to show the final
    // position.
    m_frames = kit::Timer::scheduled(1.0 / 60, true, [self, endsAt](kit::Timer &t) {
        if (!self || kit::Clock::nowSeconds() >= endsAt)
            t.invalidate();
        if (self)
            self->update();
    });
}

void FlexibleSteppedProgressBar::resizeEvent(QResizeEvent *)
{
    // Centres, fallback radii and line heights all derive from the size, so a repaint alone would
    // not do.
    setNeedsDisplay();
}

void FlexibleSteppedProgressBar::paintEvent(QPaintEvent *)
{
    // Comes first because the loop below reads the layers, texts and order that the pass writes.
    displayIfNeeded();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath mask = presentedMaskPath();
    for (const Entry &e : m_order) {
        if (e.kind != Kind::shape) {
            const auto &layers = e.kind == Kind::top ? m_topTexts : e.kind == Kind::bottom ? m_bottomTexts : m_centerTexts;
            const auto it = layers.find(e.index);
            if (it == layers.end() || it->color.alpha() == 0)
                continue;
            p.setFont(it->font);
            p.setPen(it->color);
            p.drawText(it->frame, Qt::AlignCenter | Qt::TextDontClip, it->text);
            continue;
        }
        const ShapeLayer &l = m_layers[e.index];
        if (l.path.isEmpty())
            continue;
        // Saving and restoring keeps the progress layer's clip from cutting the layers drawn after
        // it.
        p.save();
        if (Layer(e.index) == Layer::progress)
            p.setClipPath(mask);
        if (l.fill.alpha() > 0)
            p.fillPath(l.path, l.fill);
        if (l.stroke && l.lineWidth > 0)
            p.strokePath(l.path, QPen(*l.stroke, l.lineWidth));
        p.restore();
    }
}

} // namespace drovel
