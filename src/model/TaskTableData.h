#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace kit {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace kit

namespace drovel {

class TaskTableData;
using TaskTableDataPtr = std::shared_ptr<TaskTableData>;

// The data of one "Table" custom field: the columns and rows as sent, and the lists the table
// editor, the required-field check and the offline sync work on. Lists are values: a copy owns its own.
class TaskTableData {
public:
    explicit TaskTableData(const QJsonObject &json);
    explicit TaskTableData(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("TaskTableData"); }
    TaskTableDataPtr copy() const;
    // A body cell as its display line holds it: the empty text when the cell or its "val" is
    // missing, the first element of a non-empty list, else "val" as it is.
    static QJsonValue lineValue(const QJsonObject &cell);
    // The body column a display line's value at `position` comes from: the status column is not shown.
    int columnForLine(int position) const;

    QJsonArray body;
    QJsonArray head;
    // One status text per row, from the status column.
    QStringList status;
    // The "type" of every column, status column included (null where a column has none).
    QJsonArray typeArray;
    // Titles of the columns, the status column left out.
    QStringList headerArray;
    // One {"head": title, "dropdown": options} per drop-down column.
    QList<QJsonObject> arrDropDown;
    // Display rows: one value per column except the status column.
    QList<QJsonArray> detailArray;
    // Per row: "1" when the row's status is known to the platform, "0" while an offline change waits.
    QStringList syncStatusArray;
    QStringList timeStampArray;
    std::optional<qint64> indexOfStatusType = -1;
    std::optional<qint64> bodySyncStatus = 1;
    QString bodySyncTimeStamp;
    QJsonArray subHead;
    qint64 statuIndex = -1;
    // 1 while a required column lacks a value in some row.
    std::optional<qint64> isReq = 0;

private:
    static qint64 statusColumnIndex(const QJsonArray &head);
    bool requiredColumnFilled(const QString &title, const QString &type) const;
};

} // namespace drovel
