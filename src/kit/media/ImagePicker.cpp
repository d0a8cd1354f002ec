/*
 * Runs the image picker from presentation to its single answer. Loading the view queues start,
 * which chooses between the test provider, a headless cancel, the live camera and the file dialog.
 * Each of these ends in finish, where the first answer wins and is queued to the completion, then
 * the delegate, and then close. The provider and the memory of a refused camera are shared by the
 * pickers of the process behind one mutex, and the shared reset clears both.
 */
#include "kit/media/ImagePicker.h"
#include "kit/core/Dispatch.h"
#include "kit/media/ImagePickerDelegate.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/core/LocalFiles.h"
#include "kit/core/Logging.h"
#include "kit/core/Shared.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <mutex>

namespace kit {
namespace {

// Process-wide picker state; both fields below are read and written under the mutex. The mutex is
// not recursive, so code holding it must not call provider() or cameraRefused().
struct PickerState {
    std::mutex mutex;
    std::shared_ptr<ImagePickerProvider> provider;
    bool cameraRefused = false; // the camera would not open: access counts as denied from then on
};

PickerState &state()
{
    static PickerState s;
    // A static initialiser runs once, so the reset is registered a single time however often
    // state() is called.
    static const bool registered = (Shared::registerReset([] {
                                        std::lock_guard lock(s.mutex);
                                        s.provider.reset();
                                        s.cameraRefused = false;
                                    }),
                                    true);
    (void)registered;
    return s;
}

// Without a screen a dialog or camera window would wait for a user who is not there.
bool isHeadless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool cameraRefused()
{
    std::lock_guard lock(state().mutex);
    return state().cameraRefused;
}

// Picks the first camera facing the wanted way. A webcam that reports no position matches neither
// side, so the system's default camera is used instead.
QCameraDevice chooseCamera(ImagePicker::CameraDevice wanted)
{
    const QCameraDevice::Position position =
        wanted == ImagePicker::CameraDevice::front ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        if (device.position() == position)
            return device;
    return QMediaDevices::defaultVideoInput();
}

} // namespace

ImagePicker::ImagePicker(QObject *parent) : ViewController(parent) {}

// The camera is a child object, deleted later by the QObject destructor, so m_camera is still
// valid here.
ImagePicker::~ImagePicker()
{
    stopCamera();
}

bool ImagePicker::isSourceTypeAvailable(SourceType source)
{
    if (source == SourceType::photoLibrary)
        return true;
    // With a provider set the hardware is not consulted. A provider that denies permission still
    // counts as having a camera.
    if (const auto stand = provider())
        return stand->answer != ImagePickerProvider::Answer::noCamera;
    return !QMediaDevices::videoInputs().isEmpty();
}

ImagePicker::AuthorizationStatus ImagePicker::authorizationStatus()
{
    // permissionDenied overrides the provider's stored authorization. Without a provider the
    // status is either denied or authorized, never undetermined.
    if (const auto stand = provider())
        return stand->answer == ImagePickerProvider::Answer::permissionDenied ? AuthorizationStatus::denied
                                                                               : stand->authorization;
    return cameraRefused() ? AuthorizationStatus::denied : AuthorizationStatus::authorized;
}

void ImagePicker::requestAccess(std::function<void(bool granted)> answer)
{
    // The real device shows no prompt here: the answer follows from whether the camera has refused
    // before. A provider replaces this value below.
    bool granted = !cameraRefused();
    if (const auto stand = provider()) {
        ++stand->accessRequests;
        if (stand->answer == ImagePickerProvider::Answer::permissionDenied) {
            granted = false;
        } else {
            // The first request settles an undetermined status for good: with grantsAccess false
            // it becomes denied, and a later request reads that stored value. A status that is
            // already settled is left alone.
            if (stand->authorization == AuthorizationStatus::notDetermined)
                stand->authorization = stand->grantsAccess ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
            granted = stand->authorization == AuthorizationStatus::authorized;
        }
    }
    // The result is fixed before queueing, so a provider changed in the meantime does not alter
    // this answer.
    Dispatch::main([answer = std::move(answer), granted] {
        if (answer)
            answer(granted);
    });
}

void ImagePicker::setProvider(std::shared_ptr<ImagePickerProvider> provider)
{
    std::lock_guard lock(state().mutex);
    state().provider = std::move(provider);
}

std::shared_ptr<ImagePickerProvider> ImagePicker::provider()
{
    std::lock_guard lock(state().mutex);
    return state().provider;
}

void ImagePicker::presentOver(QWidget *parent, bool animated, std::function<void()> completion)
{
    // A widget that belongs to a screen gets the normal presentation; the rest of this method
    // serves a null parent or a widget no screen owns.
    if (ViewController *owner = parent ? ViewController::owning(parent) : nullptr) {
        owner->present(this, animated, std::move(completion));
        return;
    }
    // close() reads this to decide between hiding and deleting the picker and dismissing it
    // through its presenter.
    m_ownWindow = true;
    if (parent)
        setParent(parent);
    QWidget *window = view();
    // The Qt::Window flag keeps the view a separate window although it has a parent; setParent
    // also hides it, so show() must come afterwards.
    window->setParent(parent, Qt::Window);
    window->resize(parent ? parent->size() : QSize(390, 844));
    window->show();
    if (completion)
        Dispatch::main(std::move(completion));
}

QWidget *ImagePicker::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("imagePicker"));
    root->setStyleSheet(QStringLiteral("#imagePicker { background: black; }"));
    // startCamera casts this layout back to QVBoxLayout, so the type must stay the same in both
    // places.
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    return root;
}

