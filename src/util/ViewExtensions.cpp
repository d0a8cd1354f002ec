/*
 * Applies letter spacing, shadows, corner masks and borders to widgets, and ends text editing on a
 * tap. The border colour is the one piece of shared state: it sits behind a mutex and goes back to
 * black on a shared reset. The other functions work on the widget or screen they are given and
 * keep no value between calls. addTapToDismissKeyboard() installs a recogniser that calls
 * dismissKeyboard() as long as the screen exists.
 */
#include "util/ViewExtensions.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/Shared.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <mutex>

namespace drovel {
namespace {
std::mutex g_borderMutex;
QColor g_borderColor(Qt::black);

void registerBorderReset()
{
    static const bool done = [] {
        kit::Shared::registerReset([] {
            std::lock_guard lock(g_borderMutex);
            g_borderColor = Qt::black;
        });
        return true;
    }();
    (void)done;
}
} // namespace

void addCharacterSpacing(QLabel *label, double spacing)
{
    if (!label || label->text().isEmpty())
        return;
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(font);
}

void dropShadow(QWidget *view)
{
    kit::View::Shadow s;
    s.offset = QPointF(2, 3);
    s.opacity = 0.7;
    s.color = QColor(0, 0, 0, 128);
    s.radius = 3;
    kit::View::setShadow(view, s);
}

void dropShadowRasterized(QWidget *view, bool towardsTopLeft)
{
    kit::View::Shadow s;
    s.offset = towardsTopLeft ? QPointF(-2, -3) : QPointF(2, 3);
    s.opacity = 0.3;
    s.radius = 3;
    // A colour the view's shadow already has is kept; without an earlier shadow the default of the
    // Shadow type stands.
    if (const auto previous = kit::View::shadow(view))
        s.color = previous->color;
    kit::View::setShadow(view, s);
}

void roundCorners(QWidget *view, int corners, double radius, double width, double height)
{
    const QRectF r(0, 0, width, height);
    QPainterPath path;
    // Winding fill joins the corner squares added below with the rounded shape; odd-even fill
    // would cut holes where they overlap.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(r, radius, radius);
    // Square off every corner that is not asked for.
    const QSizeF corner(radius, radius);
    // With radius 10, a size of 100 by 50 and only topLeft asked for, squares go to (90, 0), (0,
    // 40) and (90, 40).
    if (!(corners & topLeft))
        path.addRect(QRectF(r.topLeft(), corner));
    if (!(corners & topRight))
        path.addRect(QRectF(QPointF(r.right() - radius, r.top()), corner));
    if (!(corners & bottomLeft))
        path.addRect(QRectF(QPointF(r.left(), r.bottom() - radius), corner));
    if (!(corners & bottomRight))
        path.addRect(QRectF(QPointF(r.right() - radius, r.bottom() - radius), corner));
    view->setMask(QRegion(path.simplified().toFillPolygon().toPolygon()));
}

QColor borderUIColor(QWidget *view)
{
    registerBorderReset();
    QColor c;
    {
        // Only the copy is made under the lock; the view's border is set after its release.
        std::lock_guard lock(g_borderMutex);
        c = g_borderColor;
    }
    kit::View::setBorder(view, kit::View::borderWidth(view), c);
    return c;
}

void setBorderUIColor(QWidget *view, const std::optional<QColor> &color)
{
    registerBorderReset();
    // No colour leaves both the shared colour and this view's border as they are.
    if (!color)
        return;
    {
        std::lock_guard lock(g_borderMutex);
        g_borderColor = *color;
    }
    kit::View::setBorder(view, kit::View::borderWidth(view), *color);
}

void addTapToDismissKeyboard(kit::ViewController *controller)
{
    // The guard turns null when the screen is destroyed, so a late tap does nothing.
    QPointer<kit::ViewController> guard(controller);
    auto *tap = new kit::TapGestureRecognizer(controller->view(), [guard](kit::GestureRecognizer &) {
        if (guard)
            dismissKeyboard(guard);
    });
    tap->setCancelsTouchesInView(false);
}

void dismissKeyboard(kit::ViewController *controller)
{
    QWidget *view = controller->view();
    // The window's focus widget, whether or not the window is the active one.
    QWidget *focused = view->window()->focusWidget();
    // Focus outside this screen's view is left alone, so a field elsewhere in the window keeps its
    // keyboard.
    if (!focused || (focused != view && !view->isAncestorOf(focused)))
        return;
    // Only an input being edited has the keyboard: a button the press just focused keeps its tap,
    // which a relayout for the keyboard going would take from under the finger.
    if (!focused->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    focused->clearFocus();
    kit::Keyboard::hide();
}

} // namespace drovel
