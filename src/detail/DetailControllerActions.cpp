// What the sheet and the table model ask of the detail screen that is neither a field's value nor
// a file: banners, contact and navigation, notes and barcodes, and the task's earnings.
#include "detail/DetailController.h"

#include "detail/DetailModel.h"
#include "model/TaskHistory.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "net/NoInternetConnectionView.h"
#include "notify/OpenTokModel.h"
#include "notify/OpenTokViewController.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "widgets/WebDirectionsAlert.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

#include <QUrl>

namespace drovel {

using namespace constants;
using colors::themeColor;


// ---- Banners ----

void DetailController::showNoInternetView()
{
    // One banner at a time: while internetToast is set, further calls return without touching it.
    if (internetToast)
        return;
    auto &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    auto *toast = kit::Nib::loadFirst<NoInternetConnectionView>(QStringLiteral("NoInternetConnectionView"));
    if (!toast)
        toast = new NoInternetConnectionView;
    // Changing a QWidget's parent hides it, so show() has to come after setParent(); raise() then
    // puts the banner above its siblings. It starts with zero height.
    toast->setParent(view());
    toast->setGeometry(0, 20, view()->width(), 0);
    toast->delegate = this;
    internetToast = toast;
    toast->show();
    toast->raise();
    // The flag is the reverse of the caching setting: caching on passes false. With no selected
    // task, the setting is looked up with an empty user id.
    toast->showMessage(!session.isAppCachingEnabled(task ? task->userId : std::nullopt));
}

void DetailController::removeInternetToast()
{
    // deleteLater() destroys the widget only once control is back in the event loop, so a handler
    // of the banner itself can still finish. Clearing the pointer at once lets
    // showNoInternetView() build a new banner without waiting.
    if (internetToast)
        internetToast->deleteLater();
    internetToast = nullptr;
}

// ---- Contact ----

void DetailController::showCallSheet(const QString &phoneLink, int)
{
    const QUrl number(phoneLink);
    if (!number.isValid() || !kit::Application::canOpenURL(number))
        return;
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    // For "tel:+15550100", path() gives "+15550100", so the title shows the number without its
    // scheme. The action runs after this method has returned, hence the lambda keeps its own copy
    // of the URL.
    sheet->addAction(kit::AlertAction(callIOSText() + QLatin1Char(' ') + number.path(), kit::AlertAction::Style::normal,
                                      [number](const kit::AlertAction &) { kit::Application::openURL(number); }));
    sheet->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

void DetailController::messageCustomer()
{
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    // A missing number and an empty one both stop here, which is what makes dereferencing
    // customerPhone below valid.
    if (!task || task->customerPhone.value_or(QString()).isEmpty())
        return;
    // The "+" is exempt from escaping so that an international prefix survives: "+1 555" becomes
    // "sms:+1%20555".
    const QUrl composer(QStringLiteral("sms:") + QString::fromLatin1(QUrl::toPercentEncoding(*task->customerPhone, "+")));
    if (kit::Application::canOpenURL(composer))
        kit::Application::openURL(composer);
}

void DetailController::checkVideoCallPermissions()
{
    if (model)
        model->startVideoCall();
}

void DetailController::presentVideoCall()
{
    if (!model || !model->openTokModel)
        return;
    auto *call = qobject_cast<OpenTokViewController *>(
        kit::Storyboard(OpenTokViewController::storyboardName).instantiateViewController(OpenTokViewController::identifier));
    // qobject_cast gives null if the storyboard returns a controller of another class; no call
    // screen appears then.
    if (!call)
        return;
    // The three values are set before the screen is presented. An absent one becomes an empty
    // string and does not stop the presentation.
    call->kApiKey = model->openTokModel->apiKey.value_or(QString());
    call->kSessionId = model->openTokModel->sessionId.value_or(QString());
    call->kToken = model->openTokModel->token.value_or(QString());
    present(call, true);
}

void DetailController::askOpenWebDirections(const QString &appName, const QString &mode, double currentLatitude,
                                            double currentLongitude, double destinationLatitude,
                                            double destinationLongitude)
{
    // The mode goes last here, although it is this method's second parameter. The four coordinates
    // are all doubles, so a swapped pair would compile unnoticed.
    const QUrl web(Singleton::webDirectionsURLString(currentLatitude, currentLongitude, destinationLatitude,
                                                     destinationLongitude, mode));
    present(makeWebDirectionsAlert(appName, web), true);
}

void DetailController::callTelephoneField(const QString &number, int)
{
    const std::optional<QString> link = Singleton::telURLString(number);
    if (link)
        showCallSheet(*link, 0);
}

void DetailController::composeMail(const QString &address)
{
    // The "@" stays literal, while a "+" in the address is escaped as "%2B".
    const QUrl mail(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")));
    if (kit::Application::canOpenURL(mail))
        kit::Application::openURL(mail);
}

// ---- Notes and barcodes ----

void DetailController::deleteNoteOrBarcode(int row, ADDED_DETAILS_TYPE kind)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const bool note = kind == ADDED_DETAILS_TYPE::text_deleted;
    if (!task)
        return;
    // A reference, so that removals change the task's own array and not a copy. Every kind other
    // than text_deleted selects the scanner array.
    auto &list = note ? task->addedNotesArray : task->addedScannerArray;
    if (!list || row < 0 || row >= list->size())
        return;
    const TaskHistoryPtr entry = list->at(row);
    if (!entry->IDs || !IJReachability::isConnectedToNetwork()) {
        // Never sent, or no network: the entry goes with the task's next sync.
        list->removeAt(row);
        rebuildDetailTable();
        return;
    }
    QPointer<DetailController> self(this);
    NetworkingHelper::shared().deleteTaskDetail(rawValue(kind), *entry->IDs, task->jobId.value_or(0), QString(),
                                                [self, entry, note](bool success, const QJsonObject &) {
                                                    // The reply can arrive after the screen is gone, in
                                                    // which case the QPointer is null. A failed deletion
                                                    // leaves both the list and the table as they were.
                                                    if (!self || !success)
                                                        return;
                                                    const TaskPtr task = Singleton::shared().selectedTaskDetails;
                                                    auto &list = note ? task->addedNotesArray : task->addedScannerArray;
                                                    // The entry is matched by itself, not by its row: if
                                                    // row 1 was removed while the request was pending,
                                                    // the entry from row 2 now sits at row 1, and the
                                                    // old index would hit its neighbour.
                                                    if (list)
                                                        list->removeAll(entry);
                                                    self->rebuildDetailTable();
                                                },
                                                this);
}

void DetailController::scanBarcodeWithCameraCheck(const kit::IndexPath &path)
{
    endEditing();
    openScanner(path);
}

} // namespace drovel
