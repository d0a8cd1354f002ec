/*
 * Gives menus default behaviour built on their own getters for the table, titles and count label,
 * so a subclass overrides only what differs.
 */
#include "widgets/SideMenu.h"

#include "kit/ui/TableView.h"

#include <QLabel>
#include <QUrl>

namespace drovel {

void SideMenu::showNotificationCount(qint64 count) const
{
    if (QLabel *label = notificationCountLabel())
        label->setText(QString::number(count));
}

int SideMenu::chatRow() const
{
    const std::optional<QString> title = murmoTitle();
    // No title and a title not among the rows both give -1, and so the default row.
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

bool SideMenu::isWebPageAddress(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !address.host().isEmpty();
}

} // namespace drovel
