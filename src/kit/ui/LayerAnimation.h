#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace kit {

// An animation of one property of a layer (its key path), in the manner of media-timed animations:
// it runs from its begin time (0: when added) for its duration (0: the enclosing transaction's), and
// reports once when it stops, finished or not. Layers keep animations as shared, unchanging values,
// so one animation can be added again and again.
class LayerAnimation {
public:
    enum class FillMode { removed, forwards };
    using Completion = std::function<void(bool finished)>;

    explicit LayerAnimation(QString keyPath) : keyPath(std::move(keyPath)) {}
    virtual ~LayerAnimation() = default;

    // The presented value at a fraction of the duration, 0 to 1.
    virtual QVariant valueAt(double progress) const = 0;

    QString keyPath;
    double duration = 0;
    double beginTime = 0;
    bool removedOnCompletion = true;
    // forwards: the end value stays presented after the end, while the animation is kept.
    FillMode fillMode = FillMode::removed;

    // Runs on the main thread when the animation ends (finished) or is removed first (not finished);
    // never once the context is destroyed.
    void setCompletion(QObject *context, Completion completion)
    {
        m_context = context;
        m_completion = std::move(completion);
    }
    bool hasCompletion() const { return bool(m_completion); }
    void complete(bool finished) const
    {
        if (m_completion && m_context)
            m_completion(finished);
    }
    QPointer<QObject> completionContext() const { return m_context; }

    // Between two values: numbers, points, colours and lists of them, element by element. Other
    // values step at the end.
    static QVariant interpolate(const QVariant &from, const QVariant &to, double fraction);

private:
    QPointer<QObject> m_context;
    Completion m_completion;
};

} // namespace kit
