/*
 * Loads screens' views on demand, tells screens when they appear and disappear, and stacks, tabs,
 * presents and hosts them in windows. A push, pop, presentation or dismissal runs in two halves:
 * views are placed and beginAppearance is called at once, while endAppearance, hiding and clean-up
 * wait for the callback given to runTransition. Container links and presentation links are
 * separate chains, and each search follows the kind it needs. Ownership follows QObject parents,
 * and screens that leave a stack or a presentation go through deleteLater, so the callbacks hold
 * guarded pointers. Windows enter themselves in a shared list, where a controller finds its own by
 * its view's top-level widget.
 */
#include "kit/ui/ViewController.h"

#include "kit/core/Logging.h"
#include "kit/ui/Animation.h"
#include "kit/core/Device.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>

namespace kit {
namespace {
// Windows in order of creation, entered by the constructor and taken out by the destructor. The
// list is built on first use, so it does not depend on the order in which static objects are set
// up.
QList<Window *> &allWindows()
{
    static QList<Window *> list;
    return list;
}
// The window last made key. Its destructor clears this, so keyWindow never returns a destroyed
// one.
Window *g_key = nullptr;

// Qt hides a widget when its parent changes, so show has to come after setParent. Raising it last
// puts it over the siblings already in the container.
void placeFilling(QWidget *view, QWidget *container)
{
    view->setParent(container);
    view->setGeometry(container->rect());
    view->show();
    view->raise();
}

// A controller can present before it is in a window; its presentation then sits in its own view,
// where the content it adds later would cover it. Once it is in a window, the presentation is lifted
// over it, as it would have been placed had the window been there.
void liftPresentations(ViewController *controller, QWidget *container)
{
    // Goes from the nearest presentation to the furthest, so each one raised lands over the one
    // that presented it. Views already in the container are left alone, since setting their parent
    // again would hide and restack them.
    for (ViewController *c = controller->presentedViewController(); c; c = c->presentedViewController())
        if (c->modalPresentationStyle() != ModalPresentationStyle::overCurrentContext && c->isViewLoaded()
            && c->view()->parentWidget() != container)
            placeFilling(c->view(), container);
}

// Every presentation a root's screens made goes with the root, one an inner screen made over its own
// context included: those placed in the window would stay over the next root. Whether any was up.
bool dismissEveryPresentation(ViewController *root)
{
    QList<ViewController *> presenting{root};
    // A controller that is itself presented is left out, because dismissing its presenter takes
    // the whole chain. If the root presents A and A presents B, only the root is listed for those
    // two; a child of A that presents over its own context is listed too.
    for (ViewController *c : root->findChildren<ViewController *>())
        if (!c->presentingViewController())
            presenting.append(c);
    bool any = false;
    for (ViewController *c : std::as_const(presenting))
        if (c->presentedViewController()) {
            any = true;
            c->dismiss(false);
        }
    return any;
}

// A presentation over a screen's own context sits among the screen's content. Whatever that screen
// adds or raises later (a placeholder, a reload panel) stays under it, as it would under a window's.
// Keyed by the screen's view; only the presentation itself is touched, never the other content,
// which may be half torn down when it moves.
class OverContextKeeper : public QObject {
public:
    // Screen's view to the view presented over it. The key is only compared, never followed, so it
    // may outlive its object.
    QHash<const QObject *, QPointer<QWidget>> over;

