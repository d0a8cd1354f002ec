/*
 * Shows one line of text that scrolls when it is too wide. A hidden inner label holds and measures
 * the text, a layer animates its position, and an optional mask layer animates the edge fade;
 * painting combines what the layers currently present. Most changes go through updateAndScroll,
 * which sends the text home, takes a fresh layout from MarqueeGeometry and may begin a scroll. A
 * finished cycle starts the next through the stored completion block, so stopping means removing
 * the animations and clearing that block.
 */
#include "widgets/MarqueeLabel.h"

#include "util/NotificationNames.h"

#include "kit/ui/Application.h"
#include "kit/ui/BasicAnimation.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/KeyframeAnimation.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Transaction.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace drovel {
namespace {
const QString position = QStringLiteral("position");
const QString colors = QStringLiteral("colors");
const QString locations = QStringLiteral("locations");
const QString bounds = QStringLiteral("bounds");
// Both this key and the next hold animations of the colours property. Separate keys let a scroll
// take away the setup fade before adding its own.
const QString setupFade = QStringLiteral("setupFade");
const QString gradient = QStringLiteral("gradient");

// Marks the colour change that follows a new layout, apart from a cycle's fade.
class GradientSetupAnimation : public kit::BasicAnimation {
public:
    using kit::BasicAnimation::BasicAnimation;
};

QVariantList toVariants(const QList<QColor> &list)
{
    QVariantList out;
    for (const QColor &c : list)
        out.append(c);
    return out;
}

// Anything but a list made up of colours gives no value, so callers can treat an unset mask
// property as absent.
std::optional<QList<QColor>> toColors(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QColor> out;
    for (const QVariant &v : value.toList()) {
        if (v.typeId() != QMetaType::QColor)
            return std::nullopt;
        out.append(v.value<QColor>());
    }
    return out;
}
} // namespace

MarqueeLabel::MarqueeLabel(QWidget *parent) : QLabel(parent)
{
    setup();
}

MarqueeLabel::MarqueeLabel(const QRect &frame, SpeedLimit speed, double fadeLength, QWidget *parent)
    : QLabel(parent)
{
    // The geometry comes first because setup sizes the inner label from it.
    setGeometry(frame);
    m_speed = speed;
    // Beyond half the width the fades of the two edges would overlap.
    m_fadeLength = std::min(fadeLength, frame.width() / 2.0);
    setup();
}

MarqueeLabel::~MarqueeLabel() = default;

void MarqueeLabel::setup()
{
    m_sublabel = new QLabel(this);
    m_sublabel->setGeometry(rect());
    // The outer label paints the inner one's text where its layer presents it.
    m_sublabel->hide();
    m_sublabelLayer.setPosition(m_sublabel->pos());
    setWordWrap(false);

    observeController(notificationName::marqueeViewControllerRestart, [this] { restartLabel(); });
    observeController(notificationName::marqueeShouldLabelize, [this] { setLabelize(true); });
    observeController(notificationName::marqueeShouldAnimate, [this] { setLabelize(false); });
    auto &center = kit::NotificationCenter::defaultCenter();
    // Going to the background stops the motion and drops the completion block, so returning has to
    // start a scroll afresh.
    center.addObserver(this, kit::Application::didBecomeActiveNotification, [this](const kit::Notification &) {
        restartLabel();
    });
    center.addObserver(this, kit::Application::didEnterBackgroundNotification, [this](const kit::Notification &) {
        shutdownLabel();
    });
}

void MarqueeLabel::observeController(const QString &name, std::function<void()> action)
{
    kit::NotificationCenter::defaultCenter().addObserver(this, name, [this, action](const kit::Notification &n) {
        // The notice reaches every label, and each compares the named controller with the one
        // owning it at that moment. A label on another screen ignores it.
        auto *controller = qobject_cast<kit::ViewController *>(n.userInfo.value(QStringLiteral("controller")).value<QObject *>());
        if (controller && controller == kit::ViewController::owning(this))
            action();
    });
}

// Properties --------------------------------------------------------------------------------------

void MarqueeLabel::setType(MarqueeType type)
{
    // An equal value must not send a running scroll home; the other setters that end in
    // updateAndScroll have the same guard.
    if (type == m_type)
        return;
    m_type = type;
    updateAndScroll(true);
}

void MarqueeLabel::setLabelize(bool labelize)
{
    if (labelize == m_labelize)
        return;
    m_labelize = labelize;
    updateAndScroll(true);
}

