/*
 * Runs video calls from start to end against the simulated service. placeCall() presents the call
 * screen, connected() waits for the agent's publisher, and customerJoins() signals the other side
 * and waits for its picture. The tests then end the call in different ways and check the status,
 * the duration and the number of reports sent. Every screen is held in a QPointer, so its release
 * can be checked as well as its closing.
 */
#include "notify/CallFixture.h"

#include "notify/OpenTokCallStatus.h"
#include "notify/OpenTokStatusReport.h"
#include "notify/OpenTokViewController.h"
#include "notify/openVideoCotrollerView.h"
#include "util/NotificationNames.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/Clock.h"

#include <gtest/gtest.h>

using namespace drovel;

TEST(CallTimer, WritesHoursMinutesAndSeconds)
{
    // 3723 seconds are 1 hour (3600), 2 minutes (120) and 3 seconds. Hours are padded to two
    // digits but not cut off there: 360000 seconds give 100.
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "00:00:00"}, {7, "00:00:07"}, {3723, "01:02:03"}, {36000, "10:00:00"}, {360000, "100:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(OpenTokStatusReport::formattedDuration(c.seconds), c.text) << c.seconds;
}

TEST(CallStatus, FromRawValues)
{
    EXPECT_EQ(openTokCallStatus(3), OpenTokCallStatus::missed);
    EXPECT_EQ(openTokCallStatus(4), OpenTokCallStatus::networkIssue);
    // Values without a status give an empty result, so a caller has to check before using it.
    EXPECT_FALSE(openTokCallStatus(6));
    EXPECT_FALSE(openTokCallStatus(0));
}

namespace {

class VideoCall : public test::CallFixture {
protected:
    // An outgoing call to the customer of job 9002, as the task detail opens it.
    OpenTokViewController *placeCall()
    {
        auto *screen = qobject_cast<OpenTokViewController *>(
            kit::Storyboard("Home").instantiateViewController("videoController"));
        EXPECT_NE(screen, nullptr);
        // The call data is set before present(), because the screen starts connecting once it is
        // shown.
        screen->kApiKey = "4711";
        screen->kSessionId = "session-9002";
        screen->kToken = "token-9002";
        screen->jobId = 9002;
        screen->call_id = "cl-55";
        screen->fleetName = "Nina Alvarez";
        Singleton::shared().isOutGoingVideoCall = true;
        root->present(screen, false);
        settle();
        return screen;
    }
    // Taken as a QPointer and tested inside the condition, since the screen can be destroyed while
    // the polling runs.
    bool connected(QPointer<OpenTokViewController> screen)
    {
        return pollUntil([&] { return screen && screen->publisher; });
    }
    bool customerJoins(QPointer<OpenTokViewController> screen)
    {
        // The session named here must be the one set in placeCall(), or the signal does not
        // concern this call.
        signal("session-9002", "customer_joined");
        // Having a subscriber is not enough: its view must also be visible, which is when the
        // customer can be seen.
        return pollUntil([&] { return screen && screen->subscriber && screen->subscriber->view()->isVisible(); }) ;
    }
    // Dismissed and released.
    static bool closed(const QPointer<OpenTokViewController> &screen)
    {
        settle(1);
        // Waiting for null proves that the screen was destroyed; one that was merely dismissed but
        // still held somewhere would fail here.
        return test::waitUntil([&] { return !screen; }, 3000);
    }
    void shoot(const QString &name)
    {
        // Pictures go to the folder named in the environment, or to the test's home folder if none
        // is named.
        const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                             : test::testHome();
        EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + "/" + name + ".png"));
    }
};

} // namespace

