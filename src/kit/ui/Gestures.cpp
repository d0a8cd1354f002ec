/*
 * Turns Qt mouse events into gestures. A recogniser filters the application's events, keeps those
 * that fall on its view or a widget inside it, and maps them to the view's coordinates. The base
 * class follows one press to its release and hands each step to pressed, moved and released, where
 * the subclass decides the next state; setState then runs the action for began, changed and ended.
 * The filter returns false throughout, so the widgets still receive their events. The Touch
 * functions send made-up mouse events down the same path.
 */
#include "kit/ui/Gestures.h"
#include "kit/core/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <utility>

namespace kit {
namespace {
double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool isControlWithin(QWidget *w, QWidget *view)
{
    // The walk stops before the view, so a view that is itself a button does not count, while a
    // label inside a button does.
    for (; w && w != view; w = w->parentWidget())
        if (qobject_cast<QAbstractButton *>(w))
            return true;
    return false;
}

QWidget *inputWithin(QWidget *w, QWidget *view)
{
    // Both tests must hold: the widget takes text input and a click gives it the focus. The
    // nearest such ancestor wins.
    for (; w && w != view; w = w->parentWidget())
        if (w->testAttribute(Qt::WA_InputMethodEnabled) && (w->focusPolicy() & Qt::ClickFocus))
            return w;
    return nullptr;
}
} // namespace

GestureRecognizer::GestureRecognizer(QWidget *view, Action action)
    : QObject(view), m_view(view), m_action(std::move(action))
{
    // A filter on the view alone would miss events delivered to its children, so it sits on the
    // application.
    if (qApp)
        qApp->installEventFilter(this);
}

GestureRecognizer::~GestureRecognizer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void GestureRecognizer::setState(State state)
{
    // Stored before the action runs, so the action reads the new state. A failed gesture changes
    // state silently.
    m_state = state;
    if ((state == State::began || state == State::changed || state == State::ended) && m_action)
        m_action(*this);
}

bool GestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // isHidden is also true of a view that was never shown; with the attribute tested first, only
    // an explicit hide or show call makes it count.
    if (!w || !m_view || !m_enabled || (m_view->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_view->isHidden()) || (w != m_view && !m_view->isAncestorOf(w)))
        return false;
    // mapTo needs the view to be the widget itself or an ancestor, which the test above has made
    // sure of.
    const QPointF at = w->mapTo(m_view.data(), static_cast<QMouseEvent *>(event)->position().toPoint());
    // The same event reaches parents again while it propagates: only the first sighting counts.
    switch (type) {
    case QEvent::MouseButtonPress:
        if (m_tracking)
            return false;
        m_tracking = true;
        m_onControl = isControlWithin(w, m_view);
        m_pressedInput = m_cancelsTouches ? nullptr : inputWithin(w, m_view);
        m_start = m_location = at;
        // Clears the last gesture's outcome without running the action. It comes before pressed,
        // which may already set a new state.
        reset();
        pressed(at);
        break;
    case QEvent::MouseMove:
        if (!m_tracking)
            return false;
        m_location = at;
        moved(at);
        break;
    default:
        if (!m_tracking)
            return false;
        // Cleared before released runs, so the same release seen again at a parent is ignored.
        m_tracking = false;
        m_location = at;
        {
            // The recogniser acts before the input under the finger takes the touch: an action that
            // ends the editing (a background tap putting the keyboard away) leaves the tapped input
            // the one being edited, as the press made it. An input that refused the press stays so.
            const QPointer<QWidget> input = std::exchange(m_pressedInput, nullptr);
            // Read before the action, which may take the focus away.
            const bool pressFocused = input && input->window()->focusWidget() == input;
            released(at);
            // The action may also delete, hide or disable the input, hence the second look at the
            // pointer and the checks on its condition.
            if (pressFocused && input && state() == State::ended && input->isVisible() && input->isEnabled()
                && input->window()->focusWidget() != input)
                input->setFocus(Qt::MouseFocusReason);
        }
        break;
    }
    return false;
}

void TapGestureRecognizer::pressed(QPointF) {}

