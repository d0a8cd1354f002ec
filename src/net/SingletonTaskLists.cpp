// The state object's operations on what the networking object holds: the shared task lists and the
// requests in flight.
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/Singleton.h"

#include "kit/core/UserDefaults.h"

namespace drovel {
namespace {
// Two absent job ids count as the same job; an absent and a present one do not.
bool sameJob(const TasksAssignedToDate &a, const TasksAssignedToDate &b)
{
    return a.jobId == b.jobId;
}
} // namespace

// Drops the whole group that holds the first task with the selected task's job id, not just that
// task. Without a selected task, or without a match, the list stays as it is.
void Singleton::removeSelectedTaskFromNewTasks()
{
    if (!selectedTaskDetails)
        return;
    auto &groups = NetworkingHelper::shared().newTaskListArray;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        for (const auto &task : groups[g]) {
            if (task && sameJob(*task, *selectedTaskDetails)) {
                groups.removeAt(g);
                // Leaves at once, since the removal has shifted the groups and destroyed the one
                // being iterated.
                return;
            }
        }
    }
}

// Picks the tutorial from which of the two task lists have entries and from the flags of tutorials
// shown before. It is no pure query: the flags for a returned start point are stored first, so
// asking again may give another answer or none.
std::optional<TUTORIAL_START_POINT> Singleton::shouldShowHomeTutorial()
{
    auto &d = kit::UserDefaults::standard();
    auto shown = [&d](const QString &key) { return d.boolValue(key); };
    auto mark = [&d](std::initializer_list<QString> flags) {
        for (const auto &key : flags)
            d.setBool(key, true);
    };
    const auto &net = NetworkingHelper::shared();
    const bool day = !net.dayTasksListArray.isEmpty();
    const bool offered = !net.newTaskListArray.isEmpty();

    if (!day && !offered) {
        if (shown(keys::allClearTutorial))
            return std::nullopt;
        mark({keys::allClearTutorial, keys::onlyAssignedTutorial, keys::newTaskTutorial, keys::fullTutorial});
        return TUTORIAL_START_POINT::ALL_CLEAR;
    }
    if (!day) {
        // After ALL_CLEAR, newTaskTutorial is set but onlyNewTaskTutorial is not, so the first
        // offer gives ONLY_NEW_TASK; after NEW_TASK both are set and nothing follows.
        if (shown(keys::newTaskTutorial) || shown(keys::allClearTutorial)) {
            if (shown(keys::onlyNewTaskTutorial))
                return std::nullopt;
            mark({keys::onlyNewTaskTutorial, keys::newTaskTutorial, keys::fullTutorial});
            return TUTORIAL_START_POINT::ONLY_NEW_TASK;
        }
        mark({keys::onlyNewTaskTutorial, keys::newTaskTutorial, keys::allClearTutorial, keys::onlyAssignedTutorial,
              keys::fullTutorial});
        return TUTORIAL_START_POINT::NEW_TASK;
    }
    if (!offered) {
        // After ALL_CLEAR this flag is set and afterAcceptTutorial is not, so the first assigned
        // day leads to AFTER_ACCEPT.
        if (shown(keys::onlyAssignedTutorial)) {
            if (shown(keys::afterAcceptTutorial))
                return std::nullopt;
            mark({keys::afterAcceptTutorial});
            return TUTORIAL_START_POINT::AFTER_ACCEPT;
        }
        mark({keys::newTaskTutorial, keys::allClearTutorial, keys::onlyAssignedTutorial, keys::fullTutorial,
              keys::afterAcceptTutorial});
        return TUTORIAL_START_POINT::ONLY_ASSIGNED;
    }
    if (!shown(keys::fullTutorial)) {
        // Marks all six flags, so none of the shorter tutorials follows the full one.
        mark({keys::fullTutorial, keys::onlyAssignedTutorial, keys::onlyNewTaskTutorial, keys::afterAcceptTutorial,
              keys::newTaskTutorial, keys::allClearTutorial});
        return TUTORIAL_START_POINT::FULL_TUTORIAL;
    }
    if (!shown(keys::onlyAssignedTutorial) || !shown(keys::newTaskTutorial))
        return std::nullopt;
    // With both lists filled after ALL_CLEAR, one call returns ONLY_NEW_TASK, the next
    // AFTER_ACCEPT and the third nothing.
    if (!shown(keys::onlyNewTaskTutorial)) {
        mark({keys::onlyNewTaskTutorial});
        return TUTORIAL_START_POINT::ONLY_NEW_TASK;
    }
    if (!shown(keys::afterAcceptTutorial)) {
        mark({keys::afterAcceptTutorial});
        return TUTORIAL_START_POINT::AFTER_ACCEPT;
    }
    return std::nullopt;
}

// The aborts are only posted, so requests may still be running when this returns.
void Singleton::cancelRunningRequests() const
{
    // Location uploads finish; a request that starts a session is not of the one that ends.
    RequestRegistry::shared().cancelAllExcept(QStringList{api::updateFleetLocation} + api::sessionStarts);
}

} // namespace drovel
