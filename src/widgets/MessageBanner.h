#pragma once
#include "state/Constants.h"

#include <QString>

namespace drovel {

class ErrorView;

// The message banner at the bottom of the key window: one at a time (the state object's
// errorMessageView); a new message goes to the banner on screen.
class MessageBanner {
public:
    // Any thread; shows on the main thread.
    static void show(const QString &message, ERROR_TYPE type);
    // The banner tells this when it has slid out; only the banner now held is forgotten.
    static void remove(ErrorView *banner);
    static void moveWithKeyboard(bool keyboardGone);
};

} // namespace drovel
