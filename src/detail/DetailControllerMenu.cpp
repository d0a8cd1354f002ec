// The task's overflow menu: its items for the task's relation and the agent's rights, the bar's
// colours and dots, the choice's dispatch and the hand-off to the task editor.
#include "detail/DetailController.h"
#include "widgets/MenuDots.h"

#include "detail/JobDetailView.h"
#include "detail/TaskEditDropDownViewController.h"
#include "net/IJReachability.h"
#include "net/RequestRegistry.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/PointFormScreen.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QGuiApplication>

namespace drovel {

using namespace constants;

namespace {
constexpr qint64 kTaskActions = 1;

// The agent's word for a task, in English.
QString englishTaskTerm(const std::shared_ptr<const FleetInfoDetails> &agent)
{
    return agent && !agent->callTaskAs.isEmpty() ? agent->callTaskAs : taskText();
}

// The related and export items follow the app's language; the agent's own word is English.
QString localTaskTerm(const std::shared_ptr<const FleetInfoDetails> &agent)
{
    return Singleton::shared().getLanguageCode() == QLatin1String("en") ? englishTaskTerm(agent) : taskText();
}

// The "mapStyle" default as a whole number; none when missing or not one.
std::optional<qint64> mapStyle()
{
    const kit::UserDefaults &defaults = kit::UserDefaults::standard();
    if (defaults.kind(keys::mapStyle) != kit::UserDefaults::Kind::Integer)
        return std::nullopt;
    return defaults.integer(keys::mapStyle);
}
} // namespace

void DetailController::setupEditMenuItems(std::optional<qint64> relatedJobType)
{
    if (navigation && navigation->editButton) {
        navigation->editButton->setText(QString());
        navigation->editButton->show();
    }
    if (!editDropdown)
        editDropdown = qobject_cast<TaskEditDropDownViewController *>(sceneOrNone(TaskEditDropDownViewController::identifier));
    if (!editDropdown)
        editDropdown = new TaskEditDropDownViewController;
    editDropdown->setParent(this);

    const auto agent = Singleton::shared().fleetDetails.load();
    const QString term = localTaskTerm(agent);
    const QString exportRow = exportText() + QLatin1Char(' ') + term;
    QList<EditType> items;
    QStringList texts;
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
    if (agent) {
        const QString english = englishTaskTerm(agent);
        if (agent->canUpdateSelectedTask()) {
            items.append(EditType::editTask);
            texts.append(editText() + QLatin1Char(' ') + english);
        }
        const auto actions = agent->fleetActions.value(kTaskActions);
        if (actions && actions->canUpdateSelectedTask()) {
            items.append(EditType::changeStatus);
            texts.append(changeText() + QLatin1Char(' ') + english + QLatin1Char(' ') + statusText());
        }
    }
    editDropdown->setMenu(items, texts);
}

void DetailController::applyNavigationBarStyle()
{
    const std::optional<qint64> style = mapStyle();
    if (!navigation || !style)
        return;
    const QColor tint = *style == 0 ? QColor(Qt::white) : QColor(Qt::black);
    if (*style == 0) {
        kit::View::setFrame(navigation, QRect(navigation->x(), navigation->y(), navigation->width(), int(navigationBarHeight())));
        if (navigation->blurEffectView) {
            navigation->blurEffectView->setGeometry(navigation->rect());
            navigation->blurEffectView->lower();
            navigation->blurEffectView->show();
        }
        kit::View::setBackgroundColor(navigation, QColor(0, 0, 0));
    } else {
        if (navigation->blurEffectView)
            navigation->blurEffectView->hide();
        kit::View::setBackgroundColor(navigation, Qt::transparent);
    }
    if (navigation->hamburgerButton)
        navigation->hamburgerButton->setColor(tint);
    if (navigation->editButton)
        kit::View::setTextColor(navigation->editButton, tint);
    if (navigation->titleLabel)
        kit::View::setTextColor(navigation->titleLabel, tint);
}

void DetailController::layoutMenuDots()
{
    if (!navigation || !navigation->editButton)
        return;
    const double side = screenWidth() * 0.010666666666666666;
    // The screen's view spans the screen; before its first layout only the screen knows its width.
    // The dots ride on the bar (at the screen's origin), so nothing laid over the screen hides them.
    const double x = QGuiApplication::layoutDirection() == Qt::RightToLeft ? 30 : screenWidth() - 30;
    showMenuDots(*navigation, {&firstMenuImage, &secondMenuImage, &thirdMenuImage}, x, side);
    colourMenuDots(side / 2);
}

void DetailController::colourMenuDots(double cornerRadius)
{
    const std::optional<qint64> style = mapStyle();
    for (QLabel *dot : {firstMenuImage.data(), secondMenuImage.data(), thirdMenuImage.data()}) {
        if (!dot)
            continue;
        kit::View::setCornerRadius(dot, cornerRadius);
        if (style)
            kit::View::setBackgroundColor(dot, *style == 0 ? QColor(Qt::white) : QColor(Qt::black));
    }
}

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
    QPointer<DetailController> self(this);
    QPointer<TaskEditDropDownViewController> menu(editDropdown);
    // The menu goes first, so the chosen item may present a screen of its own.
    editDropdown->dropdownActionCallback = [self, menu](EditType item) {
        if (menu)
            menu->dismissDropdown();
        if (self)
            self->handleEditMenuAction(item);
    };
    editDropdown->refreshHeight();
    kit::Dispatch::main([self, menu] {
        if (!self || !menu || self->presentedViewController())
            return;
        menu->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
        self->present(menu, false);
    });
}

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
        const int running = RequestRegistry::shared().runningCount();
        QPointer<DetailController> self(this);
        kit::Dispatch::main([self, running] {
            if (!self)
                return;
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

void DetailController::removeBottomAlertView()
{
    for (QWidget *child : view()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QVariant tag = child->property("tag");
        if (tag.isValid() && (tag.toInt() == tagForBottomAlertView || tag.toInt() == tagForBottomAlertView + 1))
        {
            child->hide();
            child->deleteLater();
        }
    }
}

void DetailController::openTaskEditing()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    kit::ViewController *scene = sceneOrNone(PointFormScreen::identifier);
    auto *form = dynamic_cast<PointFormScreen *>(scene);
    if (!form) {
        delete scene;
        return;
    }
    for (QLabel *dot : {firstMenuImage.data(), secondMenuImage.data(), thirdMenuImage.data()})
        if (dot)
            dot->hide();
    form->selectedTaskIndex = 1;
    form->editTask = true;
    form->taskData = task->copy();
    QPointer<DetailController> self(this);
    form->callBack = [self](const QString &result) {
        if (self)
            self->taskEditingFinished(result);
    };
    scene->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    QPointer<kit::ViewController> editor(scene);
    scene->setParent(this);
    kit::animate(0.35, [self] {
        if (self)
            self->moveSheetForTaskEditing();
    }, [self, editor](bool) {
        if (!self || !editor)
            return;
        if (self->navigation)
            self->navigation->hide();
        self->present(editor, false);
    });
}

void DetailController::taskEditingFinished(const QString &result)
{
    if (navigation) {
        navigation->show();
        QPointer<DetailController> self(this);
        kit::animate(0.35, [self] {
            if (self && self->navigation && self->navigation->titleLabel)
                kit::View::setTranslation(self->navigation->titleLabel, {0, 0});
        });
    }
    if (result == QLatin1String("Pop")) {
        kit::NotificationCenter::defaultCenter().post(QStringLiteral("PushNotification"));
        dismissDetail();
        return;
    }
    moveDetailSheet(jobDetailsView, 0);
}

} // namespace drovel
