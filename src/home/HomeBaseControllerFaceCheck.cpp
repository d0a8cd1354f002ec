// The face check before going on duty: a selfie from the front camera, compared with the agent's
// profile picture by the platform or on the device, and only then the duty change.
#include "home/HomeBaseController.h"

#include "home/FaceImage.h"
#include "home/Logging.h"
#include "home/SwitchButtonView.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NSURLSession.h"
#include "net/NetworkingHelper.h"
#include "net/ObjectStorageUpload.h"
#include "state/AWS.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/SideMenu.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Dispatch.h"

namespace drovel {
namespace {
// The test against this is strict: a similarity of exactly 90 is no match, 90.1 is one. The same
// number goes to the platform as "threshold".
constexpr double similarityThreshold = 90;
// The pause between the "redirecting" message and the camera opening, so the message can be read
// first.
constexpr double cameraDelaySeconds = 3.0;

void showError(const QString &message)
{
    Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
}

// The platform waives the check for the rest of the session.
void waiveFaceCheck()
{
    // The shared agent record is copied, changed and stored whole, so code that loaded the pointer
    // earlier keeps a record that does not change under it. With no agent loaded there is nothing
    // to waive.
    Singleton &session = Singleton::shared();
    if (const auto agent = session.fleetDetails.load()) {
        auto changed = std::make_shared<FleetInfoDetails>(*agent);
        changed->faceAuthentication = 0;
        session.fleetDetails = changed;
    }
}

// A refused status comes back as a failure that keeps its "status" and "message"; a failure
// without a status (offline, unreadable) has none worth reading.
QJsonObject readableFaceCheckReply(bool success, const QJsonObject &reply)
{
    // An unanswered request becomes an empty object. The 203 test then finds no status in it, and
    // handleCompareFaceImageReply shows the general "try again" text.
    const bool readable = ActionAnswer::read(success, reply).kind != ActionAnswer::Kind::unanswered;
    return readable ? reply : QJsonObject();
}

// Each step of the check answers the home while it is there.
template <typename OnHome>
auto faceCheckStep(HomeBaseController *home, OnHome onHome)
{
    // The first closure is the part that runs without the home; these steps have nothing to do
    // there, so it is empty.
    return settleThenDraw(home, [](const auto &...) {}, std::move(onHome));
}

// A step whose answer comes on a background thread, from a transfer outside the platform's
// requests: made as the transfer starts, it holds the overlay until the step has answered (or been
// dropped), whatever became of the home.
template <typename OnHome>
auto faceCheckUploadStep(HomeBaseController *home, OnHome onHome)
{
    // Both captures are made when this function is called, not when the transfer ends, which is
    // why the overlay is already held during the upload.
    return [step = faceCheckStep(home, std::move(onHome)), ask = Ask().showingOverlay()](bool uploaded, const QString &address,
                                                                                          int) {
        // The address arrives by reference on the transfer's thread, so it is copied into the
        // closure before the work moves to the main thread.
        answerOnMain(ask, [step, uploaded, address] { step(uploaded, address); });
    };
}

// The strip's delegate operations are the screen's; the screen's own base list is not this part's.
class SwitchButtonDelegateAdapter : public SwitchButtonViewDelegate {
public:
    explicit SwitchButtonDelegateAdapter(HomeBaseController &home) : m_home(home) {}
    void checkFaceAuthentication() override { m_home.checkFaceAuthentication(); }
    void hideSwitchButtonView() override { m_home.hideSwitchButtonView(); }
    void showAlertMessage(const QString &message) override { m_home.showAlertMessage(message); }

private:
    // A plain reference is enough: the home owns this adapter through switchButtonDelegateAdapter,
    // so the adapter cannot outlive it.
    HomeBaseController &m_home;
};
} // namespace

SwitchButtonViewDelegate *HomeBaseController::switchButtonDelegate()
{
    // Made on the first call and reused after that. The home keeps ownership, so the strip must
    // neither delete the pointer nor use it after the home is gone.
    if (!switchButtonDelegateAdapter)
        switchButtonDelegateAdapter = std::make_unique<SwitchButtonDelegateAdapter>(*this);
    return switchButtonDelegateAdapter.get();
}

// The entry to the whole check. From here the path is openSelfieCamera, presentFrontCamera,
// handlePickedSelfie and startFaceComparison, which picks the platform or the device path; both
// end in goOnDutyAfterFaceCheck on a match. Each step starts the next from its own callback, so
// any of them can end the check by returning.
void HomeBaseController::checkFaceAuthentication()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent)
        return;
    // Only the pair "no face picture" and "check required" stops here, since there would be
    // nothing to compare the selfie with. Every other pair goes on to the camera.
    if (agent->isFaceProfileImage == 0 && agent->faceAuthentication == 1) {
        showProfilePictureAlert();
        return;
    }
    core().isCameraOpened = true;
    openSelfieCamera();
}

