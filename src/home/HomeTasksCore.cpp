#include "home/HomeTasksCore.h"

#include "home/DayTasksReply.h"
#include "home/Logging.h"

#include "net/ActionAnswer.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"

#include "net/APIPaths.h"
#include "net/IJReachability.h"
#include "net/MainThreadRequests.h"
#include "net/NetworkingHelper.h"
#include "net/StatusesTaken.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskFiltering.h"
#include "model/TasksAssignedToDate.h"
#include "util/AuxillaryDates.h"
#include "util/AuxillaryImages.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <QDate>
#include <QJsonDocument>
#include <QPointer>
#include <utility>

namespace drovel {
namespace {
// The lists a day replaced. A thousand records take long to free: when this goes (after the screen
// shows what replaced them), they are freed off the main thread.
class ReplacedLists {
public:
    ReplacedLists() = default;
    ReplacedLists(const ReplacedLists &) = delete;
    ~ReplacedLists()
    {
        if (!m_lists.isEmpty())
            kit::Dispatch::background([lists = std::move(m_lists)]() mutable { lists.clear(); });
    }
    void take(HomeTasksCore::Groups &lists) { m_lists << std::exchange(lists, {}); }

private:
    QList<HomeTasksCore::Groups> m_lists;
};

constexpr qint64 kDefaultPageSize = 50;
constexpr double kRequestTimerSeconds = 1.0;
constexpr double kPushedLoadPatience = 60.0;
// Pushes this close together are one burst; a burst's reload waits at most this long for a pause.
constexpr double kPushQuiet = 0.5;
constexpr double kPushWaitCap = 5.0;
constexpr double kEndPagingDelay = 0.8;

bool defaultOrder()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return !agent || agent->isDefaultSorted;
}

// The day part of a platform date ("yyyy-MM-dd HH:mm:ss"); empty when it is none.
QString dayOf(const std::optional<QString> &dateTime)
{
    if (!dateTime || dateTime->size() < 10)
        return {};
    const QString day = dateTime->left(10);
    return QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid() ? day : QString();
}

// Every road that fills the list (a first or next page, after a pass, a push, the host's resume)
// comes here with its page: a task holding work not sent yet shows what the store holds, as the
// store's write of the page keeps it, not the platform's story from before that work.
DayTasksReply withStoredUnsentWork(DayTasksReply page)
{
    auto &store = DatabaseManager::shared();
    const QList<qint64> unsent = store.fetchJobIdsToSync();
    if (unsent.isEmpty())
        return page;
    const QSet<qint64> jobs(unsent.cbegin(), unsent.cend());
    const auto stored = [&](TaskPtr &task) {
        if (!task || !task->jobId || !jobs.contains(*task->jobId))
            return;
        if (const std::optional<TaskRecord> copy = store.fetchTaskToSync(*task->jobId); copy && copy->task)
            task = copy->task;
    };
    for (QList<TaskPtr> &group : page.groups)
        for (TaskPtr &task : group)
            stored(task);
    for (TaskPtr &task : page.routed)
        stored(task);
    return page;
}
} // namespace

struct HomeTasksCore::ReadPage {
    DayTasksReply page;
    std::optional<DatabaseManager::DayPage> cache;
    PagedList::Asked asked;
    std::optional<quint64> takenAtAsk;
    bool newTasksListed = false;
};

HomeTasksCore::HomeTasksCore(HomeTasksView &view, bool fromHistoryView, QObject *parent)
    : QObject(parent), fromHistoryView(fromHistoryView), m_view(view)
{
    // Posted by the status workflow: for the life of the screen, not only while it shows.
    observe(notificationName::updateHomeDataOnArrived, [this](const QVariantMap &info) { updateTaskDataForArrival(info); });
    observe(notificationName::acceptToStart, [this](const QVariantMap &) { changeStatusFromAcceptToStartManully(); });
}

HomeTasksCore::~HomeTasksCore()
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (timerToSaveMultipleHits)
        timerToSaveMultipleHits->invalidate();
    if (m_pushQuietTimer)
        m_pushQuietTimer->invalidate();
}

