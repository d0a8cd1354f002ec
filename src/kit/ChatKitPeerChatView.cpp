/*
 * Shows the messages of one chat above a field for writing new ones. The kit owns the messages:
 * reload rebuilds the title and all rows from it, and send only hands text over without adding a
 * row itself. New rows appear when the kit's changed signal triggers a reload. Being on screen is
 * what marks the chat as read, either on appearing or on a change while visible.
 */
#include "kit/ChatKitPeerChatView.h"

#include "kit/ChatKit.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {

ChatKitPeerChatView::ChatKitPeerChatView(ChatKit &kit, QString chatId, QObject *parent)
    : ViewController(parent), m_kit(&kit), m_chatId(std::move(chatId))
{
    connect(&kit, &ChatKit::changed, this, [this] {
        if (isViewLoaded())
            reload();
        // A loaded view can be hidden, so visibility is tested separately; otherwise messages
        // nobody has seen would be marked read.
        if (isVisible() && m_kit)
            m_kit->markRead(m_chatId);
    });
}

QWidget *ChatKitPeerChatView::loadView()
{
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 44, 0, 34);

    auto *header = new QHBoxLayout;
    m_close = new QPushButton(QStringLiteral("Close"), view);
    m_close->setFlat(true);
    m_title = new QLabel(view);
    header->addWidget(m_close);
    header->addWidget(m_title, 1);
    layout->addLayout(header);

    m_messages = new QListWidget(view);
    m_messages->setFrameShape(QFrame::NoFrame);
    m_messages->setWordWrap(true);
    m_messages->setSpacing(4);
    m_messages->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_messages, 1);

    auto *box = new QHBoxLayout;
    box->setContentsMargins(8, 0, 8, 0);
    m_input = new QLineEdit(view);
    m_input->setPlaceholderText(QStringLiteral("Write a message"));
    m_send = new QPushButton(QStringLiteral("Send"), view);
    box->addWidget(m_input, 1);
    box->addWidget(m_send);
    layout->addLayout(box);

    connect(m_send, &QPushButton::clicked, this, &ChatKitPeerChatView::send);
    connect(m_input, &QLineEdit::returnPressed, this, &ChatKitPeerChatView::send);
    connect(m_close, &QPushButton::clicked, this, [this] { dismiss(true); });
    // Must come after the title and the message list are created, because reload fills both.
    reload();
    return view;
}

// Covers messages that arrived while the view was hidden, which the changed handler left unmarked.
void ChatKitPeerChatView::viewDidAppear(bool)
{
    if (m_kit)
        m_kit->markRead(m_chatId);
}

void ChatKitPeerChatView::reload()
{
    if (!m_messages || !m_kit)
        return;
    const MurmoTheme &theme = m_kit->theme();
    // The chat id stands in as the title when the kit lists no such conversation or its channel
    // has no name.
    QString name = m_chatId;
    for (const ChatConversation &c : m_kit->conversations())
        if (c.chatId == m_chatId && !c.channelName.isEmpty())
            name = c.channelName;
    m_title->setText(name);
    m_title->setFont(theme.titleFont);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, theme.textColor);
    m_title->setPalette(pal);

    m_messages->clear();
    const QString me = m_kit->myUniqueId();
    for (const ChatMessage &m : m_kit->messages(m_chatId)) {
        // Own messages go to the right in the accent colour, the others to the left in the text
        // colour.
        const bool mine = m.sender == me;
        const QString time = QDateTime::fromMSecsSinceEpoch(m.atMSecs, Qt::UTC).toString(QStringLiteral("HH:mm"));
        QString text = m.text + QStringLiteral("\n") + time;
        if (m.pending)
            text += QStringLiteral(" · waiting to send");
        auto *item = new QListWidgetItem(text, m_messages);
        item->setTextAlignment(mine ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        item->setForeground(mine ? theme.accentColor : theme.textColor);
        item->setData(Qt::UserRole, m.id);
    }
    // Clearing the list lost the scroll position, so each reload ends at the last row.
    m_messages->scrollToBottom();
}

void ChatKitPeerChatView::send()
{
    if (!m_input || !m_kit)
        return;
    // The field is emptied only when the kit accepts the message, so refused text stays there to
    // be sent again.
    if (m_kit->sendMessage(m_chatId, m_input->text()))
        m_input->clear();
}

} // namespace kit
