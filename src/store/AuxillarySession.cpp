#include "store/AuxillarySession.h"
#include "state/SessionEpoch.h"

#include "store/DatabaseManager.h"
#include "store/Logging.h"
#include "store/PendingUpload.h"
#include "store/SyncPass.h"

#include "net/NetworkingHelper.h"
#include "state/AgentFiles.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

#include <QMap>

namespace drovel::Auxillary {
namespace {

struct Hooks {
    int nextId = 1;
    QMap<int, std::pair<SessionHook, std::function<void()>>> hooks;
};
Hooks &hooks()
{
    static Hooks h;
    return h;
}

void runHooks(SessionHook when)
{
    const auto now = hooks().hooks;
    for (const auto &[kind, hook] : now)
        if (kind == when && hook)
            hook();
}

std::optional<qint64> sessionFleetId()
{
    if (const auto agent = Singleton::shared().fleetDetails.load(); agent && agent->fleetId)
        return agent->fleetId;
    auto &defaults = kit::UserDefaults::standard();
    if (defaults.kind(keys::fleetID) == kit::UserDefaults::Kind::Integer)
        return defaults.integer(keys::fleetID);
    return std::nullopt;
}

// Everything but the unsent work: the cached copies in step with the platform go, the changed ones
// stay, with their status changes and pending files.
void emptyStoreKeepingUnsentWork()
{
    auto &store = DatabaseManager::shared();
    store.deleteAllNotifications();
    store.deleteUserInfo();
    store.deleteAllPolylines();
    store.deleteSyncedTasks();
}

// Every record the session holds of its agent, in one list: whatever stays here is what the next
// agent's screens show before their own requests answer (the payout form prefilled with this
// agent's bank account, say), or send on.
void forgetSessionModels()
{
    auto &state = Singleton::shared();
    state.fleetDetails.reset();
    state.selectedTaskDetails.reset();
    state.selectedPickupJobDetails.reset();
    state.selectedDeliveryJobDetails.reset();
    if (state.selectedTaskRelatedArray)
        state.selectedTaskRelatedArray->clear();
    state.allUnsuccessfulJob.clear();
    state.arrayForArrived.clear();
    state.createTaskArray.clear();
    state.searchedText.clear();
    state.pushDataOfMurmo.clear();
    state.availabilityData.clear();
    state.capacityDataModel.reset();
    // The wallet, its filter and the payout account, as at start.
    state.agentWalletModel.reset();
    state.paytmDataModel.reset();
    state.walletDict = {{QStringLiteral("credit"), false}, {QStringLiteral("wallet"), false}, {QStringLiteral("hourly"), false}};
    state.transactionDict = {{QStringLiteral("credit"), false}, {QStringLiteral("debit"), false}};
    state.walletType = WalletType::none;
    state.transactionType = TransactionType::none;
    state.onlySearchFromWalletId = false;
    state.isFilterOfAgentWalletApplied = false;
    state.searchedTextForWallet.clear();
    NetworkingHelper::shared().polylines.reset();
}

} // namespace

void clearUserSession(SessionEnd end)
{
    auto &state = Singleton::shared();
    auto &defaults = kit::UserDefaults::standard();
    auto &net = NetworkingHelper::shared();

    // Before anything is undone: every reply of this session still to come now applies nothing.
    SessionEpoch::advance();

    // 1, 2: requests in flight (a location upload finishes) and the sync pass.
    state.cancelRunningRequests();
    SyncPass::stop();

    // 3: the store.
    if (end == SessionEnd::loggedOut) {
        auto &store = DatabaseManager::shared();
        store.deleteAllNotifications();
        store.deleteUserInfo();
        store.deleteAllPolylines();
        discardOfflineWork();
        // The agent's documents, recordings, exported PDFs and signatures go with the agent.
        AgentFiles::removeAll();
    } else {
        // Whose work and files stay: another agent's sign-in discards them.
        if (const auto fleetId = sessionFleetId())
            defaults.setInteger(keys::offlineWorkFleetId, *fleetId);
        emptyStoreKeepingUnsentWork();
    }

    // 4: the session's selections and records.
    forgetSessionModels();
    state.isShowPoolTaskSortOption = false;

    // 5: the session's keys and secrets.
    for (const QString &key : {keys::accessToken, keys::batteryLog, keys::silentType, keys::fleetID})
        defaults.remove(key);
    SessionSecrets::clear();

    // 6: the shared lists.
    net.dayTasksListArray.clear();
    net.newTaskListArray.clear();
    net.newTaskRequests.reset();
    net.notificationCount = 0;
    net.allNotificationDataArray.clear();
    net.notificationArray.clear();

    // 7: location queues and filter settings. The tracker's queue has its own file, emptied through
    // its hook; a queue an earlier version left in the settings goes with the session.
    for (const QString &key : {keys::savedLocations, keys::socketLocations, keys::updatingPathLocationArray})
        defaults.setArray(key, {});
    for (const QString &key : {keys::locationArray, keys::lastUserLocation, keys::filterDictionary,
                               keys::filterDictionaryOfSuccessfulTasks,
                               keys::sortingDictionary, keys::templateDictionary})
        defaults.remove(key);
    defaults.setString(keys::searchTextForFilter, QString());
    defaults.setBool(keys::skipOfBankDetails, true);

    // 8, 9: tracking and the chat kit, through their owners' hooks.
    runHooks(SessionHook::locationTracking);
    runHooks(SessionHook::chatKit);

    // 10.
    resetFilterOptions();
}

void resetFilterOptions()
{
    auto &state = Singleton::shared();
    state.filterStatusArray.clear();
    state.templateDictionary.clear();
    state.sortingDictionary.clear();
    state.filterStatusArrayOfHistory.clear();
}

void beginSession(qint64 fleetId)
{
    SessionEpoch::begin();
    auto &defaults = kit::UserDefaults::standard();
    if (defaults.kind(keys::offlineWorkFleetId) == kit::UserDefaults::Kind::Integer
        && defaults.integer(keys::offlineWorkFleetId) != fleetId) {
        discardOfflineWork();
        AgentFiles::removeAll();
    }
    defaults.setInteger(keys::offlineWorkFleetId, fleetId);
}

bool keepsOfflineWork()
{
    if (!SessionEpoch::open()) {
        qCInfo(lcStore) << "No session is open: the offline change is not kept";
        // Said after whatever the road says of its failure, so it is what the agent reads.
        kit::Dispatch::main([] { Singleton::shared().showErrorMessage(sessionExpiredText(), ERROR_TYPE::error); });
        return false;
    }
    auto &defaults = kit::UserDefaults::standard();
    if (defaults.kind(keys::offlineWorkFleetId) != kit::UserDefaults::Kind::Integer)
        if (const auto fleetId = sessionFleetId())
            defaults.setInteger(keys::offlineWorkFleetId, *fleetId);
    return true;
}

void discardOfflineWork()
{
    SyncPass::stop();
    auto &store = DatabaseManager::shared();
    const QList<PendingImageRecord> kept = store.fetchPendingImages();
    store.deleteAllPendingImages();
    for (const PendingImageRecord &record : kept)
        PendingUpload::removeStoredFile(record.image);
    store.deleteAllPendingDocs();
    store.deleteAllUnsyncedTasks();
    // The changed copies are the work itself; the others are the same agent's cache.
    store.deleteAllTasks();
    kit::UserDefaults::standard().remove(keys::offlineWorkFleetId);
    // Last: what was deleted here and before (the agent's record, the cache) still has its old
    // pages in the store's log until the log is emptied.
    store.truncateLog();
}

int addSessionHook(SessionHook when, std::function<void()> hook)
{
    const int id = hooks().nextId++;
    hooks().hooks.insert(id, {when, std::move(hook)});
    return id;
}

void removeSessionHook(int id)
{
    hooks().hooks.remove(id);
}

} // namespace drovel::Auxillary
