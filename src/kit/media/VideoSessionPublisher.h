#pragma once
#include "kit/media/VideoSession.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace kit {

class VideoSessionPublisher;

class VideoSessionPublisherDelegate {
public:
    virtual ~VideoSessionPublisherDelegate() = default;
    virtual void publisherDidFail(VideoSessionPublisher &publisher, const VideoSessionError &error) = 0;
};

// Which camera of the device shows.
enum class CapturePosition { unspecified, back, front };

// Whether the agent lets the app use the camera or the microphone. A desktop asks nothing, so both
// are authorised unless a test or the host says otherwise.
enum class MediaAuthorization { notDetermined, restricted, denied, authorized };

struct VideoSessionPublisherSettings {
    // Shown to the other participants.
    QString name;
    int cameraFrameRate = 30;
    enum class Resolution { low, medium, high } cameraResolution = Resolution::high;
};

// The agent's camera and microphone in a session. Its view shows the camera where the machine has
// one, and says plainly that there is none otherwise.
class VideoSessionPublisher : public QObject {
    Q_OBJECT
public:
    VideoSessionPublisher(VideoSessionPublisherDelegate *delegate, VideoSessionPublisherSettings settings);
    ~VideoSessionPublisher() override;

    const VideoSessionPublisherSettings &settings() const { return m_settings; }
    VideoSessionPublisherDelegate *delegate() const { return m_delegate; }
    // The preview; the caller places it in its own view. It goes with the publisher.
    QWidget *view() const { return m_view; }
    bool hasCamera() const { return m_hasCamera; }

    CapturePosition cameraPosition() const { return m_position; }
    // Switches to the machine's camera at that position when it has one.
    void setCameraPosition(CapturePosition position);
    bool publishAudio() const { return m_publishAudio; }
    void setPublishAudio(bool on) { m_publishAudio = on; }

    static MediaAuthorization cameraAuthorization();
    static MediaAuthorization microphoneAuthorization();
    static void setCameraAuthorization(MediaAuthorization authorization);
    static void setMicrophoneAuthorization(MediaAuthorization authorization);
    // Test setting: behave as on a machine without a camera even when it has one.
    static void setCamerasIgnored(bool ignored);

private:
    void startCamera();

    VideoSessionPublisherDelegate *m_delegate;
    VideoSessionPublisherSettings m_settings;
    QPointer<QWidget> m_view;
    bool m_hasCamera = false;
    CapturePosition m_position = CapturePosition::front;
    bool m_publishAudio = true;
    std::unique_ptr<QMediaCaptureSession> m_capture;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_sink;
};

} // namespace kit
