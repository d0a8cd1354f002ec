#pragma once
#include <QList>
#include <QtGlobal>

namespace drovel {

// What pushes about open pool tasks ask of the pool task list; the list screen implements it.
class AvailableTasksScreen {
public:
    virtual ~AvailableTasksScreen() = default;
    // Reloads the pool tasks, with or without the loader.
    virtual void getFreelancerJobs(bool showLoader) = 0;
    // Drops the tasks another agent has taken.
    virtual void removeTaskFromList(const QList<qint64> &jobIds) = 0;
};

} // namespace drovel
