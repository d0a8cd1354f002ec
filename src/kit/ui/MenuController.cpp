/*
 * Holds the edit menu's state in one shared instance: showMenu replaces the target, rectangle and
 * items, while hideMenu clears only the visible flag and leaves those readable.
 */
#include "kit/ui/MenuController.h"
#include "kit/core/Shared.h"

namespace kit {

MenuController &MenuController::shared()
{
    static SharedInstance<MenuController> instance([] { return new MenuController; });
    return instance.get();
}

void MenuController::showMenu(QWidget *target, const QRect &targetRect, const QStringList &items)
{
    m_visible = true;
    m_target = target;
    m_rect = targetRect;
    m_items = items;
    ++m_shown;
}

void MenuController::hideMenu()
{
    m_visible = false;
}

} // namespace kit
