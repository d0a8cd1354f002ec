// The ride's states: what the screen shows for each status, which status a slide sends, the guarded
// road by which a change reaches the platform (stored points flushed first), and leaving taxi mode.
#include "taxi/TaxiController.h"

#include "net/ActionAnswer.h"
#include "taxi/Logging.h"
#include "taxi/TaxiDetailView.h"

#include "model/TaskDataModel.h"
#include "widgets/CustomSlider.h"
#include "state/InvoiceControllerDelegate.h"
#include "store/DatabaseManager.h"
#include "widgets/InvoiceModel.h"
#include "location/LocationTracker.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapView.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>

namespace drovel {

namespace {
// Compared with hitProgessCount, which roadStep raises on every pass. Passes 1 to 15 may each wait
// while an upload is in flight; the sixteenth that still finds one gives up, after roughly 15
// seconds of waiting.
constexpr int kMaxWaits = 16;
// Compared with locationUpdateCount after it has been raised, so passes 1 to 5 may upload or send
// and the sixth gives up.
constexpr int kMaxFlushes = 6;
constexpr double kStepSeconds = 1;
// The home hears of the ride's end this many seconds after the pop is asked for, so code still
// running for the same answer finds the selected task in place.
constexpr double kLeaveDelay = 0.4;
const QString kFlushTag = QStringLiteral("ChangeJobStatus");

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}


// A missing option and an option without a value both come back empty. An empty optional never
// equals a number, so tests such as "== 1" are false for both.
std::optional<qint64> valueOf(const AppOptionalFieldsPtr &option)
{
    return option ? option->value : std::nullopt;
}

QString messageOf(const QJsonObject &reply)
{
    return json::text(reply, replyKey::message).value_or(QString());
}


// The ride's end as the home hears it; it needs nothing of the screen, which is gone by then.
void rideEnded()
{
    // Posted while the selected task is still set; the task is cleared straight after. Code that
    // needs the task has to run before this function does.
    kit::NotificationCenter::defaultCenter().post(notificationName::filterData);
    Singleton::shared().selectedTaskDetails = nullptr;
}

void postRideEndedLater()
{
    kit::Dispatch::mainAfter(kLeaveDelay, rideEnded);
}

// Reads with the C locale, so the point is the decimal sign whatever the device's language: "
// 30.71 " gives 30.71. Missing or unreadable text gives 0.
double coordinateText(const std::optional<QString> &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.value_or(QString()).trimmed(), &ok);
    return ok ? value : 0;
}
} // namespace

// ---- The ride-state table ----

void TaxiController::setBackButtonHidden(bool hidden)
{
    if (!navigation)
        setUpNavigationBar();
    // Looked at again because the set-up just called may have left no bar.
    if (!navigation)
        return;
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->hide();
    if (navigation->backButton)
        navigation->backButton->setHidden(hidden);
    // With the back button gone the title moves 25 to the left. Showing the button again must put
    // it back to 0, as the shift stays on the label between calls.
    if (navigation->titleLabel)
        kit::View::setTranslation(navigation->titleLabel, hidden ? QPointF(-25, 0) : QPointF(0, 0));
}

// The pickup name stands alone when the prefix is empty; otherwise a single space joins the two.
// Without a selected task the name is empty.
void TaxiController::setNavigationTitle(const QString &prefix)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const QString name = task ? task->jobPickupName.value_or(QString()) : QString();
    if (navigation && navigation->titleLabel)
        navigation->titleLabel->setText(prefix.isEmpty() ? name : prefix + QLatin1Char(' ') + name);
}

