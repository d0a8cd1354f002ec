#pragma once
#include "kit/core/Dispatch.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

// How every asynchronous request of the net layer answers: on the main thread, after the call has
// returned, exactly once, and not at all for a context that is gone by then.
namespace drovel {

// The object a request answers for, usually the screen that asked. Once it is destroyed its late
// replies are dropped, so a closed screen never hears one. Taken when the request is made, on the
// context's own thread (the main one); no context means the answer always runs.
class CompletionContext {
public:
    CompletionContext(QObject *object = nullptr) : m_object(object), m_given(object != nullptr) {}

    // Main thread only, where the context lives and dies.
    bool isGone() const { return m_given && m_object.isNull(); }

private:
    QPointer<QObject> m_object;
    bool m_given = false;
};

// Posts fn to the main thread from any thread: it runs there after the current call has returned,
// even when called on the main thread, unless the context is gone by then.
inline void answerOnMain(const CompletionContext &context, std::function<void()> fn)
{
    kit::Dispatch::main([context, fn = std::move(fn)] {
        if (!context.isGone())
            fn();
    });
}

// The completion as one that may be called on any thread, at once or later: it answers through
// answerOnMain.
template <typename... Args>
std::function<void(Args...)> answeringOnMain(const CompletionContext &context,
                                             std::function<void(Args...)> completion)
{
    return [context, completion = std::move(completion)](Args... args) {
        answerOnMain(context, [completion, args...] { completion(args...); });
    };
}

// The completion, dropped once the context is gone: for a reply handler that answers through
// answerOnMain itself. The handler's own work (a refused image leaving its field's list) still
// happens after the screen has closed; only the caller's completion is skipped.
template <typename Completion>
Completion guarded(const CompletionContext &context, Completion completion)
{
    return [context, completion = std::move(completion)](auto &&...args) {
        if (!context.isGone())
            completion(std::forward<decltype(args)>(args)...);
    };
}

// The answer to a screen's request that also settles state outliving the screen (a task and its
// fields, the location tracker's upload, the progress overlay). Made without a context, so it always
// runs: while the screen is there `onScreen` answers and settles as part of its road; once it is
// gone, `settle` alone runs. Only the drawing is the screen's.
template <typename Screen, typename OnScreen, typename Settle>
auto answerOrSettle(Screen *screen, OnScreen onScreen, Settle settle)
{
    return [screen = QPointer<Screen>(screen), onScreen = std::move(onScreen),
            settle = std::move(settle)](const auto &...args) {
        if (screen)
            onScreen(*screen, args...);
        else
            settle(args...);
    };
}

} // namespace drovel
