#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace kit {
class ImagePicker;
class ViewController;
} // namespace kit

namespace drovel {

// Shows the camera, the photo library or a sheet to choose between them, asks for the permission
// it needs, and hands the picked image back with the owner's index, or a text to show. Every
// result arrives through imageCallBack on the main queue after the call that caused it returns.
class GetImageFromPicker : public QObject {
    Q_OBJECT
public:
    enum class PickerType { camera = 0, gallery = 1, both = 2 };
    struct Success {
        QImage image;
        int index = -1;
    };
    struct Error {
        QString message;
    };
    using PickerResult = std::variant<Success, Error>;

    explicit GetImageFromPicker(QObject *parent = nullptr);

    std::function<void(const PickerResult &)> imageCallBack;
    std::optional<PickerType> pickerType = PickerType::both;
    QPointer<kit::ImagePicker> imagePicker;
    // Copied from the language's texts when the object is made.
    QString cameraButtonTitle;
    QString galleryButtonTitle;
    QString alertTitle;
    int index = -1;
    QPointer<kit::ViewController> visibleController;

    void showPicker(PickerType type, int index, std::optional<QRect> anchor = std::nullopt);
    void showPickerOptions(std::optional<QRect> anchor);
    void openCamera();
    void openGallery();

    // Which sources an image field offers: 2000 is the task's own list; otherwise the field's
    // attribute (0 both, 1 camera, 2 gallery), "both" for anything else.
    static PickerType pickerTypeForTaskField(int index);
    static PickerType pickerTypeForSignupField(int index);

private:
    void checkCameraPermission();
    void checkPhotoLibraryPermission();
    void onCameraPermission(bool granted);
    void onPhotoLibraryPermission(bool granted);
    void presentPicker(bool camera);
    void deliver(const PickerResult &result);
};

} // namespace drovel
