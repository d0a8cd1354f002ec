// The profile photo against the stand-in: the lock rules, the camera or gallery sheet, the camera
// permission and the device through the kit's stand-in picker, and the multipart upload.
#include "ProfileSaveFixture.h"

#include "SimProfile.h"

#include "profile/ProfileHeaderView.h"
#include "profile/ProfileModel.h"
#include "state/FleetActions.h"
#include "util/Texts.h"

#include "kit/core/Reachability.h"
#include "support/HeldReply.h"

#include <QBuffer>
#include <QImageReader>

using namespace drovel;
using Answer = kit::ImagePickerProvider::Answer;
using Permission = kit::ImagePicker::AuthorizationStatus;

namespace {

class ProfilePhoto : public test::ProfileSaveFixture {
protected:
    // Each state is built from the fixture's record, not from the session's, so nothing of an
    // earlier case or upload carries over. The actions are cleared first, so nullopt for
    // mayChangePhoto means that there is no entry at all, which is a different case from an entry
    // that says 0.
    void setAgent(std::optional<qint64> faceAuthentication, std::optional<qint64> facePhoto,
                  std::optional<bool> mayChangePhoto)
    {
        auto changed = std::make_shared<FleetInfoDetails>(*agent);
        changed->faceAuthentication = faceAuthentication;
        changed->isFaceProfileImage = facePhoto;
        changed->fleetActions.clear();
        if (mayChangePhoto)
            changed->fleetActions.insert(
                2, std::make_shared<FleetActions>(QJsonObject{{"action_type", 2}, {"update_profile_pic", *mayChangePhoto ? 1 : 0}}));
        Singleton::shared().fleetDetails = changed;
    }
    // The picker the screen opened, while it is open.
    kit::ImagePicker *openPicker() const { return qobject_cast<kit::ImagePicker *>(window.topViewController()); }
    // Settles before it returns, so the reply has been handled when the checks run. Requests are
    // counted since the log was last cleared, and an earlier upload in the same test would satisfy
    // it at once.
    bool uploaded() { return waitForRequest("edit_profile_information2"); }
};

TEST_F(ProfilePhoto, AFacePhotoLocksThePictureAndTheRightsLockOnlyWithoutFaceAuthentication)
{
    // Face authentication is on and the face photo is already there: the locked state. Neither the
    // sheet nor the camera may open, and the badge takes no taps.
    setAgent(1, 1, std::nullopt);
    screen->openPicker();
    settle(1);
    EXPECT_FALSE(alert());
    EXPECT_TRUE(camera->requests.isEmpty());
    EXPECT_EQ(screen->headerHeight, 310);
    EXPECT_FALSE(screen->profileHeaderView()->isCameraBadgeTappable());

    struct Case {
        std::optional<qint64> faceAuthentication;
        std::optional<qint64> facePhoto;
        std::optional<bool> mayChangePhoto;
        bool cameraOpens;
    };
    // With face authentication at 0 the right decides. With nothing set at all the camera opens,
    // so a missing right does not lock. With face authentication at 1 the right is ignored: an
    // existing face photo locks even an agent who may change it.
    const QList<Case> cases{
        {0, 0, false, false},
        {0, 0, true, true},
        {std::nullopt, std::nullopt, std::nullopt, true},
        {1, 1, true, false},
        // Owing a face photo: the camera opens whatever the rights say.
        {1, 0, false, true},
    };
    for (const Case &c : cases) {
        // Emptied each turn, so that the list tells whether this case opened the picker.
        camera->requests.clear();
        setAgent(c.faceAuthentication, c.facePhoto, c.mayChangePhoto);
        // Cancelling ends the picker without a picture, so no upload runs into the next case.
        camera->answer = Answer::cancel;
        screen->captureImageFromCamera();
        settle(1);
        EXPECT_EQ(!camera->requests.isEmpty(), c.cameraOpens) << c.faceAuthentication.value_or(-1) << c.facePhoto.value_or(-1);
        if (c.cameraOpens) {
            EXPECT_EQ(camera->requests.first().sourceType, kit::ImagePicker::SourceType::camera);
            EXPECT_EQ(camera->requests.first().cameraDevice, kit::ImagePicker::CameraDevice::front);
        }
    }
}

TEST_F(ProfilePhoto, TheSheetOffersCameraGalleryAndCancel)
{
    screen->openPicker();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), "Upload Image From");
    EXPECT_EQ(alert()->actionTitles(), (QStringList{"Camera", "Gallery", "Cancel"}));
    ASSERT_TRUE(tap("Cancel"));
    EXPECT_TRUE(camera->requests.isEmpty());

    screen->openPicker();
    ASSERT_TRUE(tap("Gallery"));
    ASSERT_TRUE(uploaded());
    ASSERT_EQ(camera->requests.size(), 1);
    EXPECT_EQ(camera->requests.first().sourceType, kit::ImagePicker::SourceType::photoLibrary);
}

