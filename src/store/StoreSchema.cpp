/*
 * Describes the store's tables as data and brings a database file to that shape. The version is
 * read first; then, in one transaction, each table is created or given its missing columns, old
 * duplicates are removed, indexes are built and the version is written. That order matters,
 * because the clean-up and the indexes use columns that may only just have been added. A failing
 * step leaves its text in the Migration object, and migrate rolls back and returns it.
 */
#include "store/StoreSchema.h"

#include "store/Logging.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace drovel::store {
namespace {
struct Column {
    const char *name;
    const char *definition; // the kind and the value an added column gives existing rows
};

// These definitions serve both CREATE TABLE and ALTER TABLE. SQLite refuses to add a NOT NULL
// column without a non-null default, so a new kind of column needs a default too, or must allow
// NULL as the blob does.
constexpr const char *integer = "INTEGER NOT NULL DEFAULT 0";
constexpr const char *text = "TEXT NOT NULL DEFAULT ''";
constexpr const char *data = "BLOB";

struct Table {
    StoreEntity entity;
    const char *name;
    std::initializer_list<Column> columns;
};

// The entities with their attributes, under the names the rest of the system uses.
const Table tables[] = {
    {StoreEntity::Task, "Task", {{"task_object", data}, {"job_id", integer}, {"timestamp", text}, {"sync", integer}, {"version", integer}}},
    {StoreEntity::UnsyncedTask,
     "UnsyncedTask",
     {{"job_id", integer},
      {"status", text},
      {"job_status", integer},
      {"timestamp", text},
      {"latitude", text},
      {"longitude", text},
      {"reason", text}}},
    {StoreEntity::PendingImages,
     "PendingImages",
     {{"job_id", integer},
      {"image", text},
      {"caption", text},
      {"custom_label", text},
      {"type", integer},
      {"conditionalData", text}}},
    {StoreEntity::UserInfo, "UserInfo", {{"info", data}, {"sync", integer}}},
    {StoreEntity::Polyline, "Polyline", {{"polyline", text}, {"date", text}, {"sync", integer}}},
    {StoreEntity::Notification, "Notification", {}},
    {StoreEntity::PendingDocs, "PendingDocs", {}},
};

// Task_job_date cannot be built while two Task rows share a job and date, so duplicates must be
// gone before this list runs. IF NOT EXISTS compares names only: changing a definition under its
// old name has no effect on existing files.
const char *const indexes[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS Task_job_date ON Task (job_id, timestamp)",
    "CREATE INDEX IF NOT EXISTS Task_sync ON Task (sync)",
    "CREATE INDEX IF NOT EXISTS UnsyncedTask_job ON UnsyncedTask (job_id)",
    "CREATE INDEX IF NOT EXISTS PendingImages_image ON PendingImages (image)",
    "CREATE INDEX IF NOT EXISTS Polyline_date ON Polyline (date)",
};

// Copies of one job under one date, from before they were unique: the one holding offline changes
// stays, else the latest.
const char *const keepOneCopy =
    "DELETE FROM Task WHERE id NOT IN (SELECT id FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY job_id, "
    "timestamp ORDER BY sync = 0 DESC, id DESC) AS n FROM Task) WHERE n = 1)";

// Runs the single statements of a migration on a borrowed connection, which must outlive it, and
// keeps the text of the last failure for error(). It opens no transaction itself; migrate does.
class Migration {
public:
    explicit Migration(QSqlDatabase &db) : m_db(db) {}

    bool exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (q.exec(sql))
            return true;
        m_error = q.lastError().text();
        return false;
    }
    // SQLite answers 0 for a file whose version was never set, so a new file gives 0, while
    // nullopt means the read itself failed.
    std::optional<int> version()
    {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
            return q.value(0).toInt();
        m_error = q.lastError().text();
        return std::nullopt;
    }
    std::optional<QSet<QString>> columnsOf(const QString &table)
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
            m_error = q.lastError().text();
            return std::nullopt;
        }
        QSet<QString> names;
        // Column 1 of a table_info row is the column's name.
        while (q.next())
            names << q.value(1).toString();
        return names;
    }
    // For a PendingImages table without conditionalData, CREATE does nothing, the column check
    // finds the name missing, and ALTER adds it with '' in the existing rows. A freshly created
    // table already has every column, so no ALTER runs. Columns are only added: a changed
    // definition does not reach a column that exists.
    bool ensure(const Table &table)
    {
        const QString name = QString::fromLatin1(table.name);
        QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (id INTEGER PRIMARY KEY").arg(name);
        for (const Column &c : table.columns)
            create += QStringLiteral(", \"%1\" %2").arg(QLatin1String(c.name), QLatin1String(c.definition));
        if (!exec(create + QLatin1Char(')')))
            return false;
        const auto present = columnsOf(name);
        if (!present)
            return false;
        for (const Column &c : table.columns) {
            const QString column = QString::fromLatin1(c.name);
            if (!present->contains(column)
                && !exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(name, column, QLatin1String(c.definition))))
                return false;
        }
        return true;
    }
    QString error() const { return m_error; }

private:
    QSqlDatabase &m_db;
    QString m_error;
};
} // namespace

QString tableName(StoreEntity entity)
{
    for (const Table &t : tables) {
        if (t.entity == entity)
            return QString::fromLatin1(t.name);
    }
    return {};
}

QString migrate(QSqlDatabase &db)
{
    Migration m(db);
    const auto found = m.version();
    if (!found)
        return m.error();
    if (!db.transaction())
        return db.lastError().text();
    auto fail = [&] {
        const QString why = m.error();
        db.rollback();
        return why;
    };
    for (const Table &t : tables) {
        if (!m.ensure(t))
            return fail();
    }
    // If job 7 has rows 3 (sync 0) and 5 (sync 1) under one date, row 3 stays; if both have sync
    // 1, row 5 stays. A new file also comes through here, with an empty Task table.
    if (*found < 2 && !m.exec(QString::fromLatin1(keepOneCopy)))
        return fail();
    for (const char *index : indexes) {
        if (!m.exec(QString::fromLatin1(index)))
            return fail();
    }
    // A file from a later version keeps its number: it may hold more than this version knows.
    if (*found < schemaVersion && !m.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)))
        return fail();
    if (!db.commit())
        return db.lastError().text();
    // A new file, found at 0, is not reported as an upgrade.
    if (*found != 0 && *found < schemaVersion)
        qCInfo(lcStore) << "Offline store brought from version" << *found << "to" << schemaVersion;
    return {};
}

} // namespace drovel::store
