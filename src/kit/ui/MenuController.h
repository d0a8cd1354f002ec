#pragma once
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace kit {

// The shared edit menu (Copy, Paste ...) that a view shows over a spot of itself. Main thread.
class MenuController {
public:
    static MenuController &shared();

    bool isMenuVisible() const { return m_visible; }
    void showMenu(QWidget *target, const QRect &targetRect, const QStringList &items);
    void hideMenu();
    QWidget *target() const { return m_target; }
    QRect targetRect() const { return m_rect; }
    QStringList items() const { return m_items; }
    int timesShown() const { return m_shown; }

private:
    bool m_visible = false;
    QPointer<QWidget> m_target;
    QRect m_rect;
    QStringList m_items;
    int m_shown = 0;
};

} // namespace kit
