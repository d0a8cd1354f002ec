/*
 * Carries a barcode from the camera to the server and shows the outcome. openScannerWithPermission
 * starts the round: once the camera is granted, showScanner lays the scanner over the home, and a
 * code passed to barcodeScanned goes out through scanTasks. The reply ends in an alert whose scan
 * button leads back to openScannerWithPermission. scanView is the state the steps share: while it
 * is set no second scanner opens, so scannerDismissed has to clear it before the next round.
 */
#include "home/HomeBaseController.h"

#include "home/Logging.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Nib.h"
#include "kit/media/VideoSessionPublisher.h"

namespace drovel {

namespace {

// Takes the focus from the descendant that holds it; a null view, or one with no focused child, is
// left as it is.
void endEditing(QWidget *view)
{
    if (QWidget *focused = view ? view->focusWidget() : nullptr)
        focused->clearFocus();
}

} // namespace

void HomeBaseController::openScannerWithPermission()
{
    if (isViewLoaded())
        endEditing(view());
    requestCameraAccessIfNeeded([self = QPointer<HomeBaseController>(this)](bool granted) {
        if (!self)
            return;
        if (granted)
            self->showScanner();
        else
            Singleton::shared().showErrorMessage(permissionToOpenCameraText(), ERROR_TYPE::error);
    });
}

// Calls the answer once for each status handled here: before returning when the status is already
// settled, on a later turn of the main loop when it is not. A caller must not count on either
// order.
void HomeBaseController::requestCameraAccessIfNeeded(std::function<void(bool granted)> answer)
{
    using kit::MediaAuthorization;
    switch (kit::VideoSessionPublisher::cameraAuthorization()) {
    case MediaAuthorization::authorized:
        answer(true);
        return;
    case MediaAuthorization::denied:
    case MediaAuthorization::restricted:
        answer(false);
        return;
    case MediaAuthorization::notDetermined:
        // A desktop asks nobody before an application uses its camera: asking settles it as
        // allowed, and the answer comes later on the main thread, as a person's would.
        kit::VideoSessionPublisher::setCameraAuthorization(MediaAuthorization::authorized);
        kit::Dispatch::main([answer = std::move(answer)] { answer(true); });
        return;
    }
}

void HomeBaseController::showScanner()
{
    logMenuEvent(QStringLiteral("Signup_Barcode_Scan"));
    if (scanView)
        return;
    // The nib may hold several top-level views. The first is taken out of the list before the rest
    // are deleted, since none of them has a parent to free it.
    QList<QWidget *> views = kit::Nib::load(ScannerView::nibName);
    QWidget *scannerWidget = views.isEmpty() ? nullptr : views.takeFirst();
    qDeleteAll(views);
    auto *scanner = dynamic_cast<ScannerView *>(scannerWidget);
    if (!scanner) {
        // Without a parent yet, a widget of the wrong class would leak if it were not deleted
        // here.
        delete scannerWidget;
        qCInfo(lcHome) << "no scanner view to open";
        return;
    }
    QWidget *home = view();
    scannerWidget->setParent(home);
    scannerWidget->setGeometry(home->rect());
    scanView = scannerWidget;
    scanner->setDelegate(&scannerLink);
    scannerWidget->show();
    scannerWidget->raise();
    endEditing(home);
    scanner->setScanView();
    scanner->setManualScanField();
}

void HomeBaseController::barcodeScanned(const QString &code, const kit::IndexPath &)
{
    scanTasks(code);
}

void HomeBaseController::scannerDismissed()
{
    if (scanView) {
        scanView->hide();
        // Deleted later, as the dismissal may come from inside the scanner's own handler. scanView
        // is cleared at once, so a new scanner can open before the old one is gone.
        scanView->deleteLater();
    }
    scanView = nullptr;
}

void HomeBaseController::scanTasks(const QString &code)
{
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("barcode"), code}};
    hideMenuView();
    // The result's alert is the home's.
    NetworkingHelper::shared().sendRequest(
        api::scanTasks, parameters, http::post,
        [this](bool success, const QJsonObject &reply) { onScanTasksReply(success, reply); },
        Ask(this).showingOverlay());
}

void HomeBaseController::onScanTasksReply(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    const QString &message = answer.message;
    if (success) {
        if (answer.sessionExpired())
            showAlertMessage(message);
        else if (answer.accepted())
            showScanResultAlert(message, anotherCodeText(), false);
        return;
    }
    // A refusal keeps the platform's status; only a request that never got an answer object
    // (offline, or not JSON) carries 0, and only that one offers to scan again.
    if (answer.kind != ActionAnswer::Kind::unanswered)
        return;
    // In English the parts form one sentence: "Not found" becomes "Not found. ", the rescan text,
    // a space, the task word in lower case and "?", under an empty title. Other languages keep the
    // message as the title.
    if (Singleton::shared().getLanguageCode() == QLatin1String("en"))
        showScanResultAlert(QString(), message + QStringLiteral(". ") + wantToRescanText() + QLatin1Char(' ')
                                           + fleetTaskWord().toLower() + QLatin1Char('?'),
                            true);
    else
        showScanResultAlert(message, rescanTaskText() + QLatin1Char('?'), true);
}

void HomeBaseController::showScanResultAlert(const QString &title, const QString &message, bool failed)
{
    auto *alert = new kit::AlertController(title, message);
    const QPointer<HomeBaseController> self(this);
    // Cancel reloads the tasks only after an accepted scan; after a failed one it just closes the
    // alert.
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::normal, [self, failed](const kit::AlertAction &) {
        if (self && !failed)
            self->handleRefresh();
    }));
    alert->addAction(kit::AlertAction(scanText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        if (self)
            self->openScannerWithPermission();
    }));
    present(alert, true);
}

} // namespace drovel
