/*
 * Saving runs a plain INSERT, so a date can gather several rows, and reading takes the one with
 * the highest id. Saves run on the writer's thread while the caller waits; the read uses the main
 * thread's connection.
 */
#include "store/DatabaseManagerPrivate.h"

// The route polylines (Polyline), by day-list date.

namespace drovel {

bool DatabaseManager::savePolyline(const QString &polyline, const QString &date, qint64 sync)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        return d->save(QStringLiteral("INSERT INTO Polyline (polyline, date, sync) VALUES (?, ?, ?)"), {polyline, date, sync});
    });
}

std::optional<QString> DatabaseManager::fetchPolyline(const QString &date)
{
    DROVEL_STORE_READY(std::nullopt);
    const Statement query = d->run(QStringLiteral("SELECT polyline FROM Polyline WHERE date = ? ORDER BY id DESC LIMIT 1"), {date});
    if (!query || !query->next())
        return std::nullopt;
    const QVariant v = query->value(0);
    // A stored empty text passes both tests and is returned as a value.
    if (v.isNull() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void DatabaseManager::deleteAllPolylines() { deleteAllRecords(StoreEntity::Polyline); }

} // namespace drovel
