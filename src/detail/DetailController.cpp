// The detail screen's shell: its view, the sheet and how it moves, the direction button, the
// keyboard, the image section's refresh, closing, and the end of an expired session.
#include "detail/DetailController.h"

#include "attachments/GetImageFromPicker.h"
#include "attachments/ImageTableCell.h"
#include "widgets/CustomSlider.h"
#include "detail/DetailModel.h"
#include "widgets/InvoiceModel.h"
#include "detail/JobDetailView.h"
#include "detail/Logging.h"
#include "detail/StatusModel.h"
#include "model/TaskDataModel.h"
#include "net/RequestRegistry.h"
#include "state/Singleton.h"
#include "widgets/SignOutAlert.h"
#include "store/OfflineDataModel.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/PickedDocument.h"
#include "widgets/HamburgerButton.h"
#include "widgets/CopyableLabel.h"
#include "util/DefaultsKeys.h"
#include "widgets/ErrorView.h"
#include "widgets/ScreenNavigationBar.h"
#include "widgets/SheetDrag.h"

#include "kit/chat/ChatKit.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScrollBar>
#include <QTransform>
#include <cmath>

namespace drovel {

using namespace constants;
using colors::themeColor;

namespace {
constexpr double kSheetSpring = 0.8;
// The direction button stays disabled this long after a tap, however long the opening of
// directions takes.
constexpr double kDirectionDebounce = 0.5;
// A short wait between raising the table's bottom and scrolling to the edited field, so the scroll
// runs against the shortened table.
constexpr double kFieldScrollDelay = 0.01;
constexpr double kDismissDuration = 0.1;
// Added to the keyboard's height for the table's bottom: a keyboard 300 high sets the bottom to
// 340.
constexpr double kKeyboardGap = 40;

double screenHeight() { return screenBounds().height(); }

// The open or lowered state is kept as the dynamic property "turned" on the button, true for an
// open sheet. A missing sheet or button is passed over.
void turnSlideButton(JobDetailView *sheet, bool expanded)
{
    if (sheet && sheet->slideButton)
        sheet->slideButton->setProperty("turned", expanded);
}
} // namespace

const QStringList DetailController::allowedExtensions{
    QStringLiteral("txt"), QStringLiteral("pdf"), QStringLiteral("doc"),  QStringLiteral("xls"), QStringLiteral("ppt"),
    QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("pptx")};

// The task is not read yet, so the geometry is asked for an unfinished task on a phone.
// minimizeOrigin and signatureDetailViewOrigin are placeholders until viewDidLoad sets them again;
// the drag threshold is const and can stay, as it depends on the width alone. offlineModel is
// declared before uploads in the class, and so is ready when uploads is made from it.
DetailController::DetailController(QObject *parent)
    : kit::ViewController(parent), offlineModel(OfflineDataModel::make()),
      getImagePicker(new GetImageFromPicker(this)),
      maxTranslatingPointToMinimize(sheetGeometry(screenBounds().size(), false, false).maxTranslatingPointToMinimize),
      minimizeOrigin(sheetGeometry(screenBounds().size(), false, false).initialMinimizeOrigin),
      signatureDetailViewOrigin(screenHeight()),
      allowedUTIs(PickedDocument::documentTypes()),
      statusControls(std::make_unique<StatusControls>(
          StatusControls::Screen{[this] { return isSliderTask(); }, [this](double bottom) { setTableBottom(bottom); },
                                 [this] { positiveAction(); }, [this](const QString &title) { negativeAction(title); }},
          this)),
      uploads(FieldUploads::make(this, this, offlineModel))
{
    // The home's map stays visible behind the sheet.
    setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
}

// A pure calculation on the screen's size, so it can be called before the view exists. The offsets
// it returns are translations down from the sheet's open place, the form moveDetailSheet takes.
DetailController::SheetGeometry DetailController::sheetGeometry(QSizeF screen, bool finishedTask, bool pad)
{
    const double w = screen.width();
    const double h = screen.height();
    // How much of the sheet stays up when minimised, as a share of the width: less for a finished
    // task, which has no controls to reach.
    const double f = finishedTask ? (pad ? 0.15625 : 0.13333333333333333) : (pad ? 0.2604166666666667 : 0.4);
    // For a 375 by 812 phone the threshold is 100 and the initial offset 812 - 288 = 524. The
    // minimised offset is 812 - 75 - 150 less the button height for an unfinished task, with 50 in
    // place of 150 for a finished one. Under a capture view the offset is 812 - 75 - 40 = 697.
    SheetGeometry g;
    g.maxTranslatingPointToMinimize = w * 0.26666666666666666;
    g.initialMinimizeOrigin = w * (h - 0.768 * w) / 375;
    g.minimizeOrigin = h - jobOrigin - defaultHeightOfButtons - w * f;
    g.signatureDetailViewOrigin = h - jobOrigin - 40;
    return g;
}

DetailController::~DetailController()
{
    // Drops the names recorded in m_observed first, then whatever else is registered for this
    // object. The chat registration made in viewDidLoad is undone here too, since it is not among
    // those names.
    removeObservers();
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
    kit::ChatKit::shared().unregisterDelegate(this);
}

kit::Storyboard DetailController::homeStoryboard() const { return kit::Storyboard(QStringLiteral("Home")); }

kit::ViewController *DetailController::sceneOrNone(const QString &identifier) const
{
    const kit::Storyboard home = homeStoryboard();
    return home.hasScene(identifier) ? home.instantiateViewController(identifier) : nullptr;
}

// With no selected task the screen counts as a slider task. A task that lacks the option, or holds
// a value other than 1, uses the buttons.
bool DetailController::isSliderTask() const
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    return !task || (task->sliderOptionalField && task->sliderOptionalField->value == 1);
}

