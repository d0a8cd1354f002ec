#pragma once
#include "store/StoreRecords.h"

#include <QString>

class QSqlDatabase;

// The tables of the offline store and how a file made by an earlier version is brought up to date.
namespace drovel::store {

// The version written to the file (PRAGMA user_version). History:
//   1: PendingImages had no conditionalData; a job could have several copies under one date.
//   2: conditionalData; one copy per job and date.
//   3: Task.version, moved on by every write of a task's archive.
inline constexpr int schemaVersion = 3;

QString tableName(StoreEntity entity);

// Creates what is missing, in place and in one transaction: tables, columns (with their defaults, so
// existing rows keep their values), indexes, then the version. Rows are kept. Empty on success, else
// why it failed (nothing changed then).
QString migrate(QSqlDatabase &db);

} // namespace drovel::store
