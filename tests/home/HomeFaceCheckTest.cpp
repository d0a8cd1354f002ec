// The face check before going on duty, from the duty strip's tap to the duty change, against the
// stand-in: the platform's comparison, the device's comparison through the face-comparison service,
// and the ends where the check stops.
#include "support/HeldReply.h"
#include "support/ServiceTest.h"

#include "SimDuty.h"
#include "SimServices.h"

#include "home/HomeBaseController.h"
#include "home/SwitchButtonView.h"
#include "location/LocationTracker.h"
#include "state/AWS.h"
#include "state/AgentPosition.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/MessageBanner.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace drovel;
using Answer = kit::ImagePickerProvider::Answer;

namespace {

QImage face(QSize size = {640, 480})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(201, 160, 130));
    return image;
}

// The buffer writes into bytes, and it must be open for writing before the image is saved to it.
QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

struct Message {
    QString text;
    ERROR_TYPE type;
};

// An off-duty agent whose settings ask for a face check, south of the equator, on the home screen
// with its duty strip; the stand-in plays the platform, the bucket, the face-comparison service and
// the profile picture's host; the camera is the kit's stand-in device.
class HomeFaceCheck : public test::ServiceSimTest {
public:
    using ServiceSimTest::sim;
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        ASSERT_TRUE(ServerSettings::setFaceComparisonLoopbackOverride(sim.baseUrl() + QStringLiteral("rekognition")));
        sim.addRoute({QStringLiteral("pictures/profile.jpg"), QStringLiteral("GET"), {}, false,
                      [](const sim::RecordedRequest &, sim::PlatformSim &) {
                          return sim::SimReply{200, jpegOf(face({480, 640})), "image/jpeg"};
                      }});
        // The test keeps the agent so that it can change a setting after sign-in, up to the moment
        // of the tap.
        agent = test::signInAgent();
        agent->isAvailable = 0;
        agent->faceAuthentication = 1;
        // With 0 here the check would end at the alert about the profile picture, before the
        // camera is asked.
        agent->isFaceProfileImage = 1;
        agent->murmo_chat = 0;
        agent->fleetImage = sim.baseUrl() + QStringLiteral("pictures/profile.jpg");
        // Storage and the face comparison have separate key pairs, so a case can take away the
        // second and leave the first.
        agent->aws->aws_access_key_id = sim::SimServices::storageAccessKeyId;
        agent->aws->aws_secret_key = sim::SimServices::storageSecretKey;
        agent->aws->recognition = AWS::Rekognition{sim::SimFaceCompare::accessKeyId, sim::SimFaceCompare::secretKey};
        kit::UserDefaults::standard().setInteger(keys::userAvailableStatus, 0);
        Singleton::setMessagePresenter([this](const QString &text, ERROR_TYPE type) { messages.append({text, type}); });
        kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::authorizedAlways);
        kit::Location fix;
        fix.coordinate = QGeoCoordinate(-33.8688, 151.2093);
        fix.timestamp = QDateTime::currentDateTimeUtc();
        LocationTracker::shared().didUpdateLocations({fix});
        LocationTracker::shared().myLocation = fix;

        // Shared with the picker, so a test can change the camera's answer after setup and read
        // what was asked of it.
        camera = std::make_shared<kit::ImagePickerProvider>();
        camera->image = face();
        kit::ImagePicker::setProvider(camera);

        window = std::make_unique<kit::Window>();
        home = new HomeBaseController;
        window->setRootViewController(new kit::NavigationController(home));
        Singleton::shared().appWindow = window.get();
        strip = new SwitchButtonView(home->view());
        // Here the delegate is the real home controller, not a recorder, so the tap starts the
        // whole check. The home also holds the strip, whose duty change follows a match.
        strip->delegate = home->switchButtonDelegate();
        home->switchButtonView = strip.data();
        strip->applyDutyStatus();
    }

    void TearDown() override
    {
        window.reset();
        Singleton::setMessagePresenter(&MessageBanner::show);
        ServiceSimTest::TearDown();
    }

    // Lets queued steps, the manual clock's delays and the network run until pred holds.
    bool settle(const std::function<bool()> &pred, int rounds = 400)
    {
        // A step may wait on any of the three, and one may start another, so each round moves them
        // all a little. The default of 400 rounds takes the clock forward by up to 200. A
        // condition that never holds makes this a pause of fixed length.
        for (int i = 0; i < rounds; ++i) {
            if (pred())
                return true;
            kit::Dispatch::drainMain();
            kit::Clock::advance(0.5);
            test::waitUntil(pred, 25);
        }
        // The last wait may have made the condition true, so it is looked at once more.
        return pred();
    }

    // The tap and everything up to the picker's answer.
    void tapAndPassTheCamera()
    {
        strip->switchButton->click();
        // The result is not reported: a camera that was never asked shows up in the caller's
        // checks.
        settle([this] { return !camera->requests.isEmpty(); });
    }

    int sent(const QString &path) const { return int(sim.requests(path).size()); }
    bool dutyChangeSent() const { return sent("change_fleet_status") > 0; }
    QStringList texts() const
    {
        QStringList list;
        for (const Message &m : messages)
            list << m.text;
        return list;
    }
    // Null when no alert is up, so tests check for that before reading it.
    kit::AlertController *alert() const { return kit::AlertController::presentedAlert(window.get()); }

    std::shared_ptr<FleetInfoDetails> agent;
    std::shared_ptr<kit::ImagePickerProvider> camera;
    std::unique_ptr<kit::Window> window;
    QPointer<HomeBaseController> home;
    QPointer<SwitchButtonView> strip;
    QList<Message> messages;
};

