/*
 * Builds the task state that the attachment tests run against and records what the views report
 * back. The selected task sits in the shared Singleton, where the code under test looks it up, so
 * a test makes its fields, selects the task and then creates its cells or screens. The error
 * banner is reached through the same Singleton, and its text is read after the main queue has run.
 */
#pragma once
#include "attachments/ImageTableDelegate.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "widgets/ErrorView.h"

#include "kit/core/Dispatch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

namespace drovel::test {

// What an owner of attachment views was told, in order.
struct RecordingOwner : ImageTableDelegate {
    QStringList calls;
    void showItem(ImageType type, int item, int field) override
    {
        // The kind comes first here but last in deleteItem: opening a task signature gives "show 6
        // 0 0", removing item 1 of image field 0 gives "delete 1 0 2".
        calls << QStringLiteral("show %1 %2 %3").arg(int(type)).arg(item).arg(field);
    }
    void deleteTaskImage(int item) override { calls << QStringLiteral("deleteTaskImage %1").arg(item); }
    void deleteItem(int item, int field, ImageType type) override
    {
        calls << QStringLiteral("delete %1 %2 %3").arg(item).arg(field).arg(int(type));
    }
    void expiryDateTapped(int tag) override { calls << QStringLiteral("expiry %1").arg(tag); }
};

// A task of the given status and fields, made the selected one.
inline TaskPtr selectTask(qint64 jobId, qint64 status, const QList<CustomFieldsPtr> &fields, qint64 arrived = 0, qint64 accept = 0)
{
    auto task = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", jobId}, {"job_status", status}}, std::nullopt);
    task->customFieldArray = fields;
    task->setRuleValue(&TasksAssignedToDate::arrivedOptionalField, arrived);
    task->setRuleValue(&TasksAssignedToDate::acceptOptionalField, accept);
    // The Singleton and the caller share one object, so a test can change the status or a rule
    // value later through the returned pointer.
    Singleton::shared().selectedTaskDetails = task;
    return task;
}

inline CustomFieldsPtr field(const QString &type, bool beforeStart = false, const QString &appSide = QStringLiteral("1"))
{
    auto f = CustomFields::initWithJSON(QJsonObject{{"label", type}, {"data_type", type}, {"app_side", appSide}});
    f->before_start = beforeStart;
    return f;
}

inline TaskHistoryPtr historyEntry(const QString &description)
{
    return std::make_shared<TaskHistory>(QJsonObject{{"description", description}});
}

// The error banner's text once the main queue has run; empty without one.
inline QString bannerText()
{
    // Draining comes before the pointer is read, because the banner may be raised by work that is
    // still queued.
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

inline void clearBanner()
{
    // Without this drain a message still in the queue could appear after the clearing and be taken
    // for the next one.
    kit::Dispatch::drainMain();
    if (ErrorView *banner = Singleton::shared().errorMessageView; banner && banner->errorMessage)
        banner->errorMessage->clear();
}

} // namespace drovel::test
