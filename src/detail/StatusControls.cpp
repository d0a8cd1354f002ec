/*
 * Runs the controls at the bottom of the task screen that change a task's status, either as a fan
 * of buttons or as a slider. build creates the button widgets and has to come before setUp, which
 * styles them or loads the slider; refreshStatusButtons then fits the controls to a task, using
 * the agent's settings and the status model held in Singleton. While a change is being sent,
 * showWaitingView replaces the buttons and hideWaitingView brings them back. Movement is done by
 * translations over the frames set in layout, so a zero translation is the resting place. Whether
 * the fan is open is stored only as the alpha of transLayer: 1 is open.
 */
#include "detail/StatusControls.h"

#include "detail/StatusModel.h"
#include "model/TaskDataModel.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Texts.h"
#include "widgets/CustomSlider.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QGuiApplication>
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
constexpr double kStatusTextPause = 1.0;
constexpr double kFinishedBottom = 20;
constexpr int kStripHeight = 70;
constexpr int kStripTag = 200;
constexpr int kStripLabelTag = 201;
const QString hintCountKey = QStringLiteral("buttonCountOnTaskDetailToShow");
const QColor stripColor(214, 78, 71);
const QColor negativeStatusColor(229, 57, 53);
const QColor positiveSliderColor(44, 159, 44);

double screenHeight() { return screenBounds().height(); }

// Grows with the screen width: 375 gives 70 and 750 gives 140.
double waitingBottom() { return screenWidth() * 0.18666666666666668; }

QFont statusFont() { return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), scaledToScreenWidth(16)); }

// The text colour is part of the style sheet, so both colours must be passed each time; a missing
// button is skipped.
void styleButton(QPushButton *button, const QColor &background, const QColor &text)
{
    if (!button)
        return;
    button->setFont(statusFont());
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; }")
                              .arg(background.name(), text.name()));
}

bool isFinished(const TaskPtr &task) { return task && TaskDataModel::isFinishedStatus(task->jobStatus); }

// The agent's list must be worked in order: without settings, or when they say so.
bool orderEnforced()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return !agent || agent->isDefaultSorted;
}

} // namespace

double StatusControls::bottomInset()
{
    // Without a key window the inset counts as 0. It is asked for at each use, so a layout done
    // before the window exists has to be repeated to take the inset in.
    kit::Window *window = kit::Window::keyWindow();
    return window ? window->safeAreaInsets().bottom() : 0;
}

// The callbacks in screen are called without a test for empty, so the owner has to fill them in.
// The slider delegate is only kept here and handed on once setUpSlider has loaded the slider.
StatusControls::StatusControls(Screen screen, CustomSliderDelegate *sliderDelegate)
    : m_screen(std::move(screen)), m_sliderDelegate(sliderDelegate)
{
}

// ---- Building ----

void StatusControls::build(QWidget *root)
{
    // Kept because the slider, its floor and the strip are created later and need the same parent.
    m_root = root;
    // Siblings stack in the order they are made, so the layer comes first to lie under the
    // buttons.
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
    // The callbacks hold a weak pointer, as the tap recognizer hangs on the layer and not on this
    // object.
    QPointer<StatusControls> self(this);
    connect(positiveStatusButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->m_screen.positiveAction();
    });
    // The screen gets the button's current text, which refreshStatusButtons changes with the
    // status, so the action is told by its title.
    connect(negativeStatusButton, &QPushButton::clicked, this, [self] {
        if (self && self->negativeStatusButton)
            self->m_screen.negativeAction(self->negativeStatusButton->text());
    });
    connect(moreOptionButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->moreOptionAction();
    });
    // The fan starts closed; a tap on its layer closes it.
    kit::View::setAlpha(transLayer, 0);
    new kit::TapGestureRecognizer(transLayer, [self](kit::GestureRecognizer &) {
        if (self)
            self->moreOptionAction();
    });
    // Comes last, as it places all the widgets made above.
    layout();
}

