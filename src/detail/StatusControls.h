#pragma once
#include "model/TasksAssignedToDate.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

class CustomSlider;
class CustomSliderDelegate;

// The status controls at the bottom of the task detail: the buttons with their fan ("more options")
// and the waiting view, or the swipe slider, the strip that asks for the previous task first, and the
// hint that opens the fan for a new agent. They only draw: what a tap or a swipe does stays with the
// screen that holds them, which they ask through `Screen`.
class StatusControls : public QObject {
public:
    // What the controls ask of the screen that holds them.
    struct Screen {
        // Whether the open task moves by the swipe slider rather than by the buttons.
        std::function<bool()> usesSlider;
        // Where the detail table ends above the controls.
        std::function<void(double)> setTableBottom;
        std::function<void()> positiveAction;
        std::function<void(const QString &)> negativeAction;
    };

    static constexpr double buttonHeight = 60;
    static constexpr double sliderHeight = 70;
    // Where the detail table ends above the slider.
    static constexpr double sliderBottom = 90;
    static double bottomInset();

    // The slider, once made, reports its swipes to `sliderDelegate`.
    StatusControls(Screen screen, CustomSliderDelegate *sliderDelegate);

    // ---- Building ----
    // The buttons, the fan's layer and the waiting view on `root`; the slider joins them when a task
    // needs it.
    void build(QWidget *root);
    void layout();
    // The controls for the open task: the slider, or the styled buttons. False when there is nothing
    // for the screen to redraw after it.
    bool setUp(bool slider);
    // The fan opens and closes once by itself for the first few openings of a task that starts.
    void showStatusButtonHint();

    // ---- The fan ----
    void moreOptionAction();
    void hideTransLayer();
    void toggleMoreOptions();

    // ---- Waiting ----
    void showWaitingView();
    void animateWaitingViewIn();
    void hideWaitingView();
    void restoreStatusButtons();
    void stopStatusProgress();

    // ---- The controls for the task's status ----
    void refreshStatusButtons(const TaskPtr &task);
    void refreshSlider();
    void configureSlider();
    void showPreviousTaskStrip();
    void hideStatusButtons(bool finished);
    // Under a capture view the controls drop out of sight below the bottom edge, and come back after.
    void dropForCapture(bool dropped);

    QPointer<QWidget> transLayer;
    QPointer<QPushButton> positiveStatusButton;
    QPointer<QPushButton> negativeStatusButton;
    QPointer<QPushButton> moreOptionButton;
    QPointer<QWidget> waitingView;
    QPointer<QLabel> waitingLabel;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    QPointer<CustomSlider> slider;

private:
    bool setUpSlider();

    const Screen m_screen;
    CustomSliderDelegate *const m_sliderDelegate;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_sliderFloor;
};

} // namespace drovel
