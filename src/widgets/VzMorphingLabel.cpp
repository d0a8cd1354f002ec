/*
 * Turns a text change into an animation. setText diffs the old and new characters, measures both,
 * resets the counters and wakes the display link; displayFrameTick then advances morphingProgress
 * and asks for repaints until the frames are used up. Painting rebuilds the character states from
 * that progress, the diff and the two rect lists, and the last states go on being painted after
 * the link pauses. Closures looked up by effect and phase can replace parts of the built-in morph.
 */
#include "widgets/VzMorphingLabel.h"
#include "widgets/VzEasing.h"

#include "kit/ui/DisplayLink.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMetaMethod>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace drovel {

VzMorphingLabel::VzMorphingLabel(QWidget *parent) : QLabel(parent)
{
}

VzMorphingLabel::~VzMorphingLabel() = default;

QString VzMorphingLabel::closureKey(VzMorphingEffect effect, VzMorphingPhases phase)
{
    // Indexed by the numeric value of the phase, so the order must match VzMorphingPhases; scale
    // with draw gives "Scaledraw".
    static const char *const names[] = {"start", "appear", "disappear", "draw", "progress", "skipFrames"};
    return effect.description() + QLatin1String(names[qint64(phase)]);
}

kit::DisplayLink &VzMorphingLabel::displayLink()
{
    if (!m_displayLink)
        m_displayLink = std::make_unique<kit::DisplayLink>([this] { displayFrameTick(); });
    return *m_displayLink;
}

float VzMorphingLabel::fontSize() const
{
    // A point of the design is a logical pixel here.
    const QFont f = font();
    return f.pixelSize() > 0 ? float(f.pixelSize()) : float(f.pointSizeF());
}

void VzMorphingLabel::setText(const QString &text)
{
    // Null and empty strings compare equal in Qt, so nullness is compared too. Going from null to
    // "" is stored as a change but returns at the text comparison below, before the link is woken.
    if (text.isNull() == m_text.isNull() && text == m_text)
        return;
    previousText = m_text.isNull() ? QString(QLatin1String("")) : m_text;
    m_previousCharacters = graphemes(previousText);
    m_currentCharacters = graphemes(text);
    diffResults = diffWith(m_previousCharacters,
                           text.isNull() ? std::nullopt : std::optional<QStringList>(m_currentCharacters));
    m_text = text;
    QLabel::setText(text);
    morphingProgress = 0;
    currentFrame = 0;
    totalFrames = 0;
    setNeedsLayout();
    if (!morphingEnabled)
        return;
    if (previousText == m_text)
        return;
    displayLink().setPaused(false);
    if (const auto start = startClosures.value(closureKey(morphingEffect, VzMorphingPhases::start))) {
        start();
        return;
    }
    if (delegate)
        delegate->morphingDidStart(this);
}

void VzMorphingLabel::setNeedsLayout()
{
    update();
    m_glyphs.clear();
    // The new text is measured last so that totalWidth, which characterRects overwrites on each
    // call, ends up describing the current text.
    previousRects = characterRects(previousText, font());
    newRects = characterRects(m_text, font());
}

QList<QRectF> VzMorphingLabel::characterRects(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    charHeight = metrics.height(); // the line of "Leg"
    const double top = (height() - charHeight) / 2;
    QList<QRectF> rects;
    double x = 0;
    for (const QString &character : graphemes(text)) {
        const double width = metrics.horizontalAdvance(character);
        rects.append(QRectF(x, top, width, metrics.height()));
        x += width;
    }
    totalWidth = float(x);
    double offset = 0;
    if (alignment() & Qt::AlignRight)
        offset = width() - totalWidth;
    else if (alignment() & Qt::AlignHCenter)
        offset = (width() - totalWidth) / 2;
    for (QRectF &r : rects)
        r.translate(offset, 0);
    return rects;
}

