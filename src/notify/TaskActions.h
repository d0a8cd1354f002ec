#pragma once
#include "state/StatusType.h"
#include "widgets/TaskEditDropDownViewController.h"
#include "model/TasksAssignedToDate.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class ViewController;
}

namespace drovel {

class ChangeStatusViewController;
class StatusViewClear;
struct ChoiceMark;
class navigationBar;

// What the task detail and the taxi ride both do for the open task: the overflow menu, the PDF
// export, the status pop-up with its reasons, the location alert, the web-directions question and
// the text message to the customer. Each screen holds one and passes in itself, the one its pop-up
// reports to and the slot the pop-up is kept in; answers, previews and alerts reach that screen only
// while it is open.
class TaskActions {
public:
    TaskActions(kit::ViewController &screen, StatusViewClear &statusView,
                QPointer<ChangeStatusViewController> &statusPopup);
    TaskActions(const TaskActions &) = delete;
    TaskActions &operator=(const TaskActions &) = delete;

    // ---- The menu ----
    // The edit and change-status rows the agent's rights allow, after the rows already there.
    static void appendEditRows(QList<EditType> &items, QStringList &texts);
    // A choice closes the menu before it runs, so the choice may present a screen of its own.
    void openMenu(TaskEditDropDownViewController &menu, std::function<void(EditType)> chosen);
    // The bar's menu button, edit button and title in the map style's colour.
    static void tintMenuBar(navigationBar &bar, const QColor &tint);
    // The editor of the selected task over the screen, reporting to `closed`: the menu's dots hide,
    // `moveAside` runs in a 0.35 s animation, then the bar hides under the editor. False without a
    // task or the editor's scene.
    bool presentTaskEditor(navigationBar *bar, const QList<QLabel *> &dots, std::function<void()> moveAside,
                           std::function<void(const QString &)> closed);
    // The bar back, its title sliding home, once the editor has closed.
    static void restoreBarAfterEditing(navigationBar *bar);

    // ---- The exported PDF ----
    void exportTaskPDF();
    // The job asked for names the file, whichever task is open when the answer comes.
    void handleExportPDFReply(bool success, const QJsonObject &reply, std::optional<qint64> jobId);
    void downloadExportedPDF(const QString &address, std::optional<qint64> jobId);
    // Copies a finished download to the task's file off the main thread, then previews it.
    void storeExportedPDF(bool done, const QString &downloaded, std::optional<qint64> jobId);

    // ---- The status pop-up and its reasons ----
    // Nothing while one is up.
    void showChangeStatus(StatusType kind, const QStringList &reasons, qint64 status, bool fromSlider);
    void closeChangeStatus();
    // The status list's choice: a fail or cancel asks its reason first, then `send` has it.
    void chooseJobStatus(qint64 status, const QString &prompt, std::function<void(qint64, const QString &)> send);
    // A reason for a fail or cancel: the agent's list in the pop-up (its answer comes back through
    // the screen's `StatusViewClear`), else typed in an alert.
    void askReason(qint64 status, const QString &prompt, bool fromSlider, std::function<void(const QString &)> submitted,
                   std::function<void()> discarded);
    void askReasonByAlert(const QString &prompt, std::function<void(const QString &)> submitted,
                          std::function<void()> discarded);

    // ---- Alerts and links ----
    // Unless location and background refresh are both on.
    void showLocationAlert();
    void askWebDirections(const QString &appName, const QString &mode, double fromLatitude, double fromLongitude,
                          double toLatitude, double toLongitude);
    static void openWebDirections(const QString &mode, double fromLatitude, double fromLongitude, double toLatitude,
                                  double toLongitude);
    // The customer chat when it is on, else a text message to the customer's phone.
    static void messageCustomer(const TasksAssignedToDate &task);
    // "sms:" and what a phone number holds, as the dial link keeps it; none without a digit.
    static std::optional<QUrl> smsURL(const QString &phone);

private:
    kit::ViewController *makeTaskEditor(std::function<void(const QString &)> closed) const;
    void previewExportedPDF(const QString &path, std::optional<qint64> jobId);

    kit::ViewController &m_screen;
    StatusViewClear &m_statusView;
    QPointer<ChangeStatusViewController> &m_statusPopup;
    // The mark of the last negative choice asked about: a new question takes it over.
    std::weak_ptr<ChoiceMark> m_choiceMark;
};

} // namespace drovel
