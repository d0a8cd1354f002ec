#pragma once
#include "kit/ui/LayerAnimation.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QWidget;

namespace kit {

// A layer's model values beside their presented values: what its animations show now. Time runs as
// media time does: the layer's local time is (kit-clock seconds − beginTime) × speed + timeOffset, so
// speed 0 with the time offset at the current local time pauses every animation in place, and speed 1
// with a begin time moved by the pause resumes them from there. While an animation runs, the layer
// asks its host widget to repaint each frame; the host paints from the presented values.
class Layer {
public:
    explicit Layer(QWidget *host = nullptr);
    ~Layer();
    Layer(const Layer &) = delete;
    Layer &operator=(const Layer &) = delete;

    QVariant value(const QString &keyPath) const { return m_values.value(keyPath); }
    void setValue(const QString &keyPath, const QVariant &value) { m_values.insert(keyPath, value); }
    QVariant presentedValue(const QString &keyPath) const;

    QPointF position() const { return value(QStringLiteral("position")).toPointF(); }
    void setPosition(QPointF position) { setValue(QStringLiteral("position"), position); }
    QPointF presentedPosition() const { return presentedValue(QStringLiteral("position")).toPointF(); }

    static double mediaTime();
    double convertTime(double mediaTime) const { return (mediaTime - m_beginTime) * m_speed + m_timeOffset; }
    double localTime() const { return convertTime(mediaTime()); }
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    double timeOffset() const { return m_timeOffset; }
    void setTimeOffset(double offset) { m_timeOffset = offset; }
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double time) { m_beginTime = time; }

    // Replaces an animation under the same key (which then reports not finished).
    void addAnimation(std::shared_ptr<const LayerAnimation> animation, const QString &key);
    std::shared_ptr<const LayerAnimation> animation(const QString &key) const;
    QStringList animationKeys() const;
    // A removed animation that had not finished reports so, on the main thread after the call returns.
    void removeAnimation(const QString &key);
    void removeAllAnimations();

private:
    struct Running {
        QString key;
        std::shared_ptr<const LayerAnimation> animation;
        double begin = 0;
        double duration = 0;
        bool finished = false;
    };
    static void reportRemoved(const Running &running);
    void frame();
    void updateFrames();

    QPointer<QWidget> m_host;
    QHash<QString, QVariant> m_values;
    std::vector<Running> m_running;
    double m_speed = 1;
    double m_timeOffset = 0;
    double m_beginTime = 0;
    int m_frameObserver = 0;
};

} // namespace kit
