/*
 * Shows one chat as bubbles above a send box. loadView builds the widgets and calls reload, which
 * refills the list from the kit; the kit's changed signal runs reload again. send hands the text
 * to the kit and does not touch the list, so messages appear through reload alone. The chat is
 * marked read when the screen appears and at changes while it is visible.
 */
#include "kit/chat/ChatKitPeerChatView.h"
#include "kit/chat/ChatKitScreenView.h"

#include "kit/chat/ChatKit.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {
namespace {

// Qt::UserRole itself holds the message id, so these start one above it.
constexpr int kMine = Qt::UserRole + 1;
constexpr int kPending = Qt::UserRole + 2;
constexpr int kTime = Qt::UserRole + 3;

// Each message as a rounded bubble: the user's own on the right in the accent colour.
class BubbleDelegate : public QStyledItemDelegate {
public:
    BubbleDelegate(QColor accent, QObject *parent) : QStyledItemDelegate(parent), m_accent(std::move(accent)) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The extra 34 is what paint needs around the text: 4 above the bubble, 14 of padding, 14
        // for the footer and 2 to spare.
        const QRect text = textRect(option, index);
        return QSize(option.rect.width(), text.height() + 34);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool mine = index.data(kMine).toBool();
        QRect text = textRect(option, index);
        // For the user's own bubble, 28 is 20 of padding plus a margin of 8. In a 320-wide row
        // starting at 0, a text 100 wide gives left 191 and a bubble from 191 to 310.
        const int left = mine ? option.rect.right() - text.width() - 28 : option.rect.left() + 8;
        const QRect bubble(left, option.rect.top() + 4, text.width() + 20, text.height() + 14);
        // textRect measures from the origin, so the text is moved into the bubble before it is
        // drawn.
        text.moveTopLeft(bubble.topLeft() + QPoint(10, 7));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mine ? m_accent : QColor(0xee, 0xee, 0xf0));
        painter->drawRoundedRect(bubble, 12, 12);
        painter->setPen(mine ? Qt::white : Qt::black);
        painter->drawText(text, Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
        QString footer = index.data(kTime).toString();
        if (index.data(kPending).toBool())
            footer += QStringLiteral(" · waiting to send");
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.8);
        painter->setFont(small);
        painter->setPen(Qt::gray);
        // The footer can be wider than a short bubble, so its strip is nearly as wide as the row.
        // For own messages it is shifted until the right edges meet: from 191–494 to 7–310 in the
        // example above.
        const QRect below(bubble.left(), bubble.bottom() + 1, option.rect.width() - 16, 14);
        painter->drawText(mine ? below.translated(bubble.right() - below.right(), 0) : below,
                          mine ? Qt::AlignRight : Qt::AlignLeft, footer);
        painter->restore();
    }

private:
    static QRect textRect(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        // Text wraps at seven tenths of the row, 224 of 320, and not below 40. The 10000 is just
        // room to grow; the result is the space really used. sizeHint and paint share this, so the
        // measured and drawn heights agree.
        const int widest = std::max(40, option.rect.width() * 7 / 10);
        return option.fontMetrics.boundingRect(QRect(0, 0, widest, 10000), Qt::TextWordWrap,
                                               index.data(Qt::DisplayRole).toString());
    }
    QColor m_accent;
};

} // namespace

ChatKitPeerChatView::ChatKitPeerChatView(ChatKit &kit, QString chatId, QObject *parent)
    : ViewController(parent), m_kit(&kit), m_chatId(std::move(chatId))
{
    connect(&kit, &ChatKit::changed, this, [this] {
        if (isViewLoaded())
            reload();
        // A message that comes in while the chat is on screen should not stay unread. This runs
        // inside changed, so a markRead that emitted changed on every call would recurse without
        // end.
        if (isVisible() && m_kit)
            m_kit->markRead(m_chatId);
    });
}

QWidget *ChatKitPeerChatView::loadView()
{
    auto *view = chatScreenView();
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
    reload();
    return view;
}

void ChatKitPeerChatView::viewDidAppear(bool)
{
    if (m_kit)
        m_kit->markRead(m_chatId);
}

void ChatKitPeerChatView::reload()
{
    // The widgets exist only after loadView, and the kit may be gone before the screen.
    if (!m_messages || !m_kit)
        return;
    const MurmoTheme &theme = m_kit->theme();
    // The chat id stands in as title while the kit has no conversation, or no channel name, for
    // it.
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
    m_messages->setItemDelegate(new BubbleDelegate(theme.accentColor, m_messages));
    const QString me = m_kit->myUniqueId();
    for (const ChatMessage &m : m_kit->messages(m_chatId)) {
        auto *item = new QListWidgetItem(m.text, m_messages);
        item->setData(Qt::UserRole, m.id);
        item->setData(kMine, m.sender == me);
        item->setData(kPending, m.pending);
        item->setData(kTime, QDateTime::fromMSecsSinceEpoch(m.atMSecs, Qt::UTC).toString(QStringLiteral("HH:mm")));
    }
    // Clearing the list lost its scroll position, so each refill ends at the newest message.
    m_messages->scrollToBottom();
}

void ChatKitPeerChatView::send()
{
    if (!m_input || !m_kit)
        return;
    // Text the kit does not accept stays in the box.
    if (m_kit->sendMessage(m_chatId, m_input->text()))
        m_input->clear();
}

} // namespace kit
