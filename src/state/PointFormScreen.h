#pragma once
#include "model/TasksAssignedToDate.h"

#include <QString>
#include <functional>

namespace drovel {

// The point form (storyboard "Home", identifier "AddDeliveryPoint") as the screens that open it for
// editing see it, without knowing its class. Everything is set before it is presented.
class PointFormScreen {
public:
    static inline const QString identifier = QStringLiteral("AddDeliveryPoint");
    virtual ~PointFormScreen() = default;

    int selectedTaskIndex = 0;
    bool editTask = false;
    // The task edited: a copy of its own, so a cancelled edit leaves the shown task alone.
    TaskPtr taskData;
    // Told how the form ended ("Pop": the task changed and the opener should close).
    std::function<void(const QString &)> callBack;
};

} // namespace drovel