bool DetailController::isFinished(const TaskPtr &task) { return task && TaskDataModel::isFinishedStatus(task->jobStatus); }

// Prefers the screen's own task over the session's selection, which serves only while currentTask
// is unset.
bool DetailController::isFinishedTask() const
{
    return isFinished(currentTask ? currentTask : Singleton::shared().selectedTaskDetails);
}

// True for any downward translation, so also while the sheet is parked off screen before its first
// appearance or lowered under a capture view.
bool DetailController::isSheetMinimised() const
{
    return jobDetailsView && kit::View::translation(jobDetailsView).y() > 0;
}

// ---- Life cycle ----

QWidget *DetailController::loadView()
{
    auto *root = new QWidget;
    root->setAttribute(Qt::WA_TranslucentBackground);
    root->resize(screenBounds().size().toSize());
    // The controls are built along with the root view, so they exist by the time viewDidLoad asks
    // for the status button hint.
    statusControls->build(root);
    return root;
}

void DetailController::viewDidLoad()
{
    // The order of this method matters. isFinishedTask reads currentTask, the direction button is
    // placed from minimizeOrigin, and the sheet is handed the model, so the task, the geometry and
    // the model must all be in place before setUpJobDetailView runs.
    currentTask = Singleton::shared().selectedTaskDetails;
    const SheetGeometry geometry = sheetGeometry(screenBounds().size(), isFinishedTask(), kit::Device::isPad());
    signatureDetailViewOrigin = geometry.signatureDetailViewOrigin;
    minimizeOrigin = geometry.minimizeOrigin;

    model = new DetailModel(this);
    model->notesDelegate = this;
    auto &state = Singleton::shared();
    if (state.statusModel) {
        state.statusModel->setDelegate(this, this);
        invoiceModel = new InvoiceModel(this);
        // The session's status model keeps this loader, so it holds a guarded pointer instead of
        // the screen. Once the invoice model is gone a call does nothing, and `done` is not
        // called.
        QPointer<InvoiceModel> invoices = invoiceModel;
        state.statusModel->invoiceLoader = [invoices](bool showLoader, std::function<void(const StatusModel::InvoiceResult &)> done) {
            if (invoices)
                invoices->getInvoiceHTML(showLoader, std::move(done));
        };
    }
    getImagePicker->visibleController = this;
    setUpNavigationBar();
    setUpJobDetailView();
    kit::ChatKit::shared().registerDelegate(this);
    // The hint needs both options on the task: the slider on (1) and hide-cancel off (0). A task
    // missing either one gets no hint.
    const TaskPtr &task = currentTask;
    if (task && task->sliderOptionalField && task->sliderOptionalField->value == 1 && task->hideCancelOptionalField
        && task->hideCancelOptionalField->value == 0)
        statusControls->showStatusButtonHint();
}