// Draws everything from the status the selected task holds now, not from the status being asked
// for. That is why the failing paths of a change call it: the task was not altered, so the earlier
// titles and slider come back in place of the loading text.
void TaxiController::updateRideState()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobStatus)
        return;
    const qint64 status = *task->jobStatus;
    const std::optional<qint64> accept = valueOf(task->acceptOptionalField);
    // An absent option compares unequal to 1, so the cancel and fail sides stay available unless
    // the option says otherwise.
    const bool hideCancel = valueOf(task->hideCancelOptionalField) == 1;
    const bool hideFail = valueOf(task->hideFailedOptionalField) == 1;
    const double panelHeight = timeDetailView ? timeDetailView->height() : 0;
    const auto sheetShownPanelLowered = [&] {
        animateDetailView(taxiDetailsView, 0);
        animateLayout(panelHeight);
    };
    // The parameter accept is a title here and hides the option value of the same name outside the
    // lambda.
    const auto titles = [&](const QString &accept, const QString &reject, const QString &state,
                            const QString &loading) {
        acceptTitle = accept;
        rejectTitle = reject;
        stateTitle = state;
        loadingTitle = loading;
    };
    viewShowStatus = status;
    positiveStatusColor = QColor(44, 159, 44);
    // The titles must agree with what acceptTask sends for the same status: 0 goes to 7, or
    // straight to 4 when the accept option is 2; 7 goes to 4, 4 to 1 and 1 to 2. Change both
    // switches together.
    switch (status) {
    case 0:
        if (accept == 1) {
            setBackButtonHidden(false);
            setNavigationTitle(QString());
            sheetShownPanelLowered();
            titles(acceptText(), declineText(), acceptedText(), acceptingText());
            hideLeftButton = false;
        } else if (accept == 0) {
            setBackButtonHidden(false);
            setNavigationTitle(QString());
            sheetShownPanelLowered();
            titles(acknowledgeText(), QString(), acknowledgedText(), acknowledgingText());
            hideLeftButton = false;
        } else if (accept == 2) {
            setBackButtonHidden(true);
            setNavigationTitle(pickText());
            sheetShownPanelLowered();
            titles(arriveText(), cancelStatusText(), arrivedText(), arrivingText());
            hideLeftButton = hideCancel;
        } else {
            // An absent or different accept option leaves the titles, the bar and the timer as
            // they were; the views are still refreshed below.
            break;
        }
        resetRideTimer();
        break;
    case 7:
        setBackButtonHidden(false);
        setNavigationTitle(pickText());
        sheetShownPanelLowered();
        titles(arriveText(), cancelStatusText(), arriveText(), arrivingText());
        hideLeftButton = hideCancel;
        resetRideTimer();
        break;
    case 4:
        setBackButtonHidden(true);
        setNavigationTitle(pickText());
        sheetShownPanelLowered();
        titles(startText(), cancelStatusText(), startedText(), startingText());
        hideLeftButton = hideCancel;
        resetRideTimer();
        break;
    case 1: {
        setBackButtonHidden(true);
        setNavigationTitle(dropText());
        showTimeDetailView(true, false, false);
        titles(successfulText(), failText(), successfulText(), completingText());
        hideLeftButton = hideFail;
        // This case runs again on each redraw of a running ride. Without ending the previous timer
        // first, several would tick at once and the summary would be updated more than once a
        // second.
        if (rideTimer)
            rideTimer->invalidate();
        initialCalculationOfRide = true;
        QPointer<TaxiController> self(this);
        // The timer repeats and may outlive the screen, so it holds the screen weakly and a late
        // tick does nothing.
        rideTimer = kit::Timer::scheduled(1, true, [self] {
            if (self)
                self->updateRideSummary();
        });
        break;
    }
    case 2:
    case 3:
    case 8:
    case 9:
        setBackButtonHidden(false);
        setNavigationTitle(QString());
        showTimeDetailView(true, true, true);
        acceptTitle = QString();
        rejectTitle = QString();
        resetRideTimer();
        break;
    default:
        break;
    }
    // Returns before refreshRideViews, which would reload the table and schedule setUpSlider. A
    // finished ride has no further slide to offer.
    if (TaskDataModel::isFinishedStatus(status)) {
        if (slider)
            slider->hide();
        return;
    }
    refreshRideViews();
}

