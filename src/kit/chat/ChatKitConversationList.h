#pragma once
#include "kit/ui/ViewController.h"

#include <QPointer>

class QListWidget;
class QLabel;

namespace kit {

class ChatKit;

// The user's conversations, newest first: channel, last message and unread count. A tap opens the
// peer chat. Follows the kit's changes while it lives.
class ChatKitConversationList : public ViewController {
    Q_OBJECT
public:
    explicit ChatKitConversationList(ChatKit &kit, QObject *parent = nullptr);
    QListWidget *list() const { return m_list; }
    void reload();

protected:
    QWidget *loadView() override;

private:
    QPointer<ChatKit> m_kit; // screens may outlive a test's kit
    QListWidget *m_list = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace kit