void DetailController::layoutContent()
{
    kit::ViewController::layoutContent();
    statusControls->layout();
}

void DetailController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    setUpStatusControls();
    // A translation of exactly screenHeight() marks the sheet as still parked by
    // setUpJobDetailView, so this slides it in on the first appearance and leaves it where it was
    // on later ones. The alpha is restored first because the parked sheet is fully transparent.
    if (!fromForceTouch && jobDetailsView && kit::View::translation(jobDetailsView).y() == screenHeight()) {
        kit::View::setAlpha(jobDetailsView, 1);
        moveDetailSheet(jobDetailsView, 0);
    }
    addObservers();
}

void DetailController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    removeObservers();
}

// Starts by removing what is registered, so a second appearance does not make the handlers run
// twice. A name observed here must also go into m_observed, or removeObservers will not find it.
void DetailController::addObservers()
{
    removeObservers();
    observeKeyboard();
    auto &centre = kit::NotificationCenter::defaultCenter();
    QPointer<DetailController> self(this);
    centre.addObserver(this, notificationName::reloadTaskTableForImageSection, [self](const kit::Notification &) {
        if (self)
            self->reloadImageSection();
    });
    centre.addObserver(this, notificationName::reloadDetailTable, [self](const kit::Notification &) {
        if (self)
            self->reloadDetailTable();
    });
    m_observed << notificationName::reloadTaskTableForImageSection << notificationName::reloadDetailTable;
}

// These handlers hold `this` directly, unlike the guarded ones in addObservers, so they have to be
// removed before the object goes. The destructor does that through the names recorded here.
void DetailController::observeKeyboard()
{
    stopObservingKeyboard();
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n.userInfo); },
                           [this](const kit::Notification &n) { keyboardWillHide(n.userInfo); });
    m_observed << kit::Keyboard::willShowNotification << kit::Keyboard::willHideNotification;
}

void DetailController::stopObservingKeyboard()
{
    kit::Keyboard::stopObserving(this);
    // Keeps m_observed in step with what is really registered. Without it, calling observeKeyboard
    // again would list the two names twice.
    for (const QString &name : {kit::Keyboard::willShowNotification, kit::Keyboard::willHideNotification})
        m_observed.removeAll(name);
}

void DetailController::removeObservers()
{
    auto &centre = kit::NotificationCenter::defaultCenter();
    // as_const keeps the loop from detaching the shared QList and copying it.
    for (const QString &name : std::as_const(m_observed))
        centre.removeObserver(this, name);
    m_observed.clear();
}

// ---- TaskDetailScreen ----

void DetailController::rebuildDetailTable()
{
    // The task is refreshed even when there is no model or sheet yet, so isFinishedTask answers
    // for the new selection. The sections are rebuilt before reloadData, which would otherwise
    // draw the new task with the old sections.
    currentTask = Singleton::shared().selectedTaskDetails;
    if (!model || !jobDetailsView)
        return;
    jobDetailsView->currentTask = currentTask;
    model->setUpSections();
    if (jobDetailsView->detailsTable)
        jobDetailsView->detailsTable->reloadData();
}

void DetailController::endEditing()
{
    if (jobDetailsView)
        jobDetailsView->endEditing();
}

void DetailController::checkAutoArrival()
{
    auto &state = Singleton::shared();
    // jobStatus is optional and is dereferenced below, so a task without a status is left out.
    if (state.statusModel && state.selectedTaskDetails && state.selectedTaskDetails->jobStatus)
        state.statusModel->checkAutoArrival(*state.selectedTaskDetails->jobStatus, state.selectedTaskDetails);
}

void DetailController::setNavigationBarAlpha(double alpha)
{
    if (navigation)
        kit::View::setAlpha(navigation, alpha);
}

