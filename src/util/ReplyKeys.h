#pragma once
#include <QString>

namespace drovel::replyKey {

// The keys every platform reply shares.
inline const QString status = QStringLiteral("status");
inline const QString message = QStringLiteral("message");
inline const QString data = QStringLiteral("data");
// The offers of "get_new_tasks", under "data": a list of offers, each a list of tasks.
inline const QString newTasks = QStringLiteral("new_tasks");

} // namespace drovel::replyKey
