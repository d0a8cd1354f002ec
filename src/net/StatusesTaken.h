#pragma once
#include <QtGlobal>

namespace drovel {

// Counts the status changes the platform has taken in this process, wherever they were sent from.
// A list asked before the count moved may hold a task as it was before the change.
void noteStatusTaken();
quint64 statusesTaken();

} // namespace drovel
