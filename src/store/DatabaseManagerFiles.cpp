/*
 * Keeps the queue of files waiting for upload as rows of PendingImages, where the row id gives the
 * order of saving. Inserts, updates and deletes run on the writer thread and the caller waits for
 * their answer; reads go through the calling thread's own connection. A record can be addressed by
 * its image text, which may repeat, so those operations settle on the lowest matching id.
 */
#include "store/DatabaseManagerPrivate.h"

// The files waiting for upload (PendingImages).

namespace drovel {

namespace {
// The earliest record of an image text: the one the upload pass reaches first.
const QString earliestImage = QStringLiteral("(SELECT MIN(id) FROM PendingImages WHERE image = ?)");
// With no match MIN(id) is NULL, and "id = NULL" holds for no row, so the statement succeeds with
// nothing changed.
const QString earliestImageOfJob =
    QStringLiteral("(SELECT MIN(id) FROM PendingImages WHERE job_id = ? AND image = ?)");
} // namespace
bool DatabaseManager::savePendingImage(qint64 jobId, const QString &image, const QString &caption,
                                       const QString &customLabel, qint64 type, const QString &conditionalData)
{
    DROVEL_STORE_READY(false);
    DROVEL_KEEPING_WORK(false);
    return d->answerOnWriter([&] {
        // save, unlike the write used below, also reports a failure to the agent, since a lost
        // insert means a lost file record.
        return d->save(QStringLiteral("INSERT INTO PendingImages (job_id, image, caption, custom_label, type, "
                                      "conditionalData) VALUES (?, ?, ?, ?, ?, ?)"),
                       {jobId, image, caption, customLabel, type, conditionalData});
    });
}

bool DatabaseManager::updatePendingImage(qint64 jobId, const QString &image, const QString &caption,
                                         const QString &newImage, const QString &conditionalData)
{
    DROVEL_STORE_READY(false);
    DROVEL_KEEPING_WORK(false);
    return d->answerOnWriter([&] {
        int changed = 0;
        // The values follow the placeholders' order in the text: the three of SET first, then the
        // job and old image of the subselect. If rows 4 and 9 of the job share the text, only row
        // 4 changes; once it has a new text, the same call reaches row 9.
        return d->write(QStringLiteral("UPDATE PendingImages SET image = ?, caption = ?, conditionalData = ? WHERE id = ")
                            + earliestImageOfJob,
                        {newImage, caption, conditionalData, jobId, image}, &changed)
            && changed > 0;
    });
}

bool DatabaseManager::deletePendingImage(const QString &image)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        int changed = 0;
        // This matches across jobs, so the row that goes may belong to any job using the text.
        return d->write(QStringLiteral("DELETE FROM PendingImages WHERE id = ") + earliestImage, {image}, &changed)
            && changed > 0;
    });
}

bool DatabaseManager::deletePendingImage(qint64 jobId, const QString &image)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        int changed = 0;
        return d->write(QStringLiteral("DELETE FROM PendingImages WHERE id = ") + earliestImageOfJob, {jobId, image},
                        &changed)
            && changed > 0;
    });
}

bool DatabaseManager::deletePendingImageById(qint64 id)
{
    DROVEL_STORE_READY(false);
    return d->answerOnWriter([&] {
        int changed = 0;
        // A statement that runs but finds no such row leaves changed at 0, which answers false
        // just as a failed one does.
        return d->write(QStringLiteral("DELETE FROM PendingImages WHERE id = ?"), {id}, &changed) && changed > 0;
    });
}

QList<PendingImageRecord> DatabaseManager::fetchPendingImages()
{
    DROVEL_STORE_READY({});
    QList<PendingImageRecord> out;
    const Statement query = d->run(QStringLiteral("SELECT id, job_id, image, caption, custom_label, type, "
                                                  "conditionalData FROM PendingImages ORDER BY id"),
                                   {});
    if (!query)
        return out;
    while (query->next()) {
        // The values are read by position, so the column list above and the record's field order
        // must change together.
        out << PendingImageRecord{query->value(0).toLongLong(), query->value(1).toLongLong(),
                                  query->value(2).toString(),   query->value(3).toString(),
                                  query->value(4).toString(),   query->value(5).toLongLong(),
                                  query->value(6).toString()};
    }
    return out;
}

int DatabaseManager::countPendingImages()
{
    DROVEL_STORE_READY(0);
    // A failed count also gives 0, so 0 alone does not prove that nothing waits.
    return d->count(QStringLiteral("SELECT COUNT(*) FROM PendingImages"));
}

std::optional<QSet<QString>> DatabaseManager::pendingFiles()
{
    DROVEL_STORE_READY(std::nullopt);
    const Statement query = d->run(QStringLiteral("SELECT DISTINCT image FROM PendingImages"), {});
    // Kept apart from an empty set, which would tell the caller that no file is still needed.
    if (!query)
        return std::nullopt;
    QSet<QString> files;
    while (query->next())
        files.insert(query->value(0).toString());
    return files;
}

void DatabaseManager::deleteAllPendingImages() { deleteAllRecords(StoreEntity::PendingImages); }

} // namespace drovel
