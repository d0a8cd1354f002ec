/*
 * Carries out what a task screen offers for a task: the edit menu and form, the PDF export, the
 * questions for a status and its reason, and ways to reach the customer or get directions. The
 * export is a chain in which each step starts the next: request, reply, download, copy on a
 * worker, preview. The job id asked for travels along it, since the selected task may change
 * meanwhile. This object lives as long as its screen, so the download and copy callbacks test a
 * QPointer to the screen before they touch the captured this.
 */
#include "notify/TaskActions.h"

#include "widgets/ChangeStatusViewController.h"
#include "net/DetailReplies.h"
#include "state/ExportedPDF.h"
#include "state/JobStatus.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "notify/MurmoManager.h"
#include "state/Constants.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/LocationWarningAlert.h"
#include "state/PointFormScreen.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/ReasonAlert.h"
#include "widgets/WebDirectionsAlert.h"
#include "widgets/navigationBar.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/ui/DocumentPreview.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>

#include <memory>

namespace drovel {

namespace {
// Key in the agent's fleetActions whose entry decides whether the row for changing the status
// appears.
constexpr qint64 kTaskActions = 1;

kit::Storyboard homeStoryboard() { return kit::Storyboard(QStringLiteral("Home")); }

QStringList agentReasons()
{
    // Without an agent the list is empty, which makes askReason fall back to the text alert.
    const auto agent = Singleton::shared().fleetDetails.load();
    return agent ? agent->cancelReasons : QStringList();
}
} // namespace

TaskActions::TaskActions(kit::ViewController &screen, StatusViewClear &statusView,
                         QPointer<ChangeStatusViewController> &statusPopup)
    : m_screen(screen), m_statusView(statusView), m_statusPopup(statusPopup)
{
}

// ---- The menu ----

void TaskActions::appendEditRows(QList<EditType> &items, QStringList &texts)
{
    // Items and texts grow together, so a row keeps the same index in both lists if they came in
    // equally long. Each row has its own permission, so none, one or both may be added.
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent)
        return;
    // These rows keep the fleet's own word in every language.
    const QString word = fleetTaskWord();
    if (agent->canUpdateSelectedTask()) {
        items.append(EditType::editTask);
        texts.append(editText() + QLatin1Char(' ') + word);
    }
    const auto actions = agent->fleetActions.value(kTaskActions);
    if (actions && actions->canUpdateSelectedTask()) {
        items.append(EditType::changeStatus);
        texts.append(changeText() + QLatin1Char(' ') + word + QLatin1Char(' ') + statusText());
    }
}

// Wires the menu's callback, then presents the menu through the main thread. It is not shown if it
// or the screen is gone by then, or if the screen already presents something, as after a double
// tap.
void TaskActions::openMenu(TaskEditDropDownViewController &menu, std::function<void(EditType)> chosen)
{
    QPointer<kit::ViewController> screen(&m_screen);
    QPointer<TaskEditDropDownViewController> shown(&menu);
    // The dropdown is closed before the choice is acted on, so that the action can present
    // something of its own. Once the screen is gone the choice is ignored.
    menu.dropdownActionCallback = [screen, shown, chosen = std::move(chosen)](EditType item) {
        if (shown)
            shown->dismissDropdown();
        if (screen)
            chosen(item);
    };
    menu.refreshHeight();
    kit::Dispatch::main([screen, shown] {
        if (!screen || !shown || screen->presentedViewController())
            return;
        shown->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
        screen->present(shown, false);
    });
}