// Closed, the negative button and the waiting view wait under the bottom edge; the fan lifts the
// buttons by one button height.
void StatusControls::layout()
{
    // May be called before build, when there is nothing to place yet.
    if (!m_root || !positiveStatusButton)
        return;
    const int w = m_root->width();
    const int h = m_root->height();
    const int b = int(buttonHeight);
    // The buttons reach down through the safe area. With a root 800 high, a button height of 60
    // and an inset of 34, top is 706 and the frames are 94 high, ending exactly at 800.
    const int top = h - b - int(bottomInset());
    kit::View::setFrame(transLayer, QRect(0, 0, w, h));
    kit::View::setFrame(positiveStatusButton, QRect(0, top, w - b, b + int(bottomInset())));
    kit::View::setFrame(moreOptionButton, QRect(w - b, top, b, b + int(bottomInset())));
    // Under the bottom edge: one button height up shows exactly the button.
    kit::View::setFrame(negativeStatusButton, QRect(0, h, w, b + int(bottomInset())));
    kit::View::setFrame(waitingView, QRect(0, h, w, b + int(bottomInset())));
    // The label leaves out the inset, so its text is centred in the part above the safe area.
    waitingLabel->setGeometry(0, 0, w, b);
}

bool StatusControls::setUp(bool slider)
{
    // The slider road can fail when its nib does not load; the button road below always returns
    // true.
    if (slider)
        return setUpSlider();
    // Each raise goes over the one before, which leaves the layer above the screen's content, the
    // buttons above the layer and the waiting view above the buttons.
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
    // Made only once, so that a repeated setUp does not stack a second indicator in the waiting
    // view.
    if (!activityIndicator) {
        activityIndicator = new kit::ActivityIndicatorView(waitingView, Qt::black, 30);
        activityIndicator->setHidesWhenStopped(true);
    }
    return true;
}

bool StatusControls::setUpSlider()
{
    // The buttons are hidden even when the slider exists already or fails to load.
    for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
        if (button)
            button->hide();
    // A second call keeps the loaded slider with its state.
    if (slider)
        return true;
    slider = kit::Nib::loadFirst<CustomSlider>(QStringLiteral("CustomSlider"));
    if (!slider)
        return false;
    kit::View::setFrame(slider, QRect(0, int(screenHeight() - sliderHeight - bottomInset()), int(screenWidth()), int(sliderHeight)));
    slider->delegate = m_sliderDelegate;
    const auto agent = Singleton::shared().fleetDetails.load();
    // The slider is free when the settings switch the fixed order off or when this task is next in
    // its group. Missing settings count as a fixed order, the same rule as in orderEnforced.
    if ((agent && !agent->isDefaultSorted) || Singleton::shared().isSelectedTaskNextInGroup()) {
        // A black floor starting where the slider ends, so the safe area below it does not show
        // the screen's content.
        m_sliderFloor = new QWidget(m_root);
        kit::View::setBackgroundColor(m_sliderFloor, Qt::black);
        kit::View::setFrame(m_sliderFloor, QRect(0, int(screenHeight() - bottomInset()), int(screenWidth()), int(sliderHeight)));
        m_sliderFloor->show();
    } else {
        slider->showIncompleteTaskAlert();
    }
    slider->setParent(m_root);
    // Sliding right goes ahead and sliding left cancels, so the slider keeps its left-to-right
    // layout even in a right-to-left language.
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        slider->setLayoutDirection(Qt::LeftToRight);
    // setParent hides a widget, so the slider has to be shown after it and not before.
    slider->show();
    slider->raise();
    slider->setUpShimmer();
    kit::View::setShadow(slider, {QColor(0, 0, 0, 128), QPointF(2, -3), 0.7, 3});
    return true;
}

void StatusControls::showStatusButtonHint()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    // The hint opens the fan for a moment and closes it again. It is given only for a task whose
    // status is 0, 1, 4 or 7; a task without a status gets none.
    if (!task || !task->jobStatus)
        return;
    const qint64 status = *task->jobStatus;
    if (status != 0 && status != 1 && status != 4 && status != 7)
        return;
    auto &defaults = kit::UserDefaults::standard();
    const qint64 shown = defaults.integer(hintCountKey);
    if (shown > kHintShows)
        return;
    QPointer<StatusControls> self(this);
    kit::Dispatch::mainAfter(kHintDelay, [self] {
        if (!self)
            return;
        kit::animate(kFanSpring, [self] {
            if (self)
                self->toggleMoreOptions();
        });
        // Closing goes through hideTransLayer, which does nothing if the agent has closed the fan
        // in the meantime; a plain toggle would open it again.
        kit::Dispatch::mainAfter(kHintHide, [self] {
            if (self)
                self->hideTransLayer();
        });
    });
    // Counted when the hint is scheduled, so it is used up even if the controls are gone before
    // the delay ends.
    defaults.setInteger(hintCountKey, shown + 1);
}

