// The status controls at the bottom of the detail: buttons with their fan and waiting view, or the
// swipe slider, and the screen's answers to the status workflow.
#include "detail/DetailController.h"

#include "detail/ChangeStatusViewController.h"
#include "detail/CustomSlider.h"
#include "detail/DetailModel.h"
#include "detail/InvoiceModel.h"
#include "detail/JobDetailView.h"
#include "detail/JobStatus.h"
#include "detail/StatusModel.h"
#include "model/TaskDataModel.h"
#include "net/IJReachability.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTransform>

namespace drovel {

using namespace constants;
using colors::themeColor;

namespace {
constexpr double kFanSpring = 0.8;
constexpr double kWaitingSpring = 1.0;
constexpr double kHintDelay = 0.1;
constexpr double kHintHide = 2.5;
constexpr int kHintShows = 10;
constexpr double kSliderBottom = 90;
const QString hintCountKey = QStringLiteral("buttonCountOnTaskDetailToShow");

double screenHeight() { return screenBounds().height(); }

double waitingBottom() { return screenWidth() * 0.18666666666666668; }

QFont statusFont() { return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), scaledToScreenWidth(16)); }

void styleButton(QPushButton *button, const QColor &background, const QColor &text)
{
    if (!button)
        return;
    button->setFont(statusFont());
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; }")
                              .arg(background.name(), text.name()));
}

} // namespace

// ---- Building ----

void DetailController::buildStatusControls(QWidget *root)
{
    transLayer = new QWidget(root);
    kit::View::setBackgroundColor(transLayer, QColor(0, 0, 0, 102));
    negativeStatusButton = new QPushButton(root);
    positiveStatusButton = new QPushButton(root);
    moreOptionButton = new QPushButton(root);
    // The arrow points up: the fan opens above.
    kit::View::setTemplateImage(moreOptionButton,
                                Singleton::shared().imageFromBundle(QStringLiteral("rightArrowOption")).transformed(QTransform().rotate(-90)),
                                themeColor());
    moreOptionButton->setStyleSheet(QStringLiteral("QPushButton { background-color: white; border: none; }"));
    waitingView = new QWidget(root);
    kit::View::setBackgroundColor(waitingView, Qt::white);
    waitingLabel = new QLabel(waitingView);
    waitingLabel->setAlignment(Qt::AlignCenter);
    waitingView->hide();
    QPointer<DetailController> self(this);
    connect(positiveStatusButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->positiveAction();
    });
    connect(negativeStatusButton, &QPushButton::clicked, this, [self] {
        if (self && self->negativeStatusButton)
            self->negativeAction(self->negativeStatusButton->text());
    });
    connect(moreOptionButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->moreOptionAction();
    });
    layoutStatusControls();
}

// Closed, the negative button and the waiting view wait under the bottom edge; the fan lifts the
// buttons by one button height.
void DetailController::layoutStatusControls()
{
    if (!isViewLoaded() || !positiveStatusButton)
        return;
    const int w = view()->width();
    const int h = view()->height();
    const int b = int(defaultHeightOfButtons);
    const int top = h - b - int(bottomInset());
    kit::View::setFrame(transLayer, QRect(0, 0, w, h));
    kit::View::setFrame(positiveStatusButton, QRect(0, top, w - b, b + int(bottomInset())));
    kit::View::setFrame(moreOptionButton, QRect(w - b, top, b, b + int(bottomInset())));
    // Under the bottom edge: one button height up shows exactly the button.
    kit::View::setFrame(negativeStatusButton, QRect(0, h, w, b + int(bottomInset())));
    kit::View::setFrame(waitingView, QRect(0, h, w, b + int(bottomInset())));
    waitingLabel->setGeometry(0, 0, w, b);
}

void DetailController::showTaskControls()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task && task->vertical == 1) {
        if (task->customFieldArray && !task->customFieldArray->isEmpty())
            openTaxiController();
        else
            ActivityIndicator::hide();
        return;
    }
    setUpStatusControls();
}