// Returns null without a selected task, without the scene, or when the scene is not a
// PointFormScreen. Otherwise the new editor is a child of the screen, which deletes it if nothing
// else does so earlier.
kit::ViewController *TaskActions::makeTaskEditor(std::function<void(const QString &)> closed) const
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const kit::Storyboard home = homeStoryboard();
    if (!task || !home.hasScene(PointFormScreen::identifier))
        return nullptr;
    kit::ViewController *scene = home.instantiateViewController(PointFormScreen::identifier);
    auto *form = dynamic_cast<PointFormScreen *>(scene);
    if (!form) {
        delete scene;
        return nullptr;
    }
    form->selectedTaskIndex = 1;
    form->editTask = true;
    // The form works on a copy, so what it changes is not changed on the selected task.
    form->taskData = task->copy();
    form->callBack = std::move(closed);
    scene->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    scene->setParent(&m_screen);
    return scene;
}

void TaskActions::tintMenuBar(navigationBar &bar, const QColor &tint)
{
    if (bar.hamburgerButton)
        bar.hamburgerButton->setColor(tint);
    if (bar.editButton)
        kit::View::setTextColor(bar.editButton, tint);
    if (bar.titleLabel)
        kit::View::setTextColor(bar.titleLabel, tint);
}

// Returns false before anything is hidden or moved when no editor can be made, so the caller can
// still do something else. Otherwise the dots go at once, moveAside runs inside the animation, and
// at its end the bar is hidden and the editor presented. moveAside must not be empty, as it is
// called unchecked.
bool TaskActions::presentTaskEditor(navigationBar *bar, const QList<QLabel *> &dots, std::function<void()> moveAside,
                                    std::function<void(const QString &)> closed)
{
    QPointer<kit::ViewController> editor(makeTaskEditor(std::move(closed)));
    if (!editor)
        return false;
    for (QLabel *dot : dots)
        if (dot)
            dot->hide();
    QPointer<kit::ViewController> screen(&m_screen);
    QPointer<navigationBar> shownBar(bar);
    kit::animate(0.35, [screen, moveAside = std::move(moveAside)] {
        if (screen)
            moveAside();
    }, [screen, shownBar, editor](bool) {
        if (!screen || !editor)
            return;
        if (shownBar)
            shownBar->hide();
        screen->present(editor, false);
    });
    return true;
}

// Undoes for the bar what presentTaskEditor did: shows it again and slides the title back to its
// place. The dots are not brought back here.
void TaskActions::restoreBarAfterEditing(navigationBar *bar)
{
    if (!bar)
        return;
    bar->show();
    QPointer<navigationBar> shown(bar);
    kit::animate(0.35, [shown] {
        if (shown && shown->titleLabel)
            kit::View::setTranslation(shown->titleLabel, {0, 0});
    });
}

// ---- The exported PDF ----

void TaskActions::exportTaskPDF()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return;
    // Taken when the export is asked for; the file name and the preview use this id, not that of a
    // task selected later.
    const std::optional<qint64> asked = task->jobId;
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    if (asked)
        parameters.insert(QStringLiteral("job_id"), *asked);
    // The screen holds this object: while the screen is open, so is it.
    NetworkingHelper::shared().sendRequest(
        api::exportTaskPdf, parameters, QStringLiteral("POST"),
        [actions = this, asked](bool success, const QJsonObject &reply) {
            actions->handleExportPDFReply(success, reply, asked);
        },
        Ask(&m_screen).showingOverlay());
}

void TaskActions::handleExportPDFReply(bool success, const QJsonObject &reply, std::optional<qint64> jobId)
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
        // An accepted export without an address ends quietly here.
        if (const std::optional<QString> address = exportedPDFAddress(answer))
            downloadExportedPDF(*address, jobId);
        break;
    case ActionAnswer::Kind::refused:
        // A refusal stays silent.
        break;
    }
}

