/*
 * Loads a controller's view on first use and shows it inside a top-level window. Windows join a
 * process-wide list when constructed and leave it when destroyed. The key window is the last one
 * made key, or else the oldest in the list.
 */
#include "kit/ViewController.h"
#include "kit/Device.h"

#include <QVBoxLayout>

namespace kit {
namespace {
QList<Window *> &allWindows()
{
    static QList<Window *> list;
    return list;
}
Window *g_key = nullptr;
} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // A view placed in a window is deleted by its parent widget; only a view without a parent is
    // deleted here.
    if (m_view && !m_view->parent())
        delete m_view;
}

QWidget *ViewController::view()
{
    if (!m_view) {
        // m_view is set before viewDidLoad() runs, so an override can call view() without loading
        // a second time.
        m_view = loadView();
        viewDidLoad();
    }
    return m_view;
}

QWidget *ViewController::loadView()
{
    return new QWidget;
}

Window::Window(QObject *parent) : QObject(parent), m_widget(std::make_unique<QWidget>())
{
    m_widget->resize(Device::screenSize());
    auto *layout = new QVBoxLayout(m_widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    allWindows().append(this);
}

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

Window *Window::keyWindow()
{
    if (g_key)
        return g_key;
    return allWindows().isEmpty() ? nullptr : allWindows().first();
}

void Window::setRootViewController(ViewController *controller)
{
    // Detaching hands the old view back to its controller. The loaded check keeps view() from
    // building a widget just to remove it.
    if (m_root && m_root->isViewLoaded())
        m_root->view()->setParent(nullptr);
    m_root = controller;
    if (controller) {
        QWidget *v = controller->view();
        m_widget->layout()->addWidget(v);
        v->show();
    }
}

void Window::makeKeyAndVisible()
{
    g_key = this;
    m_widget->show();
}

} // namespace kit
