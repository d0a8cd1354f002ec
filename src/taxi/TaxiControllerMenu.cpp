// The ride's task menu (export, edit, change status), the exported PDF, and a new destination
// reaching the task, the platform and the map.
#include "taxi/TaxiController.h"

#include "taxi/Logging.h"
#include "taxi/TaxiDetailView.h"

#include "model/TaskDataModel.h"
#include "detail/DetailReplies.h"
#include "detail/ExportedPDF.h"
#include "detail/TaskEditDropDownViewController.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/PointFormScreen.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"
#include "widgets/MenuDots.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapView.h"
#include "kit/ui/Animation.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace drovel {

// ---- The menu ----

void TaxiController::setupEditMenuItems()
{
    if (!navigation || !navigation->editButton || !editDropdown)
        return;
    navigation->editButton->setText(QString());
    navigation->editButton->show();
    Singleton &session = Singleton::shared();
    const auto agent = session.fleetDetails.load();
    const TaskPtr task = session.selectedTaskDetails;
    const QString fleetWord = agent && !agent->callTaskAs.isEmpty() ? agent->callTaskAs : taskText();
    const QString exportWord = session.getLanguageCode() == QLatin1String("en") ? fleetWord : taskText();
    QList<EditType> items{EditType::exportTask};
    QStringList texts{exportText() + QLatin1Char(' ') + exportWord};
    const bool open = task && task->jobStatus && !TaskDataModel::isFinishedStatus(task->jobStatus);
    if (agent && open && agent->canUpdateSelectedTask()) {
        items.append(EditType::editTask);
        texts.append(editText() + QLatin1Char(' ') + fleetWord);
    }
    if (agent && open) {
        const auto action = agent->fleetActions.value(1);
        if (action && action->canUpdateSelectedTask()) {
            items.append(EditType::changeStatus);
            texts.append(changeText() + QLatin1Char(' ') + fleetWord + QLatin1Char(' ') + statusText());
        }
    }
    editDropdown->setMenu(items, texts);
}

void TaxiController::showMenuDots()
{
    if (!navigation || !navigation->editButton)
        return;
    const double side = screenWidth() * 0.010666666666666666;
    // Before its first layout only the screen knows its width.
    const double x = QGuiApplication::layoutDirection() == Qt::RightToLeft ? 30 : screenWidth() - 30;
    drovel::showMenuDots(*navigation, {&firstMenuImage, &secondMenuImage, &thirdMenuImage}, x, side);
    styleMenuDots(side);
}

void TaxiController::styleMenuDots(double side)
{
    kit::UserDefaults &defaults = kit::UserDefaults::standard();
    const bool styled = defaults.kind(keys::mapStyle) == kit::UserDefaults::Kind::Integer;
    for (QLabel *dot : {firstMenuImage.data(), secondMenuImage.data(), thirdMenuImage.data()}) {
        if (!dot)
            continue;
        kit::View::setCornerRadius(dot, side / 2);
        if (styled)
            kit::View::setBackgroundColor(dot, defaults.integer(keys::mapStyle) != 0 ? QColor(Qt::black) : QColor(Qt::white));
    }
}

void TaxiController::editAction()
{
    if (!editDropdown)
        return;
    QPointer<TaxiController> self(this);
    QPointer<TaskEditDropDownViewController> menu(editDropdown);
    editDropdown->dropdownActionCallback = [self, menu](EditType item) {
        if (self)
            self->handleEditMenuAction(item);
        if (menu)
            menu->dismissDropdown();
    };
    editDropdown->refreshHeight();
    kit::Dispatch::main([self, menu] {
        if (!self || !menu || self->presentedViewController())
            return;
        menu->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
        self->present(menu, false);
    });
}

void TaxiController::handleEditMenuAction(EditType choice)
{
    switch (choice) {
    case EditType::editTask:
        editTaskDetails();
        break;
    case EditType::relatedTask:
        break;
    case EditType::exportTask:
        exportTaskPDF();
        break;
    case EditType::changeStatus:
        showChangeStatusView(StatusType::jobStatusType, {}, 0, false);
        break;
    }
}

// ---- The exported PDF ----

void TaxiController::exportTaskPDF()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // The file is named by the job asked for, whichever task is open when the answer comes.
    const std::optional<qint64> asked = task->jobId;
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    if (asked)
        parameters.insert(QStringLiteral("job_id"), *asked);
    ActivityIndicator::show();
    NetworkingHelper::shared().sendRequest(
        api::exportTaskPdf, parameters, QStringLiteral("POST"),
        answerOrSettle(
            this,
            [asked](TaxiController &screen, bool success, const QJsonObject &reply) {
                ActivityIndicator::hide();
                screen.handleExportPDFReply(success, reply, asked);
            },
            [](bool, const QJsonObject &) { ActivityIndicator::hide(); }));
}

void TaxiController::handleExportPDFReply(bool success, const QJsonObject &reply, std::optional<qint64> jobId)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    switch (answer.kind) {
    case ActionAnswer::Kind::unanswered:
        if (!answer.message.isEmpty())
            Singleton::shared().showErrorMessage(answer.message, ERROR_TYPE::error);
        break;
    case ActionAnswer::Kind::sessionExpired:
        Singleton::shared().showLogoutAlert(answer.message);
        break;
    case ActionAnswer::Kind::accepted:
        if (const std::optional<QString> link = exportedPDFAddress(answer))
            downloadExportedPDF(*link, jobId);
        break;
    case ActionAnswer::Kind::refused:
        break;
    }
}