void TaskActions::downloadExportedPDF(const QString &address, std::optional<qint64> jobId)
{
    // An address such as files/7.pdf parses but has no scheme, so it is rejected along with an
    // empty or malformed one.
    const QUrl source(address, QUrl::StrictMode);
    if (address.isEmpty() || !source.isValid() || source.scheme().isEmpty()) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    Singleton::shared().showErrorMessage(fileDownloadingText(), ERROR_TYPE::success);
    QPointer<kit::ViewController> screen(&m_screen);
    Singleton::downloadFileIfNeeded(source, std::nullopt, [screen, actions = this, jobId](const Singleton::FileDownload &result) {
        const QString downloaded = result.fileURL ? result.fileURL->toLocalFile() : QString();
        // If the screen has closed, this object may be gone too: actions is left alone and the
        // file, which nobody will open, is deleted.
        if (screen)
            actions->storeExportedPDF(result.done, downloaded, jobId);
        else if (!downloaded.isEmpty())
            kit::LocalFiles::remove(downloaded);
    });
}

void TaskActions::storeExportedPDF(bool done, const QString &downloaded, std::optional<qint64> jobId)
{
    if (!done || downloaded.isEmpty())
        return;
    // Job 12 is stored as 12.pdf, so a new export of the same task uses the same path.
    const QString path = Singleton::agentFilePath((jobId ? QString::number(*jobId) : QString()) + QStringLiteral(".pdf"));
    // A large file's copy would hold the screen: it runs on a worker under the overlay. The overlay
    // comes down whatever becomes of the screen; only the preview is the screen's.
    QPointer<kit::ViewController> screen(&m_screen);
    QThreadPool::globalInstance()->start([screen, actions = this, downloaded, path, jobId,
                                          overlay = ActivityIndicator::hold()] {
        const bool written = drovel::storeExportedPDF(downloaded, path);
        // Removed after the copy has been tried, whether or not it worked, so the download is not
        // left behind.
        kit::LocalFiles::remove(downloaded);
        kit::Dispatch::main([screen, actions, written, path, jobId, overlay] {
            if (!screen)
                return;
            // An earlier export of the task is not this one: without a fresh file nothing is shown as it.
            if (!written) {
                Singleton::shared().showErrorMessage(fileNotFoundText(), ERROR_TYPE::error);
                return;
            }
            actions->previewExportedPDF(path, jobId);
        });
    });
}

void TaskActions::previewExportedPDF(const QString &path, std::optional<qint64> jobId)
{
    if (!kit::LocalFiles::exists(path)) {
        Singleton::shared().showErrorMessage(fileNotFoundText(), ERROR_TYPE::error);
        return;
    }
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // Another task may be selected by now; the path is noted only on the one the export was asked
    // for, while the preview opens either way.
    if (task && task->jobId == jobId)
        task->exportTaskLocalURL = QUrl::fromLocalFile(path).toString();
    kit::DocumentPreview::present(&m_screen, path);
}

// ---- The status pop-up and its reasons ----

void TaskActions::showChangeStatus(StatusType kind, const QStringList &reasons, qint64 status, bool fromSlider)
{
    // One pop-up at a time: a second call leaves the first as it is. askReason relies on this to
    // tell a new pop-up from one already up.
    if (m_statusPopup)
        return;
    const QString identifier = QStringLiteral("ChangeStatusViewController");
    const kit::Storyboard home = homeStoryboard();
    auto *popup = home.hasScene(identifier)
        ? qobject_cast<ChangeStatusViewController *>(home.instantiateViewController(identifier))
        : new ChangeStatusViewController;
    if (!popup)
        return;
    m_statusPopup = popup;
    popup->statusViewClear = &m_statusView;
    popup->statusType = {kind};
    popup->showSubmitCancelButton = true;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (kind == StatusType::reasonType) {
        popup->headingLabelText = reasonText();
        popup->selectedJobStatus = status;
        popup->cancelReasons = reasons;
        popup->isFromSlider = fromSlider;
    } else if (kind == StatusType::jobStatusType && task) {
        if (task->jobStatus)
            if (const std::optional<JobStatus> current = jobStatusFromRawValue(*task->jobStatus))
                popup->selectedStatus = *current;
        popup->jobId = task->jobId;
    }
    // The pop-up is laid over the screen by hand, not presented: controller and view become
    // children of the screen and its view, so they go with it, and raise() puts the view above its
    // siblings.
    popup->setParent(&m_screen);
    popup->view()->setParent(m_screen.view());
    popup->view()->setGeometry(QRect(QPoint(0, 0), constants::screenBounds().size().toSize()));
    popup->view()->show();
    popup->view()->raise();
}

