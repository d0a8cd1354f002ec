/*
 * Holds the shared helper object, the replaceable services it calls on, the sync banner's life
 * from showing to delayed removal, and the conversion of dictionaries to JSON text. Banner calls
 * go through the current service set, whose default entries look up the installed banner functions
 * at the moment of the call. Taking the banner down also releases a waiting push. The three JSON
 * entry points first build one variant map, then share a single check and writer.
 */
#include "net/NetworkingHelper.h"
#include "net/StatusesTaken.h"
#include "net/Logging.h"

#include "model/TaskHistory.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Shared.h"

#include <QJsonDocument>
#include <QStringDecoder>
#include <cmath>
#include <mutex>

namespace drovel {
namespace {
struct SyncBanner {
    std::function<QWidget *()> load;
    std::function<void(QWidget *, const QString &, const QString &)> show;
};
// A function-local static exists from its first use, so installing the banner doesn't depend on
// the order in which globals are built. It lies outside the service set and survives a reset of
// that set.
SyncBanner &syncBanner()
{
    static SyncBanner banner;
    return banner;
}

// The banner and the push queue belong to the session state; the sync banner is the offline
// sync's, installed at start.
NetworkingHelper::Services defaultServices()
{
    NetworkingHelper::Services services;
    services.loadSyncView = []() -> QWidget * { return syncBanner().load ? syncBanner().load() : nullptr; };
    services.showSyncing = [](QWidget *view, const QString &title, const QString &subtitle) {
        if (syncBanner().show)
            syncBanner().show(view, title, subtitle);
    };
    services.showErrorMessage = [](const QString &message, ERROR_TYPE type) {
        Singleton::shared().showErrorMessage(message, type);
    };
    services.openQueuedPush = [] { Singleton::shared().openQueuedPush(); };
    return services;
}

NetworkingHelper::Services g_services = defaultServices();
// The comma expression registers the reset while globals are initialised and leaves true as the
// value. It stands after the services because globals in one source file are built from top to
// bottom.
const bool g_servicesReset = (kit::Shared::registerReset([] { g_services = defaultServices(); }), true);

// Only text, numbers, Booleans, null, lists and text-keyed dictionaries have a JSON form.
bool hasJsonForm(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QStringList:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    case QMetaType::QVariantList:
        for (const QVariant &item : v.toList())
            if (!hasJsonForm(item))
                return false;
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!hasJsonForm(it.value()))
                return false;
        return true;
    }
    // Byte arrays, dates and hashes end here, even though Qt could turn some of them into text.
    default:
        return false;
    }
}

std::optional<QString> prettyJson(const QVariantMap &dictionary)
{
    if (!hasJsonForm(dictionary)) {
        qCWarning(lcNet).noquote() << "Error";
        return std::nullopt;
    }
    const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(dictionary)).toJson(QJsonDocument::Indented);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder converts only when its result becomes a QString, so the explicit type matters:
    // with auto, hasError would be asked before any decoding had happened.
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
} // namespace

NetworkingHelper &NetworkingHelper::shared()
{
    static kit::SharedInstance<NetworkingHelper> instance([] { return new NetworkingHelper; });
    return instance.get();
}

NetworkingHelper::NetworkingHelper() = default;

NetworkingHelper::~NetworkingHelper()
{
    // The pointer is already null if the banner's parent window destroyed it first, and deleting
    // null does nothing.
    delete syncView.data();
}

void NetworkingHelper::bringListedCopiesInStep(const TasksAssignedToDate &task, const std::optional<QJsonObject> &historyLine)
{
    noteStatusTaken();
    // Two tasks without an id would compare equal, so such a task must not be matched against the
    // lists. The status is still noted above.
    if (!task.jobId)
        return;
    for (const auto &group : dayTasksListArray)
        for (const TaskPtr &listed : group)
            if (listed && listed.get() != &task && listed->jobId == task.jobId) {
                // Compare before the assignment below, or no copy would ever look behind. A second
                // call with the same status therefore adds no second history line.
                if (listed->jobStatus != task.jobStatus && listed->taskHistoryArray && historyLine)
                    listed->taskHistoryArray->append(std::make_shared<TaskHistory>(*historyLine));
                listed->jobStatus = task.jobStatus;
            }
}

void NetworkingHelper::setServices(Services services)
{
    // Replaces the whole set: an entry left empty stays empty and isn't filled from the defaults.
    g_services = std::move(services);
}

const NetworkingHelper::Services &NetworkingHelper::services()
{
    return g_services;
}

void NetworkingHelper::installSyncBanner(std::function<QWidget *()> loadSyncView,
                                         std::function<void(QWidget *, const QString &, const QString &)> showSyncing)
{
    syncBanner() = {std::move(loadSyncView), std::move(showSyncing)};
}

void setNetworkActivityIndicator(bool visible)
{
    NetworkingHelper::shared().m_networkActivityIndicatorVisible = visible;
}

std::optional<QByteArray> requestSynchronousDataShowingActivity(const URLRequest &request)
{
    // The flag belongs to the main thread, so the calling worker hands both changes to the main
    // queue and blocks only on the request between them.
    kit::Dispatch::main([] { setNetworkActivityIndicator(true); });
    auto data = NSURLSession::requestSynchronousData(request);
    kit::Dispatch::main([] { setNetworkActivityIndicator(false); });
    return data;
}

void NetworkingHelper::showSyncView()
{
    // A banner still loaded is reused and merely given its texts again; a new one is made only
    // after the old one has gone.
    if (syncView.isNull() && g_services.loadSyncView)
        syncView = g_services.loadSyncView();
    // A banner that cannot be had shows nothing; the sync pass goes on.
    if (syncView.isNull() || !g_services.showSyncing)
        return;
    g_services.showSyncing(syncView.data(), dataSyncingInProgressText(),
                           itMayTakeFewMinutesText());
}

void NetworkingHelper::hideSyncView()
{
    // Removal waits half a second and looks the helper up again then, instead of capturing this.
    // If two hides are pending, the second finds no banner and returns, so the queued push is
    // opened once per banner.
    kit::Dispatch::mainAfter(0.5, [] {
        auto &helper = NetworkingHelper::shared();
        if (helper.syncView.isNull())
            return;
        QWidget *view = helper.syncView.data();
        helper.syncView.clear();
        view->hide();
        view->setParent(nullptr);
        delete view;
        if (!helper.notificationArray.isEmpty() && g_services.openQueuedPush)
            g_services.openQueuedPush();
    });
}

std::optional<QString> NetworkingHelper::jsonStringFromStringDictionary(const QMap<QString, QString> &dictionary)
{
    QVariantMap map;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        map.insert(it.key(), it.value());
    return prettyJson(map);
}

std::optional<QString> NetworkingHelper::jsonStringFromOptionalDictionary(
    const QMap<QString, std::optional<QVariant>> &dictionary)
{
    QVariantMap map;
    // An absent value keeps its key and is written as null, so {"a": absent} gives "a": null
    // instead of an empty object.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        map.insert(it.key(), it.value() ? *it.value() : QVariant::fromValue(nullptr));
    return prettyJson(map);
}

std::optional<QString> NetworkingHelper::jsonStringFromDictionary(const QVariantMap &dictionary)
{
    return prettyJson(dictionary);
}

} // namespace drovel