    // Installed on the application, so it sees the events of every object in the main thread; the
    // cheap tests come first for that reason. It returns false throughout, so no event is held
    // back.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::ZOrderChange && type != QEvent::ChildAdded) || over.isEmpty() || !watched->isWidgetType())
            return false;
        // A z-order change is sent to the widget that moved, so the host is its parent; an added
        // child is reported to the host itself.
        const QObject *host = type == QEvent::ZOrderChange ? watched->parent() : watched;
        const auto found = over.constFind(host);
        if (found == over.constEnd())
            return false;
        // The presentation may have been destroyed, or moved elsewhere by a dismissal or a lift.
        // Its entry is then dropped, so it is not raised among siblings it no longer has.
        QWidget *view = found->data();
        if (!view || view->parent() != host) {
            over.erase(found);
            return false;
        }
        // Raising the view sends a z-order change for the view itself, which comes back through
        // this filter; the comparison below ends that loop. An added child may still be under
        // construction, so its pointer is only compared.
        const QObject *changed = type == QEvent::ZOrderChange ? watched : static_cast<QChildEvent *>(event)->child();
        if (changed != view)
            view->raise();
        return false;
    }
};

void keepOverItsContext(QWidget *host, QWidget *view)
{
    // One keeper serves all screens. It is made on the first call, so the application object has
    // to exist by then.
    static OverContextKeeper *keeper = [] {
        auto *made = new OverContextKeeper;
        qApp->installEventFilter(made);
        return made;
    }();
    // A screen that has gone took its presentation with it: its entry is only a null pointer now.
    keeper->over.removeIf([](const auto &entry) { return entry.value().isNull(); });
    // Replaces any earlier entry for the host, which fits the rule that a controller presents one
    // other at a time.
    keeper->over.insert(host, view);
}

// Runs finish through animate, with a duration of 0 when not animated. The flag animate passes is
// dropped, so the clean-up is the same whatever its value.
void runTransition(bool animated, std::function<void()> finish)
{
    animate(animated ? ViewController::transitionDuration : 0, {}, [finish = std::move(finish)](bool) { finish(); });
}
} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // The view goes with its controller, wherever it was placed.
    delete m_view.data();
}

// Loads the view on first use. m_view is set before viewDidLoad runs, so an override can call
// view() and get the loaded widget; calling it from within loadView would load again without end.
// The event filter is what brings resizes to layoutContent.
QWidget *ViewController::view()
{
    if (!m_view) {
        m_view = loadView();
        m_view->installEventFilter(this);
        m_view->setProperty(ownerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
        viewDidLoad();
    }
    return m_view;
}

// Returns the nearest owner going up from the view: for a label inside a pushed screen that is the
// screen, not the navigation controller around it.
ViewController *ViewController::owning(const QWidget *view)
{
    // The view goes with its controller, so the owner named by a view is alive.
    for (const QWidget *w = view; w; w = w->parentWidget())
        if (auto *owner = qobject_cast<ViewController *>(w->property(ownerProperty).value<QObject *>()))
            return owner;
    return nullptr;
}

QWidget *ViewController::loadView()
{
    return new QWidget;
}

// A presentation over the current context sits inside this view, so it has to follow its size. The
// containers' overrides call this first and then size their own screens.
void ViewController::layoutContent()
{
    if (m_presented && m_presented->modalPresentationStyle() == ModalPresentationStyle::overCurrentContext
        && m_presented->isViewLoaded())
        m_presented->view()->setGeometry(m_view->rect());
}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        layoutContent();
    return QObject::eventFilter(watched, event);
}

// Starts at the parent, so a navigation controller does not find itself. Presentations are not
// container links: a screen presented outside a stack gets null even when its presenter is in one.
NavigationController *ViewController::navigationController() const
{
    for (ViewController *c = m_parentController; c; c = c->m_parentController)
        if (auto *nav = qobject_cast<NavigationController *>(c))
            return nav;
    return nullptr;
}

// Takes charge of the controller in both outcomes: the stack adopts it, or with no stack it is
// deleted at once unless it has a parent. After false, a caller must not use a controller that had
// no parent.
bool ViewController::pushOnStack(ViewController *controller, bool animated)
{
    if (!controller)
        return false;
    if (NavigationController *nav = navigationController()) {
        nav->pushViewController(controller, animated);
        return true;
    }
    if (!controller->parent())
        delete controller;
    return false;
}

TabBarController *ViewController::tabBarController() const
{
    for (ViewController *c = m_parentController; c; c = c->m_parentController)
        if (auto *tab = qobject_cast<TabBarController *>(c))
            return tab;
    return nullptr;
}

