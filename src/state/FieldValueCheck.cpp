/*
 * Judges a typed value by its field's data type and turns a refusal into a message.
 * fieldValueError() finds the field, lets types outside its list through and leaves the verdict to
 * isFieldValueValid().
 */
#include "state/FieldValueCheck.h"

#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "util/Texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace drovel {

namespace {
// Anchoring makes the pattern cover the whole value, so an address followed by other words does
// not match.
bool fullMatch(const QString &pattern, const QString &value)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.match(value).hasMatch();
}
} // namespace

bool isFieldValueValid(const CustomFields &field, const QString &value)
{
    // Both conditions are needed; an absent required flag counts as false.
    const bool mandatory = field.required.value_or(false) && field.appSide == QLatin1String("1");
    const QString trimmed = value.trimmed();
    const QString &type = field.dataType;
    // Tests the untrimmed text, so a single space in an optional Email field still goes to the
    // pattern.
    const bool optionalAndEmpty = !mandatory && value.isEmpty();
    if (type == QLatin1String("Telephone"))
        return optionalAndEmpty || trimmed.size() >= 7;
    if (type == QLatin1String("Email"))
        return optionalAndEmpty || fullMatch(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}"), trimmed);
    if (type == QLatin1String("URL"))
        return optionalAndEmpty
               || fullMatch(QStringLiteral("^(https?://)?(www\\.)?([-a-z0-9]{1,63}\\.)*?[a-z0-9][-a-z0-9]{0,61}[a-z0-9]\\.[a-z]{2,6}(/[-\\w@\\+\\.~#\\?&/=%]*)?$"),
                            trimmed);
    return !(trimmed.isEmpty() && mandatory);
}

QString fieldValueError(int index, const QString &value, const TasksAssignedToDate &task)
{
    // Without a field at this index there is nothing to check, and the empty text means no error.
    if (!task.customFieldArray || index < 0 || index >= task.customFieldArray->size())
        return {};
    const CustomFields &field = *task.customFieldArray->at(index);
    static const QStringList checked = {QStringLiteral("Telephone"), QStringLiteral("Email"), QStringLiteral("URL"),
                                        QStringLiteral("Text"), QStringLiteral("Number"), QStringLiteral("Barcode"),
                                        QStringLiteral("BarcodeVerification")};
    if (!checked.contains(field.dataType) || isFieldValueValid(field, value))
        return {};
    return enterValidText() + QLatin1Char(' ') + field.displayLabelName;
}

} // namespace drovel
