#pragma once
#include <QRectF>
#include <QString>
#include <functional>

class QObject;

class QWidget;

namespace kit {

struct Notification;
class ViewController;

// The on-screen keyboard as the screens see it: show and hide post the keyboard notifications on the
// default centre with the keyboard's end frame; text inputs may carry an accessory view above it.
class Keyboard {
public:
    static inline const QString willShowNotification = QStringLiteral("UIKeyboardWillShowNotification");
    static inline const QString didShowNotification = QStringLiteral("UIKeyboardDidShowNotification");
    static inline const QString willHideNotification = QStringLiteral("UIKeyboardWillHideNotification");
    static inline const QString didHideNotification = QStringLiteral("UIKeyboardDidHideNotification");
    // userInfo: the end frame (QRectF, in screen points) and the animation's duration in seconds.
    static inline const QString frameEndKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
    static inline const QString durationKey = QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");
    static constexpr double defaultHeight = 291;

    // A screen follows the keyboard from here: owner's will-show and will-hide handlers (either may be
    // empty) replace those it had, until stopObserving or the owner's end.
    using Handler = std::function<void(const Notification &)>;
    static void observe(const QObject *owner, Handler willShow, Handler willHide);
    // The same for a screen that moves with the keyboard only while it is on screen.
    static void observeWhileVisible(const ViewController *owner, Handler willShow, Handler willHide);
    static void stopObserving(const QObject *owner);
    // The end frame a keyboard notification carries.
    static QRectF endFrame(const Notification &notification);

    static void show(double height = defaultHeight);
    static void hide();
    static bool isVisible();
    static double height();

    static void setInputAccessoryView(QWidget *input, QWidget *accessory);
    static QWidget *inputAccessoryView(const QWidget *input);
};

} // namespace kit