// Does not load the view: a controller without one has no window. Nor has one whose view is not
// yet placed under a registered window's widget.
Window *ViewController::window() const
{
    if (!m_view)
        return nullptr;
    const QWidget *top = m_view->window();
    for (Window *w : allWindows())
        if (w->widget() == top)
            return w;
    return nullptr;
}

// First half of a change. A repeated call in the same direction is ignored, but a reversal is
// accepted midway: appearing, then disappearing before the end, leaves the first endAppearance to
// report viewDidDisappear and the second with nothing to report. The state is set before the
// callback, so a nested call sees it.
void ViewController::beginAppearance(bool appearing, bool animated)
{
    if (appearing) {
        if (m_appearance == Appearance::appearing || m_appearance == Appearance::appeared)
            return;
        // The view is loaded before viewWillAppear, so viewDidLoad has run by then.
        view();
        m_appearance = Appearance::appearing;
        m_pendingAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::disappearing || m_appearance == Appearance::disappeared)
            return;
        m_appearance = Appearance::disappearing;
        m_pendingAnimated = animated;
        viewWillDisappear(animated);
    }
    if (ViewController *child = appearanceChild())
        child->beginAppearance(appearing, animated);
}

// Second half, decided by the current state rather than by the caller. In a settled state it
// reports nothing here but still passes the call to the child, which may be midway on its own.
void ViewController::endAppearance()
{
    if (m_appearance == Appearance::appearing) {
        m_appearance = Appearance::appeared;
        viewDidAppear(m_pendingAnimated);
    } else if (m_appearance == Appearance::disappearing) {
        m_appearance = Appearance::disappeared;
        viewDidDisappear(m_pendingAnimated);
    }
    if (ViewController *child = appearanceChild())
        child->endAppearance();
}

void ViewController::present(ViewController *controller, bool animated, std::function<void()> completion)
{
    // Neither this return nor the refusal below calls completion.
    if (!controller || controller == this)
        return;
    // As on the platform, a screen inside a container presents through the outermost container,
    // unless the presentation covers only the screen's own context.
    ViewController *presenter = this;
    if (controller->modalPresentationStyle() != ModalPresentationStyle::overCurrentContext)
        while (presenter->m_parentController)
            presenter = presenter->m_parentController;
    // m_transitioning matters on its own: a presentation dismissed before its transition ends has
    // already cleared m_presented, yet its callback is still to come.
    if (presenter->m_presented || presenter->m_transitioning) {
        qCWarning(lcKit) << "kit: a controller that already presents another cannot present" << controller;
        // It was handed over to be owned; with no owner of its own it would never be freed.
        if (!controller->parent())
            controller->deleteLater();
        return;
    }
    // The links are set before the view is loaded, so viewDidLoad and viewWillAppear can already
    // see the presenter. The presenter becomes the QObject parent and takes the presentation with
    // it when destroyed.
    presenter->m_presented = controller;
    controller->m_presenting = presenter;
    controller->setParent(presenter);

    const auto style = controller->modalPresentationStyle();
    Window *win = presenter->window();
    // A presenter that is off the screen (a replaced root, one not yet placed) keeps its presentation
    // in its own view, out of sight with it, rather than over whatever the window shows now.
    const bool onScreen = win && presenter->view()->isVisibleTo(win->widget());
    QWidget *container = (style == ModalPresentationStyle::overCurrentContext || !onScreen) ? presenter->view() : win->widget();
    QWidget *v = controller->view();
    // A child widget does not paint its own background by default, so the presenter would show
    // through during the transition.
    if (style == ModalPresentationStyle::fullScreen)
        v->setAutoFillBackground(true);
    placeFilling(v, container);
    if (style == ModalPresentationStyle::overCurrentContext)
        keepOverItsContext(container, v);
    // The controller may have presented from its viewDidLoad, before it had a window. That
    // presentation sits in its own view until it is lifted here.
    if (onScreen && container == win->widget())
        liftPresentations(controller, container);

    // Only a full-screen presentation makes the presenter disappear; under the other styles it
    // stays in view and gets no callbacks. A presenter that is not showing starts none for the new
    // screen either.
    const bool covers = style == ModalPresentationStyle::fullScreen;
    const bool presenterShows = presenter->isVisible();
    if (covers && presenterShows)
        presenter->beginAppearance(false, animated);
    if (presenterShows)
        controller->beginAppearance(true, animated);

    presenter->m_transitioning = true;
    QPointer<ViewController> guardPresenter(presenter);
    QPointer<ViewController> guardPresented(controller);
    runTransition(animated, [guardPresenter, guardPresented, covers, container, completion = std::move(completion)] {
        if (guardPresenter) {
            guardPresenter->m_transitioning = false;
            // Hides the covered presenter only if this presentation still stands: a dismissal in
            // the meantime has shown it again. When the presentation sits in the presenter's own
            // view, hiding that view would hide both.
            if (covers && guardPresenter->m_view && guardPresenter->m_view != container
                && guardPresenter->m_presented == guardPresented)
                guardPresenter->m_view->hide();
            guardPresenter->endAppearance();
        }
        if (guardPresented)
            guardPresented->endAppearance();
        if (completion)
            completion();
    });
}