// Brings the table and the slider in line with the titles just chosen. The rows are prepared
// before the reload, because the table takes its sections and rows from the model's lists while it
// reloads.
void TaxiController::refreshRideViews()
{
    if (taxiModel)
        taxiModel->prepareRows();
    if (taxiDetailsView) {
        kit::Animation::performWithoutAnimation([&] {
            taxiDetailsView->detailsTable->reloadData();
        });
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!slider)
        return;
    slider->setVisible(!(task && TaskDataModel::isFinishedStatus(task->jobStatus)));
    // A status text left on the slider stays readable for one second before setUpSlider runs.
    // Without one the delay is 0, yet the set-up still goes through the dispatcher and so must not
    // be counted on when this method returns.
    double delay = 0;
    if (slider->statusText && !slider->statusText->isEmpty()) {
        slider->centerLabel->setText(*slider->statusText);
        kit::View::setAlpha(slider->centerLabel, 1);
        delay = 1;
    }
    QPointer<TaxiController> self(this);
    // The screen can close during the delay, hence the weak pointer.
    kit::Dispatch::mainAfter(delay, [self] {
        if (self)
            self->setUpSlider();
    });
}

void TaxiController::setSliderLoadingText()
{
    if (!slider)
        return;
    // A slider with no direction recorded counts as a slide to the left and shows the cancelling
    // text.
    const bool negative = !slider->direction || *slider->direction == PAN_GESTURE_DIRECTION::left;
    slider->centerLabel->setText(negative ? cancellingText() : slider->loadingText.value_or(QString()));
}

// ---- The positive slide ----

