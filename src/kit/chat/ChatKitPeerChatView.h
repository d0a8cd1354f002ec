#pragma once
#include "kit/ui/ViewController.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kit {

class ChatKit;

// One conversation: its messages (the user's own on the right, pending ones marked) and a send box.
// Showing it marks the chat read.
class ChatKitPeerChatView : public ViewController {
    Q_OBJECT
public:
    ChatKitPeerChatView(ChatKit &kit, QString chatId, QObject *parent = nullptr);
    const QString &chatId() const { return m_chatId; }
    QListWidget *messageList() const { return m_messages; }
    QLineEdit *sendBox() const { return m_input; }
    QPushButton *sendButton() const { return m_send; }
    void reload();
    void send();

protected:
    QWidget *loadView() override;
    void viewDidAppear(bool animated) override;

private:
    QPointer<ChatKit> m_kit; // screens may outlive a test's kit
    QString m_chatId;
    QLabel *m_title = nullptr;
    QListWidget *m_messages = nullptr;
    QLineEdit *m_input = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kit
