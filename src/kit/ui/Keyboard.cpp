/*
 * Keeps one record of whether the keyboard is up and how tall it is, and turns each change into a
 * pair of notifications carrying an end frame and a duration. The visible flag is set before
 * anything is posted, so a handler that asks isVisible gets the new answer. Accessory views are
 * kept apart from that record, as a property on the input widget itself.
 */
#include "kit/ui/Keyboard.h"
#include "kit/core/Device.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Shared.h"
#include "kit/ui/ViewController.h"

#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>

namespace kit {
namespace {
struct State {
    bool visible = false;
    double height = 0;
};
State &state()
{
    // Made on first use and not deleted; a reset assigns a fresh State into the same object, so
    // references already handed out stay valid.
    static State *s = [] {
        auto *n = new State;
        Shared::registerReset([] { state() = State{}; });
        return n;
    }();
    return *s;
}

void post(const QString &name, double height)
{
    const QSize screen = Device::screenSize();
    // The frame rests on the bottom edge: on a screen 800 high, a height of 291 puts its top at
    // 509.
    const QRectF frame(0, screen.height() - height, screen.width(), height);
    NotificationCenter::defaultCenter().post(
        name, {{Keyboard::frameEndKey, frame}, {Keyboard::durationKey, 0.25}});
}
} // namespace

void Keyboard::observe(const QObject *owner, Handler willShow, Handler willHide)
{
    stopObserving(owner);
    auto &centre = NotificationCenter::defaultCenter();
    if (willShow)
        centre.addObserver(owner, willShowNotification, std::move(willShow));
    if (willHide)
        centre.addObserver(owner, willHideNotification, std::move(willHide));
}

void Keyboard::observeWhileVisible(const ViewController *owner, Handler willShow, Handler willHide)
{
    const auto whileVisible = [owner](Handler handler) -> Handler {
        if (!handler)
            return {};
        return [owner, handler = std::move(handler)](const Notification &n) {
            // Tested at delivery, not when subscribing, so one subscription serves every
            // appearance of the screen.
            if (owner->isVisible())
                handler(n);
        };
    };
    observe(owner, whileVisible(std::move(willShow)), whileVisible(std::move(willHide)));
}

void Keyboard::stopObserving(const QObject *owner)
{
    auto &centre = NotificationCenter::defaultCenter();
    centre.removeObserver(static_cast<const void *>(owner), willShowNotification);
    centre.removeObserver(static_cast<const void *>(owner), willHideNotification);
}

QRectF Keyboard::endFrame(const Notification &notification)
{
    return notification.userInfo.value(frameEndKey).toRectF();
}

void Keyboard::show(double height)
{
    auto &s = state();
    s.visible = true;
    s.height = height;
    post(willShowNotification, height);
    post(didShowNotification, height);
}

void Keyboard::hide()
{
    auto &s = state();
    // A second hide posts nothing, whereas show posts every time, so a new height reaches the
    // handlers.
    if (!s.visible)
        return;
    s.visible = false;
    post(willHideNotification, 0);
    post(didHideNotification, 0);
    // Cleared only after the posts, so handlers run by them can still read the old height.
    s.height = 0;
}

bool Keyboard::isVisible()
{
    return state().visible;
}

double Keyboard::height()
{
    return state().height;
}

void Keyboard::setInputAccessoryView(QWidget *input, QWidget *accessory)
{
    if (input)
        input->setProperty("kitInputAccessoryView", QVariant::fromValue(QPointer<QWidget>(accessory)));
}

QWidget *Keyboard::inputAccessoryView(const QWidget *input)
{
    return input ? input->property("kitInputAccessoryView").value<QPointer<QWidget>>().data() : nullptr;
}

} // namespace kit