// Asks the presenter, because dismiss on a controller that presents another removes only that
// other and leaves the controller itself up.
void ViewController::dismissItself(bool animated, std::function<void()> completion)
{
    (m_presenting ? m_presenting.data() : this)->dismiss(animated, std::move(completion));
}

// Removes what this controller presents, or the controller itself if it presents nothing. If A
// presents B and B presents C, A's dismiss removes B and C, while B's and C's each remove only C.
// With nothing to dismiss, completion still runs.
void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    ViewController *presenter = m_presented ? this : m_presenting.data();
    if (!presenter || !presenter->m_presented) {
        if (completion)
            completion();
        return;
    }
    QList<QPointer<ViewController>> chain;
    for (ViewController *c = presenter->m_presented; c; c = c->m_presented)
        chain.append(c);
    const bool covered = chain.first()->modalPresentationStyle() == ModalPresentationStyle::fullScreen;
    // The topmost screen is told first, then those under it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->beginAppearance(false, animated);
    // Cleared before the transition, so the presenter counts as free while the old screens are
    // still leaving.
    presenter->m_presented = nullptr;
    // Undoes the hiding done at the end of a full-screen presentation. The view is shown again in
    // any case, but the callbacks need a visible window.
    if (covered && presenter->m_view) {
        presenter->m_view->show();
        if (Window *win = presenter->window(); win && win->isVisible())
            presenter->beginAppearance(true, animated);
    }
    QPointer<ViewController> guardPresenter(presenter);
    runTransition(animated, [guardPresenter, chain, completion = std::move(completion)] {
        for (const auto &c : chain) {
            if (!c)
                continue;
            c->endAppearance();
            // The view leaves the container now, while its controller lives until the event loop
            // runs the deferred deletion. A screen can therefore dismiss itself from one of its
            // own handlers.
            if (c->m_view) {
                c->m_view->hide();
                c->m_view->setParent(nullptr);
            }
            c->m_presenting = nullptr;
            c->m_presented = nullptr;
            c->deleteLater();
        }
        if (guardPresenter)
            guardPresenter->endAppearance();
        if (completion)
            completion();
    });
}

// ---- NavigationController

NavigationController::NavigationController(ViewController *root, QObject *parent) : ViewController(parent)
{
    if (root) {
        adopt(root);
        m_stack.append(root);
    }
}

// Null entries are skipped, so this list can be shorter than m_stack; counts and positions are
// taken from it.
QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> list;
    for (const auto &c : m_stack)
        if (c)
            list.append(c);
    return list;
}

ViewController *NavigationController::topViewController() const
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const
{
    if (presentedViewController())
        return presentedViewController();
    return topViewController();
}

