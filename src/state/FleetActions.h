#pragma once
#include "kit/core/KeyedArchiver.h"

#include <QJsonObject>

namespace drovel {

// The agent's rights for one action type: 1 tasks, 2 the agent's profile, 7 availability.
// Made only from JSON or from an archive.
class FleetActions {
public:
    explicit FleetActions(const QJsonObject &json);
    explicit FleetActions(const kit::KeyedUnarchiver &coder);

    qint64 actionType = 0;
    bool create = false;
    bool update = false;
    bool read = false;
    bool createUnassignedTask = false;
    bool updateTask = false;
    bool updateProfilePic = false;
    bool updateCustomField = false;

    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("FleetActions"); }
    // The selected task's status may be changed (asked of the type-1 action).
    bool canUpdateSelectedTask() const;
};

} // namespace drovel