void TaxiController::writeHistoryTime()
{
    // Stamps the history line kept in dictionary. historyLine copies that line when the request is
    // sent, so the stamp has to be written before then.
    dictionary.insert(QStringLiteral("creation_datetime"),
                      toLocalString(kit::Clock::now(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSZ")));
}

void TaxiController::acceptTask()
{
    // One change at a time: a slide or an automatic arrival while one is on its road starts nothing.
    if (m_changing)
        return;
    // Set before the checks, so the slider reacts at once. The offline, out-of-range and
    // missing-token branches call updateRideState to take the text away again.
    setSliderLoadingText();
    if (!IJReachability::isConnectedToNetwork()) {
        updateRideState();
        Singleton::shared().showErrorMessage(unableToConnectText(), ERROR_TYPE::error);
        return;
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobStatus)
        return;
    const qint64 status = *task->jobStatus;
    const std::optional<qint64> accept = valueOf(task->acceptOptionalField);
    // Starts the change to the next status without touching the task itself: settleAcceptedStatus
    // alters it once the platform has accepted. Without a token or a job id nothing is sent and
    // the screen is redrawn.
    const auto send = [&](qint64 next, const QString &word, bool checkNetworkAfter) {
        if (!accessToken || accessToken->isEmpty() || !task->jobId) {
            updateRideState();
            return;
        }
        // Both counters start from zero for each slide; otherwise the waits and uploads of an
        // earlier change would use up this one's allowance.
        hitProgessCount = 0;
        locationUpdateCount = 0;
        // The history line leaves with the change: its answer keeps it, the screen there or not.
        if (!checkNetworkAfter || IJReachability::isConnectedToNetwork())
            dictionary.insert(QStringLiteral("description"), word + QLatin1Char(' ') + atText());
        // The line must be complete before the next call. With no stored points the road reaches
        // sendTaxiStatus within that same call, and the line is copied there.
        writeHistoryTime();
        changeJobStatus(next, QString());
    };
    // The redraw removes the loading text; the task keeps its status, so the driver can slide
    // again once nearer.
    const auto outOfRange = [&] {
        updateRideState();
        Singleton::shared().showErrorMessage(outsidePickupRadiusErrorText(), ERROR_TYPE::error);
    };
    // Arriving, status 4, is guarded by the pickup distance on both roads that lead to it: from 7,
    // and from 0 when the accept option is 2. The other steps have no distance check.
    switch (status) {
    case 0:
        if (accept == 1)
            send(7, acceptedText(), false);
        else if (accept == 0)
            send(7, acknowledgedText(), false);
        else if (accept == 2)
            checkPickupDistance() ? send(4, arrivedText(), false) : outOfRange();
        break;
    case 7:
        checkPickupDistance() ? send(4, arrivedText(), false) : outOfRange();
        break;
    case 4:
        send(1, startedText(), true);
        break;
    case 1:
        send(2, successfulText(), true);
        break;
    case 2:
        // A finished pickup with a linked delivery keeps the screen and offers the delivery
        // through the titles. Without a delivery id above 0 the screen is popped, and the return
        // skips the time stamp at the end.
        if (task->jobType == 0 && task->deliveryJobId.value_or(0) > 0) {
            acceptTitle = goToDeliveryText();
            rejectTitle = QString();
            break;
        }
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
        return;
    default:
        break;
    }
    // Reached after a send as well. A line already copied for the request keeps its own time; a
    // change still waiting for its points will copy this later one.
    writeHistoryTime();
}

// Answers no whenever it cannot judge: no task, a missing pickup coordinate, or no known position
// of the driver. The caller then shows the same error as for a driver who is too far away.
bool TaxiController::checkPickupDistance()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobPickupLatitude || !task->jobPickupLongitude)
        return false;
    const std::optional<kit::Location> last = LocationTracker::getLastUserLocation();
    if (!last)
        return false;
    const QGeoCoordinate pickup(coordinateText(task->jobPickupLatitude), coordinateText(task->jobPickupLongitude));
    // The distance is in metres. Without a model, or without a minimum in it, 500 applies: a
    // driver exactly 500 m away passes and one 501 m away does not.
    const double limit = taxiModel ? taxiModel->minimumPickupDistance.value_or(500) : 500;
    return last->coordinate.distanceTo(pickup) <= limit;
}

// ---- The guarded road ----

void TaxiController::changeJobStatus(qint64 status, const QString &reason)
{
    // The flag set below admits one change at a time and stays up across the waits and requests.
    // Each path that ends the road has to call endChange, or later slides on this screen would be
    // ignored.
    if (m_changing)
        return;
    m_changing = true;
    // Remembers the session the change began in. roadStep asks it on every pass, so a wait that
    // resumes after that session has ended sends nothing.
    m_changeSession = SessionEpoch::Mark();
    taskUpdatingStatus = QString::number(status);
    roadStep(status, reason);
}

void TaxiController::endChange()
{
    m_changing = false;
}

// The flag is lowered before the redraw, so the screen that comes back can start a new change at
// once.
void TaxiController::giveUpChange()
{
    Singleton::shared().showErrorMessage(somethingWrongText(), ERROR_TYPE::error);
    endChange();
    updateRideState();
}

// One pass along the road: check the session and the connection, wait if an upload is in flight,
// then upload the stored points or, with none left, send the status. A wait and a failed upload
// both come back here with the same status and reason, so the counters must not be reset in this
// method.
void TaxiController::roadStep(qint64 status, const QString &reason)
{
    // Also each wait's resumption: once the change's session has ended the road is over.
    if (!m_changeSession.holds())
        return endChange();
    if (!IJReachability::isConnectedToNetwork()) {
        showNoInternetView();
        endChange();
        updateRideState();
        return;
    }
    // Counts each pass, including those that go on to upload. The limit is tested just in the
    // waiting branch, so earlier uploads shorten the time left for waiting.
    ++hitProgessCount;
    if (defaults().boolValue(keys::isHitInProgress)) {
        if (hitProgessCount >= kMaxWaits) {
            giveUpChange();
            return;
        }
        // The wait is a step on the clock: the main thread never blocks. The change's overlay stays up
        // across it and comes down with the step, even when the ride has closed meanwhile.
        QPointer<TaxiController> self(this);
        kit::Dispatch::mainAfter(kStepSeconds, [self, status, reason, overlay = ActivityIndicator::hold()] {
            if (self)
                self->roadStep(status, reason);
        });
        return;
    }
    // Raised after the waiting branch, so passes that merely wait do not use up upload attempts.
    ++locationUpdateCount;
    if (locationUpdateCount >= kMaxFlushes) {
        giveUpChange();
        return;
    }
    const LocationTracker &tracker = LocationTracker::shared();
    // With nothing stored the status goes out directly. Otherwise the upload's answer decides, and
    // continueAfterLocationFlush sends the status.
    if (tracker.queue().isEmpty()) {
        sendTaxiStatus(status, reason);
        return;
    }
    setNetworkActivityIndicator(true);
    // The upload is the tracker's: a ride screen gone meanwhile still lets it go.
    NetworkingHelper::shared().updateFleetLocationTagged(
        tracker.locationsText(), kFlushTag,
        settleThenDraw(
            this,
            [](bool, const QJsonObject &reply) {
                // Touches the shared tracker and nothing of the screen, so it can run after the
                // ride has closed. Taking the acknowledged points out first keeps a later pass
                // from uploading them again.
                removeFlushedLocations(reply);
                setNetworkActivityIndicator(false);
            },
            [status, reason](TaxiController &screen, bool success, const QJsonObject &reply) {
                screen.onLocationFlushResponse(success, reply, status, reason);
            }),
        Ask().showingOverlay());
}

void TaxiController::removeFlushedLocations(const QJsonObject &reply)
{
    // Only the points the platform acknowledged leave the queue: points queued meanwhile stay. The
    // completions that come here drop the success flag, so the status alone judges.
    if (ActionAnswer::read(true, reply).accepted() && reply.value(replyKey::data).isObject())
        LocationTracker::shared().removeAcknowledgedLocations(reply.value(QStringLiteral("location")).toString());
}

void TaxiController::onLocationFlushResponse(bool success, const QJsonObject &reply, qint64 status,
                                             const QString &reason)
{
    // A platform's refusal carries its own status; anything else never reached it.
    const std::optional<qint64> refused = success ? std::nullopt : json::wholeNumber(reply, replyKey::status);
    // A failure with a non-zero status is an answer, and trying again would not change it. A
    // failure with status 0, or with none, goes on to the retry below.
    if (success || (refused && *refused != 0)) {
        continueAfterLocationFlush(reply, status, reason);
        return;
    }
    // Tried again in a second, the upload counting as in flight meanwhile (so the road waits first).
    // The overlay stays up across the wait and comes down with it, even when the ride closes meanwhile.
    setNetworkActivityIndicator(true);
    QPointer<TaxiController> self(this);
    kit::Dispatch::mainAfter(kStepSeconds, [self, status, reason, overlay = ActivityIndicator::hold(),
                                            inFlight = holdLocationUpload()] {
        if (self)
            self->roadStep(status, reason);
        // Outside the check for the screen, so the indicator switched on above goes off even when
        // the ride has closed during the wait.
        setNetworkActivityIndicator(false);
    });
}

void TaxiController::continueAfterLocationFlush(const QJsonObject &reply, qint64 status, const QString &reason)
{
    // Refusals that carry a status come here too, so the status alone judges.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    if (answer.accepted() && reply.value(replyKey::data).isObject()) {
        // The connection may have dropped while the points were on their way. The status is then
        // not sent, and the next slide starts the road afresh.
        if (!IJReachability::isConnectedToNetwork()) {
            endChange();
            showNoInternetView();
            updateRideState();
            return;
        }
        sendTaxiStatus(status, reason);
        return;
    }
    // The road is over on every path from here, so the flag is lowered once for all of them.
    endChange();
    if (answer.sessionExpired()) {
        showAlert(answer.messageOr(invalidAccessTokenText()));
        return;
    }
    // Refused, or answered without its data: the attempt ends and the button returns.
    if (answer.status && !answer.accepted())
        showReplyError(answer.message);
    // An accepted answer without its data arrives here with no message: the slider simply returns.
    // A refusal with a status has shown its message first.
    updateRideState();
}