// ---- The navigation bar ----

void DetailController::setUpNavigationBar()
{
    // Runs again on each reloadDetailTable, so what follows must bear repeating. When no bar could
    // be attached, the rest is skipped and jobId keeps its former value.
    if (!attachNavigationBar(navigation, view(), this))
        return;
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    jobId = task ? task->jobId : std::nullopt;
    pickupDeliveryRelationship = task ? std::optional<QString>(task->pickupDeliveryRelationship) : std::nullopt;
    if (navigation->titleLabel) {
        navigation->titleLabel->setText(jobId ? QString::number(*jobId) : QString());
        navigation->titleLabel->setAlignment(
            (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (navigation->backButton)
        navigation->backButton->hide();
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->show();
    navigation->setEditButtonTrailingConstraint(15);
    setupEditMenuItems(task ? task->related_job_type : std::nullopt);
    if (navigation->editButton) {
        // Drops the earlier connection first; otherwise one tap would run editAction once for each
        // time the bar was set up.
        navigation->editButton->disconnect(this);
        connect(navigation->editButton, &QPushButton::clicked, this, &DetailController::editAction);
    }
    // The bar comes out of here transparent. Whoever calls this has to raise the alpha afterwards,
    // as reloadDetailTable does.
    kit::View::setAlpha(navigation, 0);
    navigation->show();
    navigation->raise();
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->setShowsMenu(!navigation->hamburgerButton->showsMenu());
    applyNavigationBarStyle();
    layoutMenuDots();
}

// ---- The sheet ----

void DetailController::setUpJobDetailView()
{
    // The sheet is loaded and wired once; later calls just place it again. If the nib gives no
    // view the method ends here, and no direction button or pan is set up.
    if (!jobDetailsView) {
        jobDetailsView = kit::Nib::loadFirst<JobDetailView>(QStringLiteral("JobDetailView"));
        if (!jobDetailsView)
            return;
        jobDetailsView->audioDelegate = this;
        jobDetailsView->delegate = this;
        jobDetailsView->model = model;
        jobDetailsView->offlineModel = offlineModel.get();
        jobDetailsView->setParent(view());
        jobDetailsView->setUpTable();
    }
    // A phone keeps the margin of 5, so a 375 wide screen gets a sheet 365 wide; a pad uses 50 on
    // both sides and starts 50 lower. The height is chosen so that the bottom edge falls at the
    // screen height plus 20, less the bottom inset, wherever the top is.
    double y = navigationBarHeight() + 10;
    if (kit::Device::isPad()) {
        leftRightMargin = 50;
        y += 50;
    }
    kit::View::setFrame(jobDetailsView, QRect(int(leftRightMargin), int(y), int(screenWidth() - 2 * leftRightMargin),
                                              int(screenHeight() - y + 20 - bottomInset())));
    kit::View::setCornerRadius(jobDetailsView, 14);
    // Opened by force touch, the sheet stands open at once. Otherwise it is made transparent and
    // parked one screen height down, the exact place viewWillAppear looks for before sliding it
    // in.
    if (fromForceTouch) {
        turnSlideButton(jobDetailsView, true);
    } else {
        kit::View::setAlpha(jobDetailsView, 0);
        kit::View::setTranslation(jobDetailsView, {0, screenHeight()});
    }
    jobDetailsView->show();
    if (navigation)
        navigation->raise();
    setUpDirectionButton();
    if (!m_sheetPan)
        m_sheetPan = addSheetPan(jobDetailsView, this, [this](kit::PanGestureRecognizer &gesture) { valueChanged(gesture); });
    // The unique connection matters because this method can run again on the same sheet: two
    // connections would toggle it twice for one tap.
    connect(jobDetailsView->slideButton, &QPushButton::clicked, this, &DetailController::toggleDetailSheet,
            Qt::UniqueConnection);
}

void DetailController::setUpDirectionButton()
{
    // Made once and transparent; moveDetailSheet shows it when the sheet is lowered. The frame
    // below is worked out on each call, from minimizeOrigin.
    if (!directionButton) {
        directionButton = new QPushButton(view());
        kit::View::setAlpha(directionButton, 0);
        directionButton->setFlat(true);
        directionButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border-radius: 25px; }")
                                           .arg(themeColor().name()));
        directionButton->setIcon(QIcon(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("getDirectionsLarge")))));
        connect(directionButton, &QPushButton::clicked, this, &DetailController::directionAction);
        directionButton->show();
    }
    const bool pad = kit::Device::isPad();
    // The button is 50 wide, so it ends 25 from the right edge on a phone and 75 on a pad.
    const double x = screenWidth() - (pad ? 125 : 75);
    const double y = safeAreaTopInset() + minimizeOrigin + (pad ? 100 : 50);
    kit::View::setFrame(directionButton, QRect(int(x), int(y), 50, 50));
    directionButton->raise();
}

