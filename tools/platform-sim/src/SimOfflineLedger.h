#pragma once
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <mutex>

namespace drovel::sim {

// What the offline sync delivered: each change the stand-in applied, counted by its identity, so a
// test can tell a change that arrived twice from one that never came.
class OfflineLedger {
public:
    struct Change {
        QString list;   // "statuses", "notes", ... or the upload path
        qint64 jobId = 0;
        QJsonObject entry;
        QString key() const;
    };

    // Every entry of the five lists of one "update_offline_data" body is one change.
    void applyOfflineData(const QJsonObject &parameters);
    // An upload request is one change, its parameters without the token.
    void applyUpload(const QString &path, const QJsonObject &parameters);

    QList<Change> changes() const;
    // How often each change arrived, by Change::key().
    QMap<QString, int> counts() const;
    int total() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<Change> m_changes;
};

} // namespace drovel::sim