void TaxiController::sendTaxiStatus(qint64 status, const QString &reason)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Looked at again because the task or the token may have gone while the points were uploading.
    // Ending the change and redrawing gives the slider back.
    if (!taxiModel || !task || !task->jobId || !accessToken || accessToken->isEmpty()) {
        endChange();
        updateRideState();
        return;
    }
    // The first function settles the answer whether or not the screen is there. It holds the task
    // itself and a copy of the history line, so selecting another ride or writing to dictionary
    // meanwhile cannot alter what is recorded. Its result, whether the ride is over, is handed to
    // the second function, which draws.
    taxiModel->changeJobStatus(
        *accessToken, *task->jobId, status, reason,
        settleThenDraw(
            this,
            [task, status, line = historyLine(), self = QPointer<TaxiController>(this)](bool success,
                                                                                       const QJsonObject &reply) {
                return settleTaxiStatus(task, status, line, success, reply, !self.isNull());
            },
            [status](TaxiController &screen, bool rideOver, bool success, const QJsonObject &reply) {
                screen.onTaxiStatusResponse(success, reply, status, rideOver);
            }),
        Ask().showingOverlay());
}

// Records the outcome without using the screen; screenOpen is all it learns about it. Returns true
// when the ride has ended, and false for a refusal, for a reply without data and for a finished
// ride whose invoice is still to be shown.
bool TaxiController::settleTaxiStatus(const TaskPtr &task, qint64 status, const QJsonObject &line, bool success,
                                      const QJsonObject &reply, bool screenOpen)
{
    Singleton &session = Singleton::shared();
    // The platform no longer has the task: the home loads its day again.
    if (!success && json::wholeNumber(reply, replyKey::status) == 501) {
        // Cleared if it is still the task this answer is about; a ride selected in the meantime
        // stays selected.
        if (session.selectedTaskDetails == task)
            session.selectedTaskDetails = nullptr;
        kit::NotificationCenter::defaultCenter().post(notificationName::jobResponse, {{QStringLiteral("gradientShow"), true}});
        return false;
    }
    // The same conditions under which handleTaxiStatusReply draws an accepted change. Keep the two
    // alike, or the screen would show a status that was never recorded.
    if (!success || !reply.value(replyKey::data).isObject() || !ActionAnswer::read(success, reply).accepted())
        return false;
    return settleAcceptedStatus(task, status, valueOf(task->acceptOptionalField), line, screenOpen);
}