void ImagePicker::viewDidLoad()
{
    // Starts once the presenting call has returned, so every answer comes after it.
    QPointer<ImagePicker> guard(this);
    Dispatch::main([guard] {
        if (guard)
            guard->start();
    });
}

void ImagePicker::viewWillDisappear(bool animated)
{
    (void)animated;
    stopCamera();
}

void ImagePicker::start()
{
    // m_finished can already be set when cancel() is called before the queued start runs; nothing
    // is opened then.
    if (m_started || m_finished)
        return;
    m_started = true;
    if (provider()) {
        answerFromProvider();
        return;
    }
    if (isHeadless()) {
        qCInfo(lcKit) << "image picker: no screen to pick on; the picker cancels";
        finish(std::nullopt);
        return;
    }
    // A camera that is missing or has refused earlier in this process sends the user to the file
    // dialog instead.
    if (m_sourceType == SourceType::camera && isSourceTypeAvailable(SourceType::camera) && !cameraRefused())
        startCamera();
    else
        openLibrary();
}

void ImagePicker::answerFromProvider()
{
    const auto stand = provider();
    // Recorded before answering, so a request that ends in a cancel is listed too.
    stand->requests.append({m_sourceType, m_cameraDevice});
    using Answer = ImagePickerProvider::Answer;
    // True only when a camera picker really gets a camera. With permissionDenied a camera picker
    // cancels while a library picker still returns the image; with noCamera both return it.
    const bool camera = m_sourceType == SourceType::camera && stand->answer != Answer::noCamera;
    if (stand->answer == Answer::cancel || (camera && stand->answer == Answer::permissionDenied)) {
        finish(std::nullopt);
        return;
    }
    finish(Info{stand->image, stand->editedImage});
}

