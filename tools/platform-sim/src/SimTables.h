#pragma once
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>

namespace drovel::sim {

class TaskBoard;

// The "Table" custom fields as the platform holds them, per job and label: seeded on first use from
// the task the board knows (or set by a test), changed by "update_tb_custom_field" and by the
// "tb_custom_field" entries of the offline sync. An offline entry that arrives again (same job,
// label, cell, data and stamp) is not applied twice. What it takes is kept on the board's task too,
// so the task served again (the day, the detail) shows the table as the platform holds it.
class TableStore {
public:
    enum class Outcome { applied, repeated, unknownLabel, unknownRow, badBody };

    explicit TableStore(TaskBoard &board) : m_board(board) {}

    // A table's rows ({"head", "val"} cells); absent for a label the job has no table under.
    std::optional<QJsonArray> body(qint64 jobId, const QString &label) const;
    void setTable(qint64 jobId, const QString &label, const QJsonArray &body);

    // One cell's value (a row's status); `stamp` marks an offline change, applied once.
    Outcome setCell(qint64 jobId, const QString &label, qint64 row, qint64 column, const QJsonValue &value,
                    const QString &stamp = {});
    // The whole table from its JSON text.
    Outcome replaceBody(qint64 jobId, const QString &label, const QString &bodyText, const QString &stamp = {});
    // The "tb_custom_field" list of one "update_offline_data" body.
    void applyOfflineData(const QJsonObject &parameters);
    void clear();

private:
    // Under the lock: the job's table, seeded from the board when first asked.
    QJsonArray *find(qint64 jobId, const QString &label) const;
    bool seen(const QString &change);

    TaskBoard &m_board;
    mutable std::mutex m_mutex;
    mutable QHash<qint64, QHash<QString, QJsonArray>> m_tables;
    QSet<QString> m_offlineChanges;
};

} // namespace drovel::sim