void TaxiController::onTaxiStatusResponse(bool success, const QJsonObject &reply, qint64 status, bool rideOver)
{
    // Lowered before anything is drawn, so whichever branch follows, the next slide is not
    // blocked.
    endChange();
    if (success) {
        handleTaxiStatusReply(reply, status, rideOver);
        return;
    }
    showReplyError(messageOf(reply));
    if (json::wholeNumber(reply, replyKey::status) == 501) {
        // The settling step has already dropped the task and told the home, so leaving the screen
        // is all that remains.
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
        return;
    }
    updateRideState();
}

void TaxiController::handleTaxiStatusReply(const QJsonObject &reply, qint64 status, bool rideOver)
{
    const std::optional<QJsonObject> data = json::object(reply, replyKey::data);
    if (!data) {
        updateRideState();
        return;
    }
    // Drawing an accepted change can pop this screen, so the pointer is asked again before each
    // later use.
    QPointer<TaxiController> self(this);
    // Only answered replies come here (see onTaxiStatusResponse).
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    if (answer.sessionExpired()) {
        showAlert(answer.messageOr(invalidAccessTokenText()));
    } else if (answer.accepted()) {
        drawAcceptedStatus(rideOver);
        if (status == 2 && self)
            showCompletionSummary(*data);
    } else {
        showReplyError(answer.message);
    }
    // Redraws after a refusal too, which replaces the loading text with the titles of the
    // unchanged status.
    if (self)
        updateRideState();
}

// ---- An accepted change ----

QJsonObject TaxiController::historyLine() const
{
    // Returns a copy, so later writes to dictionary do not reach a request already sent.
    QJsonObject line;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        line.insert(it.key(), it.value());
    return line;
}

