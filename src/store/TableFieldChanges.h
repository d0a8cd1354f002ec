#pragma once
#include "model/TasksAssignedToDate.h"

#include <QJsonObject>
#include <functional>

namespace drovel {

class TaskTableData;

// The one road a "Table" field's change takes, a row's status or the table's whole body, whatever
// becomes of the screen that made it. What the platform accepts or the store keeps is settled here,
// on the task and on its stored copy, in completions bound to no screen; the caller's completion
// only tells it what happened (main thread, after the call returns).
//
// Offline with caching, the change is kept in the stored copy for the sync pass. Online, when the
// stored copy still holds offline changes of the task, the change is folded into it and a sync pass
// sends it after them in the same request, so the platform keeps the latest; otherwise it is sent on
// its own and, once accepted, marked in step on the task and the stored copy (a later offline change
// of the same row or body, made while the reply was on its way, stays waiting).
//
// A row status is written into the body's status cell too: the body carries every row's latest
// status, so a body sent after a row's status does not take the status back.
class TableFieldChanges {
public:
    enum class Outcome {
        accepted,  // the platform took it
        kept,      // stored for the sync pass
        notKept,   // offline with caching, but the store refused it
        refused,   // the platform answered other than 200; the reply says why
        noNetwork, // offline without caching: nothing kept
    };
    using Completion = std::function<void(Outcome, const QJsonObject &reply)>;

    // The table: the task's custom field at fieldIndex. The task is kept until the change settles.
    struct Target {
        TaskPtr task;
        qint64 jobId = 0;
        int fieldIndex = -1;
    };

    static void changeRowStatus(const Target &target, int row, int status, Completion completion);
    // A row's status as every list of the table holds it: the status list and the body's status cell.
    static void writeRowStatus(TaskTableData &table, int row, const QString &status);
    // Sends the table's body as the task holds it now.
    static void changeBody(const Target &target, Completion completion);
};

} // namespace drovel
