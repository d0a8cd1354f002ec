/*
 * Shows the kit's conversations as rows painted by a delegate. loadView builds the title, the list
 * and a label for the empty case, then calls reload; after that the kit's changed signal calls
 * reload again, which refills everything from the kit's theme and conversations. Items carry the
 * chat id, unread count and last text in data roles, where the delegate and the click handler read
 * them back.
 */
#include "kit/chat/ChatKitConversationList.h"
#include "kit/chat/ChatKitScreenView.h"

#include "kit/chat/ChatKit.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kit {
namespace {

// Qt::UserRole itself holds the chat id, so these start one above it.
constexpr int kUnread = Qt::UserRole + 1;
constexpr int kLast = Qt::UserRole + 2;

// A row: the channel in bold, the last message below it, an unread badge at the right, a hairline.
class ConversationDelegate : public QStyledItemDelegate {
public:
    ConversationDelegate(QColor accent, QObject *parent) : QStyledItemDelegate(parent), m_accent(std::move(accent)) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The fixed 64 fits the offsets in paint: the texts end at 52 and the badge spans 21 to
        // 43, centred on 32. Change them together.
        return QSize(option.rect.width(), 64);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // On a 320-wide row r is 288 wide; the texts get 248 of it and the badge begins 263 in, so
        // they do not meet.
        const QRect r = option.rect.adjusted(16, 0, -16, 0);
        const int unread = index.data(kUnread).toInt();
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(Qt::black);
        painter->drawText(QRect(r.left(), r.top() + 12, r.width() - 40, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->setFont(option.font);
        painter->setPen(Qt::darkGray);
        painter->drawText(QRect(r.left(), r.top() + 34, r.width() - 40, 18), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(kLast).toString(), Qt::ElideRight, r.width() - 40));
        if (unread > 0) {
            const QRect badge(r.right() - 24, r.top() + 21, 24, 22);
            painter->setPen(Qt::NoPen);
            painter->setBrush(m_accent);
            painter->drawRoundedRect(badge, 11, 11);
            painter->setPen(Qt::white);
            painter->setFont(bold);
            painter->drawText(badge, Qt::AlignCenter, QString::number(unread));
        }
        painter->setPen(QColor(0xe0, 0xe0, 0xe4));
        painter->drawLine(r.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
        painter->restore();
    }

private:
    QColor m_accent;
};

} // namespace

ChatKitConversationList::ChatKitConversationList(ChatKit &kit, QObject *parent) : ViewController(parent), m_kit(&kit)
{
    setTitle(QStringLiteral("Chats"));
    // Before the view exists there is nothing to fill, and loadView reloads by itself.
    connect(&kit, &ChatKit::changed, this, [this] {
        if (isViewLoaded())
            reload();
    });
}

QWidget *ChatKitConversationList::loadView()
{
    auto *view = chatScreenView();
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 44, 0, 0);
    m_title = new QLabel(title(), view);
    m_title->setContentsMargins(16, 8, 16, 8);
    m_list = new QListWidget(view);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWordWrap(true);
    m_empty = new QLabel(QStringLiteral("No conversations yet"), view);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_list, 1);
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
    // A public call can come before loadView has made the widgets, or after the kit is gone.
    if (!m_list || !m_kit)
        return;
    const MurmoTheme &theme = m_kit->theme();
    QFont titleFont = theme.titleFont;
    // pointSizeF is -1 for a font sized in pixels, so the floor of 12 also covers that: -1 gives
    // 16, 15 gives 19.
    titleFont.setPointSizeF(std::max(12.0, titleFont.pointSizeF()) + 4);
    m_title->setFont(titleFont);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, theme.textColor);
    m_title->setPalette(pal);

    m_list->clear();
    // Made anew so that a changed accent colour shows. A view does not own its delegate, hence the
    // list as parent.
    m_list->setItemDelegate(new ConversationDelegate(theme.accentColor, m_list));
    const auto conversations = m_kit->conversations();
    for (const ChatConversation &c : conversations) {
        auto *item = new QListWidgetItem(c.channelName.isEmpty() ? c.chatId : c.channelName, m_list);
        item->setData(Qt::UserRole, c.chatId);
        item->setData(kUnread, c.unread);
        item->setData(kLast, c.lastText.isEmpty() ? QStringLiteral("No messages yet") : c.lastText);
    }
    // One of the two shows at a time; with equal stretch the label takes the list's place.
    m_list->setVisible(!conversations.isEmpty());
    m_empty->setVisible(conversations.isEmpty());
}

} // namespace kit
