#pragma once
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace kit {

class SerialQueue;
class Timer;

// Reads barcodes and QR codes: frames from the camera, or, on a machine without one, from image
// files (a demo setting); tests hand frames in. Each frame is decoded on a worker, one at a time:
// frames that come while one is decoded are dropped. What a frame holds is answered on the main
// thread, in the order the decoder found it; a frame without a code answers nothing.
class BarcodeScanner : public QObject {
    Q_OBJECT
public:
    struct Code {
        QString text;
        QString format;
    };

    explicit BarcodeScanner(QObject *parent = nullptr);
    ~BarcodeScanner() override;

    static bool hasCamera();
    // Images the scanner reads in turn, the first at once and then one every half second, when there
    // is no camera ("DROVEL_SCANNER_IMAGES", a list of
    // paths separated by ':', unless set here).
    static void setImageFiles(const QStringList &paths);
    static QStringList imageFiles();

    // Starts the camera, or the image files; false when there is neither. The camera's picture goes
    // to the sink, for a preview.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }
    QVideoSink *videoSink() const { return m_sink; }

    // Hands a frame in; false when it was dropped because a frame is being decoded.
    bool scanFrame(const QImage &frame);
    // True while a frame is decoded.
    bool isBusy() const { return m_busy->load(); }

    // Every code in the image, every format, texts as UTF-8; on the calling thread.
    static QList<Code> decode(const QImage &image);

    std::function<void(const QList<Code> &codes)> codesFound;
    // Each frame the camera or the image files give, on the main thread, for a preview.
    std::function<void(const QImage &frame)> frameArrived;
    // The camera stopped with an error (lost, refused).
    std::function<void(const QString &error)> cameraFailed;

private:
    void readNextFile();

    bool m_running = false;
    std::shared_ptr<std::atomic<bool>> m_busy = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<SerialQueue> m_queue;
    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QVideoSink *m_sink = nullptr;
    std::shared_ptr<Timer> m_fileTimer;
    int m_nextFile = 0;
    int m_generation = 0; // main thread
};

} // namespace kit
