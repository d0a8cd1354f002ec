// Reaching the customer and the road from the task: calls, mail, messages or chat, video calls and
// directions in a web map when the chosen navigation application is missing.
#include "detail/DetailController.h"

#include "detail/DetailModel.h"
#include "detail/Logging.h"
#include "notify/OpenTokModel.h"
#include "notify/OpenTokViewController.h"
#include "notify/OutgoingVideoCall.h"
#include "util/Texts.h"
#include "widgets/PhoneCalls.h"

#include "kit/core/Dispatch.h"
#include "kit/media/AudioRecorder.h"
#include "kit/media/ImagePicker.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/Storyboard.h"

namespace drovel {

// Carries the agent from the task to the customer and the road. A typed number becomes a link in
// callTelephoneField, is offered by showCallSheet and reaches placeCall through the sheet's
// callback. A video call passes checkVideoCallPermissions before the model starts it, and
// presentVideoCall later builds its screen from the model's openTokModel. Messages and web
// directions are handed on to TaskActions.
void DetailController::placeCall(const QUrl &url)
{
    if (openCallLink(url))
        return;
    // Reached only when openCallLink reports false, so the agent gets an answer instead of a tap
    // without effect.
    auto *alert = new kit::AlertController(callingNotAvailableText(), QString(), kit::AlertController::Style::alert);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::cancel));
    present(alert, true);
}

void DetailController::showCallSheet(const QUrl &url, int)
{
    present(makeCallSheet(this, url, [this](const QUrl &link) { placeCall(link); }), true);
}

void DetailController::callTelephoneField(const QString &number, int)
{
    // Only what a phone number holds reaches the link, its separators included.
    const std::optional<QUrl> link = Singleton::telURL(number);
    // A number that yields no link, or an invalid one, ends with a message; the call sheet opens
    // only for a valid link.
    if (!link || !link->isValid()) {
        Singleton::shared().showErrorMessage(enterAValidText() + QLatin1Char(' ') + phoneNumberText(), ERROR_TYPE::error);
        return;
    }
    showCallSheet(*link, 0);
}

void DetailController::composeMail(const QString &address)
{
    // The address alone, encoded: nothing in it can add a recipient or a header.
    const QUrl mail(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")));
    if (!kit::Application::canOpenURL(mail)) {
        Singleton::shared().showErrorMessage(notSupportEmailText(), ERROR_TYPE::message);
        return;
    }
    // The closure holds its own copy of the link and nothing of this screen, so it still works if
    // the screen is gone when it runs.
    kit::Dispatch::main([mail] { kit::Application::openURL(mail); });
}

void DetailController::messageCustomer()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Leaving before the event is logged keeps taps on a finished task, or one without a status,
    // out of the log.
    if (!task || !task->jobStatus || isFinished(task))
        return;
    logDetailEvent(QStringLiteral("task_detail_view_message"));
    TaskActions::messageCustomer(*task);
}

void DetailController::checkVideoCallPermissions()
{
    // Shared by both permission checks below; its single button leads to the application's
    // settings, where a denied permission can be changed.
    const auto askForSettings = [this](const QString &message) {
        auto *alert = new kit::AlertController(QString(), message, kit::AlertController::Style::alert);
        alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::destructive, [](const kit::AlertAction &) {
            kit::Application::openURL(QUrl(kit::Application::openSettingsURLString));
        }));
        present(alert, true);
    };
    // Only an outright denial stops the call; any other status passes on to startVideoCall. The
    // camera comes first, so with both denied the agent sees the camera message alone.
    if (kit::ImagePicker::authorizationStatus() == kit::ImagePicker::AuthorizationStatus::denied) {
        askForSettings(cameraPermissionRequiredText());
        return;
    }
    if (kit::AudioRecorder::recordPermission() == kit::AudioRecorder::Permission::denied) {
        askForSettings(microphonePermissionText());
        return;
    }
    if (model)
        model->startVideoCall();
}

void DetailController::presentVideoCall()
{
    if (!model || !model->openTokModel)
        return;
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    // A missing job id goes in as 0 and a missing customer name as empty text. When no call screen
    // comes back, nothing is presented.
    if (OpenTokViewController *call = makeOutgoingVideoCall(
            *model->openTokModel, jobId.value_or(0), task ? task->customerUsername.value_or(QString()) : QString()))
        present(call, true);
}

void DetailController::askOpenWebDirections(const QString &appName, const QString &mode, double currentLatitude,
                                            double currentLongitude, double destinationLatitude,
                                            double destinationLongitude)
{
    taskActions.askWebDirections(appName, mode, currentLatitude, currentLongitude, destinationLatitude,
                                 destinationLongitude);
}

void DetailController::openWebDirections(const QString &mode, double currentLatitude, double currentLongitude,
                                         double destinationLatitude, double destinationLongitude)
{
    TaskActions::openWebDirections(mode, currentLatitude, currentLongitude, destinationLatitude, destinationLongitude);
}

} // namespace drovel