// Compared to the letter, including the curly quotes around “On Duty”.
const QString redirecting = QStringLiteral("Redirecting you to Camera for Face Identification");
const QString identified = QStringLiteral("Your image identification is successful! You are “On Duty” now");
const QString mismatch = QStringLiteral("Your image didn't match with profile picture, so please try again");

TEST_F(HomeFaceCheck, AMatchOnThePlatformRunsTheStripsDutyChange)
{
    tapAndPassTheCamera();
    ASSERT_EQ(camera->requests.size(), 1);
    EXPECT_EQ(camera->requests.first().sourceType, kit::ImagePicker::SourceType::camera);
    EXPECT_EQ(camera->requests.first().cameraDevice, kit::ImagePicker::CameraDevice::front);
    // The flag outlasts the picker's answer and falls only later in the check, which lets another
    // test use it as the sign that a check has ended.
    EXPECT_TRUE(home->core().isCameraOpened);
    EXPECT_FALSE(strip->switchButton->isChecked()); // the stored state while the check runs

    ASSERT_TRUE(settle([this] { return dutyChangeSent(); }));
    // value(0) gives an empty request when none was sent, so the checks below fail instead of
    // reading past the end of the list.
    const QJsonObject compare = sim.requests("compare_face_image").value(0).parameters;
    EXPECT_DOUBLE_EQ(compare.value("latitude").toDouble(), -33.8688);
    EXPECT_DOUBLE_EQ(compare.value("longitude").toDouble(), 151.2093);
    // The platform is sent the address of the uploaded selfie, not the picture itself.
    EXPECT_TRUE(compare.value("source_url").toString().contains("FaceDetection"));
    EXPECT_FALSE(home->core().isCameraOpened);
    EXPECT_EQ(texts(), (QStringList{redirecting, identified}));
    EXPECT_EQ(sim.requests("change_fleet_status").first().parameters.value("is_available"), "1");
    // Attempts are reported by the device's comparison only; here the platform has compared for
    // itself.
    EXPECT_EQ(sent("add_face_compare_attempts"), 0);
}