const QList<QColor> &HomeTasksCore::polylineColorArray()
{
    static const QList<QColor> colors{{19, 148, 255}, {42, 150, 112}, {69, 19, 226}, {255, 0, 0},  {240, 11, 239},
                                      {17, 113, 141}, {9, 197, 18},   {12, 184, 171}, {241, 129, 66}, {46, 16, 215}};
    return colors;
}

QString HomeTasksCore::dayShown() const
{
    const auto &net = NetworkingHelper::shared();
    const auto &day = fromHistoryView ? net.currentDateForHistory : net.currentDate;
    return day.value_or(Auxillary::todayDateString());
}

bool HomeTasksCore::inHistoryMode() const { return fromHistoryView || Singleton::shared().fromHistoryView; }

void HomeTasksCore::observe(const QString &name, std::function<void(const QVariantMap &)> handler)
{
    // Once per name and screen, however often it appears.
    if (m_observed.contains(name))
        return;
    m_observed.insert(name);
    kit::NotificationCenter::defaultCenter().addObserver(
        static_cast<const QObject *>(this), name,
        [handler = std::move(handler)](const kit::Notification &n) { handler(n.userInfo); });
}

void HomeTasksCore::stopObserving(const QString &name)
{
    if (m_observed.remove(name))
        kit::NotificationCenter::defaultCenter().removeObserver(this, name);
}

// ---- Appearance, refresh and paging ----

bool HomeTasksCore::willAppear()
{
    hasAcceptOrDeclineActionTaken = true;
    const bool reload = !isCameraOpened;
    if (reload) {
        forceTouch = false;
        loadTasks(dayShown(), false);
    }
    observe(notificationName::jobResponse, [this](const QVariantMap &info) { updateCurrentDayTaskList(info); });
    observe(notificationName::autoArrival, [this](const QVariantMap &) { setForAutoArrival(); });
    observe(notificationName::filterData, [this](const QVariantMap &) { getFilterData(); });
    observe(notificationName::pickupDeliveryTask, [this](const QVariantMap &) { getFilterData(); });
    const auto whenShown = [this](HomeTasksView::ViewUpdate what) {
        return [this, what](const QVariantMap &) {
            if (fromHistoryView == Singleton::shared().fromHistoryView)
                m_view.update(what);
        };
    };
    observe(notificationName::putOffDuty, whenShown(HomeTasksView::ViewUpdate::dutyStatus));
    observe(notificationName::pushNotificationCount, whenShown(HomeTasksView::ViewUpdate::notificationCount));
    observe(notificationName::pushOfMurmoCountUpdate, whenShown(HomeTasksView::ViewUpdate::chatCount));
    isCameraOpened = false;
    return reload;
}

void HomeTasksCore::willDisappear()
{
    // Arrival checks and the chat count go on while another screen covers this one.
    for (const QString &name : {notificationName::jobResponse, notificationName::filterData,
                                notificationName::pickupDeliveryTask, notificationName::putOffDuty,
                                notificationName::pushNotificationCount})
        stopObserving(name);
}

void HomeTasksCore::updateCurrentDayTaskList(const QVariantMap &userInfo)
{
    const QVariant gradient = userInfo.value(QStringLiteral("gradientShow"));
    const bool showGradient = gradient.typeId() == QMetaType::Bool && gradient.toBool();
    const QVariant acceptOrDecline = userInfo.value(QStringLiteral("hasAcceptOrDecline"));
    if (acceptOrDecline.typeId() == QMetaType::Bool)
        hasAcceptOrDeclineActionTaken = acceptOrDecline.toBool();
    const QVariant timerOn = userInfo.value(QStringLiteral("isTimerOn"));
    if (timerOn.typeId() == QMetaType::Bool)
        isTimerOn = timerOn.toBool();
    if (fromHistoryView != Singleton::shared().fromHistoryView)
        return;
    isLoadingList = true;
    const double now = kit::Clock::nowSeconds();
    const bool inBurst = now - m_lastPushAt < kPushQuiet;
    m_lastPushAt = now;
    const bool running = m_fullLoadRunning && now - m_fullLoadStartedAt < kPushedLoadPatience;
    // The first push of a burst loads at once; those after it wait together for a pause.
    if (!m_reloadWaiting && !running && !timerToSaveMultipleHits && !inBurst) {
        startFullLoad(dayShown(), showGradient);
        return;
    }
    if (!m_reloadWaiting) {
        waitToReload();
        m_waitingForPushesOnly = true;
        m_pushesWaitingSince = now;
    }
    m_waitingDay = dayShown();
    m_waitingGradient = m_waitingGradient || showGradient;
    runWaitingReload();
}

