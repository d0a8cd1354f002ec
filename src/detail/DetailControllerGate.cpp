// The gate a positive status step passes on the detail screen (location, the completion radius,
// the required fields), the delivery barcode and the one-time code before it, and the redraw of the
// status controls for the task's status.
#include "detail/DetailController.h"

#include "detail/CustomSlider.h"
#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/StatusModel.h"
#include "model/TaskDataModel.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QLabel>

namespace drovel {

using namespace constants;

namespace {
constexpr double kStatusTextPause = 1.0;
constexpr double kSliderBottom = 90;
constexpr double kFinishedBottom = 20;
constexpr int kStripHeight = 70;
constexpr int kStripTag = 200;
constexpr int kStripLabelTag = 201;
const QColor stripColor(214, 78, 71);
const QColor negativeStatusColor(229, 57, 53);
const QColor positiveSliderColor(44, 159, 44);

// The agent's list must be worked in order: without settings, or when they say so.
bool orderEnforced()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return !agent || agent->isDefaultSorted;
}

} // namespace

// ---- The gate ----

void DetailController::validateStatusAction()
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled) {
        state.showLocationWarningAlert();
        return;
    }
    if (!task || !state.statusModel)
        return;
    showWaitingView();
    if (isFinished(task)) {
        checkPickupBeforeStatusChange();
        return;
    }
    const TaskPtr &shown = currentTask ? currentTask : task;
    const qint64 status = shown->jobStatus.value_or(-1);
    const bool arrivalStepOff = shown->arrivedOptionalField && shown->arrivedOptionalField->value == 0;
    const bool allBeforeStart = shown->beforeStart && shown->isAllFieldsBeforeStart;
    const bool radiusApplies = (status == 1 && arrivalStepOff && !allBeforeStart) || (status == 4 && !allBeforeStart);
    if (radiusApplies) {
        const std::optional<qint64> radius = task->successfulRadius ? task->successfulRadius->value : std::nullopt;
        const std::optional<qint64> distance = radius && *radius >= 1 ? Singleton::distanceToTask(*task) : std::nullopt;
        if (radius && distance && *radius < *distance) {
            state.showErrorMessage(inRangeOfText() + QLatin1Char(' ') + QString::number(*radius) + QLatin1Char(' ')
                                       + metersToCompleteText() + QLatin1Char(' ') + localFleetTaskWord(),
                                   ERROR_TYPE::error);
            state.statusModel->viewShowStatus = 2;
            hideWaitingView();
            return;
        }
    }
    if (state.statusModel->checkMandatoryFields(*task)) {
        checkPickupBeforeStatusChange();
        return;
    }
    hideWaitingView();
    if (isSheetMinimised()) {
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        moveDetailSheet(jobDetailsView, 0);
    }
    // The required marks show on the rows that stopped the change.
    if (jobDetailsView && jobDetailsView->detailsTable)
        jobDetailsView->detailsTable->reloadData();
}

void DetailController::checkDeliveryBarcode(const QString &code, qint64 previousStatus)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    if (code == task->barcode.value_or(QString())) {
        validateStatusAction();
        return;
    }
    Singleton::shared().showErrorMessage(QStringLiteral("Barcode didn't match. Please retry!"), ERROR_TYPE::error);
    restoreStatusAfterCancel(previousStatus);
}

void DetailController::restoreStatusAfterCancel(qint64 previousStatus)
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    kit::Analytics::logEvent(QStringLiteral("task_failed_reason_cancelled"),
                             {{QStringLiteral("Status"), task && task->jobStatus ? QVariant(*task->jobStatus) : QVariant()}});
    if (state.statusModel)
        state.statusModel->viewShowStatus = 2;
    hideWaitingView();
    if (task)
        task->jobStatus = previousStatus;
}

void DetailController::presentTaskOTP(const TaskPtr &task)
{
    kit::ViewController *code = sceneOrNone(QStringLiteral("TaskOTPController"));
    auto *screen = dynamic_cast<TaskOTPScreen *>(code);
    if (!screen) {
        delete code;
        return;
    }
    screen->setSelectedJob(task);
    screen->setOTPDelegate(this);
    present(code, false);
}

void DetailController::verifyDeliveryBarcodeThenProceed()
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!task)
        return;
    const auto agent = state.fleetDetails.load();
    // Two absent ids count as the same agent.
    const bool ownTask = agent ? task->userId == agent->userId : !task->userId;
    if (task->barCodeVerified != 0 || task->verifyBarecodeAtDelivery != 1 || !ownTask || !state.needsBarcodeVerification(*task)) {
        validateStatusAction();
        return;
    }
    openDeliveryScanner();
}

QWidget *DetailController::openScanner(const kit::IndexPath &path)
{
    auto *scanner = kit::Nib::exists(ScannerView::nibName) ? kit::Nib::loadFirst<QWidget>(ScannerView::nibName) : nullptr;
    auto *seam = dynamic_cast<ScannerView *>(scanner);
    if (!seam) {
        delete scanner;
        return nullptr;
    }
    scanView = scanner;
    scanner->setParent(view());
    scanner->setGeometry(view()->rect());
    seam->setDelegate(this);
    seam->setIndexPath(path);
    scanner->show();
    scanner->raise();
    seam->setScanView();
    seam->setManualScanField();
    return scanner;
}

void DetailController::openDeliveryScanner()
{
    openScanner(deliveryScanPath);
}

// ---- The controls for the task's status ----

