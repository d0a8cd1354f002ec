// What the ride screen does for its sheet, slider, code pop-up, bar and banners: calls, messages,
// video calls, directions, the sheet's drag and toggle, and the slides.
#include "taxi/TaxiController.h"

#include "net/ActionAnswer.h"
#include "taxi/Logging.h"
#include "taxi/TaxiDetailView.h"

#include "model/TaskDataModel.h"
#include "widgets/CustomSlider.h"
#include "widgets/PhoneCalls.h"
#include "widgets/UserDetailCell.h"
#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "notify/OpenTokModel.h"
#include "notify/OpenTokViewController.h"
#include "notify/OutgoingVideoCall.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/SheetDrag.h"
#include "widgets/TaskOTPPopup.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace drovel {

namespace {

} // namespace

// ---- Calls ----

void TaxiController::callCustomer(int tag)
{
    // The call goes one of two ways. A task with masking on asks the server to set up the call by
    // job id. Any other task dials the customer's number from this device. Without a selected task
    // nothing happens.
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // This test comes before the phone number check, so a masked task needs no `customerPhone`. An
    // absent field or a value other than 1 falls through to the direct call.
    if (task->maskingOptionalField && task->maskingOptionalField->value == 1) {
        logTaxiEvent(QStringLiteral("task_detail_masking_call"), QStringLiteral("Task Detail Masking Call"));
        if (!task->jobId)
            return;
        NetworkingHelper::shared().sendRequest(
            api::masking,
            {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
             {QStringLiteral("job_id"), *task->jobId}},
            QStringLiteral("POST"),
            [this](bool success, const QJsonObject &reply) { handleMaskingReply(success, reply); }, this);
        return;
    }
    if (!task->customerPhone) {
        Singleton::shared().showErrorMessage(callingNotAvailableText(), ERROR_TYPE::error);
        return;
    }
    logTaxiEvent(QStringLiteral("task_detail_view_call"), QStringLiteral("Task Detail Call"));
    // Only what a phone number holds reaches the link: no spaces, nothing that opens anything else.
    const std::optional<QUrl> link = Singleton::telURL(*task->customerPhone);
    // Both cases end here: no link could be made from the number, or the link made is not a valid
    // URL. The sheet below can therefore dereference `link`.
    if (!link || !link->isValid()) {
        Singleton::shared().showErrorMessage(connectionErrorText(), ERROR_TYPE::error);
        return;
    }
    kit::AlertController *sheet = makeCallSheet(this, *link, [this](const QUrl &url) { placePhoneCall(url); });
    // Only a tablet gets an anchor rectangle, worked out from the table row whose tag started the
    // call.
    if (kit::Device::isPad())
        sheet->setProperty("sourceRect", callSheetAnchor(tag));
    present(sheet, true);
}

QRectF TaxiController::callSheetAnchor(int tag) const
{
    // The tag packs the table position as section * 10 + row, so 12 means section 1, row 2. Rows
    // above 9 cannot be expressed: a tenth row would read as row 0 of the next section.
    const int section = tag / 10;
    const int row = tag % 10;
    TaxiDetailView *sheet = taxiDetailsView;
    if (!sheet || section >= sheet->detailsTable->numberOfSections())
        return {};
    const kit::IndexPath path{section, row};
    // The cast yields null for a missing cell as well as for another cell type, and the anchor is
    // then an empty rectangle.
    auto *cell = qobject_cast<UserDetailCell *>(sheet->detailsTable->cellForRow(path));
    if (!cell)
        return {};
    const QRect rowRect = sheet->detailsTable->rectFor(path);
    const QPoint inSheet = sheet->detailsTable->mapTo(sheet, rowRect.topLeft());
    const double x = cell->actionButton->x() + sheet->x();
    // The row's top is taken into the sheet's coordinates, then shifted by the sheet's own
    // position and half the cell's height. A row at 120 in a sheet at 300 with a 50 high cell
    // gives 120 + 300 + 25 = 445.
    const double y = inSheet.y() + sheet->y() + cell->height() / 2.0;
    return QRectF(x, y, 1, 1);
}