void MarqueeLabel::setHoldScrolling(bool hold)
{
    // Holding does not cut off a scroll under way: the completion block sees the flag and starts
    // no further cycle. Releasing begins a scroll only when the text is at rest and may move by
    // itself.
    const bool released = m_holdScrolling && !hold;
    m_holdScrolling = hold;
    if (released && !awayFromHome() && !m_labelize && !m_tapToScroll && labelShouldScroll())
        beginScroll();
}

void MarqueeLabel::setTapToScroll(bool tap)
{
    if (tap == m_tapToScroll)
        return;
    m_tapToScroll = tap;
    if (tap) {
        m_tap = new kit::TapGestureRecognizer(this, [this](kit::GestureRecognizer &g) {
            if (g.state() == kit::GestureRecognizer::State::ended)
                labelWasTapped();
        });
    } else {
        delete m_tap.data();
    }
    // Without tapping, clicks pass through to whatever lies beneath the label.
    setAttribute(Qt::WA_TransparentForMouseEvents, !tap);
}

void MarqueeLabel::setSpeed(SpeedLimit speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    updateAndScroll(true);
}

void MarqueeLabel::setLeadingBuffer(double points)
{
    if (points == m_leadingBuffer)
        return;
    m_leadingBuffer = points;
    updateAndScroll(true);
}

void MarqueeLabel::setTrailingBuffer(double points)
{
    if (points == m_trailingBuffer)
        return;
    m_trailingBuffer = points;
    updateAndScroll(true);
}

void MarqueeLabel::setFadeLength(double points)
{
    if (points == m_fadeLength)
        return;
    m_fadeLength = points;
    applyGradientMask(points, true);
    updateAndScroll(true);
}

QString MarqueeLabel::text() const
{
    // The inner label is the source of the text, since the outer copy is set later than the
    // layout.
    return m_sublabel->text();
}

void MarqueeLabel::setText(const QString &text)
{
    if (text == m_sublabel->text())
        return;
    // The inner text changes first because updateAndScroll measures it.
    m_sublabel->setText(text);
    updateAndScroll(true);
    // This copy is never drawn, as paintEvent replaces the label's own painting.
    QLabel::setText(m_sublabel->text());
}

QSize MarqueeLabel::sizeHint() const
{
    const QSize inner = m_sublabel->sizeHint();
    // Asks for the room at which labelShouldScroll says no: the text plus the leading buffer, 7.5
    // being rounded up to 8.
    return {inner.width() + int(std::ceil(m_leadingBuffer)), inner.height()};
}

// Layout ------------------------------------------------------------------------------------------

MarqueeGeometry MarqueeLabel::geometry() const
{
    // Collected anew on each call, so the numbers match the current size and settings.
    MarqueeGeometry g;
    g.type = m_type;
    g.bounds = size();
    g.hasText = !m_sublabel->text().isEmpty();
    g.textWidth = m_sublabel->sizeHint().width();
    g.leadingBuffer = m_leadingBuffer;
    g.trailingBuffer = m_trailingBuffer;
    g.fadeLength = m_fadeLength;
    g.speed = m_speed;
    g.animationCurve = m_animationCurve;
    g.labelize = m_labelize;
    return g;
}

bool MarqueeLabel::labelShouldScroll() const
{
    return geometry().labelShouldScroll();
}

bool MarqueeLabel::hasWindow() const
{
    // Layout, the start of a scroll and its repetition all depend on this, so a label out of sight
    // does no work.
    return parentWidget() && window()->isVisible();
}

void MarqueeLabel::returnHome()
{
    if (m_mask)
        m_mask->removeAllAnimations();
    m_sublabelLayer.removeAllAnimations();
    // A completion arriving after this finds no block and cannot start another cycle.
    m_scrollCompletionBlock = nullptr;
}

void MarqueeLabel::setSublabelFrame(const QRectF &frame)
{
    // The widget takes whole pixels that enclose the frame, while the layer keeps the exact
    // corner. The inner label may have a new size, so its cached picture is no longer valid.
    m_sublabel->setGeometry(frame.toAlignedRect());
    m_sublabelLayer.setPosition(frame.topLeft());
    m_textImageValid = false;
    update();
}