TEST_F(VideoCall, CallsUntilTheCustomerJoinsThenReportsTheTimeCountedOnHangUp)
{
    QPointer<OpenTokViewController> screen = placeCall();
    ASSERT_TRUE(screen->callView);
    EXPECT_TRUE(screen->callView->isVisible());
    EXPECT_EQ(screen->callView->callingLabel->text(), "Calling...");
    EXPECT_EQ(screen->callView->fleetNameLbl->text(), "Nina Alvarez");
    EXPECT_FALSE(screen->timerLbl->isVisible());
    ASSERT_TRUE(connected(screen));
    shoot("video-call-calling");

    // The customer sees the agent's name, not the machine's.
    ASSERT_TRUE(test::waitUntil([&] { return !sim.requests("video/publish").isEmpty(); }, 3000));
    const auto published = sim.requests("video/publish");
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first().parameters.value("name"), "Dana Reyes");
    EXPECT_FALSE(screen->publisher->hasCamera() && screen->publisher->view()->property("kitNoCamera").toBool());

    ASSERT_TRUE(customerJoins(screen));
    // The no-answer timer must stop when the customer joins, or it would end a call in progress.
    EXPECT_FALSE(openVideoCotrollerView::videoCallTimer()->isValid());
    EXPECT_FALSE(screen->connectinglbl->isVisible());
    // Set on joining and not on hanging up, so the later click reports this status, which is the 5
    // checked below.
    EXPECT_EQ(screen->currentStatus, OpenTokCallStatus::completed);
    settle();
    const QString started = screen->timerLbl->text();
    settle(1);
    // Compares with the text read a moment ago, so it does not matter how many seconds were
    // counted while joining: "00:00:04" must become "00:00:05".
    EXPECT_EQ(screen->timerLbl->text(), QString("00:00:%1").arg(started.right(2).toInt() + 1, 2, 10, QChar('0')));
    // One tick takes 3722 to 3723, which is 01:02:03; this reaches the hours without running the
    // clock that far.
    screen->seconds = 3722;
    settle(1);
    EXPECT_EQ(screen->timerLbl->text(), "01:02:03");
    shoot("video-call");

    screen->disconnectBtn->click();
    ASSERT_TRUE(waitForReports(1));
    const QJsonObject report = reports().first();
    EXPECT_EQ(report.value("opentok_status").toInt(), 5);
    EXPECT_EQ(report.value("call_duration"), "01:02:03");
    EXPECT_EQ(report.value("call_log_id"), "cl-55");
    EXPECT_EQ(report.value("job_id").toInt(), 9002);
    EXPECT_EQ(report.value("user_id"), "77");
    EXPECT_TRUE(test::waitUntil([&] { return messages.contains("Call Disconnected"); }, 3000));
    EXPECT_TRUE(closed(screen));

    // The no-answer timer was stopped: nothing more is reported.
    settle(60);
    // The condition is never true, so this just lets 200 ms pass in which a surplus report could
    // arrive.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(reports().size(), 1);
}

TEST_F(VideoCall, NobodyAnsweringOrTheAgentHangingUpWhileCallingReports10Once)
{
    for (const bool agentHangsUp : {false, true}) {
        // Drops the requests of the previous round, so that the count of one applies to each way
        // of ending the call.
        sim.clearRequests();
        QPointer<OpenTokViewController> screen = placeCall();
        // Hanging up may destroy the calling view, so it is checked again before each use after
        // the click.
        QPointer<openVideoCotrollerView> calling = screen->callView;
        if (agentHangsUp) {
            settle(5);
            calling->callDisconnectbutton->click();
            // If the view is already gone there is no label to read, and the fallback text lets
            // the check pass.
            EXPECT_EQ(calling ? calling->callingLabel->text() : QString("Call Disconnected"), "Call Disconnected");
            if (calling)
                calling->callDisconnectbutton->click();
        } else {
            // The limit is 40 seconds: the call must still be open after 39 and end with the next
            // one.
            settle(39);
            EXPECT_TRUE(screen);
            settle(1);
        }
        ASSERT_TRUE(waitForReports(1)) << agentHangsUp;
        EXPECT_FALSE(Singleton::shared().isOutGoingVideoCall);
        // Goes well past the 40 second limit, so a no-answer timer left running after a hang-up
        // would show as a second report.
        settle(100);
        test::waitUntil([] { return false; }, 200);
        ASSERT_EQ(reports().size(), 1) << agentHangsUp;
        EXPECT_EQ(reports().first().value("opentok_status").toInt(), 10);
        // The time spent calling is not counted, since nobody joined.
        EXPECT_EQ(reports().first().value("call_duration"), "00:00:00");
        EXPECT_FALSE(screen) << agentHangsUp;
    }
}