TEST_F(ProfilePhoto, ThePermissionAndTheDeviceDecideWhetherTheCameraOpens)
{
    struct Case {
        Answer answer;
        Permission permission;
        bool grants;
        QString message;
        int accessRequests;
    };
    // In the first three cases access would be granted if asked for, yet the expected count is 0:
    // a permission already decided is not asked for again. The restricted case has a picture ready
    // and is still refused, and a missing device gets a message of its own.
    const QList<Case> cases{
        {Answer::permissionDenied, Permission::denied, true, permissionToOpenCameraText(), 0},
        {Answer::image, Permission::restricted, true, permissionToOpenCameraText(), 0},
        {Answer::noCamera, Permission::authorized, true, noSupportCameraText(), 0},
        // A first capture: the camera opens, then the question; refusing closes it again.
        {Answer::cancel, Permission::notDetermined, false, QString(), 1},
    };
    for (const Case &c : cases) {
        messages.clear();
        camera->requests.clear();
        camera->accessRequests = 0;
        camera->answer = c.answer;
        camera->authorization = c.permission;
        camera->grantsAccess = c.grants;
        screen->openPicker();
        ASSERT_TRUE(tap("Camera"));
        settle(1);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(camera->accessRequests, c.accessRequests);
        // No picker may be left on the stack, whether it was never opened or was closed after the
        // refusal.
        EXPECT_FALSE(openPicker());
        EXPECT_TRUE(sim.requests("edit_profile_information2").isEmpty());
    }
}

TEST_F(ProfilePhoto, APickedPhotoGoesAsTheJpegPartFleetImageAndLocksAFaceAgent)
{
    setAgent(1, 0, std::nullopt);
    SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
    sim::SimProfile::of(sim).setNewAccessToken("rotated-token");
    screen->presentImagePicker();
    ASSERT_TRUE(uploaded());

    const sim::RecordedRequest sent = sim.requests("edit_profile_information2").last();
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data"));
    for (const char *field : {"access_token", "timezone", "device_token", "device_type", "voice_token"})
        EXPECT_TRUE(sent.parameters.contains(field)) << field;
    EXPECT_EQ(sent.parameters.value("device_token").toString(), "NoDeviceToken");
    const auto photo = sim::SimProfile::of(sim).photo(sim::PlatformSim::defaultAccessToken);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->second, "image/jpeg");
    // Decoding the bytes shows that the picture itself arrived, not just its content type. The
    // size is that of the fixture's image, 320 by 240, so the upload did not scale it.
    QBuffer buffer;
    buffer.setData(photo->first);
    QImageReader reader(&buffer, "jpeg");
    EXPECT_EQ(reader.read().size(), QSize(320, 240));

    EXPECT_TRUE(session()->fleetImage->endsWith("profile_pictures/0.jpg"));
    // The agent began at 0, owing a face photo. The upload sets the flag to 1, and together with
    // face authentication that is the locked state checked below.
    EXPECT_EQ(session()->isFaceProfileImage, 1);
    EXPECT_FALSE(screen->profileHeaderView()->isUploading());
    EXPECT_EQ(SessionSecrets::accessToken(), "rotated-token");
    EXPECT_TRUE(messages.isEmpty());

    // Now locked: the badge shows the notice, never the sheet.
    screen->openPicker();
    settle(1);
    EXPECT_FALSE(alert());
}

