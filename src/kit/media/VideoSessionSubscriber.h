#pragma once
#include "kit/media/VideoSession.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kit {

class VideoSessionSubscriber;

// Events of a subscriber, on the main thread.
class VideoSessionSubscriberDelegate {
public:
    virtual ~VideoSessionSubscriberDelegate() = default;
    virtual void subscriberDidConnect(VideoSessionSubscriber &subscriber) = 0;
    virtual void subscriberDidFail(VideoSessionSubscriber &subscriber, const VideoSessionError &error) = 0;
    virtual void subscriberVideoDataReceived(VideoSessionSubscriber &subscriber) { (void)subscriber; }
};

// Another participant's stream as the agent receives it. No media reaches this machine, so its view
// is a placeholder naming the participant.
class VideoSessionSubscriber : public QObject {
    Q_OBJECT
public:
    VideoSessionSubscriber(VideoSessionStream stream, VideoSessionSubscriberDelegate *delegate);
    ~VideoSessionSubscriber() override;

    const VideoSessionStream &stream() const { return m_stream; }
    VideoSessionSubscriberDelegate *delegate() const { return m_delegate; }
    void setDelegate(VideoSessionSubscriberDelegate *delegate) { m_delegate = delegate; }
    // Goes with the subscriber.
    QWidget *view() const { return m_view; }
    bool subscribeToAudio() const { return m_audio; }
    void setSubscribeToAudio(bool on) { m_audio = on; }

private:
    VideoSessionStream m_stream;
    VideoSessionSubscriberDelegate *m_delegate;
    QPointer<QWidget> m_view;
    bool m_audio = true;
};

} // namespace kit