// The platform's other answers: none of them changes duty.
TEST_F(HomeFaceCheck, ThePlatformsRefusalsEndTheCheck)
{
    struct Case {
        const char *name;
        int status;
        qint64 murmoChat;
        QStringList banners;   // after the redirecting banner
        QString alertMessage;  // the mismatch alert's message, when one shows
        bool faceChecksWaived;
    };
    // A 202 shows the platform's message as a banner, or, when the agent has chat, an alert with
    // an offer to start one added to that message. A 417 and a 203 show the banner, the 203 even
    // with chat on, and the 203 also turns off further checks by setting faceAuthentication to 0.
    const QList<Case> cases{
        {"mismatch", 202, 0, {"Face not clear"}, {}, false},
        {"mismatch with chat", 202, 1, {}, "Face not clear or start chat with system admin", false},
        {"any other status", 417, 0, {"Face not clear"}, {}, false},
        {"checks waived", 203, 1, {"Face not clear"}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        agent->murmo_chat = c.murmoChat;
        agent->faceAuthentication = 1;
        messages.clear();
        // tapAndPassTheCamera() waits for the first camera request; one left from the case before
        // would end that wait at once.
        camera->requests.clear();
        sim.clearRequests();
        sim::SimDuty::of(sim).setFaceCompareReply(c.status, "Face not clear");

        tapAndPassTheCamera();
        ASSERT_TRUE(settle([this] { return !home->core().isCameraOpened; }));
        // The banner or alert can come after the camera flag falls. More than one message is
        // awaited because the redirecting banner is already there.
        settle([this] { return messages.size() > 1 || alert(); }, 20);
        EXPECT_EQ(texts(), QStringList{redirecting} + c.banners);
        if (!c.alertMessage.isEmpty()) {
            ASSERT_NE(alert(), nullptr);
            EXPECT_EQ(alert()->alertTitle(), "");
            EXPECT_EQ(alert()->message(), c.alertMessage);
            EXPECT_EQ(alert()->actionTitles(), (QStringList{"Cancel", "Start chat"}));
            alert()->triggerAction("Cancel");
            // Lets the dismissed alert go, so that the next case does not find it.
            kit::Clock::advance(1);
        }
        EXPECT_EQ(Singleton::shared().fleetDetails->faceAuthentication == 0, c.faceChecksWaived);
        EXPECT_FALSE(dutyChangeSent());
        EXPECT_EQ(Singleton::shared().fleetDetails->isAvailable, 0);
    }
}

// The device compares: the similarity must be above 90, and every comparison is reported.
TEST_F(HomeFaceCheck, TheDeviceComparisonNeedsMoreThan90)
{
    // The limit itself is no match: 90.0 is reported as "0" and keeps the agent off duty, 90.01 as
    // "1" and goes on duty. With no face matched the confidence reported is 0.
    struct Case {
        std::optional<double> similarity;
        QString isMatch;
        double confidence;
        bool goesOnDuty;
    };
    // The match last: the confirmed duty change removes the strip.
    const QList<Case> cases{
        {90.0, "0", 90.0, false},
        {std::nullopt, "0", 0, false}, // no face matched
        {90.01, "1", 90.01, true},
    };
    agent->compare_face_using_sdk = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.similarity.value_or(-1));
        messages.clear();
        camera->requests.clear();
        sim.clearRequests();
        // A failed check may have left the switch in another state; this sets it from the agent's
        // duty before the next tap.
        strip->applyDutyStatus();
        sim.services().faceCompare().setSimilarity(c.similarity);

        tapAndPassTheCamera();
        ASSERT_TRUE(settle([this] { return sent("add_face_compare_attempts") == 1 && messages.size() > 1; }));
        // An expected duty change gets up to 400 rounds to arrive. An unwanted one gets 4, enough
        // for it to show without slowing the cases that end in a mismatch.
        settle([this] { return dutyChangeSent(); }, c.goesOnDuty ? 400 : 4);
        const QJsonObject attempt = sim.requests("add_face_compare_attempts").first().parameters;
        EXPECT_EQ(attempt.value("threshold").toInt(), 90);
        EXPECT_EQ(attempt.value("is_match"), c.isMatch);
        EXPECT_DOUBLE_EQ(attempt.value("confidence").toDouble(), c.confidence);
        EXPECT_TRUE(attempt.value("fleet_image_S3Path").toString().contains("livenessAgent"));
        EXPECT_DOUBLE_EQ(attempt.value("latitude").toDouble(), -33.8688);
        EXPECT_EQ(texts().value(texts().size() - 1), c.goesOnDuty ? identified : mismatch);
        EXPECT_EQ(dutyChangeSent(), c.goesOnDuty);
        // The two ways of comparing exclude each other: with the device comparing, the platform is
        // not asked to.
        EXPECT_EQ(sent("compare_face_image"), 0);
    }
}

TEST_F(HomeFaceCheck, TheComparisonsCredentialsGoNowhereElse)
{
    agent->compare_face_using_sdk = 1;
    tapAndPassTheCamera();
    ASSERT_TRUE(settle([this] { return sent("add_face_compare_attempts") == 1; }));
    // The home keeps the comparison's keys only while a check needs them; by the time the attempt
    // is reported they are gone.
    EXPECT_FALSE(home->faceCheckCredentials.has_value());
    for (const sim::RecordedRequest &r : sim.requests()) {
        // The comparison service is the one place meant to receive them. In all other requests the
        // secret is looked for in the body and the key id in the address.
        if (r.path == "rekognition")
            continue;
        EXPECT_FALSE(r.body.contains(sim::SimFaceCompare::secretKey.toUtf8())) << r.path.toStdString();
        EXPECT_FALSE(r.target.contains(sim::SimFaceCompare::accessKeyId.toUtf8())) << r.path.toStdString();
    }
}

