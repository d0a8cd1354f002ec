// The task's overflow menu: its items for the task's relation and the agent's rights, the bar's
// colours and dots, the choice's dispatch and the hand-off to the task editor.
#include "detail/DetailController.h"

#include "detail/JobDetailView.h"
#include "net/IJReachability.h"
#include "net/RequestRegistry.h"
#include "state/MapStyle.h"
#include "state/TaskWord.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"
#include "widgets/MenuDots.h"
#include "widgets/TaskEditDropDownViewController.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/View.h"

namespace drovel {

using namespace constants;

// Builds the menu for the open task. The relation decides the leading rows and appendEditRows adds
// to them; a task without a relation starts from empty lists.
void DetailController::setupEditMenuItems(std::optional<qint64> relatedJobType)
{
    if (navigation && navigation->editButton) {
        navigation->editButton->setText(QString());
        navigation->editButton->show();
    }
    // An existing menu is reused. Otherwise the scene is tried first, and a plain instance is made
    // if the scene is absent or of another class.
    if (!editDropdown)
        editDropdown = qobject_cast<TaskEditDropDownViewController *>(sceneOrNone(TaskEditDropDownViewController::identifier));
    if (!editDropdown)
        editDropdown = new TaskEditDropDownViewController;
    // The controller becomes the menu's Qt parent, so the menu is destroyed with the screen at the
    // latest.
    editDropdown->setParent(this);

    // The related and export rows follow the app's language.
    const QString term = localFleetTaskWord();
    const QString exportRow = exportText() + QLatin1Char(' ') + term;
    // The two lists run in parallel: the text at an index labels the item at the same index, so a
    // row must be added to both.
    QList<EditType> items;
    QStringList texts;
    // No relation becomes -1 and falls to the default. For 1 the rows start with the pickup and
    // then the export, for 2 with the delivery and then the export, and for 0 there is only the
    // export.
    switch (relatedJobType.value_or(-1)) {
    case 0:
        items = {EditType::exportTask};
        texts = {exportRow};
        break;
    case 1:
        items = {EditType::relatedTask, EditType::exportTask};
        texts = {goToPickupText(), exportRow};
        break;
    case 2:
        items = {EditType::relatedTask, EditType::exportTask};
        texts = {goToDeliveryText(), exportRow};
        break;
    case 3:
        items = {EditType::relatedTask, EditType::exportTask};
        texts = {goToRelatedText() + QLatin1Char(' ') + term, exportRow};
        break;
    default:
        break;
    }
    TaskActions::appendEditRows(items, texts);
    editDropdown->setMenu(items, texts);
}

// Style 0 gives a black, blurred bar with a white tint; other values give a clear bar with a black
// tint. With no setting the bar stays as it is.
void DetailController::applyNavigationBarStyle()
{
    const std::optional<qint64> style = mapStyleSetting();
    if (!navigation || !style)
        return;
    const QColor tint = *style == 0 ? QColor(Qt::white) : QColor(Qt::black);
    if (*style == 0) {
        // The height is set before the blur is shown, because the blur is sized from the bar's
        // current height.
        kit::View::setFrame(navigation, QRect(navigation->x(), navigation->y(), navigation->width(), int(navigationBarHeight())));
        navigation->showBlur(navigation->height());
        kit::View::setBackgroundColor(navigation, QColor(0, 0, 0));
    } else {
        navigation->removeBlur();
        kit::View::setBackgroundColor(navigation, Qt::transparent);
    }
    TaskActions::tintMenuBar(*navigation, tint);
}

// The addresses of the three pointers are passed, not their values, so the callee can fill in the
// members that colourMenuDots later reads.
void DetailController::layoutMenuDots()
{
    if (navigation)
        layOutMenuDots(*navigation, {&firstMenuImage, &secondMenuImage, &thirdMenuImage}, screenWidth());
}

// The drovel:: prefix is needed: inside the class this method hides the free function of the same
// name, and the bare name would not reach it.
void DetailController::colourMenuDots(double cornerRadius)
{
    drovel::colourMenuDots({firstMenuImage, secondMenuImage, thirdMenuImage}, cornerRadius);
}

// The menu opens only with both location and background refresh enabled; otherwise the agent gets
// the location warning.
void DetailController::editAction()
{
    const Singleton &session = Singleton::shared();
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        Singleton::shared().showLocationWarningAlert();
        return;
    }
    if (!editDropdown) {
        // A closed menu is gone: make it again for the task now open.
        const TaskPtr &task = session.selectedTaskDetails;
        setupEditMenuItems(task ? task->related_job_type : std::nullopt);
    }
    taskActions.openMenu(*editDropdown, [this](EditType item) { handleEditMenuAction(item); });
}

// Editing and changing the status need a connection and show the no-internet view without one. The
// related task makes its own check in openRelatedTasks, where only an incomplete group needs the
// network.
void DetailController::handleEditMenuAction(EditType choice)
{
    switch (choice) {
    case EditType::editTask:
        if (IJReachability::isConnectedToNetwork())
            openTaskEditing();
        else
            showNoInternetView();
        break;
    case EditType::relatedTask: {
        removeBottomAlertView();
        // The count is taken at the moment of choosing, and the queued closure works with that
        // number even if requests finish in between.
        const int running = RequestRegistry::shared().runningCount();
        QPointer<DetailController> self(this);
        kit::Dispatch::main([self, running] {
            if (!self)
                return;
            // While even one request is running the agent is told so, and the screen stays on its
            // task.
            if (running > 0)
                Singleton::shared().showErrorMessage(dataUploadingText(), ERROR_TYPE::error);
            else
                self->openRelatedTasks();
        });
        break;
    }
    case EditType::exportTask:
        exportTaskPDF();
        break;
    case EditType::changeStatus:
        if (IJReachability::isConnectedToNetwork())
            showChangeStatusScreen(StatusType::jobStatusType, {}, 0, false);
        else
            showNoInternetView();
        break;
    }
}

// Removes the view's direct children tagged with the alert's number or the one after it.
void DetailController::removeBottomAlertView()
{
    for (QWidget *child : view()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QVariant tag = child->property("tag");
        // A child without the property gives an invalid variant, which toInt would read as 0, so
        // validity is checked first.
        if (tag.isValid() && (tag.toInt() == tagForBottomAlertView || tag.toInt() == tagForBottomAlertView + 1))
        {
            // Hidden at once, because deleteLater frees the widget only when control returns to
            // the event loop.
            child->hide();
            child->deleteLater();
        }
    }
}

void DetailController::openTaskEditing()
{
    QPointer<DetailController> self(this);
    taskActions.presentTaskEditor(
        navigation, {firstMenuImage, secondMenuImage, thirdMenuImage}, [this] { moveSheetForTaskEditing(); },
        [self](const QString &result) {
            if (self)
                self->taskEditingFinished(result);
        });
}

// The bar is restored whatever the result. "Pop" then announces the change and closes the screen;
// with other results the screen stays and its sheet moves back to 0.
void DetailController::taskEditingFinished(const QString &result)
{
    TaskActions::restoreBarAfterEditing(navigation);
    if (result == QLatin1String("Pop")) {
        kit::NotificationCenter::defaultCenter().post(QStringLiteral("PushNotification"));
        dismissDetail();
        return;
    }
    moveDetailSheet(jobDetailsView, 0);
}

} // namespace drovel