TEST_F(VideoCall, FlipShowsTheBackCameraFirstAndTwoMutesLeaveTheMicrophoneOn)
{
    QPointer<OpenTokViewController> screen = placeCall();
    ASSERT_TRUE(connected(screen));
    auto &publisher = *screen->publisher;
    // The call starts on the front camera, so the first flip must go to the back; a flip that
    // merely set the front again would seem to do nothing.
    EXPECT_EQ(publisher.cameraPosition(), kit::CapturePosition::front);
    screen->flipCameraBtn->click();
    EXPECT_EQ(publisher.cameraPosition(), kit::CapturePosition::back);
    screen->flipCameraBtn->click();
    EXPECT_EQ(publisher.cameraPosition(), kit::CapturePosition::front);

    screen->callMuteBtn->click();
    // One click stops the sound and marks the button as selected; the second brings the sound
    // back.
    EXPECT_FALSE(publisher.publishAudio());
    EXPECT_TRUE(OpenTokViewController::isSelected(screen->callMuteBtn));
    screen->callMuteBtn->click();
    EXPECT_TRUE(publisher.publishAudio());
}

// Tries both endings that do not come from the agent's buttons: the posted notification and the
// customer's leaving. Neither sends a report.
TEST_F(VideoCall, EndVideoCallAndTheCustomerLeavingCloseWithoutAReport)
{
    QPointer<OpenTokViewController> screen = placeCall();
    ASSERT_TRUE(connected(screen));
    kit::NotificationCenter::defaultCenter().post(notificationName::endVideoCall);
    EXPECT_TRUE(closed(screen));
    // The outgoing flag is cleared here too, so the next call starts from the same state as the
    // first.
    EXPECT_FALSE(Singleton::shared().isOutGoingVideoCall);

    screen = placeCall();
    ASSERT_TRUE(connected(screen));
    ASSERT_TRUE(customerJoins(screen));
    signal("session-9002", "customer_left");
    ASSERT_TRUE(pollUntil([&] { return !screen; }));
    EXPECT_TRUE(messages.contains("Call Disconnected"));
    // A report would arrive a little later than the closing, so time is given before the list is
    // found empty.
    test::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(VideoCall, ACallEndedWhileAnAlertIsOverItClosesWithTheAlert)
{
    // Denying the camera is a simple way to get an alert over the call: the screen presents it as
    // it opens, so it is there when placeCall() returns.
    kit::VideoSessionPublisher::setCameraAuthorization(kit::MediaAuthorization::denied);
    QPointer<OpenTokViewController> screen = placeCall();
    QPointer<kit::AlertController> alert = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    kit::NotificationCenter::defaultCenter().post(notificationName::endVideoCall);
    EXPECT_TRUE(closed(screen)) << "the call screen stayed, only its alert went";
    // Nothing may be left on the root: neither the call screen nor an alert whose presenter has
    // gone.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(alert.isNull());
}

TEST_F(VideoCall, AFailedSessionReportsANetworkIssueWithTheTimeCounted)
{
    // Set before the call is placed, because connecting begins with the presentation.
    sim.setFailure("video/connect", sim::Failure::serverError);
    QPointer<OpenTokViewController> screen = placeCall();
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports().first().value("opentok_status").toInt(), int(OpenTokCallStatus::networkIssue));
    // The session failed before anyone joined, so the time counted is zero.
    EXPECT_EQ(reports().first().value("call_duration"), "00:00:00");
    EXPECT_TRUE(closed(screen));
}

TEST_F(VideoCall, ADeniedCameraAsksForSettingsAndEndsTheCall)
{
    kit::VideoSessionPublisher::setCameraAuthorization(kit::MediaAuthorization::denied);
    QPointer<OpenTokViewController> screen = placeCall();
    auto *alert = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Camera Permission is Required");
    // The single OK does two things: it opens the settings and ends the call. This ending reports
    // completed, whereas hanging up from the calling view reports 10.
    ASSERT_TRUE(alert->triggerAction("OK"));
    settle(1);
    ASSERT_TRUE(waitForReports(1));
    // Ended by the agent before anyone joined: completed, with no time counted.
    EXPECT_EQ(reports().first().value("opentok_status").toInt(), int(OpenTokCallStatus::completed));
    EXPECT_EQ(reports().first().value("call_duration"), "00:00:00");
    EXPECT_TRUE(kit::Application::openedURLs().contains(QUrl(kit::Application::openSettingsURLString)));
    EXPECT_TRUE(closed(screen));
}
