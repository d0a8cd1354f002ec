#pragma once
#include "kit/core/Dispatch.h"
#include "net/ActionAnswer.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <type_traits>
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

// A platform's reply (success, reply[, what was read from it]) that says the session was lost ends
// it, whoever hears of it: the session is the agent's, not the screen's. Any other answer is left
// alone.
template <typename Success, typename Reply, typename... Rest>
void endSessionIfLostReply(const Success &success, const Reply &reply, const Rest &...)
{
    if constexpr (std::is_same_v<Success, bool> && std::is_same_v<Reply, QJsonObject>)
        endSessionIfLost(success, reply);
}
inline void endSessionIfLostReply() {}
template <typename Only>
void endSessionIfLostReply(const Only &)
{
}

// Posts fn to the main thread from any thread: it runs there after the current call has returned,
// even when called on the main thread, unless the context is gone by then.
inline void answerOnMain(const CompletionContext &context, std::function<void()> fn)
{
    kit::Dispatch::main([context, fn = std::move(fn)] {
        if (!context.isGone())
            fn();
    });
}

// The completion as one that may be called on any thread, at once or later: it answers on the main
// thread as answerOnMain does, and a lost session ends even when the context has gone.
template <typename... Args>
std::function<void(Args...)> answeringOnMain(const CompletionContext &context,
                                             std::function<void(Args...)> completion)
{
    return [context, completion = std::move(completion)](Args... args) {
        kit::Dispatch::main([context, completion, args...] {
            if (!context.isGone())
                completion(args...);
            else
                endSessionIfLostReply(args...);
        });
    };
}

// The completion, dropped once the context is gone (a lost session still ends): for a reply handler
// that answers through answerOnMain itself. The handler's own work (a refused image leaving its field's list) still
// happens after the screen has closed; only the caller's completion is skipped.
template <typename Completion>
Completion guarded(const CompletionContext &context, Completion completion)
{
    return [context, completion = std::move(completion)](auto &&...args) {
        if (!context.isGone())
            completion(std::forward<decltype(args)>(args)...);
        else
            endSessionIfLostReply(args...);
    };
}

// The answer to a screen's request, for a screen reached through what owns the request: `screen()`
// gives it while it is there, else null. Most sites take settleThenDraw, below.
template <typename Find, typename Settle, typename Draw>
auto settleThenDrawOn(Find screen, Settle settle, Draw draw)
{
    return [screen = std::move(screen), settle = std::move(settle), draw = std::move(draw)](const auto &...args) {
        endSessionIfLostReply(args...);
        using Settled = std::invoke_result_t<const Settle &, decltype(args)...>;
        if constexpr (std::is_void_v<Settled>) {
            settle(args...);
            if (auto *open = screen())
                draw(*open, args...);
        } else {
            Settled settled = settle(args...);
            if (auto *open = screen())
                draw(*open, settled, args...);
        }
    };
}

// The answer to a screen's request: `settle` always runs first and keeps whatever outlives the
// screen (the task and its fields, the store, the session, the progress overlay); `draw` then runs
// only while the screen is still there. A reply whose session was lost ends the session before
// either, so no site can forget it once its screen has gone. The screen-open and screen-gone roads
// share every line but the drawing. Made without a context, so it always runs; when `settle`
// returns a value, `draw` takes it before the reply's own arguments.
template <typename Screen, typename Settle, typename Draw>
auto settleThenDraw(Screen *screen, Settle settle, Draw draw)
{
    return settleThenDrawOn([screen = QPointer<Screen>(screen)] { return screen.data(); }, std::move(settle),
                            std::move(draw));
}

} // namespace drovel