void ImagePicker::startCamera()
{
    // Camera, session and capture are children of the picker and live as long as it does;
    // stopCamera stops the camera but deletes nothing.
    m_camera = new QCamera(chooseCamera(m_cameraDevice), this);
    m_session = new QMediaCaptureSession(this);
    m_imageCapture = new QImageCapture(this);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_imageCapture);
    auto *preview = new QVideoWidget(view());
    m_session->setVideoOutput(preview);
    m_preview = preview;

    auto *bar = new QWidget(view());
    auto *buttons = new QHBoxLayout(bar);
    auto *cancelButton = new QPushButton(tr("Cancel"), bar);
    auto *captureButton = new QPushButton(tr("Take Photo"), bar);
    captureButton->setObjectName(QStringLiteral("captureButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(captureButton);
    auto *layout = static_cast<QVBoxLayout *>(view()->layout());
    // The stretch of 1 gives the preview the spare height, while the button bar keeps its own.
    layout->addWidget(preview, 1);
    layout->addWidget(bar);
    connect(cancelButton, &QPushButton::clicked, this, &ImagePicker::cancel);
    connect(captureButton, &QPushButton::clicked, this, &ImagePicker::capture);

    connect(m_imageCapture, &QImageCapture::imageCaptured, this,
            [this](int, const QImage &image) { finish(Info{image, {}}); });
    connect(m_imageCapture, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString &why) {
                qCWarning(lcKit) << "image picker: the capture failed:" << why;
                // An empty Info is still a value, so a failed capture is reported as a pick with a
                // null image and not as a cancel. Receivers should check for a null image.
                finish(Info{});
            });
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &why) {
        if (error == QCamera::NoError)
            return;
        qCWarning(lcKit) << "image picker: the camera would not open:" << why;
        {
            // Remembered for the process: authorizationStatus now says denied and later camera
            // pickers open the library. The inner scope releases the lock before finish runs.
            std::lock_guard lock(state().mutex);
            state().cameraRefused = true;
        }
        finish(std::nullopt);
    });
    m_camera->start();
}

void ImagePicker::openLibrary()
{
    auto *dialog = new QFileDialog(view(), tr("Choose a photo"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                   tr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        // An unreadable file also ends the picker, as a pick with a null image.
        const QImage image = LocalFiles::imageOutside(path);
        if (image.isNull())
            qCWarning(lcKit) << "image picker: the chosen file is not a readable image";
        finish(Info{image, {}});
    });
    connect(dialog, &QFileDialog::rejected, this, [this] { finish(std::nullopt); });
    // open() returns at once, so the answer comes through the two signals above and the dialog
    // deletes itself on closing.
    dialog->open();
}

void ImagePicker::capture()
{
    if (m_imageCapture && !m_finished)
        m_imageCapture->capture();
}

void ImagePicker::cancel()
{
    finish(std::nullopt);
}

// Takes the first answer and ignores later ones, such as a cancel pressed while a capture is under
// way. The camera stops at once, but the answer is queued, so it never arrives inside the call
// that caused it.
void ImagePicker::finish(std::optional<Info> info)
{
    if (m_finished)
        return;
    m_finished = true;
    stopCamera();
    QPointer<ImagePicker> guard(this);
    Dispatch::main([guard, info = std::move(info)] {
        if (!guard)
            return;
        // Moved out of the picker before the call, so the completion stays alive even if it
        // deletes the picker.
        if (auto completion = std::move(guard->m_completion))
            completion(info);
        // The guard is tested again after each callback, because the completion or the delegate
        // may have deleted the picker.
        if (guard && guard->m_delegate) {
            if (info)
                guard->m_delegate->imagePickerDidFinishPicking(*guard, *info);
            else
                guard->m_delegate->imagePickerDidCancel(*guard);
        }
        if (guard)
            guard->close();
    });
}

void ImagePicker::close()
{
    if (m_ownWindow) {
        if (isViewLoaded())
            view()->hide();
        // Deferred, because close() runs from a queued call that is still using the picker.
        deleteLater();
        return;
    }
    if (presentingViewController())
        dismiss(true);
}

// Reached from finish, from the view disappearing and from the destructor, so it must cope with
// repeated calls and with a camera that was never started.
void ImagePicker::stopCamera()
{
    if (m_camera)
        m_camera->stop();
}

} // namespace kit