void NavigationController::adopt(ViewController *controller)
{
    controller->setParent(this);
    controller->setParentViewController(this);
}

// Only the top screen is placed. Those below stay unloaded until they are uncovered, so a stack
// can be filled cheaply before its view exists.
void NavigationController::viewDidLoad()
{
    if (ViewController *top = topViewController())
        placeFilling(top->view(), view());
}

void NavigationController::layoutContent()
{
    ViewController::layoutContent();
    // Covered screens are sized too, but unloaded ones are skipped because view() would load them.
    for (const auto &c : m_stack)
        if (c && c->isViewLoaded())
            c->view()->setGeometry(view()->rect());
}

// Shared by push, pop and replacement; the caller has already changed m_stack. Either screen may
// be null. While the controller is not showing, the views still change but no callbacks begin and
// the duration is 0.
void NavigationController::transition(ViewController *from, ViewController *to, bool animated,
                                      std::function<void()> completion)
{
    const bool shows = isVisible();
    if (shows && from && from != to)
        from->beginAppearance(false, animated);
    if (to) {
        placeFilling(to->view(), view());
        if (shows)
            to->beginAppearance(true, animated);
    }
    QPointer<ViewController> guardFrom(from), guardTo(to);
    QPointer<NavigationController> self(this);
    runTransition(animated && shows, [self, guardFrom, guardTo, completion = std::move(completion)] {
        // When both are the same screen it must stay visible. The guards are needed because a pop
        // schedules the deletion of its screen right after starting the transition.
        if (guardFrom && guardFrom != guardTo) {
            if (guardFrom->m_view)
                guardFrom->m_view->hide();
            guardFrom->endAppearance();
        }
        if (guardTo)
            guardTo->endAppearance();
        if (completion)
            completion();
    });
}

// A null controller or one already in the stack changes nothing, though completion still runs.
// Before the view is loaded only the stack changes, and viewDidLoad places whichever screen is
// then on top.
void NavigationController::pushViewController(ViewController *controller, bool animated,
                                              std::function<void()> completion)
{
    if (!controller || m_stack.contains(controller)) {
        if (completion)
            completion();
        return;
    }
    ViewController *from = topViewController();
    adopt(controller);
    m_stack.append(controller);
    if (!isViewLoaded()) {
        if (completion)
            completion();
        return;
    }
    transition(from, controller, animated, std::move(completion));
}

// The last screen is never popped. The returned controller is already due for deletion, so it can
// be used only until control returns to the event loop.
ViewController *NavigationController::popViewController(bool animated)
{
    if (viewControllers().size() <= 1)
        return nullptr;
    ViewController *from = topViewController();
    m_stack.removeAll(from);
    if (isViewLoaded())
        transition(from, topViewController(), animated, {});
    // Cleared after the transition has begun, so navigationController() still answers inside
    // viewWillDisappear.
    from->setParentViewController(nullptr);
    from->deleteLater();
    return from;
}

QList<ViewController *> NavigationController::popToRootViewController(bool animated)
{
    const auto all = viewControllers();
    return all.isEmpty() ? QList<ViewController *>() : popToViewController(all.first(), animated);
}

// With A, B, C, D and a pop to B, at is 1: C and D are popped, A and B kept, and the transition
// runs from D to B. C is hidden without callbacks, as it was not showing. A controller that is
// unknown or already on top gives an empty list.
QList<ViewController *> NavigationController::popToViewController(ViewController *controller, bool animated)
{
    QList<ViewController *> popped;
    const auto all = viewControllers();
    const qsizetype at = all.indexOf(controller);
    if (at < 0 || at == all.size() - 1)
        return popped;
    ViewController *from = all.last();
    popped = all.mid(at + 1);
    m_stack.clear();
    for (ViewController *c : all.mid(0, at + 1))
        m_stack.append(c);
    if (isViewLoaded())
        transition(from, controller, animated, {});
    for (ViewController *c : popped) {
        if (c != from && c->isViewLoaded())
            c->view()->hide();
        c->setParentViewController(nullptr);
        c->deleteLater();
    }
    return popped;
}