// The common road for opening and lowering the sheet: offset 0 opens it, any other value lowers it
// by that much. The model's list cell, the slide button and the direction button change along with
// the position, so moving the sheet by its translation alone would leave them behind.
void DetailController::moveDetailSheet(QWidget *sheetView, double offset)
{
    if (!sheetView)
        return;
    // The table goes back to its top before the move. A caller that wants another scroll position
    // must set it after this call, as restoreDetailScroll does.
    if (jobDetailsView && jobDetailsView->detailsTable)
        jobDetailsView->detailsTable->verticalScrollBar()->setValue(0);
    QPointer<DetailController> self(this);
    QPointer<QWidget> moved(sheetView);
    kit::animate(
        kSheetSpring, 0,
        [self, moved, offset] {
            if (!self || !moved)
                return;
            JobDetailView *sheet = self->jobDetailsView;
            if (offset != 0) {
                if (self->model) {
                    // The flag is set before reloadData, since the reload is what brings it into
                    // the table.
                    self->model->showListCell = true;
                    if (sheet && sheet->detailsTable)
                        sheet->detailsTable->reloadData();
                }
                kit::View::setTranslation(moved, {0, offset});
                turnSlideButton(sheet, false);
                // At a full screen height the sheet is out of sight altogether, so the path
                // closure is not called and the direction button stays as it was.
                if (sheet && kit::View::translation(sheet).y() != screenHeight()) {
                    if (self->drawPathClosuer)
                        self->drawPathClosuer(QStringLiteral("DrawPath"));
                    // No directions for a finished task, nor while a signature or audio view takes
                    // the space the lowered sheet has freed.
                    if (!self->isFinishedTask() && !self->signatureView && !self->audioView && self->directionButton)
                        kit::View::setAlpha(self->directionButton, 1);
                }
                return;
            }
            for (QLabel *dot : {self->firstMenuImage.data(), self->secondMenuImage.data(), self->thirdMenuImage.data()})
                if (dot)
                    dot->show();
            if (self->model) {
                self->model->showListCell = false;
                if (sheet && sheet->detailsTable)
                    sheet->detailsTable->reloadData();
            }
            if (self->directionButton)
                kit::View::setAlpha(self->directionButton, 0);
            kit::View::setTranslation(moved, {0, 0});
            turnSlideButton(sheet, true);
        },
        [self, moved, offset](bool) {
            // The table's scroll bar works only with the sheet open; on a lowered sheet it is
            // disabled. This waits for the end of the animation.
            if (self && moved && moved == self->jobDetailsView && self->jobDetailsView->detailsTable)
                self->jobDetailsView->detailsTable->verticalScrollBar()->setEnabled(offset == 0);
        });
}

