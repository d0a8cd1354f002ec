/*
 * Updates the side menu's notification count and chat row, leaving out whatever label or table is
 * absent.
 */
#include "home/SideMenu.h"

#include "kit/TableView.h"

#include <QLabel>

namespace drovel {

void SideMenu::showNotificationCount(qint64 count) const
{
    if (QLabel *label = notificationCountLabel())
        label->setText(QString::number(count));
}

int SideMenu::chatRow() const
{
    // The row follows the title: found at index 3, it is row 3. No title, or one not in the list,
    // gives defaultChatRow.
    const std::optional<QString> title = murmoTitle();
    const int row = title ? int(menuListArray().indexOf(*title)) : -1;
    return row >= 0 ? row : defaultChatRow;
}

void SideMenu::reloadChatRow() const
{
    if (kit::TableView *table = menuTable())
        table->reloadRows({kit::IndexPath{0, chatRow()}});
}

SideMenu *SideMenu::of(QWidget *view)
{
    return dynamic_cast<SideMenu *>(view);
}

} // namespace drovel