void TaxiController::placePhoneCall(const QUrl &url)
{
    if (!openCallLink(url))
        Singleton::shared().showErrorMessage(callingNotAvailableText(), ERROR_TYPE::error);
}

bool TaxiController::canPlaceCall(const QUrl &url)
{
    // The namespace must be spelled out: a bare `canPlaceCall` would find this member first and
    // call itself without end.
    return drovel::canPlaceCall(url);
}

void TaxiController::handleMaskingReply(bool success, const QJsonObject &reply)
{
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    if (!success) {
        showReplyError(message);
        return;
    }
    // A successful reply whose data is absent or not an object is dropped without a banner.
    if (!reply.value(replyKey::data).isObject())
        return;
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!answer.status || message.isEmpty())
        return;
    // Accepted replies get the success banner and an expired session gets the alert. Every other
    // status is shown as an error, with the server's message in all three cases.
    if (answer.accepted())
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::success);
    else if (answer.sessionExpired())
        showAlert(message);
    else
        showReplyError(message);
}

// ---- Messages and video ----

void TaxiController::messageCustomer()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Messaging needs a task with a known status that is not finished, and the event is logged
    // only once that holds.
    if (!task || !task->jobStatus || TaskDataModel::isFinishedStatus(task->jobStatus))
        return;
    logTaxiEvent(QStringLiteral("task_detail_view_message"), QStringLiteral("task_detail_view_message"));
    TaskActions::messageCustomer(*task);
}

void TaxiController::startVideoCall()
{
    const OpenTokModelPtr session = taxiModel ? taxiModel->openTokModel : nullptr;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!session || !task || !task->jobId || !task->customerUsername)
        return;
    if (OpenTokViewController *call = makeOutgoingVideoCall(*session, *task->jobId, *task->customerUsername))
        present(call, true);
}

// ---- Directions ----

void TaxiController::openAppleMapsDirections(double latitude, double longitude)
{
    // There is no system maps application here: the web map opens with driving directions instead.
    const auto &fix = LocationTracker::shared().myLocation;
    TaskActions::openWebDirections(QStringLiteral("driving"), fix ? fix->coordinate.latitude() : 0,
                      fix ? fix->coordinate.longitude() : 0, latitude, longitude);
}

// ---- The sheet ----

void TaxiController::toggleDetailView()
{
    if (!taxiDetailsView)
        return;
    // Any downward offset counts as lowered, so a sheet resting at 40 goes back up to 0. Only a
    // sheet at 0 or above is sent down to `minimizeOrigin`.
    if (kit::View::translation(taxiDetailsView).y() > 0) {
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        animateDetailView(taxiDetailsView, 0);
    } else {
        animateDetailView(taxiDetailsView, minimizeOrigin);
    }
}

void TaxiController::valueChanged(kit::PanGestureRecognizer &gesture)
{
    TaxiDetailView *sheet = taxiDetailsView;
    if (!sheet || !sheet->parentWidget())
        return;
    dragSheet(gesture.state(), sheetPanTravel(sheet, gesture, m_panStart));
}

void TaxiController::dragSheet(kit::GestureRecognizer::State state, double t)
{
    TaxiDetailView *sheet = taxiDetailsView;
    // While the table is scrolled away from its top, the drag leaves the sheet alone and the
    // gesture belongs to the list.
    if (!sheet || sheet->detailsTable->verticalScrollBar()->value() != 0)
        return;
    // `panUpward` is a member because one drag arrives as many calls, and the direction fixed in
    // an earlier call has to be there for the next.
    stepSheetPan(sheet, state, t, panUpward,
                 {minimizeOrigin, maxTranslatingPointToMinimize, directionButton,
                  [sheet] {
                      sheet->showListCell = false;
                      sheet->detailsTable->reloadData();
                  },
                  [this, sheet](double place) { animateDetailView(sheet, place); }});
}

