#pragma once
#include "kit/media/ImagePicker.h"

#include <QImage>
#include <QList>

namespace kit {

// Stands in for the device's camera, its permission and the user at the picker, in tests.
struct ImagePickerProvider {
    // What happens: the user picks `image`, or cancels; the device has no camera (a camera picker
    // falls back to the library, which answers `image`); or camera access is denied (a camera
    // picker cancels; the photo library still answers `image`).
    enum class Answer { image, cancel, noCamera, permissionDenied };
    struct Request {
        ImagePicker::SourceType sourceType;
        ImagePicker::CameraDevice cameraDevice;
    };

    Answer answer = Answer::image;
    QImage image;
    QImage editedImage;
    // The camera permission before any request (`permissionDenied` reads as denied). A request
    // while it is not determined grants `grantsAccess` and settles it.
    ImagePicker::AuthorizationStatus authorization = ImagePicker::AuthorizationStatus::authorized;
    bool grantsAccess = true;

    // What was asked, oldest first.
    QList<Request> requests;
    int accessRequests = 0;
};

} // namespace kit