TEST_F(HomeFaceCheck, AScreenClosedMidCheckHearsNothingMore)
{
    tapAndPassTheCamera();
    ASSERT_FALSE(camera->requests.isEmpty()); // the selfie's upload is on its way
    window.reset();
    // The window owned the home. If a pending step still held it, the rest of the test would say
    // nothing about a closed screen.
    ASSERT_TRUE(home.isNull());
    // The end of the upload is what would have led to the comparison, so the test waits for the
    // picture to arrive, pauses, and runs the queued steps before it looks for one.
    test::waitUntil([this] { return !sim.services().objectNames().isEmpty(); });
    test::waitUntil([] { return false; }, 100);
    kit::Dispatch::drainMain();
    EXPECT_EQ(sent("compare_face_image"), 0);
    EXPECT_FALSE(dutyChangeSent());
}

// The home going away mid-check drops the check's drawing and duty change, but what the app owns
// settles: the overlay comes down and a waiver the platform gave is kept for the session.
struct GoneCase {
    const char *name;
    bool onDevice;
    // The request that is waiting for its answer when the home closes; it sets how far the check
    // had got.
    const char *heldPath;
    int status; // the platform's comparison answer
    bool waived;
};

class HomeFaceCheckGone : public HomeFaceCheck, public testing::WithParamInterface<GoneCase> {};

TEST_P(HomeFaceCheckGone, StillSettlesTheOverlayAndTheSession)
{
    const GoneCase &c = GetParam();
    agent->compare_face_using_sdk = c.onDevice ? 1 : 0;
    sim::SimDuty::of(sim).setFaceCompareReply(c.status, "Checks waived");
    // The first step taps and runs until exactly one request is held; the second closes the window
    // with that answer still outstanding.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, QString::fromLatin1(c.heldPath),
        [&] {
            strip->switchButton->click();
            settle([&] { return sim.heldCount() == 1; });
        },
        [&] { window.reset(); }, home.data()));
    sim.answerHeldAsRoutes();
    // The condition never holds, so all 12 rounds run and the clock moves by 6, which gives an
    // overlay with a delayed start time to appear.
    settle([] { return false; }, 12); // the answer, and any late show of the overlay
    EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
    // A waiver belongs to the session and must be stored although no screen is left to hear of it;
    // the other answers leave the setting at 1.
    EXPECT_EQ(Singleton::shared().fleetDetails->faceAuthentication == 0, c.waived);
    EXPECT_FALSE(dutyChangeSent());
}

// The names become part of the test names, which allow no spaces. The status counts only for the
// platform's comparison; the device cases pass 200 to leave it out of play.
const GoneCase goneCases[] = {
    {"PlatformWaives", false, "compare_face_image", 203, true},
    {"PlatformMatches", false, "compare_face_image", 200, false},
    {"DeviceCompares", true, "rekognition", 200, false},
    {"DeviceReportsTheAttempt", true, "add_face_compare_attempts", 200, false},
};
INSTANTIATE_TEST_SUITE_P(Steps, HomeFaceCheckGone, testing::ValuesIn(goneCases),
                         [](const testing::TestParamInfo<GoneCase> &info) { return std::string(info.param.name); });

// Ends of the check before anything reaches the platform, or where the report itself fails; none
// changes duty. Each case on a fresh screen.
struct StopCase {
    const char *name;
    std::function<void(HomeFaceCheck &)> arrange;
    QStringList banners;
    // True once the picker has recorded a request. A refused permission and a device without a
    // camera record none, a cancelled picture does.
    bool cameraAsked;
    int attempts; // "add_face_compare_attempts" sent
};

class HomeFaceCheckStops : public HomeFaceCheck, public testing::WithParamInterface<StopCase> {};

TEST_P(HomeFaceCheckStops, WithoutChangingDuty)
{
    const StopCase &c = GetParam();
    c.arrange(*this);
    strip->switchButton->click();
    // A case with a report waits for it and its banner. Otherwise the wait ends early only when
    // more than one banner is expected; with a single one all 20 rounds run, so that anything
    // shown in error has time to appear.
    if (c.attempts)
        settle([this] { return sent("add_face_compare_attempts") > 0 && messages.size() > 1; });
    else
        settle([this, &c] { return messages.size() >= c.banners.size() && c.banners.size() > 1; }, 20);
    EXPECT_EQ(texts(), c.banners);
    EXPECT_EQ(!camera->requests.isEmpty(), c.cameraAsked);
    EXPECT_EQ(sent("add_face_compare_attempts"), c.attempts);
    EXPECT_EQ(sent("compare_face_image"), 0);
    EXPECT_FALSE(dutyChangeSent());
    EXPECT_EQ(Singleton::shared().fleetDetails->isAvailable, 0);
}

