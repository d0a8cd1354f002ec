#pragma once
#include "model/TasksAssignedToDate.h"

#include <QList>
#include <QtGlobal>

namespace drovel {

// The copies of the job the screens hold in memory: the selected task and the day's list's, each
// once.
QList<TaskPtr> heldCopies(qint64 jobId);

// The platform took a status change sent from outside the task's detail (an offer's pop-up, the
// pool, a push's action, the host): every copy of the job takes the status, the day's list and the
// selected task in memory as well as the stored one (the rest of it and its sync flag as they were),
// so neither the list nor a restart, offline too, shows the task as it was. Nothing is written to
// the store when the job has no stored copy or already holds the status.
void keepTakenStatus(qint64 jobId, qint64 status);

} // namespace drovel
