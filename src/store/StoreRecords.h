#pragma once
#include "model/TasksAssignedToDate.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The rows of the offline store as plain values. Each carries `id`, the row's key in its table, so a
// caller can tell two rows with the same job or file text apart; the other fields are the entity's
// attributes under their stored names.
namespace drovel {

// The tables of the store, one per entity.
enum class StoreEntity { Task, UnsyncedTask, PendingImages, UserInfo, Polyline, Notification, PendingDocs };

// One cached task. `task` is read back from `task_object` and is never null in a fetched record: a
// row whose archive does not read back is not answered at all.
struct TaskRecord {
    qint64 id = 0;
    TaskPtr task;
    qint64 job_id = 0;
    QString timestamp; // the day-list date, "yyyy-MM-dd"
    qint64 sync = 0;   // 0: holds offline changes still to send; 1: in step with the platform
    QByteArray archive; // task_object as stored
    // Moved on by every write of the archive, never back within a process: a reply can tell whether
    // the task it answers changed since it was read without comparing archives.
    qint64 version = 0;
};

// One status change made without a network.
struct UnsyncedTaskRecord {
    qint64 id = 0;
    qint64 job_id = 0;
    QString status;     // the workflow's status text; stored, not read back by anything
    qint64 job_status = 0;
    QString timestamp;  // local time of the change, "yyyy-MM-dd HH:mm:ss"
    QString latitude;
    QString longitude;
    QString reason;
};

// One file change waiting for upload.
struct PendingImageRecord {
    qint64 id = 0;
    qint64 job_id = 0;
    QString image;           // the file as the caller keeps it, or the id of an image to remove
    QString caption;
    QString custom_label;
    qint64 type = 0;
    QString conditionalData; // JSON text, empty when there is none
};

} // namespace drovel