// ---- The fan ----

void StatusControls::moreOptionAction()
{
    QPointer<StatusControls> self(this);
    kit::animate(kFanSpring, [self] {
        if (self)
            self->toggleMoreOptions();
    });
}

void StatusControls::hideTransLayer()
{
    // moreOptionAction only toggles, so calling it on a closed fan would open it. An alpha between
    // 0 and 1 counts as closed as well.
    if (!transLayer || kit::View::alpha(transLayer) != 1)
        return;
    moreOptionAction();
}

void StatusControls::toggleMoreOptions()
{
    if (!transLayer)
        return;
    // Open or closed is read from the layer's alpha, so code that sets this alpha elsewhere also
    // decides what the next toggle does.
    const bool open = kit::View::alpha(transLayer) == 1;
    // The lift is the full frame height, inset included. With frames 94 high on a root of 800, the
    // negative button rises from 800 to 706 and the positive one from 706 to 612, so they stand
    // one above the other.
    const double lift = open ? 0 : -kit::View::frame(positiveStatusButton).height();
    kit::View::setAlpha(transLayer, open ? 0 : 1);
    for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
        if (button)
            kit::View::setTranslation(button, {0, open ? 0 : lift});
}

// ---- Waiting ----

void StatusControls::showWaitingView()
{
    // There is nothing to wait for without a selected task. A slider task shows the wait as text
    // on the slider itself, a button task by the waiting view sliding in.
    if (!Singleton::shared().selectedTaskDetails)
        return;
    if (m_screen.usesSlider()) {
        if (!slider)
            return;
        // The direction of the last slide picks the text: right gives the loading text of the
        // accepted step, or nothing if none is set, and any other direction the cancelling text.
        const bool right = slider->direction == PAN_GESTURE_DIRECTION::right;
        if (slider->centerLabel)
            slider->centerLabel->setText(right ? slider->loadingText.value_or(QString()) : cancellingText());
        return;
    }
    m_screen.setTableBottom(waitingBottom());
    // Shown while still under the bottom edge, so that the animation below has something visible
    // to lift.
    waitingView->show();
    kit::View::setShadow(waitingView, {QColor(0, 0, 0, 128), QPointF(2, -3), 0.7, 3});
    if (activityIndicator) {
        const QRect label = kit::View::frame(waitingLabel);
        // Puts the indicator 10 to the right of the centred text. For a label 400 wide at x 0 with
        // text 120 wide, that is 200 + 60 + 10 = 270.
        activityIndicator->setGeometry(label.x() + label.width() / 2 + waitingLabel->sizeHint().width() / 2 + 10, 0, 40, 60);
        activityIndicator->raise();
        activityIndicator->startAnimating();
    }
    QPointer<StatusControls> self(this);
    kit::animate(kWaitingSpring, [self] {
        if (self)
            self->animateWaitingViewIn();
    });
}

void StatusControls::animateWaitingViewIn()
{
    // The waiting view and the positive button trade places: with a height of 94 on a root of 800,
    // one goes from 800 to 706 and the other from 706 to 800. The layer's alpha of 1 dims the
    // screen, and also reads as an open fan to toggleMoreOptions.
    const double lift = kit::View::frame(positiveStatusButton).height();
    kit::View::setAlpha(transLayer, 1);
    kit::View::setTranslation(waitingView, {0, -lift});
    kit::View::setTranslation(positiveStatusButton, {0, lift});
}

void StatusControls::hideWaitingView()
{
    // A slider task has no waiting view to take away; the slider returns to its start and the
    // table gets the slider's margin.
    if (m_screen.usesSlider()) {
        if (slider)
            slider->resetSlider();
        m_screen.setTableBottom(sliderBottom);
        return;
    }
    // Covers a call that comes before setUp has made the indicator.
    if (!activityIndicator && waitingView) {
        activityIndicator = new kit::ActivityIndicatorView(waitingView, Qt::black, 30);
        activityIndicator->setHidesWhenStopped(true);
    }
    if (activityIndicator)
        activityIndicator->stopAnimating();
    m_screen.setTableBottom(waitingBottom());
    QPointer<StatusControls> self(this);
    // The buttons come back inside the animation, so code after hideWaitingView must not count on
    // their final places.
    kit::animate(kWaitingSpring, [self] {
        if (self)
            self->restoreStatusButtons();
    });
}

