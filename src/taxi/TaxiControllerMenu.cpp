// The ride's task menu (export, edit, change status) and a new destination reaching the task, the
// platform and the map.
#include "taxi/TaxiController.h"

#include "taxi/TaxiDetailView.h"

#include "model/TaskDataModel.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/CopyableLabel.h"
#include "widgets/MenuDots.h"
#include "widgets/TaskEditDropDownViewController.h"

#include "kit/core/Device.h"
#include "kit/core/NotificationCenter.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>

namespace drovel {

// ---- The menu ----

void TaxiController::setupEditMenuItems()
{
    // The navigation controller, its edit button and the drop-down that takes the rows are all
    // needed; without any one of them the menu is left as it was.
    if (!navigation || !navigation->editButton || !editDropdown)
        return;
    navigation->editButton->setText(QString());
    navigation->editButton->show();
    Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    // The two lists run in parallel, a row's choice and its text sharing one index, so whatever
    // adds to one must add to the other. Export is row 0 whatever the task's status, and even with
    // no task selected.
    QList<EditType> items{EditType::exportTask};
    QStringList texts{exportText() + QLatin1Char(' ') + localFleetTaskWord()};
    // A finished ride offers its export alone.
    if (task && task->jobStatus && !TaskDataModel::isFinishedStatus(task->jobStatus))
        TaskActions::appendEditRows(items, texts);
    editDropdown->setMenu(items, texts);
}

void TaxiController::showMenuDots()
{
    if (navigation)
        layOutMenuDots(*navigation, {&firstMenuImage, &secondMenuImage, &thirdMenuImage}, screenWidth());
}

// Opens the drop-down; the chosen row comes back through handleEditMenuAction.
void TaxiController::editAction()
{
    if (!editDropdown)
        return;
    taskActions.openMenu(*editDropdown, [this](EditType item) { handleEditMenuAction(item); });
}

void TaxiController::handleEditMenuAction(EditType choice)
{
    switch (choice) {
    case EditType::editTask:
        editTaskDetails();
        break;
    // This choice is accepted but does nothing on the ride screen.
    case EditType::relatedTask:
        break;
    case EditType::exportTask:
        exportTaskPDF();
        break;
    case EditType::changeStatus:
        taskActions.showChangeStatus(StatusType::jobStatusType, {}, 0, false);
        break;
    }
}

// ---- Editing the task ----

void TaxiController::editTaskDetails()
{
    // The editor reports its result later, when this screen may already be gone. The guarded
    // pointer is empty then and the result is dropped.
    QPointer<TaxiController> self(this);
    const double width = screenWidth();
    taskActions.presentTaskEditor(
        navigation, {firstMenuImage, secondMenuImage, thirdMenuImage},
        [this, width] {
            // Moves the ride's own parts out of the way: the sheet goes down by minimizeOrigin and
            // the title a full screen width sideways. onAddDeliveryPointClosed raises the sheet
            // again.
            animateDetailView(taxiDetailsView, minimizeOrigin);
            if (navigation && navigation->titleLabel)
                kit::View::setTranslation(navigation->titleLabel, {width, 0});
        },
        [self](const QString &result) {
            if (self)
                self->onAddDeliveryPointClosed(result);
        });
}

// Handles the end of editing. The result "Pop" leaves the ride screen; any other result stays on
// it, lays the menu dots out again and raises the sheet with offset 0. The bar is restored before
// the branch because both ways need it.
void TaxiController::onAddDeliveryPointClosed(const QString &result)
{
    TaskActions::restoreBarAfterEditing(navigation);
    if (result == QLatin1String("Pop")) {
        kit::NotificationCenter::defaultCenter().post(notificationName::pushNotification);
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
        // The pop may end this screen, so the dots and the sheet are left alone.
        return;
    }
    showMenuDots();
    animateDetailView(taxiDetailsView, 0);
}

// ---- A new destination ----

void TaxiController::didPickAddress(const QGeoCoordinate &location, const QString &address, int tag)
{
    didPickDestination(location, address, tag);
}

// Both picker callbacks end in updateDestination, and the tag plays no part.
void TaxiController::didPickDestination(const QGeoCoordinate &location, const QString &address, int)
{
    updateDestination(location, address);
}

void TaxiController::updateDestination(const QGeoCoordinate &location, const QString &address)
{
    // The model is written before anything is redrawn, because the marker and the button check
    // below read the destination back through rideTargetCoordinate.
    if (taxiModel) {
        taxiModel->destinationAddress = address;
        taxiModel->destinationLatitude = location.latitude();
        taxiModel->destinationLongitude = location.longitude();
        kit::Location picked;
        picked.coordinate = location;
        taxiModel->writeDestinationFields(picked, address);
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // A task without a jobId changes on the screen but is not sent.
    if (task && task->jobId)
        sendDestinationField(this, 0, *task->jobId, location, address);
    if (taxiDetailsView)
        taxiDetailsView->detailsTable->reloadData();
    if (!task)
        return;
    // Status 1 is a started ride and gets a fresh route. Any other status gets just the end marker
    // and a camera move.
    if (task->jobStatus != 1) {
        if (googleMapView && taxiModel) {
            // Clearing empties the whole map, the end marker included, so the marker has to be
            // added again once it has its new position.
            googleMapView->clear();
            endPointMarker->setPosition(taxiModel->rideTargetCoordinate());
            googleMapView->addMarker(endPointMarker);
        }
        focusCameraOnRide();
        return;
    }
    requestRoute();
    if (taxiModel && taxiModel->rideTargetCoordinate().latitude() != 0 && directionButton && timeDetailView) {
        // On a 400 wide phone x is 325, so the 50 wide button ends 25 short of the right edge. On
        // a pad that gap is leftRightMargin plus 20. layoutPanelControls uses the same sums; if
        // the two differ, the button jumps.
        const double x = kit::Device::isPad() ? screenWidth() - leftRightMargin - 70 : screenWidth() - 75;
        kit::View::setFrame(directionButton, QRect(int(x), timeDetailView->geometry().top() - 30, 50, 50));
        kit::View::setAlpha(directionButton, 1);
    }
}

// The three fields go one after the other, each only once the one before was accepted. The task's
// destination is sent whole even when the ride screen goes meanwhile; only the no-network view is its.
void TaxiController::sendDestinationField(QPointer<TaxiController> screen, int step, qint64 jobId,
                                          const QGeoCoordinate &location, const QString &address)
{
    // The order is tied to the value chosen below: step 0 sends the address, 1 the longitude, 2
    // the latitude, and step 3 equals the list's size and ends the chain. Reordering the labels
    // alone would send a latitude under the longitude's name.
    static const QStringList labels{QStringLiteral("destinationAddress"), QStringLiteral("destinationLongitude"),
                                    QStringLiteral("destinationLatitude")};
    if (step >= labels.size())
        return;
    const QString value = step == 0 ? address
                                    : NetworkingHelper::coordinateText(step == 1 ? location.longitude() : location.latitude());
    // The reply can come after this call has returned, so the lambda holds copies of the location
    // and the address, although both arrived as references.
    NetworkingHelper::shared().updateCustomField(
        labels.at(step), jobId, value, QString(), QString(), -1, {},
        [screen, step, jobId, location, address](bool success, const QJsonObject &reply) {
            // A lost session comes as an accepted reply wrapping the platform's own: it has ended the
            // session, and the next field has nobody to go for.
            const QJsonObject platform = reply.value(QStringLiteral("response")).toObject();
            if (success && ActionAnswer::read(true, platform).sessionExpired())
                return;
            if (success) {
                sendDestinationField(screen, step + 1, jobId, location, address);
                return;
            }
            // Status 999 brings up the no-network view instead of an error message, and ends the
            // chain even when the screen is gone.
            if (json::wholeNumber(reply, replyKey::status) == 999) {
                if (screen)
                    screen->showNoInternetView();
                return;
            }
            // The singleton shows the message, so it does not depend on the ride screen still
            // being there. A refusal without a message ends the chain silently.
            if (const auto message = json::text(reply, replyKey::message); message && !message->isEmpty())
                Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        });
}

} // namespace drovel