double HomeTasksCore::pushedReloadDueAt() const
{
    return std::min(m_lastPushAt + kPushQuiet, m_pushesWaitingSince + kPushWaitCap);
}

void HomeTasksCore::fullLoadEnded()
{
    if (!m_fullLoadRunning)
        return;
    m_fullLoadRunning = false;
    // After the reply is applied; within a second of a reply a page request is dropped, so then
    // the waiting reload goes when that second ends.
    if (m_reloadWaiting)
        kit::Dispatch::main([self = QPointer<HomeTasksCore>(this)] {
            if (self)
                self->runWaitingReload();
        });
}

void HomeTasksCore::waitToReload()
{
    if (!m_reloadWaiting)
        m_waitingSession = SessionEpoch::Mark();
    m_reloadWaiting = true;
}

void HomeTasksCore::dropWaitingReload()
{
    m_reloadWaiting = false;
    m_waitingForPushesOnly = false;
    m_waitingDay.clear();
    m_waitingGradient = false;
    if (m_pushQuietTimer)
        m_pushQuietTimer->invalidate();
    m_pushQuietTimer.reset();
}

void HomeTasksCore::runWaitingReload()
{
    if (!m_reloadWaiting)
        return;
    // A reload that waited past its session's end asks nothing for it.
    if (!m_waitingSession.holds()) {
        dropWaitingReload();
        return;
    }
    const double now = kit::Clock::nowSeconds();
    const bool running = m_fullLoadRunning && now - m_fullLoadStartedAt < kPushedLoadPatience;
    if (running || timerToSaveMultipleHits)
        return;
    if (m_waitingForPushesOnly && now < pushedReloadDueAt()) {
        if (!m_pushQuietTimer || !m_pushQuietTimer->isValid()) {
            QPointer<HomeTasksCore> self(this);
            m_pushQuietTimer = kit::Timer::scheduled(pushedReloadDueAt() - now, false, [self] {
                if (!self)
                    return;
                self->m_pushQuietTimer.reset();
                self->runWaitingReload();
            });
        }
        return;
    }
    if (m_pushQuietTimer)
        m_pushQuietTimer->invalidate();
    m_pushQuietTimer.reset();
    m_reloadWaiting = false;
    m_waitingForPushesOnly = false;
    const QString day = std::exchange(m_waitingDay, QString());
    const bool gradient = std::exchange(m_waitingGradient, false);
    startFullLoad(day.isEmpty() ? dayShown() : day, gradient);
}

void HomeTasksCore::handleRefresh()
{
    kit::Analytics::logEvent(QStringLiteral("task_list_refresh_task_list"));
    isLoadingList = false;
    hasAcceptOrDeclineActionTaken = true;
    loadTasks(dayShown(), false);
}

void HomeTasksCore::loadNextPage()
{
    const int unsent = OfflineDataModel::unsyncedObjectCount();
    // A full load replaces the list: no page of it is asked for before its first page is in.
    if (isLoadingList || m_fullLoadRunning || !IJReachability::isConnectedToNetwork()) {
        m_view.removePagingFooter();
        return;
    }
    // Unsent offline work goes first: the next full load syncs it, then pages again.
    if (unsent == 0)
        fetchTasksForDate(dayShown());
}

// ---- Loading ----

void HomeTasksCore::loadTasks(const QString &day, bool showGradient)
{
    // Appearances, pulls and pushes come in bursts: one full load runs at a time, and what is
    // asked meanwhile waits as one reload, sent when the running one has answered (and its
    // second of dropped requests has passed). A load that has run for a minute is not waited for:
    // one road that never ends must not stop every later reload.
    const bool running = m_fullLoadRunning && kit::Clock::nowSeconds() - m_fullLoadStartedAt < kPushedLoadPatience;
    if (running || timerToSaveMultipleHits) {
        waitToReload();
        // What the agent asked for does not wait for pushes to pause.
        m_waitingForPushesOnly = false;
        m_waitingDay = day;
        m_waitingGradient = m_waitingGradient || showGradient;
        return;
    }
    startFullLoad(day, showGradient);
}