void HomeBaseController::showProfilePictureAlert()
{
    auto *alert = new kit::AlertController(QString(), updateProfilePictureText());
    QPointer<HomeBaseController> self(this);
    alert->addAction(kit::AlertAction(proceedText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        // The profile is opened from the main queue, and the home is tested again there because it
        // can go between the tap and the call.
        kit::Dispatch::main([self] {
            if (self)
                self->openProfile();
        });
    }));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    // Until it is presented the alert belongs to nobody, so it is deleted here when the home has
    // gone in the meantime.
    kit::Dispatch::main([self, alert] {
        if (self)
            self->present(alert, true);
        else
            delete alert;
    });
}

void HomeBaseController::promptProfilePictureUpdate()
{
    showProfilePictureAlert();
}

// ---- The camera ----

void HomeBaseController::openSelfieCamera()
{
    using Status = kit::ImagePicker::AuthorizationStatus;
    const Status status = kit::ImagePicker::authorizationStatus();
    // A status not yet determined passes this test on purpose: requestCameraAccessIfNeeded asks
    // for access once the picker is on screen.
    if (status == Status::restricted || status == Status::denied) {
        showError(permissionToOpenCameraText());
        return;
    }
    Singleton::shared().showErrorMessage(redirectingToCameraText(), ERROR_TYPE::success);
    QPointer<HomeBaseController> self(this);
    // The home may be closed during the delay, so the closure holds a guarded pointer and does
    // nothing when it is null.
    kit::Dispatch::mainAfter(cameraDelaySeconds, [self] {
        if (!self)
            return;
        // Set here as well as in checkFaceAuthentication, so the flag is true when the camera
        // shows, whoever called openSelfieCamera.
        self->core().isCameraOpened = true;
        self->presentFrontCamera();
    });
}

void HomeBaseController::presentFrontCamera()
{
    if (!kit::ImagePicker::isSourceTypeAvailable(kit::ImagePicker::SourceType::camera)) {
        showError(noSupportCameraText());
        return;
    }
    auto *picker = new kit::ImagePicker;
    picker->setSourceType(kit::ImagePicker::SourceType::camera);
    picker->setCameraDevice(kit::ImagePicker::CameraDevice::front);
    QPointer<HomeBaseController> self(this);
    // The completion is set before the picker is presented, so no answer can come before there is
    // someone to receive it.
    picker->setCompletion([self](const std::optional<kit::ImagePicker::Info> &info) {
        if (self)
            self->handlePickedSelfie(info);
    });
    // A guarded pointer that does not own the picker: it turns null when the picker is deleted,
    // which the access callback relies on.
    imagePicker = picker;
    // Access is asked for only after the picker is up, so that a refusal has a picker to dismiss.
    present(picker, true, [self] {
        if (self)
            self->requestCameraAccessIfNeeded();
    });
}

void HomeBaseController::requestCameraAccessIfNeeded()
{
    if (kit::ImagePicker::authorizationStatus() != kit::ImagePicker::AuthorizationStatus::notDetermined)
        return;
    QPointer<HomeBaseController> self(this);
    kit::ImagePicker::requestAccess([self](bool granted) {
        // Only a refusal needs action. A picker that has already given its answer is left alone,
        // as it closes itself.
        if (!granted && self && self->imagePicker && !self->imagePicker->hasFinished())
            self->imagePicker->dismiss(true);
    });
}