void TaskActions::closeChangeStatus()
{
    if (m_statusPopup) {
        m_statusPopup->view()->hide();
        // Hidden at once but deleted later, since the call may come from the pop-up itself. The
        // pointer is cleared right away, so showChangeStatus can open a new one before the old is
        // deleted.
        m_statusPopup->deleteLater();
    }
    m_statusPopup = nullptr;
}

void TaskActions::chooseJobStatus(qint64 status, const QString &prompt, std::function<void(qint64, const QString &)> send)
{
    // 3 and 9 need a reason; other statuses are sent at once with an empty one. An empty answer to
    // the alert asks again with the mandatory text as prompt, so send gets a non-empty reason from
    // it.
    if (status != 3 && status != 9) {
        send(status, QString());
        return;
    }
    askReason(
        status, prompt, false,
        [actions = this, status, send](const QString &text) {
            // Here any character counts, spaces too.
            if (text.isEmpty())
                actions->chooseJobStatus(status, reasonMandatoryText(), send);
            else
                send(status, text);
        },
        {});
}

// The negative choice marks the selected task with the status chosen while its reason is asked.
// An answer puts the status back itself; a question that goes unanswered (closed with its screen,
// by a session's end or by another presentation) gives the task back the status it had, so the
// mark never outlives it.
struct ChoiceMark {
    ChoiceMark(TaskPtr t, qint64 b) : task(std::move(t)), before(b), marked(task->jobStatus) {}
    ChoiceMark(const ChoiceMark &) = delete;
    ChoiceMark &operator=(const ChoiceMark &) = delete;
    // Declared before marked: members are initialised in this order, and marked reads this member
    // because the parameter has been moved from. It must not be null.
    TaskPtr task;
    qint64 before;
    std::optional<qint64> marked;
    bool answered = false;
    ~ChoiceMark()
    {
        // Restores only if the task still has the status seen when the mark was made: a task
        // marked 9 with 2 before goes back to 2, but if something has since set it to 4, the 4
        // stays.
        if (!answered && task->jobStatus == marked)
            task->jobStatus = before;
    }
};

// Asks by pop-up when the agent has reasons of its own, else by a text alert. submitted and
// discarded serve the alert alone; the pop-up is given the StatusViewClear instead. With
// fromSlider, status is the one the task goes back to if the question stays unanswered.
void TaskActions::askReason(qint64 status, const QString &prompt, bool fromSlider,
                            std::function<void(const QString &)> submitted, std::function<void()> discarded)
{
    // The mark goes with the question shown now; one asked again (no reason given) takes it over.
    const TaskPtr marked = fromSlider ? Singleton::shared().selectedTaskDetails : TaskPtr();
    const auto markOf = [this, &marked, status]() -> std::shared_ptr<ChoiceMark> {
        if (!marked)
            return {};
        // The earlier mark counts as answered, so its destructor does not put the status back
        // under the new one.
        if (const std::shared_ptr<ChoiceMark> earlier = m_choiceMark.lock())
            earlier->answered = true;
        auto mark = std::make_shared<ChoiceMark>(marked, status);
        // Held weakly here: the question's callbacks own the mark, and it acts when they are
        // destroyed.
        m_choiceMark = mark;
        return mark;
    };
    const QStringList reasons = agentReasons();
    if (!reasons.isEmpty()) {
        const QPointer<ChangeStatusViewController> before = m_statusPopup;
        showChangeStatus(StatusType::reasonType, reasons + QStringList{otherReasonText()}, status, fromSlider);
        // A pop-up already up keeps asking with the mark it has.
        if (m_statusPopup && m_statusPopup != before)
            if (const std::shared_ptr<ChoiceMark> mark = markOf())
                m_statusPopup->answered = [mark] { mark->answered = true; };
        return;
    }
    const std::shared_ptr<ChoiceMark> mark = markOf();
    // Both callbacks share the mark. If the alert goes away without calling either, the last owner
    // dies and the status is put back. answered is set before submitted runs, so a status set
    // there stands.
    askReasonByAlert(
        prompt,
        [mark, submitted = std::move(submitted)](const QString &text) {
            if (mark)
                mark->answered = true;
            if (submitted)
                submitted(text);
        },
        [mark, discarded = std::move(discarded)] {
            if (mark)
                mark->answered = true;
            if (discarded)
                discarded();
        });
}