void DetailController::setUpStatusControls()
{
    if (!isViewLoaded())
        return;
    if (isSliderTask()) {
        setUpSlider();
        return;
    }
    for (QWidget *control : {static_cast<QWidget *>(transLayer.data()), static_cast<QWidget *>(positiveStatusButton.data()),
                             static_cast<QWidget *>(negativeStatusButton.data()), static_cast<QWidget *>(moreOptionButton.data()),
                             static_cast<QWidget *>(waitingView.data()), static_cast<QWidget *>(waitingLabel.data())})
        if (control)
            control->raise();
    styleButton(positiveStatusButton, themeColor(), Qt::white);
    styleButton(negativeStatusButton, Qt::white, Qt::black);
    waitingLabel->setText(pleaseWaitText());
    QFont font = statusFont();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    waitingLabel->setFont(font);
    kit::View::setTextColor(waitingLabel, Qt::black);
    if (!activityIndicator) {
        activityIndicator = new kit::ActivityIndicatorView(waitingView, Qt::black, 30);
        activityIndicator->setHidesWhenStopped(true);
    }
    if (auto &statusModel = Singleton::shared().statusModel)
        statusModel->updateStatusView();
    if (jobDetailsView && jobDetailsView->detailsTable)
        jobDetailsView->detailsTable->reloadData();
}

void DetailController::setUpSlider()
{
    for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
        if (button)
            button->hide();
    const auto reloadQuietly = [this] {
        if (auto &statusModel = Singleton::shared().statusModel)
            statusModel->updateStatusView();
        const bool animations = kit::Animation::enabled();
        kit::Animation::setEnabled(false);
        if (jobDetailsView && jobDetailsView->detailsTable)
            jobDetailsView->detailsTable->reloadData();
        kit::Animation::setEnabled(animations);
    };
    if (slider) {
        reloadQuietly();
        return;
    }
    slider = kit::Nib::loadFirst<CustomSlider>(QStringLiteral("CustomSlider"));
    if (!slider)
        return;
    kit::View::setFrame(slider, QRect(0, int(screenHeight() - sliderHeight - bottomInset()), int(screenWidth()), int(sliderHeight)));
    slider->delegate = this;
    const auto agent = Singleton::shared().fleetDetails.load();
    if ((agent && !agent->isDefaultSorted) || Singleton::shared().isSelectedTaskNextInGroup()) {
        m_sliderFloor = new QWidget(view());
        kit::View::setBackgroundColor(m_sliderFloor, Qt::black);
        kit::View::setFrame(m_sliderFloor, QRect(0, int(screenHeight() - bottomInset()), int(screenWidth()), int(sliderHeight)));
        m_sliderFloor->show();
    } else {
        slider->showIncompleteTaskAlert();
    }
    slider->setParent(view());
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        slider->setLayoutDirection(Qt::LeftToRight);
    slider->show();
    slider->raise();
    slider->setUpShimmer();
    kit::View::setShadow(slider, {QColor(0, 0, 0, 128), QPointF(2, -3), 0.7, 3});
    reloadQuietly();
}

void DetailController::showStatusButtonHint()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    if (!task || !task->jobStatus)
        return;
    const qint64 status = *task->jobStatus;
    if (status != 0 && status != 1 && status != 4 && status != 7)
        return;
    auto &defaults = kit::UserDefaults::standard();
    const qint64 shown = defaults.integer(hintCountKey);
    if (shown > kHintShows)
        return;
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(kHintDelay, [self] {
        if (!self)
            return;
        kit::animate(kFanSpring, [self] {
            if (self)
                self->toggleMoreOptions();
        });
        kit::Dispatch::mainAfter(kHintHide, [self] {
            if (self)
                self->hideTransLayer();
        });
    });
    defaults.setInteger(hintCountKey, shown + 1);
}