// Null and repeated entries are dropped. Going from A, B to A, C runs the transition from B to C,
// releases B and keeps A hidden beneath. The old top is read before the stack is cleared, and
// there is no transition if the top stays the same.
void NavigationController::setViewControllers(const QList<ViewController *> &controllers, bool animated)
{
    ViewController *from = topViewController();
    const auto old = viewControllers();
    m_stack.clear();
    for (ViewController *c : controllers) {
        if (!c || m_stack.contains(c))
            continue;
        adopt(c);
        m_stack.append(c);
    }
    ViewController *to = topViewController();
    if (isViewLoaded() && from != to)
        transition(from, to, animated, {});
    for (ViewController *c : old) {
        if (controllers.contains(c))
            continue;
        if (c != from && c->isViewLoaded())
            c->view()->hide();
        c->setParentViewController(nullptr);
        c->deleteLater();
    }
    for (const auto &c : m_stack)
        if (c != to && c->isViewLoaded())
            c->view()->hide();
}

// ---- TabBarController

TabBarController::TabBarController(QObject *parent) : ViewController(parent) {}

QList<ViewController *> TabBarController::viewControllers() const
{
    QList<ViewController *> list;
    for (const auto &c : m_controllers)
        if (c)
            list.append(c);
    return list;
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers)
{
    m_controllers.clear();
    for (ViewController *c : controllers) {
        c->setParent(this);
        c->setParentViewController(this);
        m_controllers.append(c);
    }
    // Without this reset, index 0 could equal the old selection and setSelectedIndex would return
    // early without placing the new screen. For an empty list, -1 then matches and nothing is
    // selected.
    m_selected = -1;
    setSelectedIndex(controllers.isEmpty() ? -1 : 0);
}

ViewController *TabBarController::selectedViewController() const
{
    return (m_selected >= 0 && m_selected < m_controllers.size()) ? m_controllers[m_selected].data() : nullptr;
}

// Accepts -1 for no selection up to the last index: with three tabs, -1 to 2. The change is never
// animated, so both halves of the appearance run back to back. A tab's view is loaded when it is
// first selected.
void TabBarController::setSelectedIndex(int index)
{
    if (index < -1 || index >= m_controllers.size() || index == m_selected)
        return;
    ViewController *from = selectedViewController();
    m_selected = index;
    ViewController *to = selectedViewController();
    const bool shows = isVisible();
    if (from) {
        if (shows) {
            from->beginAppearance(false, false);
            from->endAppearance();
        }
        if (from->isViewLoaded())
            from->view()->hide();
    }
    if (to) {
        placeFilling(to->view(), view());
        if (shows) {
            to->beginAppearance(true, false);
            to->endAppearance();
        }
    }
}

// Only the selected tab is sized; the others get their size from placeFilling when they are
// chosen.
void TabBarController::layoutContent()
{
    ViewController::layoutContent();
    if (ViewController *c = selectedViewController())
        c->view()->setGeometry(view()->rect());
}

// ---- Window

Window::Window(QObject *parent) : QObject(parent), m_widget(std::make_unique<QWidget>())
{
    m_widget->resize(Device::screenSize());
    m_widget->installEventFilter(this);
    allWindows().append(this);
}

// Members are destroyed before the QObject base deletes its children, so the widget and the views
// in it go first, and then a root controller this window owns.
Window::~Window()
{
    allWindows().removeAll(this);
    if (g_key == this)
        g_key = nullptr;
}

QList<Window *> Window::windows()
{
    return allWindows();
}

// Falls back to the oldest window until one has been made key.
Window *Window::keyWindow()
{
    if (g_key)
        return g_key;
    return allWindows().isEmpty() ? nullptr : allWindows().first();
}

bool Window::isVisible() const
{
    return m_widget->isVisible();
}