void MarqueeLabel::updateAndScroll(bool shouldBeginScroll)
{
    // Skipping is harmless while hidden, because the Show event comes back here.
    if (!hasWindow())
        return;
    updateGeometry();
    // Old animations go before the new layout is stored, as their positions belong to the old
    // frame.
    returnHome();
    const MarqueeGeometry g = geometry();
    const MarqueeGeometry::Layout layout = g.layout();
    // Text that fits gets back the label's own alignment and loses its mask, so it is painted
    // without a fade.
    if (!layout.scrolls) {
        m_sublabel->setAlignment(alignment());
        m_homeLabelFrame = layout.homeLabelFrame;
        m_awayOffset = 0;
        m_instanceCount = 1;
        m_instanceShift = 0;
        setSublabelFrame(m_homeLabelFrame);
        m_mask.reset();
        return;
    }
    m_homeLabelFrame = layout.homeLabelFrame;
    m_awayOffset = layout.awayOffset;
    m_instanceCount = layout.instanceCount;
    m_instanceShift = layout.instanceShift;
    // Just the back-and-forth types bring an alignment; the endless ones keep what the inner label
    // has.
    if (layout.textAlignment)
        m_sublabel->setAlignment(*layout.textAlignment);
    setSublabelFrame(m_homeLabelFrame);
    // beginScroll reads this duration, so it has to be stored before the scroll starts.
    m_animationDuration = layout.animationDuration;
    applyGradientMask(m_fadeLength, !m_labelize);
    // The text is now laid out at home with its resting fade, and waits for a tap, a trigger or
    // the release of the hold.
    if (m_tapToScroll || m_holdScrolling)
        return;
    if (shouldBeginScroll)
        beginScroll();
}

// Scrolling ---------------------------------------------------------------------------------------

const MarqueeLabel::Pairs &MarqueeLabel::Scroller::pairs(double interval, double delay)
{
    // Built on the first cycle and reused after it. That works because the completion block
    // repeats with the same interval and delay.
    if (!generated)
        generated = generator(interval, delay);
    return *generated;
}

void MarqueeLabel::beginScroll()
{
    const QPointF home = m_homeLabelFrame.topLeft();
    auto scroller = std::make_shared<Scroller>();
    QPointer<MarqueeLabel> self(this);
    // The positions are fixed here for the life of this scroll; a new layout replaces the scroll
    // rather than altering it.
    const QList<QPointF> values = geometry().positionValues(home, m_awayOffset);
    // The generator holds a guarded pointer, so it yields nothing if the label is gone when it is
    // called.
    scroller->generator = [self, values](double interval, double delay) -> Pairs {
        if (!self)
            return {};
        return {{&self->m_sublabelLayer, self->keyFrameAnimationForProperty(values, interval, delay)}};
    };
    scroll(m_animationDuration, m_animationDelay, scroller, nullptr);
}

std::shared_ptr<kit::KeyframeAnimation> MarqueeLabel::keyFrameAnimationForProperty(const QList<QPointF> &values,
                                                                                 double interval, double delay) const
{
    auto animation = std::make_shared<kit::KeyframeAnimation>(position);
    for (const QPointF &p : values)
        animation->values.append(p);
    animation->keyTimes = geometry().positionKeyTimes(interval, delay);
    const kit::TimingFunction tf = kit::TimingFunction::forCurve(m_animationCurve);
    // One curve for each stretch between two positions: four back and forth, two for an endless
    // pass. On a pause both ends are equal, so the curve has no effect there.
    animation->timingFunctions = QList<kit::TimingFunction>(animation->values.size() - 1, tf);
    return animation;
}

std::shared_ptr<kit::KeyframeAnimation> MarqueeLabel::keyFrameAnimationForGradient(double interval, double delay) const
{
    const std::optional<QList<QColor>> current = m_mask ? toColors(m_mask->presentedValue(colors)) : std::nullopt;
    const auto frames = geometry().gradientKeyframes(interval, delay, m_sublabel->width(), m_awayOffset, current);
    auto animation = std::make_shared<kit::KeyframeAnimation>(colors);
    for (const QList<QColor> &c : frames.colors)
        animation->values.append(QVariant(toVariants(c)));
    animation->keyTimes = frames.keyTimes;
    animation->timingFunctions = QList<kit::TimingFunction>(4, kit::TimingFunction::forCurve(m_animationCurve));
    return animation;
}

