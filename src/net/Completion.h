#pragma once
#include "kit/core/Dispatch.h"
#include "net/ActionAnswer.h"
#include "net/RequestOverlay.h"
#include "state/PagedList.h"
#include "state/SessionEpoch.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// How every asynchronous request of the net layer answers: on the main thread, after the call has
// returned, exactly once, through one door that keeps the rules every answer shares.
namespace drovel {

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

// What a request says of itself when it is sent, and the state the one door judges its answer by.
// The rules every answer shares live here, so no completion keeps them by hand:
// - a reply from a session that has ended since the sending applies nothing (no completion runs);
// - a request sent with no session (after an end, before the next sign-in) belongs to none: its
//   reply applies nothing and ends nothing, whenever it lands;
// - a lost session (101) ends the session as the reply lands, before any completion runs, whether
//   or not anyone still listens; a screen's alert then only tells the agent;
// - a reply for a list superseded since it was asked (PagedList) is dropped before its completion;
// - a reply for a screen (the context) that has gone is dropped before its completion;
// - the progress overlay a request raised comes down when the request ends, however it ends
//   (answered, refused, failed, dropped below, its screen gone), even if it never answers at all.
// Copies share one request's state; made on the sending thread, judged on the main one.
class Ask {
public:
    // The screen the answer draws on, if any: once it is destroyed its late replies are dropped.
    Ask(QObject *screen = nullptr) : m_landing(std::make_shared<Landing>()), m_screen(screen), m_given(screen) {}

    // The overlay stays up from now until the request has ended.
    Ask &showingOverlay()
    {
        if (!m_landing->overlayHeld.exchange(true))
            requestOverlay::hold();
        return *this;
    }
    // The request is the agent's own sign-in (set by the sign-in's sending; a refresh of the token
    // is not one): the session it was sent in, or none, is not the one its reply belongs to, so an
    // end of that one meanwhile (a late lost-session reply of another request) does not drop it;
    // the host hears its answer.
    Ask &startingSession()
    {
        m_landing->startsSession = true;
        return *this;
    }
    // The request needs no session (the start-up's texts, a forgotten password): no session's end
    // or sign-in drops its reply.
    Ask &outsideSession()
    {
        m_landing->outsideSession = true;
        return *this;
    }
    // The request fills the list that asked this: once the list is reset or replaced (or gone), its
    // reply applies nothing.
    Ask &forList(PagedList::Asked asked)
    {
        m_list = std::move(asked);
        return *this;
    }
    // Runs on the main thread once the request has ended, however it ends (answered, dropped by
    // this door, failed, never answered): for a state that must not outlive its request whoever
    // hears the answer, such as a paging guard. Each one given runs, in the order given.
    Ask &whenEnded(std::function<void()> fn)
    {
        std::function<void()> before;
        before.swap(m_landing->whenEnded);
        if (before)
            fn = [before = std::move(before), fn = std::move(fn)] {
                before();
                fn();
            };
        m_landing->whenEnded = std::move(fn);
        return *this;
    }
    // Runs on the main thread once the request has ended without its completion having run (its
    // answer dropped by this door, or never given): for an owner whose own road waits on the answer.
    Ask &whenDropped(std::function<void()> fn)
    {
        m_landing->whenDropped = std::move(fn);
        return *this;
    }
    // The same request for its own reply handler, which runs whoever still listens: it shares the
    // landing, the session and the overlay, but answers for no screen and no list; the request ends
    // where the caller's completion, which the handler answers, is answered.
    Ask withoutScreen() const
    {
        Ask handler = *this;
        handler.m_screen.clear();
        handler.m_given = false;
        handler.m_list.reset();
        handler.m_answersCaller = false;
        handler.m_finishes = false; // the caller's completion, which it answers, ends the request
        return handler;
    }

    // The reply as it comes back, on the main thread, before anything reads it (judged, or the
    // platform's own where a handler rewrites it): a reply of an ended session is marked stale, a
    // lost session ends. Only the request's first landing counts. A lost session is read from the
    // arguments when they start with a success flag and a reply. Returns whether anything of the
    // reply may still be applied.
    template <typename... Args>
    bool land(const Args &...args) const
    {
        Landing &l = *m_landing;
        if (!l.landed) {
            l.landed = true;
            if (!l.startsSession && !l.outsideSession && !l.sent.holds()) {
                l.stale = true;
            } else {
                endSessionIfLostReply(args...);
                // Ended by its own reply: its completion (the alert) still tells the agent.
                l.session = SessionEpoch::current();
            }
        }
        return !l.stale;
    }