void DetailController::valueChanged(kit::PanGestureRecognizer &gesture)
{
    JobDetailView *sheet = jobDetailsView;
    if (!sheet || !sheet->detailsTable || !sheet->parentWidget())
        return;
    // The travel is worked out before the scroll check, so the gesture's steps are still followed
    // while the table is scrolled. The sheet itself moves only when the table is at its top; until
    // then the drag belongs to the table.
    const double t = sheetPanTravel(sheet, gesture, m_panStart);
    if (sheet->detailsTable->verticalScrollBar()->value() != 0)
        return;
    stepSheetPan(sheet, gesture.state(), t, panUpward,
                 {minimizeOrigin, maxTranslatingPointToMinimize, directionButton,
                  [this, sheet] {
                      if (model)
                          model->showListCell = false;
                      sheet->detailsTable->reloadData();
                  },
                  [this, sheet](double place) { moveDetailSheet(sheet, place); }});
    // panUpward is optional and compared with true, so a pan whose way was not fixed does not
    // count as upward. An upward drag ending over a signature view closes that view.
    if (gesture.state() == kit::GestureRecognizer::State::ended && panUpward == true && signatureView)
        restoreDetailScroll();
}

void DetailController::toggleDetailSheet()
{
    if (!jobDetailsView)
        return;
    // Any lowered position counts as minimised, so under a capture view the button opens the sheet
    // and first has the capture view put away.
    if (kit::View::translation(jobDetailsView).y() > 0) {
        if (signatureView || audioView)
            restoreDetailScroll();
        if (directionButton)
            kit::View::setAlpha(directionButton, 0);
        moveDetailSheet(jobDetailsView, 0);
        return;
    }
    moveDetailSheet(jobDetailsView, minimizeOrigin);
}

void DetailController::moveSheetForTaskEditing()
{
    moveDetailSheet(jobDetailsView, minimizeOrigin);
    // Pushes the title a full screen width aside for the editing, out of sight.
    if (navigation && navigation->titleLabel)
        kit::View::setTranslation(navigation->titleLabel, {screenWidth(), 0});
}

void DetailController::moveSheetForCaptureView()
{
    for (QLabel *dot : {firstMenuImage.data(), secondMenuImage.data(), thirdMenuImage.data()})
        if (dot)
            dot->hide();
    if (directionButton)
        kit::View::setAlpha(directionButton, 0);
    QPointer<DetailController> self(this);
    kit::animate(0.5, [self] {
        if (self)
            self->revealCaptureView();
    });
    // Without a key window the sheet stays put, though the capture view's animation has already
    // been started.
    if (!kit::Window::keyWindow())
        return;
    // restoreDetailScroll repeats this sum and compares it exactly with the sheet's translation,
    // so the two must change together. With an origin of 697 and a bottom inset of 34 the offset
    // is 663, or 613 on a pad.
    double offset = signatureDetailViewOrigin - bottomInset();
    if (kit::Device::isPad())
        offset -= 50;
    moveDetailSheet(jobDetailsView, offset);
}

void DetailController::restoreDetailScroll()
{
    if (!jobDetailsView || !jobDetailsView->detailsTable)
        return;
    jobDetailsView->detailsTable->reloadData();
    double lowered = signatureDetailViewOrigin - bottomInset();
    if (kit::Device::isPad())
        lowered -= 50;
    // Opens the sheet only if it still rests at the capture offset; one that was dragged elsewhere
    // is left there. This has to come before the scroll position is restored, because
    // moveDetailSheet sends the table to its top.
    if (kit::View::translation(jobDetailsView).y() == lowered)
        moveDetailSheet(jobDetailsView, 0);
    jobDetailsView->detailsTable->verticalScrollBar()->setValue(lastContentOffset.y());
    QPointer<DetailController> self(this);
    kit::animate(
        0.5, [self] {
            if (self)
                self->concealCaptureView();
        },
        [self](bool) {
            if (!self)
                return;
            // The view is deleted after the concealing animation, not during it. Clearing the
            // pointer at once matters too, because moveDetailSheet reads it to decide on the
            // direction button. One call removes one view, the signature first.
            if (self->signatureView) {
                self->signatureView->deleteLater();
                self->signatureView = nullptr;
            } else if (self->audioView) {
                self->audioView->deleteLater();
                self->audioView = nullptr;
            }
        });
}