void HomeTasksCore::startFullLoad(const QString &day, bool showGradient)
{
    // A load that starts now covers whatever was asked before it.
    dropWaitingReload();
    m_fullLoadRunning = true;
    m_fullLoadStartedAt = kit::Clock::nowSeconds();
    // The list is replaced from its first page: whatever was asked before no longer fits it.
    m_dayList.reset();
    currentPage = 0;
    auto model = OfflineDataModel::make();
    if (!IJReachability::isConnectedToNetwork()) {
        showCachedTasks(day);
        fullLoadEnded();
        return;
    }
    m_view.prepareListForLoading(filteredTasksListArray.isEmpty(), showGradient);
    std::weak_ptr<OfflineDataModel> weakModel = model;
    OfflineDataModel::HomeHandlers handlers;
    handlers.showAlertMessage = [this](const QString &message) { m_view.showAlertMessage(message); };
    handlers.showSyncFailedAlert = [this](const QString &date, const QString &message) {
        m_view.showSyncFailedAlert(date, message.isEmpty() ? syncFailedMessageText() : message);
    };
    // A pass that outlived its load (past its patience) asks nothing for the list that replaced it.
    const PagedList::Asked load = m_dayList.ask(0);
    handlers.fetchTasksForDate = [this, load](const QString &date) {
        if (m_dayList.isCurrent(load))
            fetchTasksForDate(date);
    };
    handlers.onHomeSyncFinished = [this, weakModel, load](bool synced, const QString &date) {
        if (!m_dayList.isCurrent(load))
            return;
        if (auto m = weakModel.lock())
            onHomeSyncFinished(synced, *m, date);
        else if (synced)
            fetchTasksForDate(date);
    };
    model->syncUnsyncedTasksFromHome(handlers, day, this);
}

void HomeTasksCore::onHomeSyncFinished(bool success, const OfflineDataModel &model, const QString &day)
{
    if (!success)
        fullLoadEnded();
    if (success)
        fetchTasksForDate(day);
    else if (model.hitFailStatus == 101) // the status the sync pass kept, not a reply
        m_view.showAlertMessage(model.hitFailMessage.value_or(sessionExpiredText()));
    else
        m_view.showSyncFailedAlert(day, model.hitFailMessage.value_or(syncFailedMessageText()));
}

void HomeTasksCore::retryAfterSyncFailure(const QString &day) { loadTasks(day, false); }

void HomeTasksCore::continueOffline(const QString &day) { showCachedTasks(day); }

void HomeTasksCore::startRequestTimer()
{
    qCDebug(lcHome) << "Request timer started at" << kit::Clock::now();
    if (timerToSaveMultipleHits)
        timerToSaveMultipleHits->invalidate();
    QPointer<HomeTasksCore> self(this);
    timerToSaveMultipleHits = kit::Timer::scheduled(kRequestTimerSeconds, false, [self] {
        if (!self)
            return;
        self->invalidateTimer();
        self->runWaitingReload();
    });
}

void HomeTasksCore::invalidateTimer()
{
    qCDebug(lcHome) << "Request timer ended at" << kit::Clock::now();
    if (timerToSaveMultipleHits)
        timerToSaveMultipleHits->invalidate();
    timerToSaveMultipleHits.reset();
}