bool TaxiController::settleAcceptedStatus(const TaskPtr &task, qint64 status, std::optional<qint64> acceptValue,
                                          const QJsonObject &historyLine, bool screenOpen)
{
    if (!task)
        return false;
    // Must come first: the stored copy, the day's list and the test for the ride's end below all
    // read the task after the change.
    TaxiModel::applyAcceptedStatus(*task, status, acceptValue, historyLine);
    // What the platform took is what a restart finds, offline too; and what the day's list shows,
    // which holds a copy of its own once the day has been loaded again while the ride was open.
    if (task->jobId) {
        DatabaseManager::shared().updateTask(*task->jobId, *task, 1);
        NetworkingHelper::shared().bringListedCopiesInStep(*task, historyLine);
    }
    // A finished ride with an invoice to show stays the ride until its screen has shown it; with no
    // screen left to show it, the ride ends here.
    const bool over = status == 3 || status == 8 || status == 9
        || (TaskDataModel::isFinishedStatus(task->jobStatus) && !(screenOpen && hasInvoiceToShow(*task)));
    // Statuses 3, 8 and 9 end the ride outright. A finished status 2 with an invoice and an open
    // screen gives false here, and drawAcceptedStatus then fetches the invoice; with no invoice,
    // or with the screen closed, it gives true.
    if (over) {
        Singleton::shared().isTaxiTask = false;
        // Delayed because rideEnded clears the selected task, which drawAcceptedStatus and the
        // redraw after it still read for this same answer.
        postRideEndedLater();
    }
    return over;
}

// Needs all three: details of the agent, the invoicing module switched on, and invoice text in the
// task.
bool TaxiController::hasInvoiceToShow(const TasksAssignedToDate &task)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return agent && agent->has_invoicing_module == 1 && !task.invoiceHtml.isEmpty();
}

// Runs after settleAcceptedStatus, so the task already holds its new status. A ride that is over
// is popped; a finished one that is not over goes on to its invoice.
void TaxiController::drawAcceptedStatus(bool rideOver)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const bool finished = task && TaskDataModel::isFinishedStatus(task->jobStatus);
    if (finished)
        resetRideTimer();
    if (rideOver) {
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
        return;
    }
    if (finished && task && hasInvoiceToShow(*task))
        getInvoiceHTML();
}

// Used when the ride ends without an answer to its own change, such as an update from outside. The
// home is told after the delay, so the caller can still read the selected task when this returns.
void TaxiController::leaveTaxiMode()
{
    Singleton::shared().isTaxiTask = false;
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
    postRideEndedLater();
}

void TaxiController::postNotification()
{
    rideEnded();
}

void TaxiController::getInvoiceHTML()
{
    // Made on first use and kept, so the repeated requests while a payment is pending share one
    // model.
    if (!invoiceModel)
        invoiceModel = new InvoiceModel(this);
    // No invoice ends the ride whether its screen is still there or not; the screen, while it is
    // there, draws the result (its model is the screen's own child).
    invoiceModel->getInvoiceHTML(
        true, [this](const InvoiceResult &result) { onInvoiceResult(result); },
        [](const InvoiceResult &result) {
            if (result.kind() == InvoiceResult::noInvoice || result.kind() == InvoiceResult::pickupWithDelivery) {
                Singleton::shared().isTaxiTask = false;
                postRideEndedLater();
            }
        });
}

// Draws the result. Taxi mode for the kinds without an invoice was already ended by the other
// callback, so this must not end it a second time.
void TaxiController::onInvoiceResult(const InvoiceResult &result)
{
    switch (result.kind()) {
    case InvoiceResult::invoiceReady: {
        kit::NavigationController *nav = navigationController();
        const kit::Storyboard home(QStringLiteral("Home"));
        kit::ViewController *invoice =
            nav && home.hasScene(QStringLiteral("InvoiceController")) ? home.instantiateViewController(QStringLiteral("InvoiceController")) : nullptr;
        auto *screen = dynamic_cast<InvoiceScreen *>(invoice);
        // The scene may be missing or of another type. A controller that was created but never
        // pushed still belongs to this method and is deleted; deleting a null pointer does
        // nothing.
        if (!screen) {
            delete invoice;
            return;
        }
        const TaskPtr task = Singleton::shared().selectedTaskDetails;
        // The ride has not ended yet while an invoice is due, so its id and text are still read
        // from the selected task.
        screen->setInvoice(task ? task->jobId : std::nullopt, task ? task->invoiceHtml : QString());
        nav->pushViewController(invoice, true);
        break;
    }
    case InvoiceResult::paymentPending: {
        // Asked again every second, for as long as the screen is there.
        QPointer<TaxiController> self(this);
        kit::Dispatch::mainAfter(1, [self] {
            if (self && self->navigationController())
                self->getInvoiceHTML();
        });
        break;
    }
    case InvoiceResult::noInvoice:
    case InvoiceResult::pickupWithDelivery:
        // Taxi mode has ended with the answer.
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
        break;
    case InvoiceResult::failure:
        // A failure ends neither the ride nor the screen; the message is all that happens.
        showReplyError(result.message());
        break;
    }
}

