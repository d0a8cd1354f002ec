/*
 * Keeps each job's current status, task object, log of applied changes and one-time code behind
 * one mutex. The live status sits apart from the task object, whose own "job_status" is only the
 * seed; methods that hand a task out write the live status into a copy. Requested changes, online
 * or offline, go through apply, which decides whether the job moves and logs it if so. The mutex
 * is not recursive, so a method that holds it must not call one that locks.
 */
#include "SimTaskBoard.h"

#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace drovel::sim {
namespace {
// A number is cut to its whole part and text must parse in full: 7.9 and "7" both give 7, while
// "7a" or a missing value gives nothing.
std::optional<qint64> idOf(const QJsonValue &v)
{
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 id = v.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}
} // namespace

// Sets the status outright, without the finished and pickup checks of apply and without a log
// entry.
void TaskBoard::setStatus(qint64 jobId, int status)
{
    std::lock_guard lock(m_mutex);
    m_statuses.insert(jobId, status);
}

std::optional<int> TaskBoard::status(qint64 jobId) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_statuses.constFind(jobId);
    return it == m_statuses.cend() ? std::nullopt : std::optional<int>(*it);
}

void TaskBoard::clear()
{
    std::lock_guard lock(m_mutex);
    m_statuses.clear();
    m_tasks.clear();
    m_log.clear();
}

// A task lacking a usable id or status is ignored. One with a known id replaces the stored task
// and resets its status, and the log is left as it was.
void TaskBoard::addTask(const QJsonObject &task)
{
    const auto jobId = idOf(task.value(QStringLiteral("job_id")));
    const auto status = idOf(task.value(QStringLiteral("job_status")));
    if (!jobId || !status)
        return;
    std::lock_guard lock(m_mutex);
    m_tasks.insert(*jobId, task);
    m_statuses.insert(*jobId, int(*status));
}

void TaskBoard::seedFromFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonValue data = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("data"));
        const QJsonArray tasks = data.isArray() ? data.toArray() : QJsonArray{data};
        for (const QJsonValue &task : tasks)
            addTask(task.toObject());
    }
}

QList<QJsonObject> TaskBoard::related(const QString &relationship) const
{
    std::lock_guard lock(m_mutex);
    QList<qint64> jobs;
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it)
        if (it->value(QStringLiteral("pickup_delivery_relationship")).toString() == relationship)
            jobs.append(it.key());
    // QHash has no fixed order, so sorting keeps the group's order the same from call to call.
    std::sort(jobs.begin(), jobs.end());
    QList<QJsonObject> group;
    for (qint64 job : jobs) {
        QJsonObject task = m_tasks.value(job);
        task.insert(QStringLiteral("job_status"), m_statuses.value(job));
        group.append(task);
    }
    return group;
}

std::optional<QJsonObject> TaskBoard::task(qint64 jobId) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_tasks.constFind(jobId);
    if (it == m_tasks.cend())
        return std::nullopt;
    QJsonObject task = *it;
    task.insert(QStringLiteral("job_status"), m_statuses.value(jobId));
    return task;
}

// The caller holds m_mutex. Only a job of type 1 whose pickup is known to the board, and is not
// the job itself, can be held back. If delivery 12 names pickup 11, the answer is 11 while 11 is
// at 4, and nothing once 11 is at 2, or at 3, 8 or 9, which count as finished too.
std::optional<qint64> TaskBoard::unfinishedPickupLocked(qint64 jobId) const
{
    const QJsonObject task = m_tasks.value(jobId);
    if (idOf(task.value(QStringLiteral("job_type"))) != 1)
        return std::nullopt;
    const auto pickup = idOf(task.value(QStringLiteral("pickup_job_id")));
    if (!pickup || *pickup == jobId || !m_statuses.contains(*pickup) || isFinished(m_statuses.value(*pickup)))
        return std::nullopt;
    return pickup;
}

std::optional<qint64> TaskBoard::unfinishedPickup(qint64 jobId) const
{
    std::lock_guard lock(m_mutex);
    return unfinishedPickupLocked(jobId);
}

