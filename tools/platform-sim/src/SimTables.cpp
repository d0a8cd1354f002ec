/*
 * Holds editable copies of the tables in the jobs' custom fields and applies cell and whole-table
 * changes to them. Both kinds of change take the lock, look the table up through find, which
 * copies it from the board on first use, check for a repeat when a stamp is given, then change the
 * rows and pass them to the board. The store's mutex stays held during those calls, so board code
 * must not call back into the store.
 */
#include "SimTables.h"

#include "SimTaskBoard.h"

#include <QJsonDocument>

namespace drovel::sim {
namespace {
// A table field's rows from its "data": an object, or the object as JSON text.
std::optional<QJsonArray> rowsOf(const QJsonValue &data)
{
    QJsonObject table = data.toObject();
    if (data.isString())
        table = QJsonDocument::fromJson(data.toString().toUtf8()).object();
    const QJsonValue body = table.value(QStringLiteral("body"));
    if (!body.isArray())
        return std::nullopt;
    return body.toArray();
}

// Numeric text passes as well as numbers: 4 and "4" both give 4, while 4.5 and "4.5" give nothing.
std::optional<qint64> wholeOf(const QJsonValue &value)
{
    if (value.isDouble() && value.toDouble() == double(value.toInteger()))
        return value.toInteger();
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}
} // namespace

// The caller must hold m_mutex for as long as it uses the pointer, which points into m_tables and
// may dangle once that hash changes. Even a const call may insert a table here, which is why
// m_tables is mutable.
QJsonArray *TableStore::find(qint64 jobId, const QString &label) const
{
    auto &tables = m_tables[jobId];
    auto it = tables.find(label);
    if (it != tables.end())
        return &*it;
    const auto task = m_board.task(jobId);
    if (!task)
        return nullptr;
    const QJsonArray fields = task->value(QStringLiteral("fields")).toObject().value(QStringLiteral("custom_field")).toArray();
    for (const QJsonValue &value : fields) {
        const QJsonObject field = value.toObject();
        if (field.value(QStringLiteral("label")).toString() != label ||
            field.value(QStringLiteral("data_type")).toString() != QLatin1String("Table"))
            continue;
        if (const auto rows = rowsOf(field.value(QStringLiteral("data"))))
            return &*tables.insert(label, *rows);
    }
    return nullptr;
}

std::optional<QJsonArray> TableStore::body(qint64 jobId, const QString &label) const
{
    std::lock_guard lock(m_mutex);
    const QJsonArray *rows = find(jobId, label);
    return rows ? std::optional<QJsonArray>(*rows) : std::nullopt;
}

void TableStore::setTable(qint64 jobId, const QString &label, const QJsonArray &body)
{
    std::lock_guard lock(m_mutex);
    m_tables[jobId].insert(label, body);
    m_board.setTableBody(jobId, label, body);
}

// Needs m_mutex held. Asking also records the change, so callers do it after the checks that could
// refuse it; a refused change can then be sent again and applied.
bool TableStore::seen(const QString &change)
{
    if (m_offlineChanges.contains(change))
        return true;
    m_offlineChanges.insert(change);
    return false;
}

TableStore::Outcome TableStore::setCell(qint64 jobId, const QString &label, qint64 row, qint64 column,
                                        const QJsonValue &value, const QString &stamp)
{
    std::lock_guard lock(m_mutex);
    QJsonArray *rows = find(jobId, label);
    if (!rows)
        return Outcome::unknownLabel;
    // A column is measured against its own row and is reported as unknownRow too: with 3 rows of 2
    // cells, row 2 and column 1 pass, but row 3 or column 2 does not.
    if (row < 0 || row >= rows->size() || column < 0 || column >= rows->at(row).toArray().size())
        return Outcome::unknownRow;
    if (!stamp.isEmpty() &&
        seen(QStringLiteral("%1/%2/%3/%4/%5/%6").arg(jobId).arg(label).arg(row).arg(column).arg(value.toVariant().toString(), stamp)))
        return Outcome::repeated;
    // Reading from Qt's JSON types gives copies, so the changed cell is written back into its row
    // and the row into the table.
    QJsonArray cells = rows->at(row).toArray();
    QJsonObject cell = cells.at(column).toObject();
    cell.insert(QStringLiteral("val"), value);
    cells[column] = cell;
    (*rows)[row] = cells;
    m_board.setTableBody(jobId, label, *rows);
    return Outcome::applied;
}

TableStore::Outcome TableStore::replaceBody(qint64 jobId, const QString &label, const QString &bodyText, const QString &stamp)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bodyText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return Outcome::badBody;
    std::lock_guard lock(m_mutex);
    QJsonArray *rows = find(jobId, label);
    if (!rows)
        return Outcome::unknownLabel;
    if (!stamp.isEmpty() && seen(QStringLiteral("%1/%2/body/%3/%4").arg(jobId).arg(label, bodyText, stamp)))
        return Outcome::repeated;
    *rows = document.array();
    m_board.setTableBody(jobId, label, *rows);
    return Outcome::applied;
}

// Drops the outcomes, so one bad entry does not hold up the rest. Locking is left to replaceBody
// and setCell, since holding the non-recursive mutex here as well would deadlock.
void TableStore::applyOfflineData(const QJsonObject &parameters)
{
    const auto jobId = wholeOf(parameters.value(QStringLiteral("job_id")));
    if (!jobId)
        return;
    const QJsonArray entries =
        parameters.value(QStringLiteral("data")).toObject().value(QStringLiteral("tb_custom_field")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString label = entry.value(QStringLiteral("custom_field_label")).toString();
        // An offline change carries its own stamp; one without is still one change.
        QString stamp = entry.value(QStringLiteral("timestamp")).toString();
        // An empty stamp would turn the repeat check off; with this placeholder, two identical
        // unstamped entries count once.
        if (stamp.isEmpty())
            stamp = QStringLiteral("-");
        if (wholeOf(entry.value(QStringLiteral("flag"))) == 1) {
            replaceBody(*jobId, label, entry.value(QStringLiteral("data")).toString(), stamp);
        } else if (const auto row = wholeOf(entry.value(QStringLiteral("row")))) {
            if (const auto column = wholeOf(entry.value(QStringLiteral("col"))))
                setCell(*jobId, label, *row, *column, entry.value(QStringLiteral("data")), stamp);
        }
    }
}

// The board is not touched, so a table asked for later is copied again from the task it then
// holds, and offline changes seen before are accepted anew.
void TableStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_tables.clear();
    m_offlineChanges.clear();
}

} // namespace drovel::sim