TEST_F(ProfilePhoto, ARefusedLostOrEmptyPickLeavesThePhotoAsItWas)
{
    const auto before = session()->fleetImage;
    struct Case {
        std::optional<sim::SimReply> reply;
        QString message;
    };
    // Success takes a numeric status of 200: the text "200" counts as a refusal, and its message
    // is shown. A reply without a message, or one that is not JSON, gets the general text.
    const QList<Case> cases{
        {sim::SimReply::json({{"status", 400}}), somethingWrongText()},
        {sim::SimReply::json({{"status", "200"}, {"message", "text status"}}), "text status"},
        {sim::SimReply{500, "<html/>", "text/html"}, somethingWrongText()},
    };
    for (const Case &c : cases) {
        messages.clear();
        sim.setReply("edit_profile_information2", *c.reply);
        screen->presentImagePicker();
        // Waits for the message and not for the request, because the message comes after the reply
        // has been handled.
        ASSERT_TRUE(settleUntil([&] { return messages.contains(c.message); }));
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(session()->fleetImage, before);
        EXPECT_EQ(session()->isFaceProfileImage, agent->isFaceProfileImage);
        EXPECT_FALSE(screen->profileHeaderView()->isUploading());
        // The clearing after the last case also matters below, where the request log must be
        // empty.
        sim.clearRequests();
    }

    // No picture in the answer, or no network: nothing is sent.
    messages.clear();
    camera->image = QImage();
    screen->presentImagePicker();
    settle(1);
    EXPECT_EQ(messages, QStringList{errorPickingImageText()});
    // A valid picture again, so that the missing network is what stops this pick. The empty log
    // afterwards covers the pick without a picture as well.
    camera->image = QImage(QSize(8, 8), QImage::Format_RGB32);
    kit::Reachability::shared().force(false);
    screen->presentImagePicker();
    settle(1);
    EXPECT_TRUE(sim.requests("edit_profile_information2").isEmpty());

    // Last, as it ends the session as its reply lands: the message tells the agent.
    kit::Reachability::shared().force(true);
    camera->image = QImage(QSize(8, 8), QImage::Format_RGB32);
    messages.clear();
    sim.setReply("edit_profile_information2", sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    screen->presentImagePicker();
    ASSERT_TRUE(settleUntil([&] { return messages.contains("Session expired"); }));
    EXPECT_EQ(messages, QStringList{"Session expired"});
    // Unlike the refusals above, a 101 removes the session record, so from here on session() has
    // nothing to read from.
    EXPECT_FALSE(session());
    EXPECT_FALSE(screen->profileHeaderView()->isUploading());
}

TEST_F(ProfilePhoto, TheOverlayShowsWhileUploadingAndAClosedScreenHearsNothing)
{
    sim.setFailure("edit_profile_information2", sim::Failure::timeout);
    screen->presentImagePicker();
    ASSERT_TRUE(settleUntil([&] { return sim.heldCount() == 1; }));
    EXPECT_TRUE(screen->profileHeaderView()->isUploading());
    stack->popViewController(false);
    // The QPointer turns null when the screen is destroyed, which is waited for here as it need
    // not happen within the pop.
    test::waitUntil([&] { return screen.isNull(); }, 2000);
    EXPECT_FALSE(screen);
    // The held request ends (the stand-in goes, the clock passes its time-out) without a listener.
    sim.stop();
    kit::Clock::advance(30);
    EXPECT_TRUE(test::waitUntil([] { return RequestRegistry::shared().runningCount() == 0; }));
    // Runs whatever the ended request still queued; a late message would otherwise go unseen by
    // the check below.
    kit::Dispatch::drainMain();
    EXPECT_TRUE(messages.isEmpty());
}

// A photo the platform took after the screen had gone is still the agent's face photo.
TEST_F(ProfilePhoto, APhotoTakenAfterTheScreenHasGoneIsKept)
{
    setAgent(1, 0, std::nullopt);
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "edit_profile_information2", [&] { screen->presentImagePicker(); },
        [&] { stack->popViewController(false); }, screen));
    // The reply goes out only now, with no screen left to take it, so what stores the photo in the
    // session must not depend on the screen being alive.
    sim.answerHeldAsRoutes();
    EXPECT_TRUE(settleUntil([&] { return session()->isFaceProfileImage == 1; }));
    EXPECT_TRUE(session()->fleetImage->endsWith("profile_pictures/0.jpg"));
}

TEST_F(ProfilePhoto, TheUploadAnswersOfflineWithoutSending)
{
    kit::Reachability::shared().force(false);
    ProfileModel model;
    test::Outcome out;
    model.uploadProfileImage(camera->image, out.completion());
    ASSERT_TRUE(out.wait());
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.reply.value("message").toString(), serverUnreachableText());
    EXPECT_TRUE(sim.requests().isEmpty());
}

} // namespace