void HomeTasksCore::fetchTasksForDate(const QString &day)
{
    if (timerToSaveMultipleHits) {
        qCDebug(lcHome) << "A page was asked for less than a second ago: this one is dropped";
        // A full load is not lost: it goes when that second ends.
        if (m_fullLoadRunning) {
            waitToReload();
            m_waitingForPushesOnly = false;
            m_waitingDay = day;
        }
        fullLoadEnded();
        kit::Dispatch::main([self = QPointer<HomeTasksCore>(this)] {
            if (self)
                self->m_view.endRefreshing();
        });
        return;
    }
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent) {
        m_view.endRefreshing();
        fullLoadEnded();
        return;
    }
    isLoadingList = true;
    QJsonObject parameters{
        {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
        {QStringLiteral("date"), day},
        {QStringLiteral("version"), QStringLiteral("v2")},
        {QStringLiteral("offset"), currentPage},
        {QStringLiteral("show_history"), fromHistoryView ? 1 : 0},
    };
    if (agent->userId)
        parameters.insert(QStringLiteral("user_id"), QString::number(*agent->userId));
    if (agent->fleetId)
        parameters.insert(QStringLiteral("fleet_id"), *agent->fleetId);
    if (agent->pagination_default_limit)
        parameters.insert(QStringLiteral("limit"), *agent->pagination_default_limit);
    m_view.setListScrollEnabled(false);
    // The parameters carry the access token: the line names the page only.
    qCDebug(lcHome) << "Asking for the day's tasks from offset" << currentPage;
    m_view.endRefreshing();
    if (currentPage == 0)
        m_offersAsked = NetworkingHelper::shared().newTaskRequests.askAnew();
    // A page asked for a list since replaced, or from an offset the list has moved past, would add
    // another list's tasks to this one: the load that replaced it brings its own.
    const PagedList::Asked asked = m_dayList.ask(currentPage);
    const quint64 taken = statusesTaken();
    sendBodyRequest(
        api::viewTasksForDate, parameters, http::post,
        [this, day, asked, taken](bool success, const QJsonObject &head, const QByteArray &body) {
            handleDayTasksReply(success, head, body, day, asked, taken);
        },
        // A reply the door drops for its ended session still ends the load it belongs to (one
        // that a later load replaced is that load's to end).
        Ask(this).forList(asked).whenDropped([self = QPointer<HomeTasksCore>(this), asked] {
            if (self && self->m_fullLoadRunning && asked.fits()) {
                self->isLoadingList = false;
                self->fullLoadEnded();
            }
        }));
}

void HomeTasksCore::handleDayTasksReply(bool success, const QJsonObject &reply, const QString &day)
{
    QJsonObject head = reply;
    head.remove(replyKey::data);
    handleDayTasksReply(success, head, QJsonDocument(reply).toJson(QJsonDocument::Compact), day);
}

void HomeTasksCore::handleDayTasksReply(bool success, const QJsonObject &head, const QByteArray &body,
                                        const QString &day)
{
    handleDayTasksReply(success, head, body, day, m_dayList.ask(currentPage));
}

