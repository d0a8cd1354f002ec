/*
 * Shows the own camera picture, or a text in its place, in one preview widget. The constructor
 * builds the preview first and opens a camera only if the machine has one and cameras are not
 * ignored. Frames then go from the camera through the capture session to the video sink, whose
 * signal hands them to the preview as images. A camera error switches the preview back to text.
 * The static getters and setters work on settings shared by the whole process.
 */
#include "kit/media/VideoSessionPublisher.h"

#include "kit/core/Logging.h"
#include "kit/media/VideoSessionSettings.h"

#include <QCamera>
#include <QCameraDevice>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace kit {

namespace {
const QString noCameraText = QStringLiteral("No camera on this machine");

// Paints the newest camera frame, scaled to fill; a text in place of a picture otherwise.
class PreviewView : public QWidget {
public:
    explicit PreviewView(QString placeholder) : m_placeholder(std::move(placeholder))
    {
        setObjectName(QStringLiteral("videoPreview"));
        // Qt does not clear the background of an opaque widget, so paintEvent has to fill the
        // whole rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void showFrame(const QImage &frame)
    {
        m_frame = frame;
        update();
    }
    void setPlaceholder(const QString &text)
    {
        m_placeholder = text;
        // Dropping the frame is what makes the text appear, since paintEvent prefers a frame
        // whenever it holds one.
        m_frame = {};
        update();
    }
    QString placeholder() const { return m_frame.isNull() ? m_placeholder : QString(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 44, 52));
        if (!m_frame.isNull()) {
            // Expanding fills the view and cuts the overflow evenly: a 640x480 frame in a 300x300
            // view becomes 400x300 and is drawn at x = -50, y = 0.
            const QImage scaled = m_frame.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
            return;
        }
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
    }

private:
    QString m_placeholder;
    QImage m_frame;
};

// Gives a null device when no camera reports the wanted side. Any position but back, so also
// unspecified, looks for a front camera.
QCameraDevice cameraAt(CapturePosition position)
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    const auto wanted = position == CapturePosition::back ? QCameraDevice::BackFace : QCameraDevice::FrontFace;
    for (const QCameraDevice &camera : cameras)
        if (camera.position() == wanted)
            return camera;
    return {};
}
} // namespace

VideoSessionPublisher::VideoSessionPublisher(VideoSessionPublisherDelegate *delegate,
                                             VideoSessionPublisherSettings settings)
    : m_delegate(delegate), m_settings(std::move(settings))
{
    auto *preview = new PreviewView(noCameraText);
    preview->setProperty("kitNoCamera", true);
    m_view = preview;
    m_hasCamera = !VideoSessionSettings::shared().camerasIgnored && !QMediaDevices::videoInputs().isEmpty();
    if (m_hasCamera)
        startCamera();
}

VideoSessionPublisher::~VideoSessionPublisher()
{
    if (m_camera)
        m_camera->stop();
    // Null by now if a parent widget has already deleted the view; deleting null does nothing.
    delete m_view.data();
}

void VideoSessionPublisher::startCamera()
{
    QCameraDevice device = cameraAt(m_position);
    // A camera that reports neither side is not matched by cameraAt, so the system default steps
    // in.
    if (device.isNull())
        device = QMediaDevices::defaultVideoInput();
    m_capture = std::make_unique<QMediaCaptureSession>();
    m_sink = std::make_unique<QVideoSink>();
    m_camera = std::make_unique<QCamera>(device);
    m_capture->setCamera(m_camera.get());
    m_capture->setVideoSink(m_sink.get());
    auto *preview = static_cast<PreviewView *>(m_view.data());
    preview->setProperty("kitNoCamera", false);
    preview->setPlaceholder(QStringLiteral("Starting the camera…"));
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (auto *p = static_cast<PreviewView *>(m_view.data()))
            p->showFrame(frame.toImage());
    });
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &message) {
        qCWarning(lcKit) << "The camera failed:" << message;
        // With this cleared, setCameraPosition only records the position from now on.
        m_hasCamera = false;
        if (auto *p = static_cast<PreviewView *>(m_view.data())) {
            p->setProperty("kitNoCamera", true);
            p->setPlaceholder(noCameraText);
        }
    });
    m_camera->start();
}

void VideoSessionPublisher::setCameraPosition(CapturePosition position)
{
    m_position = position;
    if (!m_hasCamera)
        return;
    const QCameraDevice device = cameraAt(position);
    // With no camera on that side the current one keeps running, though m_position already holds
    // the request.
    if (!device.isNull() && m_camera && m_camera->cameraDevice() != device) {
        m_camera->setCameraDevice(device);
        m_camera->start();
    }
}

MediaAuthorization VideoSessionPublisher::cameraAuthorization()
{
    return VideoSessionSettings::shared().camera;
}

MediaAuthorization VideoSessionPublisher::microphoneAuthorization()
{
    return VideoSessionSettings::shared().microphone;
}

void VideoSessionPublisher::setCameraAuthorization(MediaAuthorization authorization)
{
    VideoSessionSettings::shared().camera = authorization;
}

void VideoSessionPublisher::setMicrophoneAuthorization(MediaAuthorization authorization)
{
    VideoSessionSettings::shared().microphone = authorization;
}

void VideoSessionPublisher::setCamerasIgnored(bool ignored)
{
    // The constructor reads this, so a change leaves the camera of an existing publisher as it is.
    VideoSessionSettings::shared().camerasIgnored = ignored;
}

} // namespace kit