TaskBoard::Outcome TaskBoard::apply(qint64 jobId, int status, const QString &offlineTimestamp, bool offline)
{
    std::lock_guard lock(m_mutex);
    QList<Applied> &log = m_log[jobId];
    // The log is searched because the status may have moved on: after 1 with stamp T and then 4, a
    // second 1 with stamp T would otherwise set the job back to 1.
    const bool repeated = offline && std::any_of(log.cbegin(), log.cend(), [&](const Applied &a) {
                              return a.offline && a.status == status && a.timestamp == offlineTimestamp;
                          });
    const auto current = m_statuses.constFind(jobId);
    // Tested before the finished check, so sending 2 again to a job at 2 is unchanged rather than
    // refused. A job the board does not know has no status to compare and can take its first one
    // here.
    if (repeated || (current != m_statuses.cend() && *current == status))
        return Outcome::unchanged;
    if (current != m_statuses.cend() && isFinished(*current))
        return Outcome::finished;
    // A delivery is started, arrived at or completed only after its pickup.
    if ((status == 1 || status == 4 || status == 2) && unfinishedPickupLocked(jobId))
        return Outcome::pickupUnfinished;
    m_statuses.insert(jobId, status);
    log.append({status, offlineTimestamp, offline});
    return Outcome::applied;
}

// Each entry takes the lock on its own inside apply, and a refused one does not stop those after
// it.
void TaskBoard::applyOfflineData(const QJsonObject &parameters)
{
    const auto jobId = idOf(parameters.value(QStringLiteral("job_id")));
    if (!jobId)
        return;
    const QJsonArray statuses =
        parameters.value(QStringLiteral("data")).toObject().value(QStringLiteral("statuses")).toArray();
    for (const QJsonValue &entry : statuses) {
        const QJsonObject change = entry.toObject();
        if (const auto status = idOf(change.value(QStringLiteral("job_status"))))
            apply(*jobId, int(*status), change.value(QStringLiteral("timestamp")).toString(), true);
    }
}

// No lock is taken here because status() takes it. A task offered at 6 and now at 7 gives 7; one
// still at 6, or unknown to the board, gives nothing.
std::optional<int> TaskBoard::answered(const QJsonObject &offered) const
{
    const auto jobId = idOf(offered.value(QStringLiteral("job_id")));
    const std::optional<int> now = jobId ? status(*jobId) : std::nullopt;
    if (!now || *now == offered.value(QStringLiteral("job_status")).toInt())
        return std::nullopt;
    return now;
}

QList<TaskBoard::Applied> TaskBoard::log(qint64 jobId) const
{
    std::lock_guard lock(m_mutex);
    return m_log.value(jobId);
}

void TaskBoard::setOtp(qint64 jobId, const QString &code)
{
    std::lock_guard lock(m_mutex);
    m_otps.insert(jobId, code);
}

QString TaskBoard::otp(qint64 jobId) const
{
    std::lock_guard lock(m_mutex);
    return m_otps.value(jobId, QStringLiteral("1234"));
}

} // namespace drovel::sim

namespace drovel::sim {

void TaskBoard::setCustomFieldData(qint64 jobId, const QString &label, const QString &data)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_tasks.find(jobId);
    if (found == m_tasks.end())
        return;
    // These are copies, so the field goes back into the array, the array into "fields" and that
    // into the stored task; leaving out a step would lose the change. Only the first field with
    // the label is changed.
    QJsonObject fields = found->value(QStringLiteral("fields")).toObject();
    QJsonArray custom = fields.value(QStringLiteral("custom_field")).toArray();
    for (qsizetype i = 0; i < custom.size(); ++i) {
        QJsonObject field = custom.at(i).toObject();
        if (field.value(QStringLiteral("label")).toString() != label)
            continue;
        // The agent's value is the platform's "fleet_data", which a reading takes over "data".
        field.insert(QStringLiteral("data"), data);
        field.insert(QStringLiteral("fleet_data"), data);
        custom.replace(i, field);
        fields.insert(QStringLiteral("custom_field"), custom);
        found->insert(QStringLiteral("fields"), fields);
        return;
    }
}

} // namespace drovel::sim
