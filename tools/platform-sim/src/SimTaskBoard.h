#pragma once
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>

namespace drovel::sim {

// The status the platform holds for each job it was told about, shared by every path that moves
// or reads a task's status (status changes, offline statuses, offers, pool tasks). Seeded from the
// task fixtures; tests may add tasks. Handlers run on the stand-in's thread while tests read from
// theirs.
class TaskBoard {
public:
    // One status the platform applied to a job.
    struct Applied {
        int status = 0;
        QString timestamp; // the offline change's own stamp; empty for a change sent online
        bool offline = false;
    };
    // What a requested change came to.
    enum class Outcome {
        applied,
        unchanged,       // the job holds that status already, or the same change arrived before
        finished,        // the job is successful, failed, declined or canceled
        pickupUnfinished // a delivery moving on before its pickup is finished
    };

    void setStatus(qint64 jobId, int status);
    std::optional<int> status(qint64 jobId) const;
    void clear();

    // A task object of the platform's task format; its "job_status" seeds the board.
    void addTask(const QJsonObject &task);
    // Every task object (with "job_id" and "job_status") found in the files' "data".
    void seedFromFiles(const QStringList &paths);
    // The task with its current status; absent for a job without a task object.
    std::optional<QJsonObject> task(qint64 jobId) const;
    // Keeps a custom field's new value on the job's task (a field it does not have is left alone).
    void setCustomFieldData(qint64 jobId, const QString &label, const QString &data);
    // The tasks of a pickup-and-delivery group, by job id, with their current statuses.
    QList<QJsonObject> related(const QString &relationship) const;
    // The pickup of a delivery whose pickup is not finished; absent otherwise.
    std::optional<qint64> unfinishedPickup(qint64 jobId) const;

    // A change sent online, or an offline one with its stamp: a repeat of a change already applied
    // (same status and stamp) is not applied again.
    Outcome apply(qint64 jobId, int status, const QString &offlineTimestamp = {}, bool offline = false);
    // The "statuses" of one "update_offline_data" body, in order.
    void applyOfflineData(const QJsonObject &parameters);
    // The statuses applied to the job, in order.
    QList<Applied> log(qint64 jobId) const;

    // The status of an offered task the agent has answered (the board moved it off the status it was
    // offered with); absent while it is still open. Taken, it stays answered as it moves on.
    std::optional<int> answered(const QJsonObject &offered) const;

    static bool isFinished(int status) { return status == 2 || status == 3 || status == 8 || status == 9; }
    // An offer whose task holds this is no longer open: accepted, declined or confirmed.
    static bool answersOffer(std::optional<int> status) { return status == 7 || status == 8 || status == 12; }

    // The one-time code the customer holds for a job: "1234" until a test sets another.
    void setOtp(qint64 jobId, const QString &code);
    QString otp(qint64 jobId) const;

private:
    std::optional<qint64> unfinishedPickupLocked(qint64 jobId) const;

    mutable std::mutex m_mutex;
    QHash<qint64, int> m_statuses;
    QHash<qint64, QJsonObject> m_tasks;
    QHash<qint64, QList<Applied>> m_log;
    QHash<qint64, QString> m_otps;
};

} // namespace drovel::sim