void HomeBaseController::handlePickedSelfie(const std::optional<kit::ImagePicker::Info> &info)
{
    // A cancel ends the check; the picker closes itself either way.
    if (!info)
        return;
    const QImage picture = info->originalImage;
    if (picture.isNull()) {
        showError(errorPickingImageText());
        return;
    }
    // Tested before anything is prepared, because both paths begin with a network transfer.
    if (!IJReachability::isConnectedToNetwork()) {
        showNoInternetBanner();
        return;
    }
    // The kit's pictures come upright already.
    startFaceComparison(picture);
}

void HomeBaseController::startFaceComparison(const QImage &selfie)
{
    Singleton &session = Singleton::shared();
    // Both settings must be on, as the check's parameters carry the agent's position.
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        session.showLocationWarningAlert();
        return;
    }
    const auto agent = session.fleetDetails.load();
    if (!agent)
        return;
    // Only the device path reads these keys below, but both paths stop here without them.
    if (!agent->aws || !agent->aws->recognition) {
        showError(pleaseRelaunchAppText());
        return;
    }
    // Read once, so longitude and latitude come from the same position.
    const auto position = AgentPosition::now();
    if (!position) {
        showError(locationNotAvailableText());
        return;
    }
    kit::FaceComparison::Configuration configuration;
    configuration.endpoint = QUrl(ServerSettings::faceComparisonEndpoint());
    // Made before the path is chosen; only compareFacesOnDevice uses it.
    rekognition = std::make_unique<kit::FaceComparison>(configuration);

    // The resized selfie is kept because the device path needs it twice: for the comparison, and
    // later for the upload that goes with the reported attempt.
    faceCheckSelfie = resizedFaceImage(selfie);
    // Built anew, not added to, so that an "is_match" or image address from an earlier check
    // cannot travel with this one.
    faceCheckParameters = QJsonObject{{QStringLiteral("access_token"), session.getAccessToken()},
                                      {QStringLiteral("longitude"), position->longitude()},
                                      {QStringLiteral("latitude"), position->latitude()}};
    // Clears what an unfinished earlier check may have left; the platform path below never sets
    // credentials.
    faceCheckCredentials.reset();
    // Any value but 1 takes the platform path: the selfie is uploaded and its address sent on by
    // sendCompareFaceImage.
    if (agent->compare_face_using_sdk != 1) {
        uploadToS3(faceCheckSelfie, std::nullopt, std::nullopt, QString(), QStringLiteral("FaceDetection.png"), false,
                   true, 0,
                   faceCheckUploadStep(this, [](HomeBaseController &home, bool uploaded, const QString &address) {
                       home.sendCompareFaceImage(uploaded, address);
                   }));
        return;
    }

    const QString address = agent->fleetImage.value_or(QString()).trimmed();
    const QUrl profilePicture(address, QUrl::StrictMode);
    if (address.isEmpty() || !profilePicture.isValid() || profilePicture.host().isEmpty()
        || (profilePicture.scheme() != QLatin1String("https") && profilePicture.scheme() != QLatin1String("http")))
        return;
    // Stored only once the address has passed, so the return above leaves no credentials in
    // memory.
    faceCheckCredentials = kit::AwsSigner::Credentials{agent->aws->recognition->access_key_id,
                                                       agent->aws->recognition->secret_access_key_id};
    URLRequest request;
    request.url = profilePicture;
    auto step = faceCheckStep(this, [](HomeBaseController &home, const DataTaskResult &result) {
        home.onProfileImageDownloaded(result.data, result.error);
    });
    // The answer is handed to the main thread with its own copy of the result. The overlay is held
    // from the moment the request is made until the step has run.
    NSURLSession::shared().dataTask(request, [step, ask = Ask().showingOverlay()](const DataTaskResult &result) {
        answerOnMain(ask, [step, result] { step(result); });
    });
}

// ---- Platform path ----