// ---- Changes from outside ----

void TaxiController::handleTaskUpdate()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Leaves when the update concerns this very job and has finished it. Any other update falls
    // through to a redraw.
    if (task && task->jobId == NetworkingHelper::shared().notificationJobId && TaskDataModel::isFinishedStatus(task->jobStatus)) {
        resetRideTimer();
        leaveTaxiMode();
        return;
    }
    // Read again from the task in hand, no request: the overlay is this step's own.
    const ActivityIndicator::Hold overlay = ActivityIndicator::hold();
    refreshTaxiModel();
    updateRideState();
    if (endPointMarker)
        endPointMarker->setIcon(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("selectedIcon"))));
}

void TaxiController::advanceRide(bool needsCode)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // When a code is needed the ride does not move on here: the code screen is presented instead.
    // Without a task there is nothing to present.
    if (needsCode) {
        if (task)
            presentTaskOTP(task);
        return;
    }
    setSliderLoadingText();
    acceptTask();
}

void TaxiController::refreshTaxiModel()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // A task whose custom fields are missing or empty cannot supply the ride's settings, so the
    // method leaves taxi mode instead of reading them.
    if (task && task->customFieldArray && !task->customFieldArray->isEmpty()) {
        if (taxiModel)
            taxiModel->readRideSettings();
        return;
    }
    leaveTaxiMode();
}

// ---- Alerts and banners ----

void TaxiController::showAlert(const QString &message)
{
    // Stopped before the alert appears, so the ride summary does not go on ticking behind it.
    resetRideTimer();
    auto *alert = new kit::AlertController(QString(), message, kit::AlertController::Style::alert);
    QPointer<TaxiController> self(this);
    alert->addAction(kit::AlertAction(QStringLiteral("OK"), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        // The work is queued on the main dispatcher, and the screen may be gone by the time it
        // runs. That is why the check sits inside the inner function.
        kit::Dispatch::main([self] {
            if (!self)
                return;
            // The session ended as the reply landed: the ride only stops listening.
            self->resetRideTimer();
            kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(self.data()));
        });
    }));
    present(alert, true);
}

void TaxiController::showNoInternetView()
{
    // At most one banner at a time: roadStep and continueAfterLocationFlush can both ask for it
    // while one is still showing.
    if (internetToast || !navigation)
        return;
    auto *toast = kit::Nib::loadFirst<NoInternetConnectionView>(QStringLiteral("NoInternetConnectionView"));
    if (!toast)
        toast = new NoInternetConnectionView;
    // The navigation bar becomes its parent and owns it. It starts with no height at the bar's
    // lower edge.
    toast->setParent(navigation);
    toast->setGeometry(0, navigation->height(), view()->width(), 0);
    toast->delegate = this;
    internetToast = toast;
    toast->show();
    toast->raise();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    toast->showMessage(!Singleton::shared().isAppCachingEnabled(task ? task->userId : std::nullopt));
}

void TaxiController::removeInternetToast()
{
    if (internetToast)
        internetToast->deleteLater();
    // Cleared at once although deletion waits for the event loop, so showNoInternetView can put up
    // a new banner straight away.
    internetToast = nullptr;
}

// Unlike leaveTaxiMode this does not post the ride's end: the selected task stays set and the home
// is not told that the ride is over.
void TaxiController::backAction(QObject *)
{
    resetRideTimer();
    Singleton::shared().isTaxiTask = false;
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

} // namespace drovel
