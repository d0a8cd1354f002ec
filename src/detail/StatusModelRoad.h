#pragma once
// The status workflow's inner state, shared by its source files; nothing else includes it.
#include "detail/StatusModel.h"
#include "net/Completion.h"
#include "state/SessionEpoch.h"
#include "widgets/ActivityIndicator.h"

#include <QSet>

namespace drovel {

// One change as it travels: its task, and the history line and status name prepared for it, so a
// later change never lends it its own.
struct StatusModel::Change {
    TaskPtr task;
    qint64 jobId = 0;
    qint64 status = 0;
    QString reason;
    QString statusName;
    QMap<QString, QString> historyLine;
    // Empty: the session's token.
    QString accessToken;
    // The session the change was made in: the road goes on only in it.
    SessionEpoch::Mark session;
};

struct StatusModel::Road {
    StatusModelDelegate *delegate = nullptr;
    QPointer<QObject> delegateLifetime;
    bool delegateHasLifetime = false;

    // The change on its road, from changeStatus to its reply or its offline record.
    std::optional<Change> current;
    // The overlay, held while the road sends the agent's locations; let go with the road.
    ActivityIndicator::Hold overlay;
    // Jobs whose change is on its way (the road's, or an arrival sent on its own).
    QSet<qint64> busyJobs;
    // The status the public history fields were last prepared for.
    std::optional<qint64> preparedFor;
    // Each sync pass before a change is heard once: its first outcome counts.
    quint64 passNumber = 0;
    quint64 passHeard = 0;
};

// A task is finished once successful, failed, declined or canceled.
bool isFinishedStatus(std::optional<qint64> status);
// A rule's setting; absent when the task has no such rule or it has no value.
std::optional<qint64> ruleValue(const AppOptionalFieldsPtr &rule);
bool ruleOn(const AppOptionalFieldsPtr &rule);

} // namespace drovel