void StatusControls::restoreStatusButtons()
{
    if (!waitingView)
        return;
    // Hidden at once, and its translation cleared, so the next wait starts again from under the
    // edge.
    waitingView->hide();
    for (QWidget *part : {static_cast<QWidget *>(waitingView.data()), static_cast<QWidget *>(waitingLabel.data()),
                          static_cast<QWidget *>(activityIndicator.data())})
        if (part)
            kit::View::setTranslation(part, {0, 0});
    const auto &statusModel = Singleton::shared().statusModel;
    // Without a model the layout is empty and equals none of the numbers below, so the layer and
    // the buttons stay as they are.
    const std::optional<int> layout = statusModel ? statusModel->viewShowStatus : std::nullopt;
    // Clears the layer and the translations together, since an alpha of 0 with lifted buttons
    // would make the next toggle wrong.
    const auto buttonsAtRest = [this] {
        kit::View::setAlpha(transLayer, 0);
        for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
            if (button)
                kit::View::setTranslation(button, {0, 0});
    };
    // Layouts 1 and 3 do without the fan, so its button goes. Layout 2 keeps it, and layout 4
    // pushes the positive button down by its own height, out of sight.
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

void StatusControls::stopStatusProgress()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    // A value of 1 marks a task worked with the slider. Its slider is hidden and the table takes
    // back most of the room.
    if (task && task->sliderOptionalField && task->sliderOptionalField->value == 1) {
        m_screen.setTableBottom(kFinishedBottom);
        if (slider)
            slider->hide();
        return;
    }
    if (activityIndicator)
        activityIndicator->stopAnimating();
    QPointer<StatusControls> self(this);
    kit::animate(1.0, [self] {
        if (!self)
            return;
        // Both end up under the bottom edge, the waiting view at its resting place and the
        // positive button one height lower. The buttons return only through restoreStatusButtons
        // or dropForCapture.
        kit::View::setTranslation(self->waitingView, {0, 0});
        kit::View::setTranslation(self->positiveStatusButton, {0, double(kit::View::frame(self->positiveStatusButton).height())});
    });
}

// ---- The controls for the task's status ----

void StatusControls::refreshStatusButtons(const TaskPtr &task)
{
    // The task must not be null, as it is read without a test. Slider tasks are settled here and
    // never reach the button rules below.
    if (task->sliderOptionalField && task->sliderOptionalField->value == 1) {
        if (isFinished(task)) {
            if (slider)
                slider->hide();
            m_screen.setTableBottom(kFinishedBottom);
        } else {
            refreshSlider();
        }
        return;
    }
    // A task that is out of turn shows the strip instead of its buttons. Finished tasks are left
    // out of this test, so they get the plain hidden state and not a request to complete another
    // task first.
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
    // All three are shown before hideWaitingView, because its restoreStatusButtons hides the fan
    // button again for layouts 1 and 3.
    for (QPushButton *button : {positiveStatusButton.data(), negativeStatusButton.data(), moreOptionButton.data()})
        if (button)
            button->show();
    // Without a status model the titles are emptied, so no title of an earlier task stays behind.
    positiveStatusButton->setText(statusModel ? statusModel->acceptTitle.value_or(QString()) : QString());
    negativeStatusButton->setText(statusModel ? statusModel->rejectTitle.value_or(QString()) : QString());
    hideWaitingView();
}

void StatusControls::refreshSlider()
{
    if (!slider)
        return;
    // The posted calls run later, when the slider may be gone, so they hold it weakly.
    QPointer<CustomSlider> shown = slider;
    kit::Dispatch::main([shown] {
        if (shown)
            shown->show();
    });
    m_screen.setTableBottom(sliderBottom);
    // A status text stays readable for kStatusTextPause before configureSlider fades out the
    // centre label; without a text the controls are configured with no pause.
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
    // Out of turn, everything but the centre label is hidden and the alert is shown. The return
    // matters: configureSlider is not scheduled, so the accept and reject titles are not set.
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
    // An earlier out-of-turn pass may have hidden these parts, so they are shown again each time.
    for (QWidget *part : labels)
        if (part)
            part->show();
    QPointer<StatusControls> self(this);
    kit::Dispatch::mainAfter(pause, [self] {
        if (self)
            self->configureSlider();
    });
}

