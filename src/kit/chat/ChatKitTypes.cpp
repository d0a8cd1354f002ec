/*
 * Fills in the chat kit's value types: a checked factory for peer chats, a default look, and empty
 * delegate callbacks.
 */
#include "kit/chat/ChatKitTypes.h"

namespace kit {

void MurmoAttributes::setCoordinates(double latitude, double longitude)
{
    // Both are set together, so a reader finds either two coordinates or none.
    m_latitude = latitude;
    m_longitude = longitude;
}

std::optional<PeerToPeerChat> PeerToPeerChat::make(const QString &uniqueChatId, const QString &myUniqueId,
                                                   const QStringList &idsOfPeers, const QString &channelName,
                                                   const QString &peerName, const std::optional<QUrl> &otherUserImage)
{
    QStringList peers;
    for (const QString &peer : idsOfPeers)
        if (!peer.trimmed().isEmpty() && peer != myUniqueId && !peers.contains(peer))
            peers.append(peer);
    // Tested after the filtering, so a list holding only the user's own id gives no chat.
    if (uniqueChatId.trimmed().isEmpty() || myUniqueId.trimmed().isEmpty() || peers.isEmpty())
        return std::nullopt;
    PeerToPeerChat chat;
    chat.m_uniqueChatId = uniqueChatId;
    chat.m_myUniqueId = myUniqueId;
    chat.m_idsOfPeers = peers;
    chat.m_channelName = channelName;
    chat.m_peerName = peerName;
    chat.m_otherUserImage = otherUserImage;
    return chat;
}

MurmoTheme MurmoTheme::defaultTheme(const QString &fontRegular, const QString &fontBold)
{
    MurmoTheme theme;
    theme.fontRegular = fontRegular;
    theme.fontBold = fontBold;
    if (!fontBold.isEmpty())
        theme.titleFont = QFont(fontBold);
    // Comes after the font is replaced, since assigning a new QFont would lose the bold flag.
    theme.titleFont.setBold(true);
    return theme;
}

void MurmoDelegate::peerChatUnreadCountChanged(const QString &, int) {}
void MurmoDelegate::conversationsChanged() {}
void MurmoDelegate::connectionChanged(bool) {}

} // namespace kit