// Each case ends one step further on. A refused permission comes before the redirecting banner, a
// device without a camera after it, and the others after the camera was asked. The last two get as
// far as the report, whose failure alone keeps the agent off duty.
const StopCase stopCases[] = {
    {"camera_refused", [](HomeFaceCheck &t) { t.camera->answer = Answer::permissionDenied; },
     {"Need permission to open camera"}, false, 0},
    {"no_camera", [](HomeFaceCheck &t) { t.camera->answer = Answer::noCamera; },
     {redirecting, "This device does not support camera"}, false, 0},
    {"cancelled", [](HomeFaceCheck &t) { t.camera->answer = Answer::cancel; }, {redirecting}, true, 0},
    {"no_position",
     [](HomeFaceCheck &) {
         // The tracker's fix, the current fix source and the stored location are all emptied, so
         // that no earlier position is left to fall back on.
         LocationTracker::shared().myLocation.reset();
         AgentPosition::setCurrentFixSource({});
         kit::UserDefaults::standard().remove(keys::lastUserLocation);
     },
     {redirecting, "Location not available"}, true, 0},
    {"no_comparison_keys", [](HomeFaceCheck &t) { t.agent->aws->recognition.reset(); },
     {redirecting, "Please relauch your app"}, true, 0},
    {"device_path_without_profile_picture_address",
     [](HomeFaceCheck &t) {
         t.agent->compare_face_using_sdk = 1;
         // An address made of spaces counts as none: the check ends without a further banner and
         // without a report.
         t.agent->fleetImage = QStringLiteral("  ");
     },
     {redirecting}, true, 0},
    {"attempt_report_refused",
     [](HomeFaceCheck &t) {
         t.agent->compare_face_using_sdk = 1;
         // The platform's own message is shown when it refuses the report; a lost connection has
         // none to show, so the general one appears.
         t.sim.setReply("add_face_compare_attempts",
                        sim::SimReply::json({{"status", 400}, {"message", "Attempt limit reached"}}));
     },
     {redirecting, "Attempt limit reached"}, true, 1},
    {"attempt_report_lost",
     [](HomeFaceCheck &t) {
         t.agent->compare_face_using_sdk = 1;
         t.sim.setFailure("add_face_compare_attempts", sim::Failure::dropConnection);
     },
     {redirecting, "Unable to process the request. Please try again"}, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Ends, HomeFaceCheckStops, testing::ValuesIn(stopCases),
                         [](const testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

TEST_F(HomeFaceCheck, WithoutAProfilePictureOnlyTheProfileAlertShows)
{
    agent->isFaceProfileImage = 0;
    strip->switchButton->click();
    settle([this] { return alert() != nullptr; }, 10);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->alertTitle(), "");
    EXPECT_EQ(alert()->message(), "Your profile picture is not updated. Please update your profile picture");
    EXPECT_EQ(alert()->actionTitles(), (QStringList{"Proceed", "Cancel"}));
    // "Proceed" is the side menu's profile row: the profile screen (a recorder here) opens.
    int profileOpened = 0;
    // Registered before "Proceed" is chosen, since the scene is looked up by name when the row
    // opens it.
    kit::Storyboard::registerScene(HomeBaseController::storyboardName, QStringLiteral("ProfileViewController"),
                                   [&profileOpened]() -> kit::ViewController * {
                                       ++profileOpened;
                                       return new kit::ViewController;
                                   });
    alert()->triggerAction("Proceed");
    settle([&profileOpened] { return profileOpened > 0; }, 10);
    // The registered function refers to profileOpened, a local of this test, so it must be removed
    // before the test returns.
    kit::Storyboard::unregisterScene(HomeBaseController::storyboardName, QStringLiteral("ProfileViewController"));
    EXPECT_EQ(profileOpened, 1);
    // The check ended at the alert: the camera was never asked and not even the redirecting banner
    // showed.
    EXPECT_TRUE(camera->requests.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(dutyChangeSent());
}

} // namespace