void DetailController::dismissDetail()
{
    QPointer<DetailController> self(this);
    kit::animate(
        kDismissDuration,
        [self] {
            if (!self)
                return;
            if (self->clearForceTouch)
                self->clearForceTouch();
            if (self->jobDetailsView)
                kit::View::setTranslation(self->jobDetailsView, {0, double(self->view()->height())});
        },
        [self](bool) {
            if (!self)
                return;
            // Copied out because the screen may be gone by the time the dismissal completes. The
            // filterData notification is posted with or without a callback.
            const auto callback = self->callback;
            self->dismissItself(false, [callback] {
                if (callback)
                    callback(QStringLiteral("Hi"));
                kit::NotificationCenter::defaultCenter().post(notificationName::filterData);
            });
        });
}

void DetailController::openTaxiController()
{
    // Presented over the home the detail has no stack of its own, and the home's is not its to use.
    kit::NavigationController *nav = navigationController();
    if (!nav)
        return;
    if (kit::ViewController *ride = sceneOrNone(QStringLiteral("TaxiController")))
        nav->pushViewController(ride, true);
}

// ---- The direction button ----

void DetailController::directionAction()
{
    // The flag also stops calls that do not come through the button, which disabling alone would
    // not. The timer clears both.
    if (m_directionBusy)
        return;
    m_directionBusy = true;
    if (directionButton)
        directionButton->setEnabled(false);
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(kDirectionDebounce, [self] {
        if (self)
            self->enableDirectionButton();
    });
    if (model)
        model->tappedOnMapNavigation();
}

void DetailController::enableDirectionButton()
{
    m_directionBusy = false;
    if (directionButton)
        directionButton->setEnabled(true);
}

// ---- Reloads ----

void DetailController::reloadImageSection()
{
    QPointer<DetailController> self(this);
    // Handed to the main queue, so the view and the model are checked when the block runs, not
    // when the notification arrives.
    kit::Dispatch::main([self] {
        if (!self || !self->model || !self->jobDetailsView || !self->jobDetailsView->detailsTable)
            return;
        kit::Animation::performWithoutAnimation([&] {
            kit::TableView *table = self->jobDetailsView->detailsTable;
            const qsizetype section = self->model->sections.indexOf(DETAIL_SECTION::image);
            // indexOf gives -1 when the task has no image section. The upper bound covers a model
            // that already has the section while the table has not been reloaded.
            if (section >= 0 && section < table->numberOfSections()) {
                if (auto *cell = qobject_cast<ImageTableCell *>(table->cellForRow({int(section), 0}))) {
                    cell->isFromSignUp = false;
                    cell->imageCollectionView->reloadData();
                    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
                    const qsizetype count = task && task->addedImagesArray ? task->addedImagesArray->size() : 0;
                    // With no images left the whole section is reloaded; otherwise the newest
                    // image is brought into view, item 2 out of three.
                    if (count == 0)
                        table->reloadSections({int(section)});
                    else
                        cell->imageCollectionView->scrollToItem({0, int(count - 1)}, kit::ItemListView::ScrollPosition::bottom);
                } else if (table->numberOfRows(int(section)) == 0) {
                    // The image section has no row yet, so there is no cell to refresh and the
                    // table must ask for its rows again. If the row exists but has no image cell
                    // at the moment, nothing is done.
                    table->reloadData();
                }
            }
        });
    });
}

void DetailController::reloadDetailTable()
{
    setUpNavigationBar();
    // Must follow setUpNavigationBar, which leaves the bar transparent. The table's own reload
    // happens inside moveDetailSheet at the end.
    setNavigationBarAlpha(1);
    setUpStatusControls();
    if (directionButton)
        kit::View::setAlpha(directionButton, 0);
    moveDetailSheet(jobDetailsView, 0);
}

// ---- Closing ----

void DetailController::closeDetailScreen()
{
    // A finished task closes at once, without asking about requests still running and without the
    // stopAudio notification.
    if (isFinishedTask()) {
        dismissDetail();
        return;
    }
    // Counted now and passed by value, so the question rests on what was running when closing was
    // asked for.
    const int running = RequestRegistry::shared().runningCount();
    QPointer<DetailController> self(this);
    kit::Dispatch::main([self, running] {
        if (self)
            self->confirmCloseWhileUploading(running);
    });
}