void HomeBaseController::sendCompareFaceImage(bool uploaded, const QString &address)
{
    // An upload reported as done but without an address counts as failed, since the platform would
    // have no picture to fetch.
    if (!uploaded || address.isEmpty()) {
        showError(faceImageUploadFailedText());
        return;
    }
    faceCheckParameters.insert(QStringLiteral("source_url"), address);
    NetworkingHelper::shared().sendRequest(
        api::compareFaceImage, faceCheckParameters, http::post,
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // The waiver sits in the closure that takes no home, so it is recorded even when
                // the screen has closed before the reply.
                if (json::wholeNumber(readableFaceCheckReply(success, reply), replyKey::status) == 203)
                    waiveFaceCheck();
            },
            [](HomeBaseController &home, bool success, const QJsonObject &reply) {
                home.onCompareFaceImageResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void HomeBaseController::onCompareFaceImageResponse(bool success, const QJsonObject &reply)
{
    handleCompareFaceImageReply(readableFaceCheckReply(success, reply));
}

void HomeBaseController::handleCompareFaceImageReply(const QJsonObject &reply)
{
    // Cleared before the reply is judged, so that every return below leaves it false.
    core().isCameraOpened = false;
    // Refusals come here too (see readableFaceCheckReply), so the status alone judges.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    if (reply.isEmpty() || !answer.status) {
        showError(somethingWrongTryAgainText());
        return;
    }
    const QString &message = answer.message;
    Singleton &session = Singleton::shared();
    // The order matters: an expired session is settled first, then success, then the waiver, and
    // any status left over is treated as a mismatch.
    if (answer.sessionExpired()) {
        showAlertMessage(message);
        return;
    }
    if (answer.accepted()) {
        session.showErrorMessage(identitySuccessText(), ERROR_TYPE::success);
        goOnDutyAfterFaceCheck();
        return;
    }
    // The status for which sendCompareFaceImage also waives the check. The message is shown and
    // the side menu, if there, changes the duty without a match.
    if (answer.status == 203) {
        showError(message);
        if (SideMenu *menu = SideMenu::of(menuView))
            menu->changeFleetStatus();
        return;
    }
    // Agents with chat get an alert that offers to start one; the others, or a missing agent
    // record, get the plain message.
    if (const auto agent = session.fleetDetails.load(); agent && agent->murmo_chat == 1)
        showFaceMismatchAlertFromReply(reply);
    else
        showError(message);
}

void HomeBaseController::goOnDutyAfterFaceCheck()
{
    // The menu is asked first, and the strip is hidden before the menu's change runs so the two do
    // not both show a duty switch. With neither present nothing happens.
    if (SideMenu *menu = SideMenu::of(menuView)) {
        hideSwitchButtonView();
        menu->changeFleetStatus();
    } else if (auto *strip = qobject_cast<SwitchButtonView *>(switchButtonView.data())) {
        strip->changeFleetStatus();
    }
}

// ---- Device path ----

void HomeBaseController::onProfileImageDownloaded(const std::optional<QByteArray> &data,
                                                  const std::optional<QString> &error)
{
    // Each failing branch drops the credentials; only a picture that decodes leaves them for
    // compareFacesOnDevice.
    if (error || !data || data->isEmpty()) {
        faceCheckCredentials.reset();
        showError(somethingWrongTryAgainText());
        return;
    }
    const QImage picture = QImage::fromData(*data);
    if (picture.isNull()) {
        faceCheckCredentials.reset();
        return;
    }
    compareFacesOnDevice(picture);
}

void HomeBaseController::compareFacesOnDevice(const QImage &profilePicture)
{
    // Moves the credentials out of the member, so they are gone from it even if the next test
    // returns, and a second call finds none.
    const auto credentials = std::exchange(faceCheckCredentials, std::nullopt);
    if (!rekognition || !credentials)
        return;
    kit::FaceComparison::Request request;
    // The profile picture is the source and the selfie the target. The selfie was already resized
    // in startFaceComparison, so only the profile picture is resized here.
    request.sourceImage = faceComparisonBytes(resizedFaceImage(profilePicture));
    request.targetImage = faceComparisonBytes(faceCheckSelfie);
    // The comparison's service is no request of the net layer, yet answers through the same door: it
    // holds the overlay until it has answered, or gone with the home and will never answer.
    rekognition->compareFaces(request, *credentials,
                              [step = faceCheckStep(this,
                                                    [](HomeBaseController &home, const kit::FaceComparison::Result &result) {
                                                        home.onCompareFacesResult(result);
                                                    }),
                               ask = Ask().showingOverlay()](const kit::FaceComparison::Result &result) {
                                  answerOnMain(ask, [step, result] { step(result); });
                              });
}

void HomeBaseController::onCompareFacesResult(const kit::FaceComparison::Result &result)
{
    // These defaults stand for a failed comparison or one with no face found; such an attempt is
    // still uploaded and reported, as "0" with confidence 0.
    QString isMatch = QStringLiteral("0");
    double confidence = 0;
    // Only the first match is read. A similarity of 95.2 gives "1" and 95.2, while 90 gives "0"
    // and 90, so the confidence is reported even when it is too low.
    if (result.ok && !result.faceMatches.isEmpty()) {
        if (const auto similarity = result.faceMatches.first().similarity) {
            if (*similarity > similarityThreshold)
                isMatch = QStringLiteral("1");
            confidence = *similarity;
        }
    }
    faceCheckParameters.insert(QStringLiteral("threshold"), int(similarityThreshold));
    faceCheckParameters.insert(QStringLiteral("is_match"), isMatch);
    faceCheckParameters.insert(QStringLiteral("confidence"), confidence);
    // The selfie is uploaded whatever the outcome, and the duty change waits for
    // saveFaceCompareAttempt to get its answer.
    uploadToS3(faceCheckSelfie, std::nullopt, std::nullopt, QString(), QStringLiteral("livenessAgent.png"), false, true,
               0, faceCheckUploadStep(this, [](HomeBaseController &home, bool uploaded, const QString &address) {
                   home.saveFaceCompareAttempt(uploaded, address);
               }));
}

void HomeBaseController::saveFaceCompareAttempt(bool uploaded, const QString &address)
{
    if (!uploaded || address.isEmpty()) {
        showError(faceImageUploadFailedText());
        return;
    }
    // The last parameter to be added; the request now carries the token, position, threshold,
    // result, confidence and picture address.
    faceCheckParameters.insert(QStringLiteral("fleet_image_S3Path"), address);
    NetworkingHelper::shared().sendRequest(api::addFaceCompareAttempts, faceCheckParameters, http::post,
                                           faceCheckStep(this, [](HomeBaseController &home, bool success,
                                                                  const QJsonObject &reply) {
                                               home.onFaceCompareAttemptSaved(success, reply);
                                           }),
                                           Ask().showingOverlay());
}

void HomeBaseController::onFaceCompareAttemptSaved(bool success, const QJsonObject &reply)
{
    if (!success) {
        // The attempt never reached the platform: say why, not that the faces differ.
        showError(json::text(reply, replyKey::message).value_or(somethingWrongTryAgainText()));
        return;
    }
    // The verdict is the one this device put in the parameters, not something read from the reply.
    // The reply only confirms that the attempt was saved.
    if (faceCheckParameters.value(QStringLiteral("is_match")) == QStringLiteral("1")) {
        Singleton::shared().showErrorMessage(identitySuccessText(), ERROR_TYPE::success);
        goOnDutyAfterFaceCheck();
        return;
    }
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && agent->murmo_chat == 1)
        showFaceMismatchAlert(faceMismatchText());
    else
        showError(faceMismatchText());
}

// ---- Mismatch ----

void HomeBaseController::showFaceMismatchAlert(const QString &text)
{
    // The two texts are joined by one space into a single message, so the given text should read
    // as the start of a sentence that the chat offer completes.
    auto *alert = new kit::AlertController(QString(), text + QLatin1Char(' ') + startChatWithSystemAdminText());
    QPointer<HomeBaseController> self(this);
    alert->addAction(kit::AlertAction(cancelText()));
    alert->addAction(kit::AlertAction(startChatRegularText(), kit::AlertAction::Style::normal,
                                      [self](const kit::AlertAction &) {
                                          kit::Dispatch::main([self] {
                                              if (self)
                                                  self->openChatFromMenu();
                                          });
                                      }));
    // As in showProfilePictureAlert, an alert that can no longer be presented is deleted here.
    kit::Dispatch::main([self, alert] {
        if (self)
            self->present(alert, true);
        else
            delete alert;
    });
}

void HomeBaseController::showFaceMismatchAlertFromReply(const QJsonObject &reply)
{
    // A reply without a message still gives the alert, with only the chat offer as its text.
    showFaceMismatchAlert(json::text(reply, replyKey::message).value_or(QString()));
}

} // namespace drovel
