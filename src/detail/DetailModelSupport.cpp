/*
 * Works out which further fields a conditional field's current choice shows and fits those fields
 * and their sections into the detail model's lists. appendChosenDescendants builds the run of
 * fields; placeAfter puts that run into a field list and insertSectionsFor puts its sections into
 * a section list. Nothing is kept between calls: the results go into the lists the caller passes
 * in.
 */
#include "detail/DetailModelSupport.h"

#include "detail/DetailModel.h"
#include "state/SectionKinds.h"

namespace drovel::detailSupport {

QString normalisedCheckboxValue(const QString &value)
{
    if (value == QLatin1String("0") || value.isEmpty())
        return QStringLiteral("false");
    if (value == QLatin1String("1"))
        return QStringLiteral("true");
    return value;
}

bool isConditional(const CustomFields &field)
{
    return field.dataType == QLatin1String("Conditional-Dropdown") || field.dataType == QLatin1String("Conditional-Checkbox");
}

void appendChosenDescendants(const CustomFields &field, QList<CustomFieldsPtr> &out)
{
    if (!isConditional(field) || !field.itemsData || field.itemsData->isEmpty())
        return;
    qsizetype chosen = 0;
    if (field.dataType == QLatin1String("Conditional-Dropdown")) {
        // A value such as "A,B" splits into two parts, which is no single choice, so no children
        // are added.
        if (field.data.split(QLatin1Char(',')).size() != 1)
            return;
        // A value that is not among the options gives -1, which is raised to 0, so the first
        // option's fields are shown.
        chosen = std::max<qsizetype>(0, field.dropdown.indexOf(field.data));
    } else {
        chosen = std::max<qsizetype>(0, field.chliditems.indexOf(normalisedCheckboxValue(field.data)));
    }
    if (chosen >= field.itemsData->size())
        return;
    for (const CustomFieldsPtr &child : field.itemsData->at(chosen)) {
        // A field reached again through its own options would never end.
        if (!child || out.contains(child))
            continue;
        out << child;
        appendChosenDescendants(*child, out);
    }
}

void placeAfter(QList<CustomFieldsPtr> &list, qsizetype at, const QList<CustomFieldsPtr> &fields)
{
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const qsizetype target = at + 1 + k;
        if (target < list.size() && list[target] == fields[k])
            continue;
        // The search starts behind at, so a removal never shifts the target. With list [P, A, B],
        // at 0 and fields [B, A], B is taken from 2 and put at 1, giving [P, B, A]; A then already
        // stands at 2.
        const qsizetype existing = list.indexOf(fields[k], at + 1);
        if (existing >= 0)
            list.removeAt(existing);
        list.insert(std::min(target, list.size()), fields[k]);
    }
}

void insertSectionsFor(QList<DETAIL_SECTION> &sections, int s, const QList<CustomFieldsPtr> &fields)
{
    int at = s + 1;
    // Only a field with a section kind moves the position on, so the inserted sections stay
    // adjacent.
    for (const CustomFieldsPtr &field : fields)
        if (const auto kind = sectionKindOfDataType(field->dataType))
            sections.insert(std::min<qsizetype>(at++, sections.size()), *kind);
}

} // namespace drovel::detailSupport