// ---- The slider ----

void TaxiController::setUpSlider()
{
    if (!slider)
        return;
    slider->hideLeftButton = hideLeftButton;
    slider->setUpThumb();
    kit::View::setAlpha(slider->centerLabel, 0);
    // Missing button titles become empty strings, while the state and loading titles are passed on
    // as optionals.
    slider->setTitles(rejectTitle.value_or(QString()), acceptTitle.value_or(QString()), stateTitle, loadingTitle);
    // Channels are fractions of 1, so 44 becomes about 0.17. The divisor has to stay a
    // floating-point 255.0, since integer division would turn these values into 0.
    slider->positiveRed = 44 / 255.0;
    slider->positiveGreen = 159 / 255.0;
    slider->positiveBlue = 44 / 255.0;
    slider->negativeRed = 229 / 255.0;
    slider->negativeGreen = 57 / 255.0;
    slider->negativeBlue = 53 / 255.0;
    slider->resetSlider();
}

void TaxiController::positiveSlideAction()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // When a code is required the slide stops here and no status is sent yet. `otpVerified` later
    // runs the same two steps as below, and `otpCancelled` redraws the ride state instead.
    if (Singleton::shared().isOTPRequiredForNextTaxiStatus(*task)) {
        presentTaskOTP(task);
        return;
    }
    setSliderLoadingText();
    acceptTask();
}

void TaxiController::negativeSlideAction()
{
    // The connection is checked before the task is touched, so an offline slide only redraws the
    // ride and has no status to restore.
    if (!IJReachability::isConnectedToNetwork()) {
        updateRideState();
        Singleton::shared().showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
        return;
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task) {
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
        return;
    }
    if (!task->jobStatus)
        return;
    // The old status must be read before the lines below overwrite it, because `declineTask`
    // receives it along with the already changed task. With status 1 and the cancel title, the
    // task then holds 9 and `previous` holds 1.
    const qint64 previous = *task->jobStatus;
    const QString title = rejectTitle.value_or(QString());
    if (!title.isEmpty()) {
        // The choice compares the title shown on the slider, so `rejectTitle` must come from these
        // same text functions. A title matching none of them leaves the status as it was, and the
        // reason is still asked for.
        if (title == declineText())
            task->jobStatus = 8;
        else if (title == cancelStatusText())
            task->jobStatus = 9;
        else if (title == failText())
            task->jobStatus = 3;
    }
    declineTask(previous, addReasonText());
}

void TaxiController::presentTaskOTP(const TaskPtr &task)
{
    if (kit::ViewController *popup = makeTaskOTPPopup(task, this))
        present(popup, false);
}

void TaxiController::otpVerified()
{
    // The code has been settled, so this goes straight to sending and does not ask whether one is
    // required.
    setSliderLoadingText();
    acceptTask();
}

// ---- Leaving ----

void TaxiController::backAction()
{
    // The empty animation serves as a 0.1 second delay. The screen may be destroyed in that time,
    // so the callback holds a guarded pointer and does nothing once it is null.
    QPointer<TaxiController> self(this);
    kit::animate(0.1, [] {}, [self](bool) {
        if (self)
            self->leaveToTaskList();
    });
}

void TaxiController::leaveToTaskList()
{
    leaveRideNavigation(navigationController());
}

void TaxiController::leaveRideNavigation(kit::NavigationController *navigation)
{
    // With no navigation there is nothing to close, so the list is told to refresh at once.
    if (!navigation) {
        kit::NotificationCenter::defaultCenter().post(notificationName::filterData);
        return;
    }
    navigation->popToRootViewController(true);
    // The notification is posted from the dismissal's callback. That callback captures nothing, so
    // it does not depend on the ride screen still existing after the pop.
    navigation->dismissItself(false, [] { kit::NotificationCenter::defaultCenter().post(notificationName::filterData); });
}

} // namespace drovel
