#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QWidget;

namespace kit {
class TableView;
}

namespace drovel {

class HomeBaseController;

// What the home screen calls on its side menu. The menu view lives in a screen folder above home
// and implements this beside being a QWidget; the home loads it from the nib "MenuList", keeps the
// widget in menuView and reaches this through SideMenu::of. The menu's rows, header and footer
// buttons call the home's public operations directly, so nothing here goes the other way.
class SideMenu {
public:
    static inline const QString nibName = QStringLiteral("MenuList");
    // The row whose count label shows the notification count.
    static constexpr int notificationsRow = 1;
    // The chat row when the menu's rows do not name it.
    static constexpr int defaultChatRow = 4;

    virtual ~SideMenu() = default;

    // The home screen the rows act on; set when the home loads the menu.
    virtual void setDelegate(HomeBaseController *home) = 0;
    virtual HomeBaseController *delegate() const = 0;

    virtual kit::TableView *menuTable() const = 0;
    // The row titles, in row order.
    virtual QStringList menuListArray() const = 0;
    // The chat row's own title, when the platform gave one.
    virtual std::optional<QString> murmoTitle() const = 0;
    // The notifications row's count label; null while that row has no cell.
    virtual QLabel *notificationCountLabel() const = 0;

    // The menu's duty switch, tracking and analytics follow the agent's stored duty status.
    virtual void applyDutyStatus() = 0;
    // The menu switch's duty change, sent once the face check before it has passed.
    virtual void changeFleetStatus() = 0;

    // The badge of the notifications row shows the count (by default: its count label's text).
    virtual void showNotificationCount(qint64 count) const;
    // The chat title's row, else defaultChatRow; a menu whose rows are fixed names its own.
    virtual int chatRow() const;
    // Reloads the chat row so it shows the latest unread count; a menu may reload more rows with it.
    virtual void reloadChatRow() const;

    // The menu behind a view the home keeps; null for anything else.
    static SideMenu *of(QWidget *view);

    // The agent's web pages come from the platform's settings: only an http(s) address with a host
    // is listed or opened, never another application's link or a local file.
    static bool isWebPageAddress(const QString &url);
};

} // namespace drovel
