#pragma once
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace kit {

class NavigationController;
class TabBarController;
class Window;

enum class ModalPresentationStyle {
    fullScreen,         // covers the window; the presenter disappears
    overFullScreen,     // covers the window; the presenter stays visible underneath
    overCurrentContext, // covers the presenter's own view only; the presenter stays visible
};

// A screen: owns its view, which it loads once on first use, and takes part in presentation
// and containment with will/did appear and disappear callbacks.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // The controller whose view holds this view (the view itself or one of its ancestors), if any.
    static ViewController *owning(const QWidget *view);
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // The identifier the storyboard made this controller from; empty when made in code.
    QString storyboardIdentifier() const { return m_storyboardIdentifier; }
    void setStoryboardIdentifier(const QString &identifier) { m_storyboardIdentifier = identifier; }

    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }

    // Presents over this controller; takes ownership of the presented one until it is dismissed.
    // A controller that already presents another presents nothing more (and releases the refused
    // one unless something else owns it).
    void present(ViewController *controller, bool animated, std::function<void()> completion = {});
    // Dismisses what this controller presents, or this controller when it is itself presented.
    // The completion runs when the dismissal has ended, also when there was nothing to dismiss.
    void dismiss(bool animated, std::function<void()> completion = {});
    // The door for a controller that closes itself: when it is presented, it goes with whatever it
    // presents over itself (an alert), where `dismiss` would close only that; otherwise as `dismiss`.
    void dismissItself(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const { return m_presented; }
    ViewController *presentingViewController() const { return m_presenting; }

    ViewController *parentViewController() const { return m_parentController; }
    NavigationController *navigationController() const;
    // Pushes `controller` on the stack this controller is in. With no stack nothing would own it:
    // it is released, and false returned.
    bool pushOnStack(ViewController *controller, bool animated);
    TabBarController *tabBarController() const;
    // The window the view is in, if any.
    Window *window() const;
    // True between the end of will-appear and the start of will-disappear.
    bool isVisible() const { return m_appearance == Appearance::appearing || m_appearance == Appearance::appeared; }

    // Seconds a presentation or push takes when animated.
    static constexpr double transitionDuration = 0.3;

protected:
    // Builds the view; the default makes an empty widget.
    virtual QWidget *loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Containers forward appearance to the child that shows.
    virtual ViewController *appearanceChild() const { return nullptr; }
    // Lays out child views after the view's size changed.
    virtual void layoutContent();

    void setParentViewController(ViewController *parent) { m_parentController = parent; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Appearance { disappeared, appearing, appeared, disappearing };
    static constexpr const char *ownerProperty = "kitViewController";
    friend class NavigationController;
    friend class TabBarController;
    friend class Window;

    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    void placePresentedView();

    QPointer<QWidget> m_view;
    QString m_title;
    QString m_storyboardIdentifier;
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::fullScreen;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    QPointer<ViewController> m_parentController;
    Appearance m_appearance = Appearance::disappeared;
    bool m_pendingAnimated = false;
    bool m_transitioning = false;
};

// A stack of screens; only the top one shows.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController *root = nullptr, QObject *parent = nullptr);

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // The presented controller of the navigation controller when there is one, else the top.
    ViewController *visibleViewController() const;

    // The completion runs once the push has finished (at once when not animated).
    void pushViewController(ViewController *controller, bool animated, std::function<void()> completion = {});
    // Returns the popped controller, which is released once control returns to the event loop.
    ViewController *popViewController(bool animated);
    QList<ViewController *> popToRootViewController(bool animated);
    // Pops every screen above the controller; nothing when it is not on the stack or on top.
    QList<ViewController *> popToViewController(ViewController *controller, bool animated);
    void setViewControllers(const QList<ViewController *> &controllers, bool animated);

protected:
    ViewController *appearanceChild() const override { return topViewController(); }
    // A stack given its screens before its view loaded shows the top one once it does.
    void viewDidLoad() override;
    void layoutContent() override;

private:
    void transition(ViewController *from, ViewController *to, bool animated, std::function<void()> completion);
    void adopt(ViewController *controller);

    QList<QPointer<ViewController>> m_stack;
};

// Screens side by side, one selected.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QObject *parent = nullptr);

    QList<ViewController *> viewControllers() const;
    void setViewControllers(const QList<ViewController *> &controllers);
    ViewController *selectedViewController() const;
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

protected:
    ViewController *appearanceChild() const override { return selectedViewController(); }
    void layoutContent() override;

private:
    QList<QPointer<ViewController>> m_controllers;
    int m_selected = -1;
};

// A top-level window holding one root controller. The first window made is the key window
// unless another is made key. Its size is the device's screen in points.
class Window : public QObject {
    Q_OBJECT
public:
    explicit Window(QObject *parent = nullptr);
    ~Window() override;

    static QList<Window *> windows();
    static Window *keyWindow();

    ViewController *rootViewController() const { return m_root; }
    // The window owns a controller that has no owner, and lets an owned root go once it is replaced.
    void setRootViewController(ViewController *controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return keyWindow() == this; }
    bool isVisible() const;
    QWidget *widget() const { return m_widget.get(); }
    QRect bounds() const { return m_widget->rect(); }
    // Puts a view on top of everything the window shows.
    void addSubview(QWidget *view);
    // Insets of the status and home areas, in points.
    QMargins safeAreaInsets() const { return m_safeArea; }
    void setSafeAreaInsets(QMargins insets) { m_safeArea = insets; }

    // The controller on top: presented controllers first, then containers.
    ViewController *topViewController() const;
    // The visible controller: containers first, then presented controllers.
    ViewController *visibleViewController() const;
    static ViewController *getVisibleViewControllerFrom(ViewController *controller);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<QWidget> m_widget;
    QPointer<ViewController> m_root;
    QMargins m_safeArea{0, 44, 0, 34};
};

} // namespace kit
