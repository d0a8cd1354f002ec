#pragma once
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// The values the system hands to the chat kit and reads back from it.
namespace kit {

// Where the user is; without coordinates until they are set.
class MurmoAttributes {
public:
    MurmoAttributes() = default;
    void setCoordinates(double latitude, double longitude);
    std::optional<double> latitude() const { return m_latitude; }
    std::optional<double> longitude() const { return m_longitude; }

private:
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
};

struct UserTag {
    std::optional<QString> tagName;
    std::optional<qint64> teamId;
};

struct MurmoUserDetail {
    QString fullName;
    QString email;
    QString phoneNumber;
    QString userUniqueKey;
    MurmoAttributes addressAttribute;
    QVariantMap customAttributes;
    QList<UserTag> userTags;
    std::optional<QUrl> userImage;
    std::optional<QString> selectedlanguage;
    bool getPaymentGateways = false;
};

// One chat between the user and its peers. Made only through make(), which yields no chat without
// a chat id, the user's own id or at least one peer.
class PeerToPeerChat {
public:
    static std::optional<PeerToPeerChat> make(const QString &uniqueChatId, const QString &myUniqueId,
                                              const QStringList &idsOfPeers, const QString &channelName,
                                              const QString &peerName,
                                              const std::optional<QUrl> &otherUserImage = std::nullopt);
    const QString &uniqueChatId() const { return m_uniqueChatId; }
    const QString &myUniqueId() const { return m_myUniqueId; }
    const QStringList &idsOfPeers() const { return m_idsOfPeers; }
    const QString &channelName() const { return m_channelName; }
    const QString &peerName() const { return m_peerName; }
    const std::optional<QUrl> &otherUserImage() const { return m_otherUserImage; }

private:
    PeerToPeerChat() = default;
    QString m_uniqueChatId;
    QString m_myUniqueId;
    QStringList m_idsOfPeers;
    QString m_channelName;
    QString m_peerName;
    std::optional<QUrl> m_otherUserImage;
};

// The look of the kit's screens: the title font, the text colour and the accent colour.
struct MurmoTheme {
    static MurmoTheme defaultTheme(const QString &fontRegular, const QString &fontBold);
    QString fontRegular;
    QString fontBold;
    QFont titleFont;
    QColor textColor = Qt::black;
    QColor accentColor = QColor(0x1d, 0x6f, 0xd8);
};

struct MurmoError {
    std::optional<QString> errorDescription;
};

// Callbacks of the kit, each with an empty default; register with ChatKit::registerDelegate.
class MurmoDelegate {
public:
    virtual ~MurmoDelegate() = default;
    // A peer chat's unread count changed (-1: the chat is not known).
    virtual void peerChatUnreadCountChanged(const QString &uniqueChatId, int count);
    virtual void conversationsChanged();
    virtual void connectionChanged(bool connected);
};

// One stored message.
struct ChatMessage {
    QString id;
    QString chatId;
    QString sender;
    QString text;
    qint64 atMSecs = 0;
    bool pending = false; // written here, not yet accepted by the service
};

// One stored conversation.
struct ChatConversation {
    QString chatId;
    QString channelName;
    QStringList members;
    int unread = 0;
    QString lastText;
    qint64 updatedMSecs = 0;
};

} // namespace kit