void DetailController::refreshStatusButtons()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    currentTask = task;
    if (jobDetailsView)
        jobDetailsView->currentTask = task;
    if (model)
        model->setUpSections();
    if (!jobDetailsView || !jobDetailsView->detailsTable)
        return;
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self] {
        if (self && self->jobDetailsView && self->jobDetailsView->detailsTable)
            self->jobDetailsView->detailsTable->reloadData();
    });
    if (!task)
        return;
    if (task->sliderOptionalField && task->sliderOptionalField->value == 1) {
        if (isFinished(task)) {
            if (slider)
                slider->hide();
            setTableBottom(kFinishedBottom);
        } else {
            refreshSlider();
        }
        return;
    }
    if (orderEnforced() && !Singleton::shared().isSelectedTaskNextInGroup() && !isFinished(task)) {
        showPreviousTaskStrip();
        hideStatusButtons(false);
        return;
    }
    if (isFinished(task)) {
        hideStatusButtons(true);
        return;
    }
    const auto &statusModel = Singleton::shared().statusModel;
    for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
        if (button)
            button->show();
    positiveStatusButton->setText(statusModel ? statusModel->acceptTitle.value_or(QString()) : QString());
    negativeStatusButton->setText(statusModel ? statusModel->rejectTitle.value_or(QString()) : QString());
    hideWaitingView();
}

void DetailController::refreshSlider()
{
    if (!slider)
        return;
    QPointer<CustomSlider> shown = slider;
    kit::Dispatch::main([shown] {
        if (shown)
            shown->show();
    });
    setTableBottom(kSliderBottom);
    double pause = 0;
    if (slider->statusText) {
        const QString text = *slider->statusText;
        kit::Dispatch::main([shown, text] {
            if (shown && shown->centerLabel)
                shown->centerLabel->setText(text);
        });
        pause = kStatusTextPause;
    }
    const auto labels = {static_cast<QWidget *>(slider->startLabel), static_cast<QWidget *>(slider->cancelLabel),
                         static_cast<QWidget *>(slider->centerLabel), static_cast<QWidget *>(slider->slidingImage)};
    if (orderEnforced() && !Singleton::shared().isSelectedTaskNextInGroup()) {
        if (slider->alertForInCompletedFirstTask)
            slider->alertForInCompletedFirstTask->show();
        for (QWidget *part : labels)
            if (part && part != slider->centerLabel)
                part->hide();
        slider->showIncompleteTaskAlert();
        return;
    }
    if (slider->alertForInCompletedFirstTask)
        slider->alertForInCompletedFirstTask->hide();
    for (QWidget *part : labels)
        if (part)
            part->show();
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(pause, [self] {
        if (self)
            self->configureSlider();
    });
}

void DetailController::configureSlider()
{
    const auto &statusModel = Singleton::shared().statusModel;
    if (!slider || !statusModel)
        return;
    slider->hideLeftButton = statusModel->hideLeftButton;
    slider->setUpThumb();
    if (slider->centerLabel)
        kit::View::setAlpha(slider->centerLabel, 0);
    slider->setTitles(statusModel->rejectTitle.value_or(QString()), statusModel->acceptTitle.value_or(QString()),
                      statusModel->stateTitle, statusModel->loadingTitle);
    slider->positiveRed = positiveSliderColor.redF();
    slider->positiveGreen = positiveSliderColor.greenF();
    slider->positiveBlue = positiveSliderColor.blueF();
    slider->negativeRed = negativeStatusColor.redF();
    slider->negativeGreen = negativeStatusColor.greenF();
    slider->negativeBlue = negativeStatusColor.blueF();
    slider->resetSlider();
}

void DetailController::showPreviousTaskStrip()
{
    const QRectF screen = constants::screenBounds();
    const int w = int(screen.width());
    const int h = int(screen.height());
    auto *strip = new QWidget(view());
    strip->setObjectName(QString::number(kStripTag));
    strip->setProperty("tag", kStripTag);
    kit::View::setBackgroundColor(strip, stripColor);
    strip->setGeometry(0, h - kStripHeight, w, kStripHeight);
    strip->show();
    auto *label = new QLabel(view());
    label->setProperty("tag", kStripLabelTag);
    label->setText(completePreviousText() + QLatin1Char(' ') + fleetTaskWord() + QLatin1Char(' ')
                   + beforeStartingThisOneText());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    kit::View::setTextColor(label, Qt::white);
    label->setGeometry(10, h - kStripHeight, w - 10, kStripHeight);
    label->show();
    label->raise();
}

void DetailController::hideStatusButtons(bool finished)
{
    for (QWidget *control : {static_cast<QWidget *>(positiveStatusButton.data()), static_cast<QWidget *>(negativeStatusButton.data()),
                             static_cast<QWidget *>(moreOptionButton.data()), static_cast<QWidget *>(waitingView.data())})
        if (control)
            control->hide();
    for (QWidget *part : {static_cast<QWidget *>(waitingView.data()), static_cast<QWidget *>(waitingLabel.data()),
                          static_cast<QWidget *>(activityIndicator.data())})
        if (part)
            kit::View::setTranslation(part, {0, 0});
    kit::View::setAlpha(transLayer, 0);
    setTableBottom(finished ? kFinishedBottom : kSliderBottom);
}

void DetailController::stopStatusProgress()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    if (task && task->sliderOptionalField && task->sliderOptionalField->value == 1) {
        setTableBottom(kFinishedBottom);
        if (slider)
            slider->hide();
        return;
    }
    if (activityIndicator)
        activityIndicator->stopAnimating();
    QPointer<DetailController> self(this);
    kit::animate(1.0, [self] {
        if (!self)
            return;
        kit::View::setTranslation(self->waitingView, {0, 0});
        kit::View::setTranslation(self->positiveStatusButton, {0, double(kit::View::frame(self->positiveStatusButton).height())});
    });
}

} // namespace drovel
