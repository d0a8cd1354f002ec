#pragma once
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace kit {

class Timer;

// Gesture recognisers on a view: they watch the pointer over the view and its subviews and call
// their action as the gesture goes through its states. A recogniser lives as long as its view.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { possible, began, changed, ended, cancelled, failed };
    using Action = std::function<void(GestureRecognizer &)>;

    GestureRecognizer(QWidget *view, Action action);
    ~GestureRecognizer() override;

    QWidget *view() const { return m_view; }
    State state() const { return m_state; }
    // Where the pointer is, in the view's coordinates.
    QPointF location() const { return m_location; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Off: touches on buttons inside the view also count, and the controls still get them.
    bool cancelsTouchesInView() const { return m_cancelsTouches; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouches = cancels; }

protected:
    virtual void pressed(QPointF at) = 0;
    virtual void moved(QPointF at) = 0;
    virtual void released(QPointF at) = 0;
    void reset() { m_state = State::possible; }
    void setState(State state);
    bool startedOnControl() const { return m_onControl; }
    QPointF start() const { return m_start; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    Action m_action;
    State m_state = State::possible;
    QPointF m_location;
    QPointF m_start;
    // The input the press landed on, which a tap let through leaves the one being edited.
    QPointer<QWidget> m_pressedInput;
    bool m_enabled = true;
    bool m_cancelsTouches = true;
    bool m_tracking = false;
    bool m_onControl = false;
};

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;

protected:
    void pressed(QPointF at) override;
    void moved(QPointF at) override;
    void released(QPointF at) override;
};

class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

protected:
    void pressed(QPointF at) override;
    void moved(QPointF at) override;
    void released(QPointF at) override;

private:
    std::shared_ptr<Timer> m_timer;
};

class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    QPointF translation() const { return location() - start(); }

protected:
    void pressed(QPointF at) override;
    void moved(QPointF at) override;
    void released(QPointF at) override;
};

class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    enum class Direction { right, left, up, down };
    SwipeGestureRecognizer(QWidget *view, Direction direction, Action action);
    Direction direction() const { return m_direction; }

protected:
    void pressed(QPointF at) override;
    void moved(QPointF) override {}
    void released(QPointF at) override;

private:
    Direction m_direction;
    double m_startSeconds = 0;
};

// Synthetic pointer input, for tests and the demo: a tap, a press held on the kit clock, a drag.
namespace Touch {
void tap(QWidget *widget, QPoint at = QPoint(-1, -1));
void press(QWidget *widget, QPoint at);
void move(QWidget *widget, QPoint to);
void release(QWidget *widget, QPoint at);
} // namespace Touch

} // namespace kit
