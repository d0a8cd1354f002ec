#pragma once
#include "detail/DetailModelLogging.h"
#include "model/AppOptionalFields.h"
#include "model/CustomFields.h"
#include "state/Constants.h"

#include <QList>
#include <optional>

// Small rules the detail table model's parts share.
namespace drovel::detailSupport {

// Successful, failed, declined or canceled.
inline bool isFinishedStatus(qint64 status)
{
    return status == 2 || status == 3 || status == 8 || status == 9;
}

inline std::optional<qint64> optionalValue(const AppOptionalFieldsPtr &rule)
{
    return rule ? rule->value : std::nullopt;
}

inline bool isOne(const AppOptionalFieldsPtr &rule)
{
    return optionalValue(rule) == 1;
}

template <typename T>
QList<T> listOrEmpty(const std::optional<QList<T>> &list)
{
    return list.value_or(QList<T>());
}

// A checkbox's value as its option labels spell it: "0" and "" are "false", "1" is "true".
QString normalisedCheckboxValue(const QString &value);
bool isConditional(const CustomFields &field);
// The fields the field's current choice shows, depth first (a chosen conditional child brings its
// own chosen children), by the same rules as the full rebuild of the sections.
void appendChosenDescendants(const CustomFields &field, QList<CustomFieldsPtr> &out);
// Makes the fields stand, in order, directly after position at of the list, moving those already in
// it, so the list and the sections inserted for the same fields agree.
void placeAfter(QList<CustomFieldsPtr> &list, qsizetype at, const QList<CustomFieldsPtr> &fields);
// Inserts the sections of the fields, in their order, directly after section s.
void insertSectionsFor(QList<DETAIL_SECTION> &sections, int s, const QList<CustomFieldsPtr> &fields);

} // namespace drovel::detailSupport