void HomeTasksCore::handleDayTasksReply(bool success, const QJsonObject &reply, const QByteArray &body,
                                        const QString &day, const PagedList::Asked &asked,
                                        std::optional<quint64> takenAtAsk)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    auto &net = NetworkingHelper::shared();
    // A 210 carries a day as a 200 does; the reader counts it among the refusals.
    const bool carriesDay = answer.accepted() || (success && answer.status == 210);
    const QString message = reply.value(replyKey::message).toString();
    // A page ends its load when it has been read and shown.
    if (!carriesDay) {
        fullLoadEnded();
        m_view.hideActivityIndicator();
    }

    // A 200 or a 210 carries a day (a 101 ends the session below): whatever the transport said,
    // any other status, or none, takes the failure roads and fills nothing.
    if (!carriesDay && !answer.sessionExpired()) {
        m_view.stopLoadingShimmer();
        if (answer.status == 201) {
            clearTaskData();
            const auto agent = Singleton::shared().fleetDetails.load();
            if (agent && (agent->tncVerified || !agent->showTNC))
                m_view.showTutorialIfNeeded();
            const auto &selected = Singleton::shared().selectedTaskDetails;
            if (m_view.topScreen() == HomeTasksView::TopScreen::taskDetail && Singleton::shared().isFromUpdatePush
                && selected && selected->jobId == net.notificationJobId)
                m_view.closeTaskDetail(net.notificationJobId);
        } else if (answer.status == 999) {
            showCachedTasks(day);
        } else {
            Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
            clearTaskData();
        }
        return;
    }

    startRequestTimer();
    if (answer.sessionExpired()) {
        m_view.stopLoadingShimmer();
        showNoTasksState();
        m_view.showAlertMessage(message);
        return;
    }

    // The first page replaces the list: as asked, not as the list stands when the reply comes.
    const bool firstPage = asked.offset == 0;
    const auto agent = Singleton::shared().fleetDetails.load();
    currentPage += agent && agent->pagination_default_limit ? *agent->pagination_default_limit : kDefaultPageSize;
    qCDebug(lcHome) << "Next page from offset" << currentPage;

    // A full page is a thousand tasks: reading, archiving and caching them would hold the screen,
    // so they go to the reader and the writer; the list waits for the read (isLoadingList holds
    // the next page meanwhile).
    if (!m_pageReader)
        m_pageReader = std::make_unique<kit::SerialQueue>(QStringLiteral("drovelDayReader"));
    const bool order = defaultOrder();
    const bool cacheToday = day == Auxillary::todayDateString();
    m_pageReader->async([self = QPointer<HomeTasksCore>(this), body, day, order, cacheToday, firstPage, asked, takenAtAsk] {
        auto read = std::make_shared<ReadPage>();
        read->page = DayTasksReply::read(body, order);
        read->asked = asked;
        read->takenAtAsk = takenAtAsk;
        read->newTasksListed = read->page.hasNewTasks;
        if (cacheToday) {
            DatabaseManager::DayPage cache;
            cache.replace = firstPage;
            for (const auto &group : read->page.groups)
                for (const TaskPtr &task : group)
                    if (task->jobId)
                        cache.tasks.append({task->archivedData(), *task->jobId});
            for (const TaskPtr &task : read->page.routed)
                if (task->jobId)
                    cache.tasks.append({task->archivedData(), *task->jobId});
            for (const auto &group : read->page.newTasks)
                for (const TaskPtr &task : group)
                    if (task->jobId && dayOf(task->jobPickupDatetime) == day)
                        cache.offers.append({task->archivedData(), *task->jobId});
            if (read->page.polylines)
                cache.polyline = QString::fromUtf8(QJsonDocument(*read->page.polylines).toJson(QJsonDocument::Compact));
            read->cache = std::move(cache);
        }
        kit::Dispatch::main([self, read, day] {
            if (self)
                self->applyDayTasksReply(*read, day);
        });
    });
}

void HomeTasksCore::applyDayTasksReply(const ReadPage &read, const QString &day)
{
    // Replaced while it was read.
    if (!m_dayList.isCurrent(read.asked))
        return;
    fullLoadEnded();
    m_view.hideActivityIndicator();
    isLoadingList = false;
    // The platform took a status change after the page was asked: the page may hold that task as it
    // was, and shown or stored it would take the change back. The day is asked again instead.
    if (read.takenAtAsk && *read.takenAtAsk != statusesTaken()) {
        qCDebug(lcHome) << "A status change was taken while the day's page was on its way; asking again";
        loadTasks(day, false);
        return;
    }
    auto &net = NetworkingHelper::shared();
    const DayTasksReply page = withStoredUnsentWork(read.page);
    const bool firstPage = read.asked.offset == 0;
    auto replaced = std::make_shared<ReplacedLists>();
    const bool offersCurrent = net.newTaskRequests.isCurrent(m_offersAsked);
    if (firstPage) {
        replaced->take(net.dayTasksListArray);
        if (offersCurrent)
            replaced->take(net.newTaskListArray);
    }
    for (const auto &group : page.groups) {
        // An empty group once at most, across pages too.
        if (group.isEmpty() && net.dayTasksListArray.contains(QList<TaskPtr>()))
            continue;
        net.dayTasksListArray.append(group);
    }
    if (!page.routed.isEmpty())
        net.dayTasksListArray.insert(0, page.routed);
    if (page.totalNewTaskCount)
        newTaskCount = *page.totalNewTaskCount;
    if (offersCurrent)
        net.newTaskListArray.append(page.newTasks);
    if (page.polylines)
        net.polylines = page.polylines;

    if (read.cache) {
        DatabaseManager::shared().cacheDayPage(*read.cache, day, this, {});
        if (firstPage)
            Auxillary::removeCachedImageFiles();
    }

    if (page.hasRoutedTasks || page.hasTasks) {
        if (page.isLastPage())
            kit::Dispatch::mainAfter(kEndPagingDelay, [self = QPointer<HomeTasksCore>(this), asked = read.asked] {
                // The list's end, not that of a list loaded since.
                if (self && self->m_dayList.isCurrent(asked))
                    self->endPaging();
            });
    }
    if (read.newTasksListed)
        refreshOpenNewTasksPopup();
    kit::Dispatch::main([self = QPointer<HomeTasksCore>(this), replaced] {
        if (self)
            self->finishDayTasksReply();
    });
}

