// The floating button that counts the tasks offered to the agent and opens the offers pop-up.
#include "home/HomeBaseController.h"

#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Texts.h"
#include "widgets/JobListTable.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {
constexpr double kSlideDuration = 0.2;

// The count shown, two blanks, then the wording picked by how many offers there are.
QString newTaskButtonTitle(qint64 shown, qsizetype offers)
{
    // The digits come from shown and the wording from offers, so shown 3 with one offer reads 3
    // followed by the singular. English joins the fleet's own task word to a prefix or a plural
    // ending; other languages take a ready-made phrase.
    const bool english = Singleton::shared().getLanguageCode() == QStringLiteral("en");
    QString words;
    if (offers == 1)
        words = english ? newText() + QLatin1Char(' ') + fleetTaskWord() : newTaskText();
    else
        words = english ? fleetTaskWord() + sWordText() : tasksText();
    return QString::number(shown) + QStringLiteral("  ") + words;
}

void slideOut(QPushButton *button)
{
    kit::View::setTranslation(button, {0, double(kit::View::frame(button).height())});
}
} // namespace

void HomeBaseController::styleNewTaskButton()
{
    if (!newButton)
        return;
    // The button starts out of view, one button height away; updateNewTaskButton slides it back.
    slideOut(newButton);
    kit::View::setBackgroundColor(newButton, QColor(70, 149, 246));
    kit::View::setTextColor(newButton, Qt::white);
    // The style's own button face would paint over the palette's.
    newButton->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(70, 149, 246); color: white; border: none; }"));
    newButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    // The unique connection keeps a second styling from making one tap run newTaskAction twice.
    connect(newButton, &QPushButton::clicked, this, &HomeBaseController::newTaskAction, Qt::UniqueConnection);
}

void HomeBaseController::updateNewTaskButton()
{
    if (!newButton)
        return;
    newButton->raise();
    const auto &offers = NetworkingHelper::shared().newTaskListArray;
    if (offers.isEmpty() || fromHistoryView) {
        newButton->hide();
        return;
    }
    HomeTasksCore &tasks = core();
    newButton->setVisible(tasks.hasAcceptOrDeclineActionTaken || tasks.isTimerOn);
    newButton->setText(newTaskButtonTitle(tasks.newTaskCount, offers.size()));
    // With the menu open the button keeps its place until the menu closes.
    if (menuView)
        return;
    QPointer<QPushButton> button(newButton);
    kit::animate(kSlideDuration, [button] {
        if (button)
            kit::View::setTranslation(button, {0, 0});
    });
    // The flag is cleared before the pop-up opens, so a call back into this method does not open a
    // second one. It stays set while there are no offers, in the history or with the menu open,
    // because those cases return earlier.
    if (isItFirstTimeForNewTaskButton && !Singleton::shared().isTaxiTask) {
        isItFirstTimeForNewTaskButton = false;
        presentNewTasks();
    }
}

void HomeBaseController::newTaskAction()
{
    auto &state = Singleton::shared();
    if (!state.isLocationEnabled || !state.isBackgroundRefreshEnabled) {
        state.showLocationWarningAlert();
        return;
    }
    if (!newButton)
        return;
    QPointer<QPushButton> button(newButton);
    QPointer<HomeBaseController> self(this);
    // The offers step waits for the slide to end and is told whether it finished. The button or
    // the home may be destroyed meanwhile, so both are held by guarded pointers.
    kit::animate(
        kSlideDuration,
        [button] {
            if (button)
                slideOut(button);
        },
        [self](bool finished) {
            if (self)
                self->openOffersAfterButtonSlide(finished);
        });
}

} // namespace drovel