void MarqueeLabel::scroll(double interval, double delay, std::shared_ptr<Scroller> scroller,
                          std::shared_ptr<kit::KeyframeAnimation> fader)
{
    if (!hasWindow())
        return;
    labelWillBeginScroll();
    kit::Transaction::begin();
    // The transaction spans the whole cycle, both directions and both pauses for the
    // back-and-forth types, to match the key times.
    kit::Transaction::setAnimationDuration(geometry().cycleDuration(interval, delay));
    if (m_fadeLength > 0) {
        if (m_mask) {
            // The setup fade may still be showing its target without the mask holding it. The
            // target is stored before the animation is removed, or the colours would fall back to
            // the older ones.
            const auto setup = std::dynamic_pointer_cast<const kit::BasicAnimation>(m_mask->animation(setupFade));
            if (setup && toColors(setup->toValue))
                m_mask->setValue(colors, setup->toValue);
            m_mask->removeAnimation(setupFade);
        }
        // The first cycle builds the fade and later ones receive it from the completion block.
        if (!fader)
            fader = keyFrameAnimationForGradient(interval, delay);
        if (m_mask)
            m_mask->addAnimation(fader, gradient);
    }
    QPointer<MarqueeLabel> self(this);
    m_scrollCompletionBlock = [self, interval, delay, scroller, fader](bool finished) {
        // An interrupted animation reports false, which ends the chain here.
        if (!finished || !self)
            return;
        // The hook runs before the checks, so a change it makes to tapping, holding or the text is
        // respected.
        self->labelReturnedToHome(true);
        // A position animation already present means another scroll has taken over, and a second
        // one would compete with it.
        if (!self->hasWindow() || self->m_sublabelLayer.animation(position) || !self->labelShouldScroll()
            || self->m_tapToScroll || self->m_holdScrolling)
            return;
        self->scroll(interval, delay, scroller, fader);
    };
    const Pairs &pairs = scroller->pairs(interval, delay);
    // The completion hangs on the first animation alone, so a cycle is reported once.
    if (!pairs.isEmpty())
        pairs.first().second->setCompletion(this, [this](bool finished) {
            // Takes a copy, because running the block calls scroll, which assigns a new block to
            // the member while the old one is still executing.
            if (const auto block = m_scrollCompletionBlock)
                block(finished);
        });
    for (const auto &[layer, animation] : pairs)
        layer->addAnimation(animation, position);
    kit::Transaction::commit();
}

// Fade --------------------------------------------------------------------------------------------

void MarqueeLabel::applyGradientMask(double fadeLength, bool animated)
{
    if (m_mask)
        m_mask->removeAllAnimations();
    // No fade means no mask at all, and drawLayer then takes its direct path.
    if (fadeLength <= 0) {
        m_mask.reset();
        update();
        return;
    }
    kit::Transaction::begin();
    if (!m_mask)
        m_mask = std::make_unique<kit::Layer>(this);
    if (m_mask->value(bounds).toRectF() != QRectF(rect())) {
        QVariantList stops;
        MarqueeGeometry g = geometry();
        g.fadeLength = fadeLength;
        for (float l : g.maskLocations())
            stops.append(double(l));
        m_mask->setValue(locations, stops);
    }
    m_mask->setValue(bounds, QRectF(rect()));
    // The resting colours depend on whether the text scrolls: a still label gets an opaque mask.
    const QVariant target = toVariants(geometry().restColors(labelShouldScroll()));
    if (animated) {
        // Committing first keeps the setup animation out of this transaction.
        kit::Transaction::commit();
        auto setup = std::make_shared<GradientSetupAnimation>(colors);
        const QVariant now = m_mask->value(colors);
        // A new mask has no colours yet, so it starts at the target and shows no change.
        setup->fromValue = now.isValid() ? now : target;
        setup->toValue = target;
        // The animation keeps showing its last colours after it ends, until the completion has
        // written them into the mask and removed it. Removing it earlier would flash the old
        // colours.
        setup->fillMode = kit::LayerAnimation::FillMode::forwards;
        setup->removedOnCompletion = false;
        setup->setCompletion(this, [this, target](bool) {
            if (toColors(target) && m_mask)
                m_mask->setValue(colors, target);
            if (m_mask)
                m_mask->removeAnimation(setupFade);
        });
        m_mask->addAnimation(setup, setupFade);
    } else {
        m_mask->setValue(colors, target);
        kit::Transaction::commit();
    }
    update();
}

// Operations --------------------------------------------------------------------------------------

void MarqueeLabel::restartLabel()
{
    // Uses the stored frame and offset; nothing is measured again, unlike in updateAndScroll.
    returnHome();
    applyGradientMask(m_fadeLength, false);
    if (labelShouldScroll() && !m_tapToScroll && !m_holdScrolling)
        beginScroll();
}

void MarqueeLabel::resetLabel()
{
    returnHome();
    m_homeLabelFrame = QRectF();
    // With frame and offset gone, the next updateAndScroll has to supply them before a scroll
    // makes sense.
    m_awayOffset = 0;
}

void MarqueeLabel::shutdownLabel()
{
    returnHome();
    applyGradientMask(m_fadeLength, false);
}

void MarqueeLabel::triggerScrollStart()
{
    // Tap and hold settings are not consulted, so this starts a label that would not start by
    // itself. With either set, it stops after one cycle.
    if (labelShouldScroll() && !awayFromHome())
        beginScroll();
}

