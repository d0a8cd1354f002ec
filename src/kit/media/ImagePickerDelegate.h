#pragma once
#include "kit/media/ImagePicker.h"

namespace kit {

// Told how a picker ended, on the main thread; the picker closes itself afterwards.
class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void imagePickerDidFinishPicking(ImagePicker &picker, const ImagePicker::Info &info) = 0;
    virtual void imagePickerDidCancel(ImagePicker &picker) = 0;
};

} // namespace kit