void VzMorphingLabel::displayFrameTick()
{
    kit::DisplayLink &link = displayLink();
    if (link.duration() > 0 && totalFrames == 0) {
        const float frameRate = float(link.duration()) / float(link.frameInterval());
        // frameRate is seconds per tick. With a link duration of 1/60, an interval of 1 and the
        // default settings, five characters give 36 frames and ceil(7.8) = 8 delay frames, so the
        // morph ends on tick 36 + 8 + 5 = 49.
        totalFrames = qint64(std::ceil(morphingDuration / frameRate));
        totalDelayFrames = qint64(std::ceil(morphingCharacterDelay * float(m_currentCharacters.size()) / frameRate));
    }
    ++currentFrame;
    if (previousText == m_text || currentFrame >= totalFrames + totalDelayFrames + 5) {
        link.setPaused(true);
        if (delegate)
            delegate->morphingDidComplete(this);
        return;
    }
    // Runs past 1 during the delay frames, which lets late characters catch up; allCharacterLimbos
    // clamps the progress of each character.
    morphingProgress += 1.0f / float(totalFrames);
    if (const auto skip = skipFramesClosures.value(closureKey(morphingEffect, VzMorphingPhases::skipFrames))) {
        ++skipFramesCount;
        // A closure returning 2 lets every third tick repaint. Progress has already moved on, so
        // skipping drops frames without slowing the morph.
        if (skip() < skipFramesCount) {
            skipFramesCount = 0;
            update();
        }
    } else {
        update();
    }
    if (delegate)
        delegate->morphingOnProgress(this, morphingProgress);
}

// Both passes read the diff results by index, as an old position in the first and as a new
// position in the second. A moveAndAdd result can therefore yield two states: the old character
// travelling away and a new one growing in its place.
QList<VzCharacterLimbo> VzMorphingLabel::allCharacterLimbos() const
{
    QList<VzCharacterLimbo> limbos;
    const qsizetype results = diffResults ? diffResults->results.size() : 0;
    const auto progressClosure = progressClosures.value(closureKey(morphingEffect, VzMorphingPhases::progress));
    for (qsizetype i = 0; i < m_previousCharacters.size(); ++i) {
        // Without a closure, old characters run ahead by the delay and new ones lag by it: at
        // progress 0.5, index 4 stands at 0.604 in this pass and at 0.396 in the next.
        float p = progressClosure ? progressClosure(i, morphingProgress, false)
                                  : morphingProgress + morphingCharacterDelay * float(i);
        p = std::clamp(p, 0.0f, 1.0f);
        if (i < results && i < previousRects.size())
            limbos.append(oldCharacterLimbo(m_previousCharacters[i], i, p));
    }
    for (qsizetype i = 0; i < m_currentCharacters.size() && i < results; ++i) {
        float p = progressClosure ? progressClosure(i, morphingProgress, true)
                                  : morphingProgress - morphingCharacterDelay * float(i);
        p = std::clamp(p, 0.0f, 1.0f);
        if (diffResults->skipDrawingResults.value(i) || i >= newRects.size())
            continue;
        switch (diffResults->results[i].kind()) {
        case VzCharacterDiffResult::Kind::moveAndAdd:
        case VzCharacterDiffResult::Kind::add:
        case VzCharacterDiffResult::Kind::deleted:
        case VzCharacterDiffResult::Kind::replace:
            limbos.append(newCharacterLimbo(m_currentCharacters[i], i, p));
            break;
        case VzCharacterDiffResult::Kind::same:
        case VzCharacterDiffResult::Kind::move:
            break; // the old character covers this place
        }
    }
    return limbos;
}

VzCharacterLimbo VzMorphingLabel::oldCharacterLimbo(const QString &character, qsizetype index, float progress) const
{
    const QRectF r = previousRects[index];
    const VzCharacterDiffResult result = diffResults->results[index];
    const float size = fontSize();
    qsizetype target = -1;
    switch (result.kind()) {
    case VzCharacterDiffResult::Kind::same:
        target = index;
        break;
    case VzCharacterDiffResult::Kind::move:
    case VzCharacterDiffResult::Kind::moveAndAdd:
        target = index + result.offset();
        break;
    default:
        break;
    }
    // Only the left edge moves, while top and size stay as they were; a target outside the new
    // text falls through to the disappearing state.
    if (target >= 0 && target < newRects.size()) {
        QRectF moved = r;
        moved.moveLeft(VzEasing::easeOutQuint(progress, float(r.x()), float(newRects[target].x() - r.x()), 1.0f));
        return {character, moved, 1.0, size, 0};
    }
    if (const auto disappear = effectClosures.value(closureKey(morphingEffect, VzMorphingPhases::disappear)))
        return disappear(character, index, progress);
    // At size 20 and progress 0.5 the easing gives 19.375, so the character has size 0.625 and
    // sits 19.375 lower at half alpha. The floor keeps the size above zero at the end.
    const float s = std::max(0.0001f, size - VzEasing::easeOutQuint(progress, 0, size, 1.0f));
    return {character, r.translated(0, size - s), 1.0 - progress, s, 0};
}

