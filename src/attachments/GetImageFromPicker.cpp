/*
 * Turns a request for an image into at most one answer through a chain of steps. showPicker stores
 * the type and tag and finds the screen to show on, the camera or gallery branch settles
 * permission, the open step checks that the source exists, and presentPicker shows it. A picture
 * or an error text then goes to imageCallBack, while a cancelled picker gives no answer. Queued
 * steps hold this object only by a guarded pointer, so it may be deleted while they wait.
 */
#include "attachments/GetImageFromPicker.h"

#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/media/ImagePicker.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"

namespace drovel {

namespace {

using PickerType = GetImageFromPicker::PickerType;

// A missing field or an attribute without a value counts as -1, which like 0 or 7 falls to the
// default and offers both sources.
PickerType typeOf(const CustomFieldsPtr &field)
{
    switch (field && field->attribute ? *field->attribute : -1) {
    case 1:
        return PickerType::camera;
    case 2:
        return PickerType::gallery;
    default:
        return PickerType::both;
    }
}

// Shown over the picker's screen on the next turn, once the call that asked has returned; let go
// when the picker or its screen went meanwhile.
void presentNextTurn(const QPointer<GetImageFromPicker> &self, kit::ViewController *shown)
{
    QPointer<kit::ViewController> guard(shown);
    kit::Dispatch::main([self, guard] {
        if (!guard)
            return;
        if (self && self->visibleController)
            self->visibleController->present(guard, true);
        else
            delete guard;
    });
}

} // namespace

GetImageFromPicker::GetImageFromPicker(QObject *parent)
    : QObject(parent), cameraButtonTitle(cameraText()), galleryButtonTitle(galleryText()), alertTitle(uploadImageFromText())
{
}

GetImageFromPicker::PickerType GetImageFromPicker::pickerTypeForTaskField(int index)
{
    // Tested before the bounds, since 2000 is not meant as a position in the field array.
    if (index == 2000)
        return PickerType::both;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->customFieldArray || index < 0 || index >= task->customFieldArray->size())
        return PickerType::both;
    return typeOf(task->customFieldArray->at(index));
}

GetImageFromPicker::PickerType GetImageFromPicker::pickerTypeForSignupField(int index)
{
    // Loaded once, so the checks and the read below use the same details even if the shared ones
    // are replaced meanwhile.
    const auto details = Singleton::shared().fleetDetails.load();
    if (!details || !details->signup_template_data || index < 0 || index >= details->signup_template_data->size())
        return PickerType::both;
    return typeOf(details->signup_template_data->at(index));
}

// With no key window, no navigation controller at its root or no visible screen, this returns with
// the type and tag stored but nothing shown and no callback.
void GetImageFromPicker::showPicker(PickerType type, int tag, std::optional<QRect> anchor)
{
    pickerType = type;
    index = tag;
    kit::Window *window = kit::Window::keyWindow();
    auto *navigation = window ? qobject_cast<kit::NavigationController *>(window->rootViewController()) : nullptr;
    kit::ViewController *visible = navigation ? navigation->visibleViewController() : nullptr;
    if (!visible)
        return;
    visibleController = visible;
    showPickerOptions(anchor);
}