void Window::setRootViewController(ViewController *controller)
{
    if (controller == m_root)
        return;
    QPointer<ViewController> released;
    if (ViewController *old = m_root) {
        dismissEveryPresentation(old);
        if (old->isVisible()) {
            old->beginAppearance(false, false);
            old->endAppearance();
        }
        if (old->isViewLoaded())
            old->view()->hide();
        // A screen can present as it disappears: that goes too.
        if (dismissEveryPresentation(old) && old->isViewLoaded())
            old->view()->hide();
        // A replaced root the window owns goes, with its screens and all they listen to: a screen
        // of the stack the agent left must not act on what the new one's screens are told.
        if (old->parent() == this && old != controller)
            released = old;
    }
    // The new root is in place before the old one is released. Deletion is deferred, since the
    // call may come from a method of the old root's own screens.
    m_root = controller;
    if (released)
        released->deleteLater();
    if (!controller)
        return;
    // A root kept by an owner of its own (the host's screen, while the framework has the window)
    // stays theirs.
    if (!controller->parent())
        controller->setParent(this);
    QWidget *v = controller->view();
    placeFilling(v, m_widget.get());
    // placeFilling raised the root; it belongs under the views added with addSubview. Its
    // presentations are then lifted over everything.
    v->lower();
    liftPresentations(controller, m_widget.get());
    // In a hidden window the callbacks wait for makeKeyAndVisible.
    if (isVisible()) {
        controller->beginAppearance(true, false);
        controller->endAppearance();
    }
}

void Window::makeKeyAndVisible()
{
    g_key = this;
    m_widget->show();
    // The key window is the one that takes keyboard focus.
    QApplication::setActiveWindow(m_widget.get());
    // A root that already appears gets no second round of callbacks, so repeated calls are
    // harmless to it.
    if (m_root && !m_root->isVisible()) {
        m_root->beginAppearance(true, false);
        m_root->endAppearance();
    }
}

// Unlike placeFilling, leaves the view's own geometry as it is.
void Window::addSubview(QWidget *view)
{
    if (!view)
        return;
    view->setParent(m_widget.get());
    view->show();
    view->raise();
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    // Resizing the root's view triggers its controller's layoutContent, which carries the new size
    // on to the screens inside.
    if (watched == m_widget.get() && event->type() == QEvent::Resize && m_root && m_root->isViewLoaded())
        m_root->view()->setGeometry(m_widget->rect());
    return QObject::eventFilter(watched, event);
}

// Follows presentations first at each level, then steps into a container. For a tab bar whose
// selected stack holds A and B, with C presented by B, the path is tab bar, stack, B, C. An empty
// stack or a tab bar with no selection gives null.
ViewController *Window::topViewController() const
{
    ViewController *c = m_root;
    while (c) {
        while (c->presentedViewController())
            c = c->presentedViewController();
        if (auto *nav = qobject_cast<NavigationController *>(c)) {
            c = nav->visibleViewController();
            if (c == nav)
                return nullptr;
            continue;
        }
        if (auto *tab = qobject_cast<TabBarController *>(c)) {
            c = tab->selectedViewController();
            continue;
        }
        return c;
    }
    return nullptr;
}

ViewController *Window::visibleViewController() const
{
    return getVisibleViewControllerFrom(m_root);
}

// Looks into containers before presentations, so what a tab bar itself presents is not followed
// here, while topViewController does follow it.
ViewController *Window::getVisibleViewControllerFrom(ViewController *controller)
{
    if (!controller)
        return nullptr;
    if (auto *nav = qobject_cast<NavigationController *>(controller)) {
        ViewController *next = nav->visibleViewController();
        return next == nav ? nullptr : getVisibleViewControllerFrom(next);
    }
    if (auto *tab = qobject_cast<TabBarController *>(controller))
        return getVisibleViewControllerFrom(tab->selectedViewController());
    if (ViewController *presented = controller->presentedViewController())
        return getVisibleViewControllerFrom(presented);
    return controller;
}

} // namespace kit
