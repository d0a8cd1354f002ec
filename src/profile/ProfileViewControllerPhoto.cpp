// The profile photo: its lock, the camera or gallery choice, the camera permission and the upload.
#include "profile/ProfileViewController.h"

#include "net/ActionAnswer.h"
#include "profile/ProfileHeaderView.h"
#include "profile/ProfileModel.h"

#include "net/Completion.h"
#include "net/IJReachability.h"
#include "state/FleetActions.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Device.h"
#include "kit/ui/TableView.h"

namespace drovel {
namespace {

using Permission = kit::ImagePicker::AuthorizationStatus;

bool cameraMayOpen()
{
    // An undecided permission counts as open, because requestCameraAccess puts the question once
    // the camera is on screen. Only a decision other than authorized stops the camera here.
    const Permission permission = kit::ImagePicker::authorizationStatus();
    return permission == Permission::notDetermined || permission == Permission::authorized;
}

void showError(const QString &message)
{
    Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
}

// The photo is locked once the agent's face photo is the profile picture.
bool isFacePhotoLocked(const FleetInfoDetails &agent)
{
    // Both flags must be 1. With faceAuthentication at 1 and isFaceProfileImage at 0 the agent
    // still owes the face photo, so the picture stays open to change.
    return agent.faceAuthentication == 1 && agent.isFaceProfileImage == 1;
}

// The agent's rights for the profile (action type 2) forbid changing the photo.
bool photoChangeForbidden(const FleetInfoDetails &agent)
{
    // An agent without an entry for this action type is not restricted.
    const auto rights = agent.fleetActions.value(2);
    return rights && !rights->updateProfilePic;
}

} // namespace

void ProfileViewController::openPicker()
{
    // Only the face photo lock is checked here. The right to change the picture is applied
    // earlier, in profileHeaderView, which hides the camera image whose tap leads to this method.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && isFacePhotoLocked(*agent)) {
        showPhotoLockedNotice();
        return;
    }
    auto *sheet = new kit::AlertController(uploadImageFromText(), QString(), kit::AlertController::Style::actionSheet);
    // The sheet's actions run later, when the screen may be gone, so they hold a QPointer and do
    // nothing once it is null.
    const QPointer<ProfileViewController> self(this);
    sheet->addAction(kit::AlertAction(cameraText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->openCameraIfPermitted();
    }));
    sheet->addAction(kit::AlertAction(galleryText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->presentImagePicker();
    }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

void ProfileViewController::captureImageFromCamera()
{
    // Goes to the camera without the sheet, so it checks the rights itself. With
    // faceAuthentication 1, isFaceProfileImage 0 and updateProfilePic false, the lock does not
    // hold and the rights are passed over, so the camera opens. With faceAuthentication 0 and the
    // same rights, the notice shows instead. Without an agent record neither check applies.
    const auto agent = Singleton::shared().fleetDetails.load();
    const bool faceAuthentication = agent && agent->faceAuthentication == 1;
    if (agent && isFacePhotoLocked(*agent)) {
        showPhotoLockedNotice();
        return;
    }
    // Without face authentication the rights decide; an agent who owes a face photo may always take one.
    if (!faceAuthentication && agent && photoChangeForbidden(*agent)) {
        showPhotoLockedNotice();
        return;
    }
    if (cameraMayOpen())
        openCamera();
    else
        showError(permissionToOpenCameraText());
}

void ProfileViewController::openCameraIfPermitted()
{
    if (cameraMayOpen())
        openCamera();
    else
        showError(permissionToOpenCameraText());
}

void ProfileViewController::openCamera()
{
    // Checked before a picker is created, so a device without a camera gets the message and
    // imagePicker stays as it was.
    if (!kit::ImagePicker::isSourceTypeAvailable(kit::ImagePicker::SourceType::camera)) {
        showError(noSupportCameraText());
        return;
    }
    auto *picker = new kit::ImagePicker;
    picker->setDelegate(this);
    picker->setSourceType(kit::ImagePicker::SourceType::camera);
    picker->setCameraDevice(kit::ImagePicker::CameraDevice::front);
    // Kept so that requestCameraAccess can close this picker if the agent refuses the permission.
    imagePicker = picker;
    const QPointer<ProfileViewController> self(this);
    // The camera shows first; the permission question comes over it.
    present(picker, true, [self] {
        if (self)
            self->requestCameraAccess();
    });
}

void ProfileViewController::requestCameraAccess()
{
    // A permission that is already decided needs no question, and cameraMayOpen has let only an
    // authorized one through to here.
    if (kit::ImagePicker::authorizationStatus() != Permission::notDetermined)
        return;
    const QPointer<ProfileViewController> self(this);
    kit::ImagePicker::requestAccess([self](bool granted) {
        // A refusal closes the camera that is already showing. A picker that has finished closes
        // itself, so it must not be dismissed a second time.
        if (!granted && self && self->imagePicker && !self->imagePicker->hasFinished())
            self->imagePicker->dismiss(true);
    });
}

void ProfileViewController::presentImagePicker()
{
    // The gallery path asks for no camera permission and goes straight to the photo library; the
    // result comes back through the same delegate methods as a camera picture.
    auto *picker = new kit::ImagePicker;
    picker->setDelegate(this);
    picker->setSourceType(kit::ImagePicker::SourceType::photoLibrary);
    imagePicker = picker;
    present(picker, true);
}

void ProfileViewController::showPhotoLockedNotice()
{
    // The new height must be set before the table reloads, because heightForHeaderInSection reads
    // headerHeight during the reload. On a phone it is always 310.
    headerHeight = kit::Device::isPad() ? headerHeight + 50 : 310;
    if (ProfileHeaderView *header = profileHeaderView())
        header->showPictureLocked();
    if (tableView)
        tableView->reloadData();
}

void ProfileViewController::imagePickerDidCancel(kit::ImagePicker &) {}

// The picker closes itself after answering; the kit's pictures come upright.
void ProfileViewController::imagePickerDidFinishPicking(kit::ImagePicker &, const kit::ImagePicker::Info &info)
{
    if (info.originalImage.isNull()) {
        showError(errorPickingImageText());
        return;
    }
    // The connection is checked before the header changes, so an upload that cannot start leaves
    // the old picture in place.
    if (!IJReachability::isConnectedToNetwork()) {
        showNoInternetView();
        return;
    }
    // The new picture shows at once, ahead of the answer; handlePhotoUploadResponse later calls
    // endUploading to keep it or take it back.
    if (ProfileHeaderView *header = profileHeaderView())
        header->showUploading(info.originalImage);
    // The answer is handled in two steps: the first stores the result without touching the screen,
    // the second draws on the screen it is given.
    profileModel->uploadProfileImage(info.originalImage,
                                     settleThenDraw(
                                         this,
                                         [](bool success, const QJsonObject &reply) {
                                             if (success)
                                                 keepUploadedPhoto(reply);
                                         },
                                         [](ProfileViewController &screen, bool success, const QJsonObject &reply) {
                                             screen.handlePhotoUploadResponse(success, reply);
                                         }));
}

void ProfileViewController::keepUploadedPhoto(const QJsonObject &reply)
{
    // Only answered replies come here.
    if (ActionAnswer::read(true, reply).accepted())
        ProfileModel::applyEditProfileData(reply);
    // With faceAuthentication at 1 this makes isFacePhotoLocked true, so the next openPicker shows
    // the locked notice instead of the sheet.
    Singleton::shared().changeFleetDetails([](FleetInfoDetails &record) { record.isFaceProfileImage = 1; });
}

void ProfileViewController::handlePhotoUploadResponse(bool success, const QJsonObject &reply)
{
    // A failed upload puts the previous picture back; a new one stays.
    if (ProfileHeaderView *header = profileHeaderView())
        header->endUploading(success);
    // Success here means that the request was answered, not that the platform accepted it. An
    // answered reply can still report an expired session, which is why the status is read again
    // below.
    if (!success) {
        showError(json::text(reply, replyKey::message).value_or(somethingWrongText()));
        return;
    }
    if (const ActionAnswer answer = ActionAnswer::read(success, reply); answer.sessionExpired())
        showEditResponseAlert(answer.message);
}

} // namespace drovel