void DetailController::confirmCloseWhileUploading(int runningCount)
{
    // Audio is told to stop before the question is put, so it stops even if the agent then answers
    // no and stays. A no leaves the uploads running.
    kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio);
    if (runningCount <= 0) {
        dismissDetail();
        return;
    }
    auto *alert = new kit::AlertController(QString(), uploadInProgressText());
    QPointer<DetailController> self(this);
    alert->addAction(kit::AlertAction(yesText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->cancelUploadsAndClose();
    }));
    alert->addAction(kit::AlertAction(noText(), kit::AlertAction::Style::cancel));
    present(alert, true);
}

void DetailController::cancelUploadsAndClose()
{
    // Location uploads are spared: the route keeps its points.
    Singleton::shared().cancelRunningRequests();
    kit::NotificationCenter::defaultCenter().post(notificationName::pushNotification, {}, this);
    dismissDetail();
}

// ---- The keyboard ----

void DetailController::keyboardWillShow(const QVariantMap &info)
{
    // With no field being edited in the table, the keyboard is not the table's concern: neither
    // the stored sizes nor the bottom change.
    if (!jobDetailsView || !jobDetailsView->currentIndexPath)
        return;
    const QRectF frame = info.value(kit::Keyboard::frameEndKey).toRectF();
    keyboardSize = frame.size();
    Singleton::shared().keyboardSize = frame.size();
    setTableBottom(frame.height() + kKeyboardGap);
    QPointer<DetailController> self(this);
    kit::Dispatch::mainAfter(kFieldScrollDelay, [self] {
        if (self)
            self->scrollToCurrentField();
    });
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(false);
}

void DetailController::scrollToCurrentField()
{
    if (!jobDetailsView || !jobDetailsView->currentIndexPath || !model || !jobDetailsView->detailsTable)
        return;
    const kit::IndexPath path = *jobDetailsView->currentIndexPath;
    kit::TableView *table = jobDetailsView->detailsTable;
    // The last section is not scrolled to: with six sections, a field in section 5 stays where it
    // is. The other checks cover a table that was reloaded during the delay and no longer has the
    // row.
    if (model->sections.size() == path.section + 1 || path.section >= table->numberOfSections()
        || path.row >= table->numberOfRows(path.section))
        return;
    table->scrollToRow(path, kit::ItemListView::ScrollPosition::middle);
}

void DetailController::keyboardWillHide(const QVariantMap &info)
{
    const double duration = info.contains(kit::Keyboard::durationKey) ? info.value(kit::Keyboard::durationKey).toDouble() : 0.3;
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    // Picks the bottom that goes with the controls under the sheet: defaultBottomConstraint when
    // the slider option holds a value other than 1, the slider's bottom otherwise, which includes
    // having no task.
    const bool usesButtons = task && task->sliderOptionalField && task->sliderOptionalField->value
                             && *task->sliderOptionalField->value != 1;
    keyboardSize = {0, 0};
    Singleton::shared().keyboardSize = {0, 0};
    QPointer<DetailController> self(this);
    const double bottom = usesButtons ? defaultBottomConstraint : StatusControls::sliderBottom;
    kit::animate(duration, [self, bottom] {
        if (self)
            self->setTableBottom(bottom);
    });
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(true);
}

void DetailController::setTableBottom(double bottom)
{
    if (!jobDetailsView)
        return;
    // The value is only stored here; layoutTable is what applies it. The status controls reach
    // this method too, through the function given to them in the constructor.
    jobDetailsView->bottomConstraintOfDetailTable = bottom;
    jobDetailsView->layoutTable();
}

// ---- An expired session ----

void DetailController::showSessionExpiredAlert(const QString &message)
{
    presentSignOutAlert(this, message, [self = QPointer<DetailController>(this)] {
        if (self)
            self->removeObservers();
    });
}

// ---- Chat ----

void DetailController::peerChatUnreadCountChanged(const QString &, int count)
{
    // A count of -1 is dropped and not passed on as a number, while 0 goes through.
    if (count != -1 && model && model->getPeerToPeerChatUnreadCount)
        model->getPeerToPeerChatUnreadCount(count);
}

} // namespace drovel
