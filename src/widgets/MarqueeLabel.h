#pragma once
#include "widgets/MarqueeGeometry.h"

#include "kit/ui/Layer.h"
#include "kit/ui/TimingFunction.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>

namespace kit {
class KeyframeAnimation;
class TapGestureRecognizer;
} // namespace kit

namespace drovel {

// A one-line label whose text scrolls when it does not fit and stands still when it does. An inner
// label holds the text and its style; this label paints it (and, for the endless types, the copy
// that follows it) at the inner layer's presented position, under a horizontal fade at the edges.
class MarqueeLabel : public QLabel {
    Q_OBJECT
public:
    // Duration 7 s, no fade: as built from an interface file.
    explicit MarqueeLabel(QWidget *parent = nullptr);
    // The fade is at most half the frame's width.
    MarqueeLabel(const QRect &frame, SpeedLimit speed, double fadeLength, QWidget *parent = nullptr);
    ~MarqueeLabel() override;

    MarqueeType type() const { return m_type; }
    void setType(MarqueeType type);
    kit::AnimationCurve animationCurve() const { return m_animationCurve; }
    void setAnimationCurve(kit::AnimationCurve curve) { m_animationCurve = curve; }
    bool labelize() const { return m_labelize; }
    void setLabelize(bool labelize);
    bool holdScrolling() const { return m_holdScrolling; }
    void setHoldScrolling(bool hold);
    bool tapToScroll() const { return m_tapToScroll; }
    void setTapToScroll(bool tap);
    SpeedLimit speed() const { return m_speed; }
    void setSpeed(SpeedLimit speed);
    double scrollDuration() const { return m_speed.kind == SpeedLimit::Kind::duration ? m_speed.value : 0; }
    void setScrollDuration(double seconds) { setSpeed(SpeedLimit::duration(seconds)); }
    double scrollRate() const { return m_speed.kind == SpeedLimit::Kind::rate ? m_speed.value : 0; }
    void setScrollRate(double rate) { setSpeed(SpeedLimit::rate(rate)); }
    double leadingBuffer() const { return m_leadingBuffer; }
    void setLeadingBuffer(double points);
    double trailingBuffer() const { return m_trailingBuffer; }
    void setTrailingBuffer(double points);
    double fadeLength() const { return m_fadeLength; }
    void setFadeLength(double points);
    double animationDelay() const { return m_animationDelay; }
    void setAnimationDelay(double seconds) { m_animationDelay = seconds; }
    double animationDuration() const { return m_animationDuration; }

    bool isPaused() const { return m_sublabelLayer.speed() == 0; }
    bool awayFromHome() const { return m_sublabelLayer.presentedPosition().x() != m_homeLabelFrame.x(); }

    QString text() const;
    void setText(const QString &text);
    // One line, never shrunk to fit: whatever is asked.
    int numberOfLines() const { return 1; }
    void setNumberOfLines(int) {}
    bool adjustsFontSizeToFitWidth() const { return false; }
    void setAdjustsFontSizeToFitWidth(bool) {}
    double minimumScaleFactor() const { return 0; }
    void setMinimumScaleFactor(double) {}
    QSize sizeHint() const override;

    void restartLabel();
    void resetLabel();
    void shutdownLabel();
    void triggerScrollStart();
    void labelWasTapped() { triggerScrollStart(); }
    void pauseLabel();
    void unpauseLabel();

    // What tests and screens may read of the layout.
    QLabel *sublabel() const { return m_sublabel; }
    QRectF homeLabelFrame() const { return m_homeLabelFrame; }
    double awayOffset() const { return m_awayOffset; }
    int instanceCount() const { return m_instanceCount; }
    double instanceShift() const { return m_instanceShift; }
    const kit::Layer &sublabelLayer() const { return m_sublabelLayer; }
    const kit::Layer *mask() const { return m_mask.get(); }
    bool labelShouldScroll() const;

protected:
    // Hooks at the start of every cycle and at the end of every finished one.
    virtual void labelWillBeginScroll() {}
    virtual void labelReturnedToHome(bool finished) { (void)finished; }

    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // One frame: background, the text and its copy at their presented places, the fade.
    void drawLayer(QPainter &painter);

private:
    using Pairs = QList<std::pair<kit::Layer *, std::shared_ptr<kit::KeyframeAnimation>>>;
    // Builds a cycle's animations once, and hands the same ones to every repeat.
    struct Scroller {
        std::function<Pairs(double interval, double delay)> generator;
        std::optional<Pairs> generated;
        const Pairs &pairs(double interval, double delay);
    };

    void setup();
    MarqueeGeometry geometry() const;
    bool hasWindow() const;
    void returnHome();
    void updateAndScroll(bool shouldBeginScroll);
    void beginScroll();
    void scroll(double interval, double delay, std::shared_ptr<Scroller> scroller,
                std::shared_ptr<kit::KeyframeAnimation> fader);
    std::shared_ptr<kit::KeyframeAnimation> keyFrameAnimationForProperty(const QList<QPointF> &values,
                                                                          double interval, double delay) const;
    std::shared_ptr<kit::KeyframeAnimation> keyFrameAnimationForGradient(double interval, double delay) const;
    void applyGradientMask(double fadeLength, bool animated);
    void setSublabelFrame(const QRectF &frame);
    void observeController(const QString &name, std::function<void()> action);
    const QPixmap &textImage();

    MarqueeType m_type = MarqueeType::continuous;
    kit::AnimationCurve m_animationCurve = kit::AnimationCurve::linear;
    bool m_labelize = false;
    bool m_holdScrolling = false;
    bool m_tapToScroll = false;
    SpeedLimit m_speed;
    double m_leadingBuffer = 0;
    double m_trailingBuffer = 0;
    double m_fadeLength = 0;
    double m_animationDelay = 1.0;
    double m_animationDuration = 0;
    QLabel *m_sublabel = nullptr;
    QRectF m_homeLabelFrame;
    double m_awayOffset = 0;
    int m_instanceCount = 1;
    double m_instanceShift = 0;
    std::function<void(bool finished)> m_scrollCompletionBlock;
    kit::Layer m_sublabelLayer{this};
    std::unique_ptr<kit::Layer> m_mask;
    QPointer<kit::TapGestureRecognizer> m_tap;
    QPixmap m_textImage;
    bool m_textImageValid = false;
    QImage m_frame;
};

} // namespace drovel
