#pragma once
#include <QList>
#include <QString>
#include <memory>

namespace drovel {

class TasksAssignedToDate;

// What the day-tasks core asks of the home screen that shows it: the list sheet, the banners and
// alerts, the open screens it must reach. The home screen implements it; tests record it.
class HomeTasksView {
public:
    using TaskPtr = std::shared_ptr<TasksAssignedToDate>;
    using Groups = QList<QList<TaskPtr>>;

    // The screen on top of the window, as far as the triggers care.
    enum class TopScreen { other, taskDetail, taxiRide, taskCode };
    // Notifications whose whole effect is on the screen's own views.
    enum class ViewUpdate { dutyStatus, notificationCount, chatCount };

    virtual ~HomeTasksView() = default;

    // A full load starts: the sheet made when missing, with its loading placeholder when the list
    // is empty, else with the loading shimmer when showGradient.
    virtual void prepareListForLoading(bool listIsEmpty, bool showGradient) = 0;
    virtual void setListScrollEnabled(bool enabled) = 0;
    virtual void endRefreshing() = 0;
    virtual void hideActivityIndicator() = 0;
    virtual void stopLoadingShimmer() = 0;
    // The paging row at the list's end goes: nothing more will be asked.
    virtual void removePagingFooter() = 0;
    // The filtered list was rebuilt: the sheet, the markers and the routes show it.
    virtual void showFilteredList(const Groups &filtered) = 0;
    // The empty state when hasTasks is false, else the list's own chrome (duty strip, slide icon).
    virtual void showListState(bool hasTasks) = 0;
    virtual void showTutorialIfNeeded() = 0;

    // The no-network banner; the core asks once per screen.
    virtual void showNoInternetBanner() = 0;
    // "Error" with "Try again" (HomeTasksCore::retryAfterSyncFailure) and "Continue with offline"
    // (HomeTasksCore::continueOffline).
    virtual void showSyncFailedAlert(const QString &day, const QString &message) = 0;
    // An alert that ends the session when the message says it expired.
    virtual void showAlertMessage(const QString &message) = 0;

    virtual TopScreen topScreen() const = 0;
    // The open detail screen closes when it shows this job.
    virtual void closeTaskDetail(qint64 jobId) = 0;
    // The task detail's own arrival check, for the open detail screen.
    virtual void checkDetailAutoArrival(const TaskPtr &task) = 0;
    // The open ride screen of this task moves on: to its code step when a code is needed, else
    // along its slider.
    virtual void advanceTaxiRide(const TaskPtr &task, bool needsCode) = 0;

    // The offers pop-up, when it is the visible screen: whether it is, and its list replaced (its
    // title counting them) or the pop-up closed when the list is empty.
    virtual bool isOffersPopupOpen() const = 0;
    virtual void setOffersPopupTasks(const Groups &offers) = 0;
    virtual void closeOffersPopup() = 0;

    virtual void update(ViewUpdate what) = 0;
};

} // namespace drovel