// ---- The fan ----

void DetailController::moreOptionAction()
{
    QPointer<DetailController> self(this);
    kit::animate(kFanSpring, [self] {
        if (self)
            self->toggleMoreOptions();
    });
}

void DetailController::hideTransLayer()
{
    if (!transLayer || kit::View::alpha(transLayer) != 1)
        return;
    moreOptionAction();
}

void DetailController::toggleMoreOptions()
{
    if (!transLayer)
        return;
    const bool open = kit::View::alpha(transLayer) == 1;
    const double lift = open ? 0 : -kit::View::frame(positiveStatusButton).height();
    kit::View::setAlpha(transLayer, open ? 0 : 1);
    for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
        if (button)
            kit::View::setTranslation(button, {0, open ? 0 : lift});
}

// ---- A change ----

void DetailController::positiveAction()
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    if (!task)
        return;
    if (state.isOTPRequiredForNextStatus(*task)) {
        presentTaskOTP(task);
        return;
    }
    const auto agent = state.fleetDetails.load();
    // Two absent ids count as the same agent.
    const bool ownTask = agent ? task->userId == agent->userId : !task->userId;
    if (task->barCodeVerified == 0 && task->verifyBarecodeAtDelivery == 1
        && !(task->barcode && task->barcode->isEmpty()) && ownTask && state.needsBarcodeVerification(*task)) {
        openDeliveryScanner();
        return;
    }
    validateStatusAction();
}

void DetailController::negativeAction(const QString &title)
{
    auto &statusModel = Singleton::shared().statusModel;
    if (statusModel && statusModel->negativeAction(title))
        return;
    afterNegativeRefused();
}

void DetailController::sliderNegative()
{
    auto &state = Singleton::shared();
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled) {
        state.showLocationWarningAlert();
        return;
    }
    if (!state.statusModel || !state.statusModel->rejectTitle)
        return;
    if (state.statusModel->negativeAction(*state.statusModel->rejectTitle))
        return;
    afterNegativeRefused();
}

void DetailController::afterNegativeRefused()
{
    hideWaitingView();
    if (isSheetMinimised()) {
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        moveDetailSheet(jobDetailsView, 0);
    }
}

void DetailController::checkPickupBeforeStatusChange()
{
    auto &state = Singleton::shared();
    const TaskPtr task = state.selectedTaskDetails;
    const auto agent = state.fleetDetails.load();
    if (task && (!agent || agent->isDefaultSorted) && task->isRouted == 0 && task->jobType == 1 && isAnyRemainingPickup
        && pickupDeliveryRelationship) {
        const QList<TaskPtr> open = state.allUnsuccessfulJob.value(0).value(*pickupDeliveryRelationship);
        if (!open.isEmpty() && open.first() && open.first()->jobId) {
            if (state.statusModel)
                state.statusModel->confirmPickupIncomplete(*open.first()->jobId);
            return;
        }
    }
    showWaitingView();
    if (state.statusModel)
        state.statusModel->positiveAction();
}

// ---- Waiting ----

void DetailController::showWaitingView()
{
    if (!Singleton::shared().selectedTaskDetails)
        return;
    if (isSliderTask()) {
        if (!slider)
            return;
        const bool right = slider->direction == PAN_GESTURE_DIRECTION::right;
        if (slider->centerLabel)
            slider->centerLabel->setText(right ? slider->loadingText.value_or(QString()) : cancellingText());
        return;
    }
    setTableBottom(waitingBottom());
    waitingView->show();
    kit::View::setShadow(waitingView, {QColor(0, 0, 0, 128), QPointF(2, -3), 0.7, 3});
    if (activityIndicator) {
        const QRect label = kit::View::frame(waitingLabel);
        activityIndicator->setGeometry(label.x() + label.width() / 2 + waitingLabel->sizeHint().width() / 2 + 10, 0, 40, 60);
        activityIndicator->raise();
        activityIndicator->startAnimating();
    }
    QPointer<DetailController> self(this);
    kit::animate(kWaitingSpring, [self] {
        if (self)
            self->animateWaitingViewIn();
    });
}