void TaxiController::downloadExportedPDF(const QString &link, std::optional<qint64> jobId)
{
    const QUrl source(link, QUrl::StrictMode);
    if (link.isEmpty() || !source.isValid() || source.scheme().isEmpty()) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    Singleton::shared().showErrorMessage(fileDownloadingText(), ERROR_TYPE::success);
    QPointer<TaxiController> self(this);
    // One http(s) download within the size limit: its bytes are the document, never a second read of
    // the link.
    Singleton::downloadFileIfNeeded(source, std::nullopt, [self, jobId](const Singleton::FileDownload &result) {
        const QString downloaded = result.fileURL ? result.fileURL->toLocalFile() : QString();
        if (self)
            self->saveAndPreviewExportedPDF(result.done, downloaded, jobId);
        else if (!downloaded.isEmpty())
            QFile::remove(downloaded);
    });
}

void TaxiController::saveAndPreviewExportedPDF(bool success, const QString &downloaded, std::optional<qint64> jobId)
{
    if (!success || downloaded.isEmpty())
        return;
    const QString path = Singleton::agentFilePath((jobId ? QString::number(*jobId) : QString()) + QStringLiteral(".pdf"));
    const bool written = storeExportedPDF(downloaded, path);
    QFile::remove(downloaded);
    // Only a file this export wrote is shown as it: an older copy of the same name is not.
    if (!written || !QFileInfo(path).isFile()) {
        Singleton::shared().showErrorMessage(fileNotFoundText(), ERROR_TYPE::error);
        qCInfo(lcTaxi).noquote() << "fileExists --- >    NOOOOOO";
        return;
    }
    m_exportedPath = path;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task && task->jobId == jobId)
        task->exportTaskLocalURL = QUrl::fromLocalFile(path).toString();
    qCInfo(lcTaxi).noquote() << "fileExists";
    kit::DocumentPreview::present(this, path);
}

// ---- Editing the task ----

void TaxiController::editTaskDetails()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    for (QLabel *dot : {firstMenuImage.data(), secondMenuImage.data(), thirdMenuImage.data()})
        if (dot)
            dot->hide();
    const kit::Storyboard home(QStringLiteral("Home"));
    kit::ViewController *scene =
        home.hasScene(PointFormScreen::identifier) ? home.instantiateViewController(PointFormScreen::identifier) : nullptr;
    auto *form = dynamic_cast<PointFormScreen *>(scene);
    if (!form) {
        delete scene;
        return;
    }
    form->selectedTaskIndex = 1;
    form->editTask = true;
    form->taskData = task->copy();
    QPointer<TaxiController> self(this);
    form->callBack = [self](const QString &result) {
        if (self)
            self->onAddDeliveryPointClosed(result);
    };
    scene->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    scene->setParent(this);
    QPointer<kit::ViewController> editor(scene);
    const double width = screenWidth();
    kit::animate(0.35, [self, width] {
        if (!self)
            return;
        self->animateDetailView(self->taxiDetailsView, self->minimizeOrigin);
        if (self->navigation && self->navigation->titleLabel)
            kit::View::setTranslation(self->navigation->titleLabel, {width, 0});
    }, [self, editor](bool) {
        if (!self || !editor)
            return;
        if (self->navigation)
            self->navigation->hide();
        self->present(editor, false);
    });
}

void TaxiController::onAddDeliveryPointClosed(const QString &result)
{
    if (navigation)
        navigation->show();
    QPointer<TaxiController> self(this);
    kit::animate(0.35, [self] {
        if (self && self->navigation && self->navigation->titleLabel)
            kit::View::setTranslation(self->navigation->titleLabel, {0, 0});
    });
    if (result == QLatin1String("Pop")) {
        kit::NotificationCenter::defaultCenter().post(notificationName::pushNotification);
        if (kit::NavigationController *nav = navigationController())
            nav->popViewController(true);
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

void TaxiController::didPickDestination(const QGeoCoordinate &location, const QString &address, int)
{
    updateDestination(location, address);
}

void TaxiController::updateDestination(const QGeoCoordinate &location, const QString &address)
{
    if (taxiModel) {
        taxiModel->destinationAddress = address;
        taxiModel->destinationLatitude = location.latitude();
        taxiModel->destinationLongitude = location.longitude();
        kit::Location picked;
        picked.coordinate = location;
        taxiModel->writeDestinationFields(picked, address);
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task && task->jobId)
        sendDestinationField(this, 0, *task->jobId, location, address);
    if (taxiDetailsView)
        taxiDetailsView->detailsTable->reloadData();
    if (!task)
        return;
    if (task->jobStatus != 1) {
        if (googleMapView && taxiModel) {
            googleMapView->clear();
            endPointMarker->setPosition(taxiModel->rideTargetCoordinate());
            googleMapView->addMarker(endPointMarker);
        }
        focusCameraOnRide();
        return;
    }
    requestRoute();
    if (taxiModel && taxiModel->rideTargetCoordinate().latitude() != 0 && directionButton && timeDetailView) {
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
    static const QStringList labels{QStringLiteral("destinationAddress"), QStringLiteral("destinationLongitude"),
                                    QStringLiteral("destinationLatitude")};
    if (step >= labels.size())
        return;
    const QString value = step == 0 ? address
                                    : NetworkingHelper::coordinateText(step == 1 ? location.longitude() : location.latitude());
    NetworkingHelper::shared().updateCustomField(
        labels.at(step), jobId, value, QString(), QString(), -1, {},
        [screen, step, jobId, location, address](bool success, const QJsonObject &reply) {
            if (success) {
                sendDestinationField(screen, step + 1, jobId, location, address);
                return;
            }
            if (json::wholeNumber(reply, replyKey::status) == 999) {
                if (screen)
                    screen->showNoInternetView();
                return;
            }
            if (const auto message = json::text(reply, replyKey::message); message && !message->isEmpty())
                Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        });
}

} // namespace drovel