void HomeTasksCore::finishDayTasksReply()
{
    auto &state = Singleton::shared();
    const auto agent = state.fleetDetails.load();
    if (agent && (agent->tncVerified || !agent->showTNC))
        m_view.showTutorialIfNeeded();
    state.isSelectPoolTask = false;
    getFilterData();
    m_view.stopLoadingShimmer();
    checkAutoArrivalForList();
    state.isFromUpdatePush = false;
}

void HomeTasksCore::endPaging()
{
    isLoadingList = true;
    m_view.removePagingFooter();
}

void HomeTasksCore::showNoTasksState()
{
    m_view.setListScrollEnabled(true);
    m_view.endRefreshing();
    const bool hasTasks = filteredTasksListArray.size() > 1
                          || (filteredTasksListArray.size() == 1 && !filteredTasksListArray.first().isEmpty());
    m_view.showListState(hasTasks);
    if (!hasTasks)
        kit::Analytics::logEvent(QStringLiteral("task_list_no_tasks_refresh"));
}

void HomeTasksCore::getFilterData()
{
    filteredTasksListArray = TaskFiltering::getFilteredTasks(NetworkingHelper::shared().dayTasksListArray, fromHistoryView);
    if (m_view.topScreen() == HomeTasksView::TopScreen::taxiRide)
        applyPushStatusToSelectedTask();
    m_view.showFilteredList(filteredTasksListArray);
    showNoTasksState();
}

void HomeTasksCore::clearTaskData()
{
    auto &net = NetworkingHelper::shared();
    ReplacedLists replaced;
    replaced.take(net.dayTasksListArray);
    replaced.take(net.newTaskListArray);
    getFilterData();
}

// ---- Offline ----

void HomeTasksCore::showCachedTasks(const QString &day)
{
    if (!m_noInternetBannerShown) {
        m_noInternetBannerShown = true;
        m_view.showNoInternetBanner();
    }
    if (kit::UserDefaults::standard().integer(keys::appCaching) == 1) {
        // After the pages on their way to the cache: the fallback shows the latest the agent saw.
        // Not once the session has ended, or a newer load has begun, meanwhile.
        DatabaseManager::shared().afterQueuedWrites(this, [this, day, asked = m_dayList.ask(0)] {
            if (m_dayList.isCurrent(asked))
                loadCachedTasks(day);
        });
    } else {
        m_view.endRefreshing();
    }
}

void HomeTasksCore::loadCachedTasks(const QString &day)
{
    // The cache is a signed-in agent's day: once the session has ended it is no one's list.
    if (!Singleton::shared().fleetDetails.load()) {
        m_view.endRefreshing();
        return;
    }
    auto &store = DatabaseManager::shared();
    auto &net = NetworkingHelper::shared();
    const QList<TaskRecord> records = store.fetchTaskByTimestamp(day);
    ReplacedLists replaced;
    replaced.take(net.dayTasksListArray);
    if (records.isEmpty()) {
        clearTaskData();
        return;
    }
    QSet<qint64> seen;
    QList<std::optional<QString>> relationships;
    for (const TaskRecord &record : records) {
        const TaskPtr &task = record.task;
        if (!task || !task->jobId || seen.contains(*task->jobId))
            continue;
        seen.insert(*task->jobId);
        const qsizetype at = relationships.indexOf(task->pickupDeliveryRelationship);
        if (at < 0) {
            relationships.append(task->pickupDeliveryRelationship);
            net.dayTasksListArray.append({task});
        } else {
            net.dayTasksListArray[at].append(task);
        }
    }
    if (const auto text = store.fetchPolyline(day)) {
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
        net.polylines = doc.isArray() ? doc.array() : QJsonArray();
    }
    getFilterData();
}

} // namespace drovel