void MarqueeLabel::pauseLabel()
{
    if (isPaused() || !awayFromHome())
        return;
    // Text and fade are frozen together so they stay in step; the mask is null when there is no
    // fade.
    for (kit::Layer *layer : {&m_sublabelLayer, m_mask.get()}) {
        if (!layer)
            continue;
        // The time is read before the speed drops to 0, then kept as the offset, which leaves the
        // layer standing at that moment.
        const double t = layer->localTime();
        layer->setSpeed(0);
        layer->setTimeOffset(t);
    }
}

void MarqueeLabel::unpauseLabel()
{
    if (!isPaused())
        return;
    for (kit::Layer *layer : {&m_sublabelLayer, m_mask.get()}) {
        if (!layer)
            continue;
        const double paused = layer->timeOffset();
        layer->setSpeed(1);
        layer->setTimeOffset(0);
        // Begin time is cleared first so that localTime gives the unshifted clock. If the pause
        // was at 12 and the clock now reads 20, the layer begins at 8 and carries on from 12.
        layer->setBeginTime(0);
        layer->setBeginTime(layer->localTime() - paused);
    }
}

// Platform ----------------------------------------------------------------------------------------

bool MarqueeLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // A new parent in a visible window calls for a new layout; otherwise the motion stops.
        if (hasWindow())
            updateAndScroll(true);
        else
            shutdownLabel();
        break;
    // Catches up on changes made while the label was hidden.
    case QEvent::Show:
        updateAndScroll(true);
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void MarqueeLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (!m_sublabel)
        return;
    // Another font changes the text's width, so the whole layout is redone.
    if (event->type() == QEvent::FontChange && m_sublabel->font() != font()) {
        m_sublabel->setFont(font());
        updateAndScroll(true);
    } else if (event->type() == QEvent::PaletteChange) {
        // Colours leave the width alone, so a new picture is enough and a running scroll goes on.
        m_sublabel->setPalette(palette());
        m_textImageValid = false;
        update();
    }
}

void MarqueeLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateAndScroll(true);
}

const QPixmap &MarqueeLabel::textImage()
{
    // The text is rendered once and then moved as a picture, which spares text layout on every
    // animation frame.
    if (!m_textImageValid) {
        m_textImage = QPixmap(m_sublabel->size());
        m_textImage.fill(Qt::transparent);
        // Leaving out the background flag keeps the picture transparent around the letters.
        m_sublabel->render(&m_textImage, QPoint(), QRegion(), QWidget::DrawChildren);
        m_textImageValid = true;
    }
    return m_textImage;
}

void MarqueeLabel::drawLayer(QPainter &painter)
{
    // Painted straight to the widget, before the masked text, so the background itself never
    // fades.
    if (const auto background = kit::View::backgroundColor(this))
        painter.fillRect(rect(), *background);
    if (m_sublabel->text().isEmpty() || m_sublabel->width() <= 0)
        return;
    const QPixmap &text = textImage();
    // The presented position includes the running animation, unlike the inner label's own.
    const QPointF at = m_sublabelLayer.presentedPosition();
    const auto drawText = [&](QPainter &p) {
        // A second copy follows at the instance shift, for example 170 points on, and enters as
        // the first leaves.
        for (int i = 0; i < m_instanceCount; ++i)
            p.drawPixmap(at + QPointF(i * m_instanceShift, 0), text);
    };
    if (!m_mask) {
        painter.save();
        painter.setClipRect(rect());
        drawText(painter);
        painter.restore();
        return;
    }
    if (m_frame.size() != size()) {
        m_frame = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    }
    // The buffer is reused between frames, so the previous text has to be wiped.
    m_frame.fill(Qt::transparent);
    QPainter layer(&m_frame);
    drawText(layer);
    const QVariantList stops = m_mask->value(locations).toList();
    const auto shades = toColors(m_mask->presentedValue(colors));
    // Stops and colours pair up by index; if they do not match, the text is drawn without a fade.
    if (shades && shades->size() == stops.size()) {
        QLinearGradient fade(0, 0, width(), 0);
        for (qsizetype i = 0; i < stops.size(); ++i)
            fade.setColorAt(std::clamp(stops[i].toDouble(), 0.0, 1.0), shades->at(i));
        // This mode multiplies the drawn text by the gradient's alpha, so the mask's black never
        // shows. It needs a separate image, since on the widget it would erase the background too.
        layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layer.fillRect(m_frame.rect(), fade);
    }
    // The buffer's painter must finish before the image is drawn from.
    layer.end();
    painter.drawImage(0, 0, m_frame);
}

void MarqueeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawLayer(painter);
}

} // namespace drovel