    // Whether the completion may run: not from a session that has ended (also after the landing,
    // for an answer read further first), its list not superseded, its screen there. Lands first
    // if nothing has. Main thread.
    bool mayAnswer() const
    {
        if (!land() || m_landing->session != SessionEpoch::current())
            return false;
        if (m_list && !m_list->fits())
            return false;
        return !isGone();
    }
    // The request has ended: its overlay comes down. Any thread, any number of times; nothing for a
    // copy whose answer goes on further (deferringEnd).
    void finish() const
    {
        if (m_finishes)
            m_landing->end();
    }
    // The request has ended with nothing more to answer: its overlay comes down.
    void end() const { m_landing->end(); }
    // Its completion runs now (the door's own mark; see whenDropped). A handler's own run is not
    // the caller's answer.
    void answering() const
    {
        if (m_answersCaller)
            m_landing->answered = true;
    }
    // The same request for a first step whose answer is read further before the completion: the
    // door lands it, and the request ends only where the last step answers.
    Ask deferringEnd() const
    {
        Ask first = *this;
        first.m_finishes = false;
        return first;
    }

    // The screen was given and has gone. Main thread only, where the screen lives and dies.
    bool isGone() const { return m_given && m_screen.isNull(); }

private:
    // What every copy of one request shares.
    struct Landing {
        ~Landing() { end(); }
        void end()
        {
            if (ended.exchange(true))
                return;
            if (overlayHeld.exchange(false))
                requestOverlay::release();
            if (whenDropped && !answered)
                kit::Dispatch::main(std::move(whenDropped));
            if (whenEnded)
                kit::Dispatch::main(std::move(whenEnded));
        }

        const SessionEpoch::Mark sent; // the session it was sent in, if any
        quint64 session = sent.epoch(); // the one its answer belongs to; main thread once sent
        std::atomic<bool> overlayHeld{false};
        std::atomic<bool> ended{false};
        std::function<void()> whenEnded; // set before sending
        std::function<void()> whenDropped; // set before sending
        std::atomic<bool> answered{false};
        bool landed = false; // main thread
        bool stale = false;
        bool startsSession = false; // set before sending
        bool outsideSession = false; // set before sending
    };

    std::shared_ptr<Landing> m_landing;
    QPointer<QObject> m_screen;
    bool m_given = false;
    std::optional<PagedList::Asked> m_list;
    bool m_finishes = true;
    bool m_answersCaller = true;
};

// The name the requests' signatures keep for it.
using CompletionContext = Ask;

// The door: lands the reply (when the arguments start with a success flag and a reply), runs the
// completion if it still may, and ends the request. Main thread.
template <typename Completion, typename... Args>
void answerThrough(const Ask &ask, const Completion &completion, const Args &...args)
{
    ask.land(args...);
    if (ask.mayAnswer()) {
        ask.answering();
        completion(args...);
        ask.finish();
    } else {
        ask.end();
    }
}

// Posts fn to the main thread from any thread, through the door: it runs there after the current
// call has returned, even when called on the main thread, unless the door drops it.
inline void answerOnMain(const Ask &ask, std::function<void()> fn)
{
    kit::Dispatch::main([ask, fn = std::move(fn)] { answerThrough(ask, fn); });
}

// The platform's own reply lands, from any thread, before a handler rewrites it for its completion
// (which then answers through answerOnMain or guarded, after this on the main queue).
inline void landOnMain(const Ask &ask, bool success, const QJsonObject &reply)
{
    kit::Dispatch::main([ask, success, reply] { ask.land(success, reply); });
}

// The completion as one that may be called on any thread, at once or later: it answers on the main
// thread through the door, as answerOnMain does.
template <typename... Args>
std::function<void(Args...)> answeringOnMain(const Ask &ask, std::function<void(Args...)> completion)
{
    return [ask, completion = std::move(completion)](Args... args) {
        kit::Dispatch::main([ask, completion, args...] { answerThrough(ask, completion, args...); });
    };
}

// The completion through the door where it is called, on the main thread: for a reply handler that
// answers through answerOnMain itself. The handler's own work (a refused image leaving its field's
// list) still happens after the screen has closed; only the caller's completion is skipped.
template <typename Completion>
Completion guarded(const Ask &ask, Completion completion)
{
    return [ask, completion = std::move(completion)](auto &&...args) { answerThrough(ask, completion, args...); };
}

// The answer to a screen's request, for a screen reached through what owns the request: `screen()`
// gives it while it is there, else null. Most sites take settleThenDraw, below.
template <typename Find, typename Settle, typename Draw>
auto settleThenDrawOn(Find screen, Settle settle, Draw draw)
{
    return [screen = std::move(screen), settle = std::move(settle), draw = std::move(draw)](const auto &...args) {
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
// screen (the task and its fields, the store, the session); `draw` then runs only while the screen
// is still there. The screen-open and screen-gone roads share every line but the drawing. Sent
// without the screen as its context, so the door lets it run; when `settle` returns a value, `draw`
// takes it before the reply's own arguments.
template <typename Screen, typename Settle, typename Draw>
auto settleThenDraw(Screen *screen, Settle settle, Draw draw)
{
    return settleThenDrawOn([screen = QPointer<Screen>(screen)] { return screen.data(); }, std::move(settle),
                            std::move(draw));
}

} // namespace drovel
