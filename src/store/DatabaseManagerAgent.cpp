#include "store/DatabaseManagerPrivate.h"

#include "state/FleetInfoDetails.h"

// The agent's record (UserInfo): one at a time.

namespace drovel {

bool DatabaseManager::saveUserInfo(const FleetInfoDetails &info, qint64 sync)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        // One record at a time: the old one goes in the same write.
        return d->saveTogether([&](QSqlError &error) {
            return d->exec(QStringLiteral("DELETE FROM UserInfo"), {}, error)
                && d->exec(QStringLiteral("INSERT INTO UserInfo (info, sync) VALUES (?, ?)"),
                           {info.archivedData(), sync}, error);
        });
    });
}

void DatabaseManager::deleteUserInfo() { deleteAllRecords(StoreEntity::UserInfo); }

std::shared_ptr<FleetInfoDetails> DatabaseManager::fetchUserInfo()
{
    DROVEL_STORE_READY(nullptr);
    const Statement query = d->run(QStringLiteral("SELECT id, info FROM UserInfo ORDER BY id DESC LIMIT 1"), {});
    if (!query || !query->next())
        return nullptr;
    auto info = FleetInfoDetails::fromArchivedData(query->value(1).toByteArray());
    if (!info)
        qCWarning(lcStore) << "The cached agent record" << query->value(0).toLongLong() << "does not read back";
    return info;
}

} // namespace drovel
