#pragma once
#include "kit/ui/ViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;

namespace kit {

class ImagePickerDelegate;
struct ImagePickerProvider;

// The camera and photo-library picker. Present it like any screen (`presenter->present(picker, ...)`)
// or over a plain widget (`presentOver`); it ends once, with a picture or a cancel, answered on the
// main thread after the presenting call has returned, and closes itself after answering.
// With a camera it shows a live preview with capture and cancel buttons; the photo library, and a
// device without a camera, go through a file dialog. A test provider (`setProvider`) stands in for
// the device. Headless runs without one never open anything: the picker cancels and logs why.
class ImagePicker : public ViewController {
    Q_OBJECT
public:
    enum class SourceType { photoLibrary, camera };
    enum class CameraDevice { rear, front };
    // Raw values as the callers' permission paths number them.
    enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

    // What the user picked. The edited image is null unless the picture was edited in the picker.
    struct Info {
        QImage originalImage;
        QImage editedImage;
        // The edited image when there is one, else the original.
        QImage image() const { return editedImage.isNull() ? originalImage : editedImage; }
    };
    // std::nullopt: cancelled. Called once, before the delegate.
    using Completion = std::function<void(const std::optional<Info> &)>;

    explicit ImagePicker(QObject *parent = nullptr);
    ~ImagePicker() override;

    // The photo library always is; the camera when the device has one.
    static bool isSourceTypeAvailable(SourceType source);
    // Camera access: authorised unless the camera refused to open in this process.
    static AuthorizationStatus authorizationStatus();
    // Asks for camera access; answers (granted?) on the main thread after the call returns.
    static void requestAccess(std::function<void(bool granted)> answer);

    // The stand-in device for tests; nullptr restores the real one. The kit's shared reset drops it.
    static void setProvider(std::shared_ptr<ImagePickerProvider> provider);
    static std::shared_ptr<ImagePickerProvider> provider();

    SourceType sourceType() const { return m_sourceType; }
    // A camera source the device lacks falls back to the photo library when the picker starts.
    void setSourceType(SourceType source) { m_sourceType = source; }
    CameraDevice cameraDevice() const { return m_cameraDevice; }
    // The front camera is used when asked for and present; otherwise the first camera.
    void setCameraDevice(CameraDevice device) { m_cameraDevice = device; }
    ImagePickerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ImagePickerDelegate *delegate) { m_delegate = delegate; }
    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    // Shows the picker over the widget's screen, or as a window of its own over a widget that no
    // screen owns (the picker then deletes itself when it closes).
    void presentOver(QWidget *parent, bool animated = true, std::function<void()> completion = {});
    // True once the picker has answered.
    bool hasFinished() const { return m_finished; }

    // Test support: the picker's buttons, as a user would press them (no-ops before the camera shows).
    void capture();
    void cancel();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void start();
    void startCamera();
    void openLibrary();
    void answerFromProvider();
    void finish(std::optional<Info> info);
    void close();
    void stopCamera();

    SourceType m_sourceType = SourceType::photoLibrary;
    CameraDevice m_cameraDevice = CameraDevice::rear;
    ImagePickerDelegate *m_delegate = nullptr;
    Completion m_completion;
    bool m_started = false;
    bool m_finished = false;
    bool m_ownWindow = false;
    QCamera *m_camera = nullptr;
    QImageCapture *m_imageCapture = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    QWidget *m_preview = nullptr;
};

} // namespace kit
