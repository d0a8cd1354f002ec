#include "SimTaskBoard.h"

namespace drovel::sim {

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
}

} // namespace drovel::sim
