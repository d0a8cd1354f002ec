#pragma once
#include "state/Constants.h"

#include "kit/ui/IndexPath.h"

#include <QString>
#include <QUrl>

namespace drovel {

// The screen work the detail table model asks of the detail screen: sheets, alerts, composers and
// the requests that the screen sends itself. The model never presents anything.
class NotesModelDelegate {
public:
    virtual ~NotesModelDelegate() = default;

    virtual void showNoInternetView() = 0;
    // The link as built, never read again from text: a "#" in the number stays part of it.
    virtual void showCallSheet(const QUrl &phoneLink, int senderTag) = 0;
    virtual void messageCustomer() = 0;
    // Asks for camera and microphone, then calls DetailModel::startVideoCall.
    virtual void checkVideoCallPermissions() = 0;
    virtual void presentVideoCall() = 0;
    virtual void askOpenWebDirections(const QString &appName, const QString &mode, double currentLatitude,
                                      double currentLongitude, double destinationLatitude,
                                      double destinationLongitude) = 0;
    virtual void showSessionExpiredAlert(const QString &message) = 0;
    // Sends "delete_task_detail" for the row, or records the deletion offline.
    virtual void deleteNoteOrBarcode(int row, ADDED_DETAILS_TYPE kind) = 0;
    virtual void scanBarcodeWithCameraCheck(const kit::IndexPath &path) = 0;
    // The online road of a saved note or barcode: the offline changes first, then "add_task_details".
    virtual void syncThenAddTaskDetail(const QString &creationDatetime, const QString &text,
                                       ADDED_DETAILS_TYPE kind) = 0;
    // The offline road of a saved note or barcode.
    virtual void keepNoteRowOffline(ADDED_DETAILS_TYPE kind) = 0;
};

} // namespace drovel
