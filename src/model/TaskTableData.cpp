/*
 * Turns a table field's "head" and "body" JSON into the lists used for display, the required-value
 * check and sync. The columns are read first, because the row loop walks typeArray to decide what
 * each cell is. Status cells go to status, syncStatusArray and timeStampArray, which grow
 * together, while the other cells of a row form one line of detailArray. columnForLine leads from
 * a position in such a line back to the body column. The archive keeps these lists as they stand,
 * and only statuIndex is worked out again on reading.
 */
#include "model/TaskTableData.h"

#include "model/ArchiveSupport.h"
#include "model/ModelSupport.h"
#include "kit/core/Clock.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"

namespace drovel {

TaskTableData::TaskTableData(const QJsonObject &json)
{
    if (json.isEmpty()) // every custom field starts with one
        return;
    // The body has to be in place before the head is read, since the required check on each column
    // looks through the rows.
    if (auto b = json::array(json, QStringLiteral("body")))
        body = *b;

    bool anyRequiredMissing = false;
    bool anyRequired = false;
    if (auto h = json::array(json, QStringLiteral("head"))) {
        head = *h;
        // One entry per column, typeless ones included, keeps the indexes of typeArray in line
        // with the cells of a body row.
        for (const auto &column : head) {
            const QJsonValue type = column.toObject().value(QStringLiteral("type"));
            typeArray.append(type.isUndefined() ? QJsonValue(QJsonValue::Null) : type);
        }
        for (qsizetype i = 0; i < head.size(); ++i) {
            const QJsonObject column = head.at(i).toObject();
            const QJsonValue typeValue = column.value(QStringLiteral("type"));
            // Columns skipped here get no title, no drop-down entry and no required check, but
            // they already have their place in typeArray.
            if (!typeValue.isString())
                continue;
            const QString type = typeValue.toString();
            if (type == QLatin1String("status"))
                continue;
            QString title;
            // The display name wins over the label; a column with neither gets an empty title.
            if (auto d = json::text(column, QStringLiteral("display_name")))
                title = *d;
            else if (auto l = json::text(column, QStringLiteral("label")))
                title = *l;
            headerArray << title;
            if (type == QLatin1String("dropdown")) {
                if (auto options = json::array(column, QStringLiteral("dropdown")))
                    arrDropDown << QJsonObject{{QStringLiteral("head"), title}, {QStringLiteral("dropdown"), *options}};
            }
            // With no rows there is nothing to fill in, so a required column in an empty table
            // does not count and isReq keeps its initial 0.
            if (model::wholeOrBoolean(column.value(QStringLiteral("required"))) == 1 && !body.isEmpty()) {
                anyRequired = true;
                if (!requiredColumnFilled(title, type))
                    anyRequiredMissing = true;
            }
        }
    }
    statuIndex = statusColumnIndex(head);
    // Any required column missing a value leaves the whole field unfilled.
    if (anyRequired)
        isReq = anyRequiredMissing ? 1 : 0;

    QString now; // one time for every row, looked up once
    // The loop follows the columns, not the cells, so a short row is padded with empty values and
    // surplus cells are dropped. With the types text, status, number and the values "A", 2, 5, the
    // line becomes ["A", 5] and the status "2".
    for (const auto &rowValue : body) {
        const QJsonArray row = rowValue.toArray();
        QJsonArray values;
        for (qsizetype j = 0; j < typeArray.size(); ++j) {
            const QJsonObject cell = j < row.size() ? row.at(j).toObject() : QJsonObject();
            const QJsonValue val = cell.value(QStringLiteral("val"));
            if (typeArray.at(j).toString() == QLatin1String("status")) {
                // Set only while reading rows, so a table with a status column but no rows keeps
                // -1 here although statuIndex is already known.
                indexOfStatusType = j;
                syncStatusArray << QStringLiteral("1");
                // The same local time stamp, from a formatter kept for the next table.
                if (now.isEmpty())
                    now = model::formatDate(kit::Clock::now(), serverDateFormat, QStringLiteral("en_US_POSIX"));
                timeStampArray << now;
                // A non-empty text is kept as it is, a number or boolean is written as a whole
                // number, and anything else counts as "0".
                if (val.isString() && !val.toString().isEmpty())
                    status << val.toString();
                else if (auto n = model::wholeOrBoolean(val))
                    status << QString::number(*n);
                else
                    status << QStringLiteral("0");
            } else {
                values.append(lineValue(cell));
            }
        }
        detailArray << values;
    }

    if (auto s = json::array(json, QStringLiteral("subHead")))
        subHead = *s;
}

QJsonValue TaskTableData::lineValue(const QJsonObject &cell)
{
    const QJsonValue val = cell.value(QStringLiteral("val"));
    if (val.isUndefined() || val.isNull())
        return QString();
    // An empty list does not match here and is returned as the list itself, not as empty text.
    if (val.isArray() && !val.toArray().isEmpty())
        return val.toArray().first();
    return val;
}

int TaskTableData::columnForLine(int position) const
{
    // With the status in column 1, line positions 0, 1, 2 come from columns 0, 2, 3. Without a
    // status column the position is already the column.
    const qint64 status = indexOfStatusType.value_or(-1);
    return status < 0 || position < status ? position : position + 1;
}

qint64 TaskTableData::statusColumnIndex(const QJsonArray &head)
{
    // The search runs to the end, so the last status column wins, as it does for indexOfStatusType
    // in the row loop. The result is -1 when there is none.
    qint64 index = -1;
    for (qsizetype i = 0; i < head.size(); ++i)
        if (head.at(i).toObject().value(QStringLiteral("type")).toString() == QLatin1String("status"))
            index = i;
    return index;
}

// Every row that holds a cell for the column must have a value there; a row without such a cell
// says nothing. At least one row must hold the cell, and the rows must match the columns.
bool TaskTableData::requiredColumnFilled(const QString &title, const QString &type) const
{
    // The caller has already made sure that the body has a row. Only this first row is measured
    // against the number of columns.
    const QJsonValue first = body.first();
    if (!model::isListOfObjects(first) || first.toArray().size() != head.size())
        return false;
    // Cells name their column either by its title or with underscores for spaces, so "Start time"
    // also matches "Start_time".
    QString underscored = title;
    underscored.replace(QLatin1Char(' '), QLatin1Char('_'));
    bool seen = false;
    for (const auto &rowValue : body) {
        if (!model::isListOfObjects(rowValue))
            continue;
        for (const auto &cellValue : rowValue.toArray()) {
            const QJsonObject cell = cellValue.toObject();
            const QString cellHead = json::stringFromAny(cell.value(QStringLiteral("head")));
            if (cellHead != title && cellHead != underscored)
                continue;
            const QString val = json::stringFromAny(cell.value(QStringLiteral("val")));
            // A drop-down value with a comma in it, such as "a,b", counts as unfilled, the same as
            // an empty one. One such row settles the answer for the whole column.
            if (val.isEmpty() || (type == QLatin1String("dropdown") && val.contains(QLatin1Char(','))))
                return false;
            seen = true;
            break;
        }
    }
    return seen;
}

TaskTableData::TaskTableData(const kit::KeyedUnarchiver &coder)
{
    // A list the archive does not hold becomes an empty one, so the rest of the class can use it
    // without a check.
    body = archive::jsonList(coder, QStringLiteral("body")).value_or(QJsonArray());
    head = archive::jsonList(coder, QStringLiteral("head")).value_or(QJsonArray());
    status = archive::textList(coder, QStringLiteral("status")).value_or(QStringList());
    typeArray = archive::jsonList(coder, QStringLiteral("typeArray")).value_or(QJsonArray());
    headerArray = archive::textList(coder, QStringLiteral("headerArray")).value_or(QStringList());
    arrDropDown = archive::dictionaryList(coder, QStringLiteral("arrDropDown")).value_or(QList<QJsonObject>());
    if (auto rows = archive::jsonList(coder, QStringLiteral("detailArray")))
        for (const auto &row : *rows)
            detailArray << row.toArray();
    syncStatusArray = archive::textList(coder, QStringLiteral("syncStatusArray")).value_or(QStringList());
    timeStampArray = archive::textList(coder, QStringLiteral("timeStampArray")).value_or(QStringList());
    indexOfStatusType = archive::integer(coder, QStringLiteral("indexOfStatusType"));
    bodySyncStatus = archive::integer(coder, QStringLiteral("bodySyncStatus"));
    bodySyncTimeStamp = archive::text(coder, QStringLiteral("bodySyncTimeStamp")).value_or(QString());
    subHead = archive::jsonList(coder, QStringLiteral("subHead")).value_or(QJsonArray());
    isReq = archive::integer(coder, QStringLiteral("isReq"));
    // Left out of the archive, but the columns tell it.
    statuIndex = statusColumnIndex(head);
}

void TaskTableData::encode(kit::KeyedArchiver &coder) const
{
    archive::encodeIfPresent(coder, QStringLiteral("isReq"), isReq);
    coder.encodeJson(QStringLiteral("body"), body);
    coder.encodeJson(QStringLiteral("head"), head);
    coder.encode(QStringLiteral("status"), status);
    coder.encodeJson(QStringLiteral("typeArray"), typeArray);
    coder.encode(QStringLiteral("arrDropDown"), archive::dictionaryListValue(arrDropDown));
    coder.encode(QStringLiteral("headerArray"), headerArray);
    // The rows are wrapped in one outer array to be stored under a single key; the archive
    // constructor takes them apart again with toArray.
    QJsonArray rows;
    for (const auto &row : detailArray)
        rows.append(row);
    coder.encodeJson(QStringLiteral("detailArray"), rows);
    archive::encodeIfPresent(coder, QStringLiteral("indexOfStatusType"), indexOfStatusType);
    coder.encode(QStringLiteral("syncStatusArray"), syncStatusArray);
    coder.encode(QStringLiteral("timeStampArray"), timeStampArray);
    archive::encodeIfPresent(coder, QStringLiteral("bodySyncStatus"), bodySyncStatus);
    coder.encode(QStringLiteral("bodySyncTimeStamp"), bodySyncTimeStamp);
    coder.encodeJson(QStringLiteral("subHead"), subHead);
}

// The copy owns every list, so editing it never reaches the source; it keeps the source's verdict
// on required values, since a copy of an unfilled table is no more filled.
TaskTableDataPtr TaskTableData::copy() const
{
    return std::make_shared<TaskTableData>(*this);
}

} // namespace drovel
