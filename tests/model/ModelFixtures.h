/*
 * Loads fixture files as JSON objects or tasks and gives the model tests helpers to look up a
 * field, to archive a task and read it back, and to hold a profile.
 */
#pragma once
#include "model/TasksAssignedToDate.h"
#include "model/TaskReadingSettings.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it must stay in the global namespace
// beside QString.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace drovel::test {

inline QJsonObject fixtureObject(const QString &path)
{
    return QJsonDocument::fromJson(fixture(path)).object();
}

inline TaskPtr fixtureTask(const QString &name)
{
    return TasksAssignedToDate::initWithJSON(fixtureObject(QStringLiteral("tasks/") + name + QStringLiteral(".json")));
}

inline CustomFieldsPtr fieldNamed(const TasksAssignedToDate &task, const QString &label)
{
    // The first match wins, and a task whose field list is unset is searched as an empty one.
    for (const auto &f : task.customFieldArray.value_or(QList<CustomFieldsPtr>()))
        if (f->label == label)
            return f;
    return nullptr;
}

inline TaskPtr archiveRoundTrip(const TasksAssignedToDate &task)
{
    return TasksAssignedToDate::unarchive(task.archivedData());
}

// Holds an agent profile for the task reader while in scope.
class ProfileHeld {
public:
    // The arguments are captured by value, since the source is called after the constructor has
    // returned.
    ProfileHeld(const QString &timeFormat, qint64 ratingComments)
    {
        TaskReadingSettings::setSource([=] { return TaskReadingSettings{true, timeFormat, ratingComments}; });
    }
    // Clears the source and does not bring back an earlier one, so two holders must not overlap.
    ~ProfileHeld() { TaskReadingSettings::setSource({}); }
};

} // namespace drovel::test
