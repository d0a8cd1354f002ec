/*
 * Counts the holds on one shared overlay and shows or removes it as the count leaves or reaches
 * zero. take and letGo only queue their work on the main queue, where the count, the spinner and
 * the window are touched. Each change then passes through changed, which hides at once but shows
 * after a delay.
 */
#include "widgets/ActivityIndicator.h"

#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Shared.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QMouseEvent>

#include <algorithm>
#include <atomic>

namespace drovel {
namespace {
QPointer<ActivityIndicator> g_shared;
// A hold taken before a test's reset of the shared state never lowers the overlay after it.
std::atomic<quint64> g_epoch{0};
} // namespace

ActivityIndicator &ActivityIndicator::shared()
{
    if (!g_shared) {
        static const bool registered = [] {
            kit::Shared::registerReset([] {
                // Raising the epoch first turns queued or late changes from older holds into
                // no-ops; deleting clears the QPointer, so the next shared() builds an overlay
                // with no holds.
                ++g_epoch;
                delete g_shared.data();
            });
            return true;
        }();
        (void)registered;
        g_shared = new ActivityIndicator;
    }
    return *g_shared;
}

ActivityIndicator::ActivityIndicator()
{
    const QRectF bounds = constants::screenBounds();
    setGeometry(bounds.toRect());
    kit::View::setBackgroundColor(this, colors::loaderBackdropColor());
}

// Its lifetime is one count: copies of a Hold share the token, so they add one between them. It
// keeps its epoch so that its release is matched with the state it was taken in.
struct ActivityIndicator::Hold::Token {
    Token() : epoch(g_epoch.load()) { ActivityIndicator::take(epoch); }
    ~Token() { ActivityIndicator::letGo(epoch); }
    Token(const Token &) = delete;
    Token &operator=(const Token &) = delete;
    const quint64 epoch;
};

ActivityIndicator::Hold ActivityIndicator::hold()
{
    return Hold(std::make_shared<Hold::Token>());
}

void ActivityIndicator::take(quint64 epoch)
{
    kit::Dispatch::main([epoch] {
        if (epoch != g_epoch.load())
            return;
        ++shared().m_holds;
        shared().changed();
    });
}

void ActivityIndicator::letGo(quint64 epoch)
{
    kit::Dispatch::main([epoch] {
        if (epoch != g_epoch.load())
            return;
        auto &self = shared();
        // The floor keeps an unmatched release from driving the count to -1, from which the next
        // hold would reach only 0 and show nothing.
        self.m_holds = std::max(0, self.m_holds - 1);
        self.changed();
    });
}

// A request's hold is counted with the work's.
void ActivityIndicator::holdForRequest()
{
    take(g_epoch.load());
}

void ActivityIndicator::releaseForRequest()
{
    letGo(g_epoch.load());
}

void ActivityIndicator::changed()
{
    // Each change outdates a delayed show still waiting: with holds at 0 and 0.06 s, the first
    // show finds a newer number and the second puts the spinner up at about 0.16 s.
    const quint64 request = ++m_requests;
    if (!wanted()) {
        runHide();
        return;
    }
    if (m_spinner)
        return;
    // The spinner waits a moment on the main queue instead of spinning a nested run loop.
    QPointer<ActivityIndicator> guard(this);
    kit::Dispatch::mainAfter(showDelay, [guard, request] {
        if (guard)
            guard->runShow(request);
    });
}

void ActivityIndicator::runShow(quint64 request)
{
    if (request != m_requests || !wanted())
        return;
    if (m_spinner) {
        m_spinner->stopAnimating();
        delete m_spinner.data();
    }
    auto *spinner = new kit::ActivityIndicatorView(this, Qt::white, 40);
    spinner->setGeometry(0, 0, 70, 70);
    spinner->move(rect().center() - spinner->rect().center());
    spinner->startAnimating();
    m_spinner = spinner;
    if (kit::Window *window = Singleton::shared().appWindow)
        window->addSubview(this);
}

void ActivityIndicator::runHide()
{
    if (!m_spinner)
        return;
    m_spinner->stopAnimating();
    delete m_spinner.data();
    // Without a parent the overlay leaves the window and no longer stops touches; runShow adds it
    // again.
    setParent(nullptr);
}

void ActivityIndicator::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ActivityIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

} // namespace drovel