void DetailController::animateWaitingViewIn()
{
    const double lift = kit::View::frame(positiveStatusButton).height();
    kit::View::setAlpha(transLayer, 1);
    kit::View::setTranslation(waitingView, {0, -lift});
    kit::View::setTranslation(positiveStatusButton, {0, lift});
}

void DetailController::hideWaitingView()
{
    if (isSliderTask()) {
        if (slider)
            slider->resetSlider();
        setTableBottom(kSliderBottom);
        return;
    }
    if (!activityIndicator && waitingView) {
        activityIndicator = new kit::ActivityIndicatorView(waitingView, Qt::black, 30);
        activityIndicator->setHidesWhenStopped(true);
    }
    if (activityIndicator)
        activityIndicator->stopAnimating();
    setTableBottom(waitingBottom());
    QPointer<DetailController> self(this);
    kit::animate(kWaitingSpring, [self] {
        if (self)
            self->restoreStatusButtons();
    });
}

void DetailController::restoreStatusButtons()
{
    if (!waitingView)
        return;
    waitingView->hide();
    for (QWidget *part : {static_cast<QWidget *>(waitingView.data()), static_cast<QWidget *>(waitingLabel.data()),
                          static_cast<QWidget *>(activityIndicator.data())})
        if (part)
            kit::View::setTranslation(part, {0, 0});
    const auto &statusModel = Singleton::shared().statusModel;
    const std::optional<int> layout = statusModel ? statusModel->viewShowStatus : std::nullopt;
    const auto buttonsAtRest = [this] {
        kit::View::setAlpha(transLayer, 0);
        for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
            if (button)
                kit::View::setTranslation(button, {0, 0});
    };
    if (layout == 1 || layout == 3) {
        buttonsAtRest();
        moreOptionButton->hide();
    } else if (layout == 2) {
        moreOptionButton->show();
        buttonsAtRest();
    } else if (layout == 4) {
        kit::View::setAlpha(transLayer, 0);
        kit::View::setTranslation(positiveStatusButton, {0, double(kit::View::frame(positiveStatusButton).height())});
    }
}

// ---- Alerts of the workflow ----

void DetailController::askOpenPickupTask(const QString &message, qint64 pickupJobId)
{
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<DetailController> self(this);
    alert->addAction(kit::AlertAction(okButtonText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->refreshStatusButtons();
    }));
    alert->addAction(kit::AlertAction(goToPickupText(), kit::AlertAction::Style::normal, [pickupJobId](const kit::AlertAction &) {
        if (auto &statusModel = Singleton::shared().statusModel)
            statusModel->openPickupTask(pickupJobId);
    }));
    present(alert, true);
}

void DetailController::showStatusSyncAlert(qint64 status, const QString &reason, const QString &message)
{
    auto *alert = new kit::AlertController(errorText(), message.isEmpty() ? syncFailedMessageText() : message);
    alert->addAction(kit::AlertAction(tryAgainText(), kit::AlertAction::Style::normal, [status, reason](const kit::AlertAction &) {
        kit::Dispatch::main([status, reason] {
            if (auto &statusModel = Singleton::shared().statusModel)
                statusModel->retryStatusSync(status, reason);
        });
    }));
    alert->addAction(kit::AlertAction(continueWithOfflineText(), kit::AlertAction::Style::normal, [status, reason](const kit::AlertAction &) {
        kit::Dispatch::main([status, reason] {
            if (auto &statusModel = Singleton::shared().statusModel)
                statusModel->applyStatusOffline(status, reason);
        });
    }));
    present(alert, true);
}

void DetailController::runRefreshHandle()
{
    if (refreshHandleCallBack)
        refreshHandleCallBack();
}

} // namespace drovel
