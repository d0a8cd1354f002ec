#pragma once
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace drovel {

class NotificationDataObject;
class PushBanner;

// Told after every hide of the banner, once per banner.
class PushBannerDelegate {
public:
    virtual ~PushBannerDelegate() = default;
    virtual void pushBannerDidHide(PushBanner *banner) = 0;
};

// The strip that slides in from the top when a notification arrives in the foreground: a detail line
// and the message; it hides after 3 s, on its close button or on a tap. Loaded from the nib "PushBanner".
class PushBanner : public QWidget {
    Q_OBJECT
public:
    explicit PushBanner(QWidget *parent = nullptr);

    QPushButton *closeButton = nullptr;
    QLabel *messageLabel = nullptr;
    QLabel *detailLabel = nullptr;
    PushBannerDelegate *delegate = nullptr;

    void configureWithNotification(const NotificationDataObject &notification);
    void configureWithChatNotification(const NotificationDataObject &notification);
    void bannerTapAction();
    void closeAction();
    void showBanner();
    void hidePushBanner();

    // The detail line of a task notification.
    static QString detailLine(const NotificationDataObject &notification);
    static QFont detailFont();
    static QFont messageFont();
    // Where a tapped banner's payload goes: the chat kit, once it is there.
    static void setTapPayloadHandler(std::function<void(const QJsonObject &)> handler);

    static constexpr double slideDuration = 0.3;
    static constexpr double showSeconds = 3.0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    bool m_hiding = false;
};

} // namespace drovel