void TaskActions::askReasonByAlert(const QString &prompt, std::function<void(const QString &)> submitted,
                                   std::function<void()> discarded)
{
    // An answer after the screen has closed reaches no one.
    QPointer<kit::ViewController> screen(&m_screen);
    kit::AlertController *alert = makeReasonAlert(
        prompt,
        [screen, submitted = std::move(submitted)](const QString &text) {
            if (screen && submitted)
                submitted(text);
        },
        [screen, discarded = std::move(discarded)] {
            if (screen && discarded)
                discarded();
        });
    // What the screen already presents is closed to make room for the alert. askReason has made
    // the new mark by then, so an earlier question closed here no longer undoes the status.
    if (m_screen.presentedViewController())
        m_screen.dismiss(false);
    m_screen.present(alert, true);
}

// ---- Alerts and links ----

void TaskActions::showLocationAlert()
{
    const Singleton &session = Singleton::shared();
    // One of the two being off is enough for the alert.
    if (session.isLocationEnabled && session.isBackgroundRefreshEnabled)
        return;
    m_screen.present(makeLocationWarningAlert(), true);
}

void TaskActions::askWebDirections(const QString &appName, const QString &mode, double fromLatitude,
                                   double fromLongitude, double toLatitude, double toLongitude)
{
    const QUrl web(Singleton::webDirectionsURLString(fromLatitude, fromLongitude, toLatitude, toLongitude, mode));
    m_screen.present(makeWebDirectionsAlert(appName, web), true);
}

void TaskActions::openWebDirections(const QString &mode, double fromLatitude, double fromLongitude, double toLatitude,
                                    double toLongitude)
{
    // Over https: the link carries the agent's position.
    const QUrl web(Singleton::webDirectionsURLString(fromLatitude, fromLongitude, toLatitude, toLongitude, mode));
    if (web.isValid())
        kit::Application::openURL(web);
}

void TaskActions::messageCustomer(const TasksAssignedToDate &task)
{
    // With customer chat on, a task without a job id opens nothing; it does not fall back to a
    // text message.
    if (Singleton::shared().isCustomerChatEnabled()) {
        if (task.jobId)
            MurmoManager::shared().openPeerChatWithCustomer(QString::number(*task.jobId));
        return;
    }
    if (!task.customerPhone)
        return;
    const std::optional<QUrl> composer = smsURL(*task.customerPhone);
    if (!composer || !composer->isValid() || !kit::Application::canOpenURL(*composer)) {
        Singleton::shared().showErrorMessage(noSMSText(), ERROR_TYPE::error);
        return;
    }
    // The link is copied, so it does not depend on the task still being there when the closure
    // runs.
    kit::Dispatch::main([link = *composer] { kit::Application::openURL(link); });
}

std::optional<QUrl> TaskActions::smsURL(const QString &phone)
{
    // telURL turns the number into a link and only the scheme is changed: tel:5550100 becomes
    // sms:5550100.
    const std::optional<QUrl> dial = Singleton::telURL(phone);
    if (!dial)
        return std::nullopt;
    QUrl link(*dial);
    link.setScheme(QStringLiteral("sms"));
    return link;
}

} // namespace drovel
