/*
 * Shows the kit's conversations as rows and asks the kit to open the chat whose row is clicked.
 * Conversation data stays in the kit: its changed signal leads to reload, which throws the rows
 * away and builds them again. The widgets are made in loadView, so reload does nothing before
 * that.
 */
#include "kit/ChatKitConversationList.h"

#include "kit/ChatKit.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace kit {

ChatKitConversationList::ChatKitConversationList(ChatKit &kit, QObject *parent) : ViewController(parent), m_kit(&kit)
{
    setTitle(QStringLiteral("Chats"));
    // A change that comes before the view is loaded can be skipped, since loadView ends with a
    // reload of its own.
    connect(&kit, &ChatKit::changed, this, [this] {
        if (isViewLoaded())
            reload();
    });
}

QWidget *ChatKitConversationList::loadView()
{
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 44, 0, 0);
    m_title = new QLabel(title(), view);
    m_title->setContentsMargins(16, 8, 16, 8);
    m_list = new QListWidget(view);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWordWrap(true);
    m_list->setSpacing(2);
    m_empty = new QLabel(QStringLiteral("No conversations yet"), view);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_list, 1);
    // The label and the list have equal stretch, but reload shows just one of them, which then
    // gets the room.
    layout->addWidget(m_empty, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (m_kit)
            m_kit->openChatScreen(item->data(Qt::UserRole).toString());
    });
    reload();
    return view;
}

void ChatKitConversationList::reload()
{
    if (!m_list || !m_kit)
        return;
    const MurmoTheme &theme = m_kit->theme();
    QFont titleFont = theme.titleFont;
    // A font sized in pixels reports -1 points, so the floor of 12 applies and the title gets 16.
    titleFont.setPointSizeF(std::max(12.0, titleFont.pointSizeF()) + 4);
    m_title->setFont(titleFont);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, theme.textColor);
    m_title->setPalette(pal);

    m_list->clear();
    const auto conversations = m_kit->conversations();
    for (const ChatConversation &c : conversations) {
        const QString name = c.channelName.isEmpty() ? c.chatId : c.channelName;
        QString text = name;
        if (c.unread > 0)
            text += QStringLiteral("   (%1 unread)").arg(c.unread);
        text += QLatin1Char('\n') + (c.lastText.isEmpty() ? QStringLiteral("No messages") : c.lastText);
        auto *item = new QListWidgetItem(text, m_list);
        // The click handler needs the chat id, which the row's text lacks when the channel has a
        // name.
        item->setData(Qt::UserRole, c.chatId);
        item->setSizeHint(QSize(0, 56));
        if (c.unread > 0)
            item->setForeground(theme.accentColor);
    }
    m_list->setVisible(!conversations.isEmpty());
    m_empty->setVisible(conversations.isEmpty());
}

} // namespace kit
