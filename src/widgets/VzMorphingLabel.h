#pragma once
#include "widgets/CharacterDiff.h"
#include "widgets/VzCharacterLimbo.h"
#include "widgets/VzMorphingEffect.h"

#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class DisplayLink;
}

namespace drovel {

class VzMorphingLabel;

// Told of a morph's start, each frame's progress and its end; every operation is optional.
class VzMorphingLabelDelegate {
public:
    virtual ~VzMorphingLabelDelegate() = default;
    virtual void morphingDidStart(VzMorphingLabel *label) { (void)label; }
    virtual void morphingOnProgress(VzMorphingLabel *label, float progress) { (void)label, (void)progress; }
    virtual void morphingDidComplete(VzMorphingLabel *label) { (void)label; }
};

enum class VzMorphingPhases : qint64 { start = 0, appear = 1, disappear = 2, draw = 3, progress = 4, skipFrames = 5 };

// A label that morphs from its old text to a new one on the frame tick: shared characters travel to
// their new places, leaving ones shrink, sink and fade, coming ones grow in. It draws each
// character's state itself. Effects could change this through closures in the tables below; none
// are registered, so every effect shows the built-in morph.
class VzMorphingLabel : public QLabel {
    Q_OBJECT
public:
    using StartClosure = std::function<void()>;
    using EffectClosure = std::function<VzCharacterLimbo(const QString &character, qint64 index, float progress)>;
    using DrawingClosure = std::function<bool(const VzCharacterLimbo &)>;
    using ProgressClosure = std::function<float(qint64 index, float progress, bool isNewCharacter)>;
    using SkipFramesClosure = std::function<qint64()>;

    explicit VzMorphingLabel(QWidget *parent = nullptr);
    ~VzMorphingLabel() override;

    // A null text is none; it counts as "" everywhere but in telling a change.
    QString text() const { return m_text; }
    void setText(const QString &text);

    // Measures both texts' characters again (text, font or size changed).
    void setNeedsLayout();
    void displayFrameTick();
    QList<VzCharacterLimbo> allCharacterLimbos() const;
    QList<QRectF> characterRects(const QString &text, const QFont &font);
    kit::DisplayLink &displayLink();
    bool hasDisplayLink() const { return bool(m_displayLink); }
    static QString closureKey(VzMorphingEffect effect, VzMorphingPhases phase);

    float morphingProgress = 0.0f;
    float morphingDuration = 0.6f;
    float morphingCharacterDelay = 0.026f;
    bool morphingEnabled = true;
    VzMorphingLabelDelegate *delegate = nullptr;
    VzMorphingEffect morphingEffect = VzMorphingEffect::scale;
    QHash<QString, StartClosure> startClosures;
    QHash<QString, EffectClosure> effectClosures;
    QHash<QString, DrawingClosure> drawingClosures;
    QHash<QString, ProgressClosure> progressClosures;
    QHash<QString, SkipFramesClosure> skipFramesClosures;
    std::optional<CharacterDiff> diffResults;
    QString previousText;
    qint64 currentFrame = 0;
    qint64 totalFrames = 0;
    qint64 totalDelayFrames = 0;
    float totalWidth = 0.0f;
    QList<QRectF> previousRects;
    QList<QRectF> newRects;
    double charHeight = 0;
    qint64 skipFramesCount = 0;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Draws the states of this frame; false when there are none (the base label draws then).
    bool drawTextInRect(QPainter &painter);

private:
    VzCharacterLimbo oldCharacterLimbo(const QString &character, qsizetype index, float progress) const;
    VzCharacterLimbo newCharacterLimbo(const QString &character, qsizetype index, float progress) const;
    float fontSize() const;
    void registerEffects();
    const QGlyphRun &glyphs(const QString &character);

    QString m_text;
    QStringList m_previousCharacters;
    QStringList m_currentCharacters;
    std::unique_ptr<kit::DisplayLink> m_displayLink;
    // Each character shaped once per layout, not once a frame.
    QHash<QString, QGlyphRun> m_glyphs;
};

} // namespace drovel
