#pragma once
#include <QString>

class QWidget;

namespace kit {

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

    static void show(double height = defaultHeight);
    static void hide();
    static bool isVisible();
    static double height();

    static void setInputAccessoryView(QWidget *input, QWidget *accessory);
    static QWidget *inputAccessoryView(const QWidget *input);
};

} // namespace kit
