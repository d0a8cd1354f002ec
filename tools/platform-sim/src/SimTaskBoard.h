#pragma once
#include <QHash>
#include <mutex>
#include <optional>

namespace drovel::sim {

// The status the platform holds for each job it was told about, shared by every path that moves
// or reads a task's status (status changes, offers, pool tasks). Handlers run on the stand-in's
// thread while tests read from theirs.
class TaskBoard {
public:
    void setStatus(qint64 jobId, int status);
    std::optional<int> status(qint64 jobId) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QHash<qint64, int> m_statuses;
};

} // namespace drovel::sim
