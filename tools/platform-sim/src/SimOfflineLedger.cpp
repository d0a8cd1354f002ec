/*
 * Keeps the changes that offline syncs and uploads delivered in one list, in order of arrival,
 * behind a mutex. Both apply methods append without looking for duplicates; repeats show only when
 * counts() groups the list by key.
 */
#include "SimOfflineLedger.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::sim {

// Entry {"a":1} of "notes" for job 7 gives notes/7/{"a":1}. QJsonObject keeps its keys sorted, so
// the order they were sent in does not matter.
QString OfflineLedger::Change::key() const
{
    return list + QLatin1Char('/') + QString::number(jobId) + QLatin1Char('/')
        + QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
}

void OfflineLedger::applyOfflineData(const QJsonObject &parameters)
{
    const qint64 jobId = parameters.value(QStringLiteral("job_id")).toInteger();
    const QJsonObject data = parameters.value(QStringLiteral("data")).toObject();
    std::lock_guard lock(m_mutex);
    for (const QString list : {QStringLiteral("statuses"), QStringLiteral("custom_field"), QStringLiteral("notes"),
                               QStringLiteral("tb_custom_field"), QStringLiteral("barcode")})
        for (const QJsonValue entry : data.value(list).toArray())
            m_changes.append({list, jobId, entry.toObject()});
}

void OfflineLedger::applyUpload(const QString &path, const QJsonObject &parameters)
{
    QJsonObject entry = parameters;
    entry.remove(QStringLiteral("access_token"));
    const QJsonValue job = parameters.value(QStringLiteral("job_id"));
    // The job id may be text or a number; text that is no number gives 0.
    const qint64 jobId = job.isString() ? job.toString().toLongLong() : job.toInteger();
    std::lock_guard lock(m_mutex);
    m_changes.append({path, jobId, entry});
}

QList<OfflineLedger::Change> OfflineLedger::changes() const
{
    std::lock_guard lock(m_mutex);
    return m_changes;
}

QMap<QString, int> OfflineLedger::counts() const
{
    QMap<QString, int> counted;
    // changes() locks and returns a copy, so this method must not hold the mutex itself.
    for (const Change &change : changes())
        ++counted[change.key()];
    return counted;
}

int OfflineLedger::total() const
{
    std::lock_guard lock(m_mutex);
    return int(m_changes.size());
}

void OfflineLedger::clear()
{
    std::lock_guard lock(m_mutex);
    m_changes.clear();
}

} // namespace drovel::sim