void TapGestureRecognizer::moved(QPointF at)
{
    // A move of (6, 8) is exactly 10 away and still a tap. Once failed, coming back to the start
    // does not revive it.
    if (state() == State::possible && distance(at, start()) > 10)
        setState(State::failed);
}

void TapGestureRecognizer::released(QPointF)
{
    if (state() != State::possible)
        return;
    // A control under the tap takes it, unless the recogniser lets touches through.
    if (cancelsTouchesInView() && startedOnControl()) {
        setState(State::failed);
        return;
    }
    setState(State::ended);
}

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    if (m_timer)
        m_timer->invalidate();
}

void LongPressGestureRecognizer::pressed(QPointF)
{
    QPointer<LongPressGestureRecognizer> self(this);
    if (m_timer)
        m_timer->invalidate();
    // The callback may fire after the recogniser is gone or the press has failed; the guarded
    // pointer and the state test make it do nothing then.
    m_timer = Timer::scheduled(minimumPressDuration, false, [self] {
        if (self && self->state() == State::possible)
            self->setState(State::began);
    });
}

void LongPressGestureRecognizer::moved(QPointF at)
{
    // Distance matters only while waiting. After began, each move reports a change, however far it
    // goes.
    if (state() == State::possible && distance(at, start()) > allowableMovement) {
        m_timer->invalidate();
        setState(State::failed);
    } else if (state() == State::began || state() == State::changed) {
        setState(State::changed);
    }
}

void LongPressGestureRecognizer::released(QPointF)
{
    if (m_timer)
        m_timer->invalidate();
    // A release before the timer fires fails, so a short press never runs the action.
    if (state() == State::began || state() == State::changed)
        setState(State::ended);
    else if (state() == State::possible)
        setState(State::failed);
}

void PanGestureRecognizer::pressed(QPointF) {}

void PanGestureRecognizer::moved(QPointF at)
{
    // The move that reaches 10 reports began, not changed. The translation is measured from the
    // press, so it already holds that distance.
    if (state() == State::possible && distance(at, start()) >= 10)
        setState(State::began);
    else if (state() == State::began || state() == State::changed)
        setState(State::changed);
}

void PanGestureRecognizer::released(QPointF)
{
    if (state() == State::began || state() == State::changed)
        setState(State::ended);
}

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget *view, Direction direction, Action action)
    : GestureRecognizer(view, std::move(action)), m_direction(direction)
{
}

void SwipeGestureRecognizer::pressed(QPointF)
{
    m_startSeconds = Clock::nowSeconds();
}

void SwipeGestureRecognizer::released(QPointF at)
{
    // Turns the movement into a distance along the wanted direction and one across it. For a left
    // swipe from (100, 50) to (30, 60), d is (-70, 10), so along is 70 and across 10, which passes
    // if quick. Moving the wrong way makes along negative and fails.
    const QPointF d = at - start();
    double along = 0, across = 0;
    switch (m_direction) {
    case Direction::right: along = d.x(); across = d.y(); break;
    case Direction::left: along = -d.x(); across = d.y(); break;
    case Direction::up: along = -d.y(); across = d.x(); break;
    case Direction::down: along = d.y(); across = d.x(); break;
    }
    const bool quick = Clock::nowSeconds() - m_startSeconds <= 0.5;
    setState(quick && along >= 50 && std::abs(across) < along ? State::ended : State::failed);
}

namespace Touch {
namespace {
void send(QWidget *widget, QEvent::Type type, QPoint at)
{
    // Qt's buttons value is the set still held after the event, so a release carries none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}
} // namespace

void tap(QWidget *widget, QPoint at)
{
    // The point (-1, -1), the default argument, stands for the widget's centre.
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    press(widget, at);
    release(widget, at);
}

void press(QWidget *widget, QPoint at)
{
    send(widget, QEvent::MouseButtonPress, at);
}

void move(QWidget *widget, QPoint to)
{
    send(widget, QEvent::MouseMove, to);
}

void release(QWidget *widget, QPoint at)
{
    send(widget, QEvent::MouseButtonRelease, at);
}
} // namespace Touch

} // namespace kit