void StatusControls::configureSlider()
{
    const auto &statusModel = Singleton::shared().statusModel;
    // Runs after a pause, so the slider and the model are tested again here.
    if (!slider || !statusModel)
        return;
    slider->hideLeftButton = statusModel->hideLeftButton;
    slider->setUpThumb();
    if (slider->centerLabel)
        kit::View::setAlpha(slider->centerLabel, 0);
    slider->setTitles(statusModel->rejectTitle.value_or(QString()), statusModel->acceptTitle.value_or(QString()),
                      statusModel->stateTitle, statusModel->loadingTitle);
    // The slider takes its colours as fractions from 0 to 1: 44, 159, 44 becomes about 0.17, 0.62,
    // 0.17.
    slider->positiveRed = positiveSliderColor.redF();
    slider->positiveGreen = positiveSliderColor.greenF();
    slider->positiveBlue = positiveSliderColor.blueF();
    slider->negativeRed = negativeStatusColor.redF();
    slider->negativeGreen = negativeStatusColor.greenF();
    slider->negativeBlue = negativeStatusColor.blueF();
    slider->resetSlider();
}

void StatusControls::showPreviousTaskStrip()
{
    const QRectF screen = constants::screenBounds();
    const int w = int(screen.width());
    const int h = int(screen.height());
    auto *strip = new QWidget(m_root);
    strip->setObjectName(QString::number(kStripTag));
    // The strip and its label are held only in local variables, so the tags are what tells them
    // apart from the root's other children.
    strip->setProperty("tag", kStripTag);
    kit::View::setBackgroundColor(strip, stripColor);
    // On a screen 800 high the strip covers 730 to 800.
    strip->setGeometry(0, h - kStripHeight, w, kStripHeight);
    strip->show();
    // The label is a sibling of the strip, not its child, so it has to be raised to lie over it
    // and is placed in the root's coordinates.
    auto *label = new QLabel(m_root);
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

void StatusControls::hideStatusButtons(bool finished)
{
    for (QWidget *control : {static_cast<QWidget *>(positiveStatusButton.data()), static_cast<QWidget *>(negativeStatusButton.data()),
                             static_cast<QWidget *>(moreOptionButton.data()), static_cast<QWidget *>(waitingView.data())})
        if (control)
            control->hide();
    // Hiding does not undo a lift, so the translations are cleared as well; otherwise the next
    // wait would start from the raised place.
    for (QWidget *part : {static_cast<QWidget *>(waitingView.data()), static_cast<QWidget *>(waitingLabel.data()),
                          static_cast<QWidget *>(activityIndicator.data())})
        if (part)
            kit::View::setTranslation(part, {0, 0});
    kit::View::setAlpha(transLayer, 0);
    // A finished task needs only a small margin, while an unfinished one keeps room for the strip
    // that refreshStatusButtons has just shown.
    m_screen.setTableBottom(finished ? kFinishedBottom : sliderBottom);
}

void StatusControls::dropForCapture(bool dropped)
{
    // A drop of the full frame height takes the positive button from 706 to 800 on a root of 800.
    // Calling with false gives 0, which puts the buttons back at rest.
    const double buttonDrop = dropped && positiveStatusButton ? kit::View::frame(positiveStatusButton).height() : 0;
    for (QWidget *control : {static_cast<QWidget *>(positiveStatusButton.data()), static_cast<QWidget *>(negativeStatusButton.data()),
                             static_cast<QWidget *>(moreOptionButton.data())})
        if (control)
            kit::View::setTranslation(control, {0, buttonDrop});
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    // The slider's top lies sliderHeight plus the inset above the screen's bottom, so this
    // distance moves it just out of view.
    if (slider && task && task->sliderOptionalField && task->sliderOptionalField->value == 1)
        kit::View::setTranslation(slider, {0, dropped ? sliderHeight + bottomInset() : 0});
}

} // namespace drovel
