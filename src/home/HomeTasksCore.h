#pragma once
#include "home/HomeTasksView.h"
#include "state/PagedList.h"

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace kit {
class SerialQueue;
class Timer;
}

namespace drovel {

class OfflineDataModel;

// The day's tasks of the home screen without the screen: the sync pass before each full load, the
// pages of "view_tasks_for_date", today's cache and the offline fallback, the notifications the
// screen listens to and the automatic status changes. The home screen owns one per instance (today,
// or history) and shows what it is told through HomeTasksView. Main thread only.
class HomeTasksCore : public QObject {
public:
    using TaskPtr = HomeTasksView::TaskPtr;
    using Groups = HomeTasksView::Groups;

    HomeTasksCore(HomeTasksView &view, bool fromHistoryView, QObject *parent = nullptr);
    ~HomeTasksCore() override;

    // Paging and refresh state.
    qint64 currentPage = 0; // offset of the next page
    bool isLoadingList = false;
    qint64 newTaskCount = 0;
    const bool fromHistoryView;
    bool hasAcceptOrDeclineActionTaken = true;
    bool isTimerOn = true;
    // Set while the selfie camera is up: the next appearance does not reload.
    bool isCameraOpened = false;
    bool forceTouch = false;
    Groups filteredTasksListArray;
    // Holds a timer for 1 s after a reply: page requests meanwhile are dropped.
    std::shared_ptr<kit::Timer> timerToSaveMultipleHits;

    // The ten route colours, in order.
    static const QList<QColor> &polylineColorArray();
    // The list date: today's list date, or the history date.
    QString dayShown() const;

    // ---- Appearance, refresh and paging ----
    // Reloads the day (unless back from the camera) and registers the observers, each once. True
    // when it reloaded, so the screen sets its map up again.
    bool willAppear();
    void willDisappear();
    void handleRefresh();
    void loadNextPage();
    // A full load of the day runs, or waits for the one running.
    bool loadsDay() const { return m_fullLoadRunning || m_reloadWaiting; }

    // ---- Loading ----
    void loadTasks(const QString &day, bool showGradient);
    void onHomeSyncFinished(bool success, const OfflineDataModel &model, const QString &day);
    void retryAfterSyncFailure(const QString &day);
    void continueOffline(const QString &day);
    void fetchTasksForDate(const QString &day);
    // Judges the reply on the main thread; a page is read, archived and cached off it, and shown
    // when the read comes back.
    // The reply comes as its head (the top level without "data") and its bytes, which the reader
    // reads in place.
    void handleDayTasksReply(bool success, const QJsonObject &head, const QByteArray &body, const QString &day);
    // The same for a reply at hand as one object.
    void handleDayTasksReply(bool success, const QJsonObject &reply, const QString &day);
    void finishDayTasksReply();
    void endPaging();
    void startRequestTimer();
    void invalidateTimer();
    void showNoTasksState();
    // Rebuilds the filtered list from the day's groups and shows it.
    void getFilterData();
    void clearTaskData();

    // ---- Offline ----
    void showCachedTasks(const QString &day);
    void loadCachedTasks(const QString &day);

    // ---- Status triggers ----
    void updateTaskDataForArrival(const QVariantMap &userInfo);
    void setForAutoArrival();
    void changeStatusFromAcceptToStartManully();
    void checkAutoArrivalForList();
    void autoArriveTaxiTask(const TaskPtr &task);
    void autoArriveStartedTask(const TaskPtr &task);
    void refreshOpenNewTasksPopup();
    void applyPushStatusToSelectedTask();
    void updateCurrentDayTaskList(const QVariantMap &userInfo);

private:
    struct ReadPage;
    void applyDayTasksReply(const ReadPage &read, const QString &day);
    // takenAtAsk: the platform's taken status changes when the page was asked (statusesTaken).
    void handleDayTasksReply(bool success, const QJsonObject &head, const QByteArray &body, const QString &day,
                             const PagedList::Asked &asked, std::optional<quint64> takenAtAsk = std::nullopt);
    bool inHistoryMode() const;
    void sendStatus(const TaskPtr &task, qint64 status);
    // The full load has ended, whichever way: a reload that waited for it may go.
    void fullLoadEnded();
    void startFullLoad(const QString &day, bool showGradient);
    void runWaitingReload();
    // A reload is to wait; it remembers the session it began waiting in.
    void waitToReload();
    // Nothing waits to reload any more.
    void dropWaitingReload();
    // When a reload only pushes asked for may go: pushes quiet for a moment, or waited long enough.
    double pushedReloadDueAt() const;
    void observe(const QString &name, std::function<void(const QVariantMap &)> handler);
    void stopObserving(const QString &name);

    HomeTasksView &m_view;
    bool m_noInternetBannerShown = false;
    // One full load at a time; those asked meanwhile wait as one reload.
    bool m_fullLoadRunning = false;
    bool m_reloadWaiting = false;
    SessionEpoch::Mark m_waitingSession;
    bool m_waitingGradient = false;
    QString m_waitingDay;
    double m_fullLoadStartedAt = 0;
    // Pushes come in bursts that outlast a load: the reload they ask for while one runs, or just
    // after one of them, waits for the pushes to pause, so a burst loads the day two or three times.
    bool m_waitingForPushesOnly = false;
    double m_lastPushAt = -1e18;
    double m_pushesWaitingSince = 0;
    std::shared_ptr<kit::Timer> m_pushQuietTimer;
    // Reset with each full load: what each page request was asked for.
    PagedList m_dayList{[this] { return currentPage; }};
    // The session's offers as the day's first page asked for them: the offers pop-up asks for the
    // same list, and only the latest ask of the two fills it.
    PagedList::Asked m_offersAsked;
    QSet<QString> m_observed;
    // Reads the day's pages in the order they came.
    std::unique_ptr<kit::SerialQueue> m_pageReader;
};

} // namespace drovel
