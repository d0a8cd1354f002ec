#pragma once
#include <functional>

class QObject;

namespace kit {

// Delayed performs aimed at an object, which can all be cancelled at once, as the run loop offers.
// A perform whose target has been destroyed does not run.
class RunLoop {
public:
    static void perform(QObject *target, double delay, std::function<void()> fn);
    static void cancelPerforms(QObject *target);
    static int pendingPerforms(QObject *target);
};

} // namespace kit
