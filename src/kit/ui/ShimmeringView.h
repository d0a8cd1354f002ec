#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

namespace kit {

class Timer;

// A view that runs a bright band across its content view, to say that something is loading. The band
// moves on the kit clock; between two passes it rests for the pause duration.
class ShimmeringView : public QWidget {
    Q_OBJECT
public:
    enum class Direction { right, left, up, down };

    explicit ShimmeringView(QWidget *parent = nullptr);
    ~ShimmeringView() override;

    QWidget *contentView() const { return m_content; }
    // The content becomes a child of this view and fills it.
    void setContentView(QWidget *content);
    bool isShimmering() const { return m_shimmering; }
    void setShimmering(bool shimmering);

    double shimmeringPauseDuration = 0.4;  // seconds between passes
    double shimmeringAnimationOpacity = 0.5; // of the content away from the band
    double shimmeringOpacity = 1.0;        // of the content under the band
    double shimmeringSpeed = 230;          // points per second
    double shimmeringHighlightLength = 1.0; // of the view's length, 0..1
    Direction shimmeringDirection = Direction::right;
    double shimmeringBeginFadeDuration = 0.1; // fading in when shimmering starts
    double shimmeringEndFadeDuration = 0.3;   // fading out when it stops

    // Where the band's centre is, as a fraction of the way across (the band enters below 0 and leaves
    // above 1); negative while resting between passes.
    double bandPosition() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double passLength() const;
    double fadeLevel() const;

    QPointer<QWidget> m_content;
    bool m_shimmering = false;
    double m_changedAt = 0; // kit clock seconds of the last start or stop
    std::shared_ptr<Timer> m_frames;
};

} // namespace kit
