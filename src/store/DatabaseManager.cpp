#include "store/DatabaseManager.h"

#include "kit/Paths.h"
#include "kit/Shared.h"
#include "state/FleetInfoDetails.h"

namespace drovel {

struct DatabaseManager::Private {};

DatabaseManager &DatabaseManager::shared()
{
    static kit::SharedInstance<DatabaseManager> instance([] { return new DatabaseManager; });
    return instance.get();
}

DatabaseManager::DatabaseManager() : d(std::make_unique<Private>()) {}
DatabaseManager::~DatabaseManager() = default;

QString DatabaseManager::storePath() { return kit::Paths::documents() + QStringLiteral("/Drovel.sqlite"); }
bool DatabaseManager::isAvailable() { return false; }

bool DatabaseManager::saveUserInfo(const FleetInfoDetails &, qint64) { return false; }
void DatabaseManager::deleteUserInfo() {}
std::shared_ptr<FleetInfoDetails> DatabaseManager::fetchUserInfo() { return nullptr; }

bool DatabaseManager::saveTask(const TasksAssignedToDate &, qint64, const QString &, qint64) { return false; }
bool DatabaseManager::saveTask(const QByteArray &, qint64, const QString &, qint64) { return false; }
bool DatabaseManager::saveTasks(const QList<ArchivedTask> &, const QString &, qint64) { return false; }
bool DatabaseManager::updateTask(qint64, const TasksAssignedToDate &, qint64) { return false; }
std::optional<TaskRecord> DatabaseManager::fetchTask(qint64) { return std::nullopt; }
bool DatabaseManager::taskExists(qint64) { return false; }
QList<TaskRecord> DatabaseManager::fetchTaskByTimestamp(const QString &) { return {}; }
QList<TaskRecord> DatabaseManager::fetchTasksToSync() { return {}; }
int DatabaseManager::countTasksToSync() { return 0; }
void DatabaseManager::deleteAllTasks() {}

bool DatabaseManager::saveUnsyncedTask(qint64, qint64, const QString &, const QString &, const QString &,
                                       const QString &)
{
    return false;
}
QList<UnsyncedTaskRecord> DatabaseManager::fetchUnsyncedTasks(qint64) { return {}; }
int DatabaseManager::countUnsyncedTasks() { return 0; }
void DatabaseManager::deleteUnsyncedTask(qint64) {}
void DatabaseManager::deleteAllUnsyncedTasks() {}

bool DatabaseManager::savePendingImage(qint64, const QString &, const QString &, const QString &, qint64,
                                       const QString &)
{
    return false;
}
bool DatabaseManager::updatePendingImage(const QString &, const QString &, const QString &, const QString &)
{
    return false;
}
bool DatabaseManager::deletePendingImage(const QString &) { return false; }
QList<PendingImageRecord> DatabaseManager::fetchPendingImages() { return {}; }
int DatabaseManager::countPendingImages() { return 0; }
void DatabaseManager::deleteAllPendingImages() {}

bool DatabaseManager::savePolyline(const QString &, const QString &, qint64) { return false; }
std::optional<QString> DatabaseManager::fetchPolyline(const QString &) { return std::nullopt; }
void DatabaseManager::deleteAllPolylines() {}

void DatabaseManager::deleteAllNotifications() {}
void DatabaseManager::deleteAllPendingDocs() {}
void DatabaseManager::deleteAllRecords(StoreEntity) {}

} // namespace drovel