void GetImageFromPicker::showPickerOptions(std::optional<QRect> anchor)
{
    switch (pickerType.value_or(PickerType::both)) {
    case PickerType::camera:
        checkCameraPermission();
        return;
    case PickerType::gallery:
        checkPhotoLibraryPermission();
        return;
    case PickerType::both:
        break;
    }
    auto *sheet = new kit::AlertController(alertTitle, QString(), kit::AlertController::Style::actionSheet);
    QPointer<GetImageFromPicker> self(this);
    sheet->addAction(kit::AlertAction(cameraButtonTitle, kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->checkCameraPermission();
    }));
    sheet->addAction(kit::AlertAction(galleryButtonTitle, kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->checkPhotoLibraryPermission();
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    // On a pad the sheet also gets the rectangle it belongs to; without an anchor that is an empty
    // one.
    if (kit::Device::isPad())
        sheet->setProperty("popoverSourceRect", anchor.value_or(QRect()));
    presentNextTurn(self, sheet);
}

void GetImageFromPicker::checkCameraPermission()
{
    QPointer<GetImageFromPicker> self(this);
    // Both a status already known and the user's later answer pass through this one lambda, so the
    // outcome is handled on a later turn of the main queue in either case, not inside this call.
    const auto answer = [self](bool granted) {
        kit::Dispatch::main([self, granted] {
            if (self)
                self->onCameraPermission(granted);
        });
    };
    switch (kit::ImagePicker::authorizationStatus()) {
    case kit::ImagePicker::AuthorizationStatus::authorized:
        answer(true);
        break;
    case kit::ImagePicker::AuthorizationStatus::notDetermined:
        kit::ImagePicker::requestAccess(answer);
        break;
    // Any status other than the two above counts as a refusal, and the user is not asked again.
    default:
        answer(false);
        break;
    }
}

// The library is a file dialog here: it needs no permission.
void GetImageFromPicker::checkPhotoLibraryPermission()
{
    QPointer<GetImageFromPicker> self(this);
    // Queued although the answer is fixed, so the gallery opens on a later turn just as the camera
    // does.
    kit::Dispatch::main([self] {
        if (self)
            self->onPhotoLibraryPermission(true);
    });
}

void GetImageFromPicker::onCameraPermission(bool granted)
{
    if (granted)
        openCamera();
    else
        deliver(Error{permissionToOpenCameraText()});
}

void GetImageFromPicker::onPhotoLibraryPermission(bool granted)
{
    if (granted)
        openGallery();
    else
        deliver(Error{permissionToOpenGalleryText()});
}

void GetImageFromPicker::openCamera()
{
    kit::Analytics::logEvent(QStringLiteral("task_detail_add_image_camera"));
    kit::CrashReports::logCustomEvent(QStringLiteral("task_detail_add_image_camera"));
    // Permission does not prove that the device has a camera, so availability is checked
    // separately and has its own text.
    if (!kit::ImagePicker::isSourceTypeAvailable(kit::ImagePicker::SourceType::camera)) {
        deliver(Error{noSupportCameraText()});
        return;
    }
    presentPicker(true);
}

void GetImageFromPicker::openGallery()
{
    kit::Analytics::logEvent(QStringLiteral("task_detail_add_image_gallery"));
    kit::CrashReports::logCustomEvent(QStringLiteral("task_detail_add_image_gallery"));
    if (!kit::ImagePicker::isSourceTypeAvailable(kit::ImagePicker::SourceType::photoLibrary)) {
        deliver(Error{noPhotoLibraryText()});
        return;
    }
    presentPicker(false);
}

void GetImageFromPicker::presentPicker(bool camera)
{
    auto *picker = new kit::ImagePicker;
    picker->setSourceType(camera ? kit::ImagePicker::SourceType::camera : kit::ImagePicker::SourceType::photoLibrary);
    imagePicker = picker;
    QPointer<GetImageFromPicker> self(this);
    // The picker closes itself after answering; the result follows its dismissal.
    picker->setCompletion([self](const std::optional<kit::ImagePicker::Info> &info) {
        if (!info || !self)
            return; // cancelled: nothing
        const QImage image = info->originalImage;
        // The tag is copied before the queued step, so a showPicker call made in between cannot
        // put another field's number on this picture. An image picked while index is 3 is
        // delivered with 3, even if index is 5 by then.
        const int tag = self->index;
        kit::Dispatch::main([self, image, tag] {
            // Tested a second time because the object can go between the picker's answer and this
            // turn.
            if (!self)
                return;
            if (image.isNull())
                self->deliver(Error{errorPickingImageText()});
            else
                self->deliver(Success{image, tag});
        });
    });
    presentNextTurn(self, picker);
}

void GetImageFromPicker::deliver(const PickerResult &result)
{
    if (imageCallBack)
        imageCallBack(result);
}

} // namespace drovel