VzCharacterLimbo VzMorphingLabel::newCharacterLimbo(const QString &character, qsizetype index, float progress) const
{
    if (const auto appear = effectClosures.value(closureKey(morphingEffect, VzMorphingPhases::appear)))
        return appear(character, index, progress);
    const float size = fontSize();
    const float s = std::max(0.0001f, VzEasing::easeOutQuint(progress, 0, size, 1.0f));
    // Alpha follows the whole label's progress, not the delayed one of this character, and may
    // exceed 1; drawTextInRect clamps it.
    return {character, newRects[index].translated(0, size - s), double(morphingProgress), s, 0};
}

bool VzMorphingLabel::drawTextInRect(QPainter &painter)
{
    if (!morphingEnabled)
        return false;
    const QList<VzCharacterLimbo> limbos = allCharacterLimbos();
    if (limbos.isEmpty())
        return false;
    const auto drawing = drawingClosures.value(closureKey(morphingEffect, VzMorphingPhases::draw));
    const QFont base = font();
    const float size = fontSize();
    const double ascent = QFontMetricsF(base).ascent();
    const QColor color = palette().color(foregroundRole());
    const QTransform device = painter.transform();
    for (const VzCharacterLimbo &limbo : limbos) {
        if (drawing && drawing(limbo))
            continue;
        QColor c = color;
        c.setAlphaF(float(std::clamp(limbo.alpha, 0.0, 1.0) * color.alphaF()));
        painter.setPen(c);
        // The label's font at the state's size: the glyphs scaled from the rect's corner.
        const double k = size > 0 ? limbo.size / size : 1;
        // Replaces the painter's transform instead of adding to it, so scales do not pile up from
        // one character to the next; multiplying by device keeps the transform the painter came
        // with.
        painter.setTransform(QTransform(k, 0, 0, k, limbo.rect.x(), limbo.rect.y()) * device);
        painter.drawGlyphRun(QPointF(0, ascent), glyphs(limbo.character));
    }
    painter.setTransform(device);
    return true;
}

const QGlyphRun &VzMorphingLabel::glyphs(const QString &character)
{
    auto it = m_glyphs.find(character);
    if (it == m_glyphs.end()) {
        QTextLayout layout(character, font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QGlyphRun run = runs.isEmpty() ? QGlyphRun() : runs.first();
        // Positions from the character's own origin: the state's rect places it.
        if (!runs.isEmpty()) {
            QList<QPointF> positions = run.positions();
            // The layout counts positions from the top of the line. Taking off the ascent puts the
            // baseline at zero, and drawTextInRect adds it back inside the scaled space.
            const double baseline = QFontMetricsF(font()).ascent();
            for (QPointF &p : positions)
                p.ry() -= baseline;
            run.setPositions(positions);
        }
        it = m_glyphs.insert(character, run);
    }
    // The reference points into the hash, so use it before the next call, which may insert and
    // move entries.
    return *it;
}

void VzMorphingLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (drawTextInRect(painter))
        return;
    // QLabel opens its own painter on this widget, and only one may be active on it at a time.
    painter.end();
    QLabel::paintEvent(event);
}

void VzMorphingLabel::registerEffects()
{
    // An effect would register its closures through "<Description>Load()"; none is defined here.
    for (const QString &description : VzMorphingEffect::allValues()) {
        const QByteArray signature = (description + QStringLiteral("Load()")).toLatin1();
        const int index = metaObject()->indexOfMethod(signature.constData());
        if (index >= 0)
            metaObject()->method(index).invoke(this);
    }
}

bool VzMorphingLabel::event(QEvent *event)
{
    // Runs again on a move to another parent, so a loader must bear repeated calls; a detach to no
    // parent is ignored.
    if (event->type() == QEvent::ParentChange && parentWidget())
        registerEffects();
    return QLabel::event(event);
}

void VzMorphingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setNeedsLayout();
}

void VzMorphingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    setNeedsLayout();
}

} // namespace drovel
