/*
 * Works out which conditional field an edited row belongs to and describes that parent as a small
 * map of texts. A section number becomes an index into the selected task's flat field list, where
 * the children shown for a conditional field are expected right after it. One conditional field at
 * or before the row is taken as governing, and the size of its chosen branch tells whether the row
 * still falls under it. When a nested governing field does not cover the row, a second search goes
 * through the earlier conditional fields from the top.
 */
#include "detail/ConditionalFieldData.h"

#include "model/CustomFields.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"

namespace drovel::conditionalData {

namespace {

const QString dropdownType = QStringLiteral("Conditional-Dropdown");
const QString checkboxType = QStringLiteral("Conditional-Checkbox");

const QList<CustomFieldsPtr> &fields()
{
    // The result is a reference, so a list that outlives the call is needed when no task is open
    // or the task has no fields.
    static const QList<CustomFieldsPtr> none;
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    return task && task->customFieldArray ? *task->customFieldArray : none;
}

CustomFieldsPtr at(int index)
{
    const auto &list = fields();
    // Indices come from section arithmetic and can be negative or past the end; null stands for
    // both.
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

Data placeholder() { return Data{{QString(), QString()}}; }

QString checkboxAnswer(const CustomFields &field)
{
    if (field.data == QLatin1String("0") || field.data.isEmpty())
        return QStringLiteral("false");
    if (field.data == QLatin1String("1"))
        return QStringLiteral("true");
    return field.data;
}

QString valueText(const CustomFields &field)
{
    if (field.dataType == checkboxType) {
        if (field.data == QLatin1String("1"))
            return QStringLiteral("true");
        if (field.data.isEmpty())
            return QStringLiteral("false");
    }
    if (field.data == QLatin1String("0"))
        return QStringLiteral("false");
    return field.data;
}

const QList<QList<CustomFieldsPtr>> &branches(const CustomFields &field)
{
    static const QList<QList<CustomFieldsPtr>> none;
    return field.itemsData ? *field.itemsData : none;
}

// The chosen branch of a drop-down (absent when its data matches no option) or of a checkbox
// (its answer among the answer names, else the first).
std::optional<int> chosenBranch(const CustomFields &field)
{
    if (field.dataType == dropdownType) {
        const int position = int(field.dropdown.indexOf(field.data));
        return position >= 0 ? std::optional<int>(position) : std::nullopt;
    }
    // With the answer names "true" and "false", empty data reads as "false" and picks branch 1. A
    // checkbox thus has a branch number whatever its data, though there may be no child list
    // stored under it.
    const int position = int(field.chliditems.indexOf(checkboxAnswer(field)));
    return position >= 0 ? position : 0;
}

int branchSize(const CustomFields &field, std::optional<int> branch)
{
    const auto &all = branches(field);
    // A branch number beyond the stored lists counts as no rows, so callers need not check it
    // first.
    return branch && *branch >= 0 && *branch < all.size() ? int(all.at(*branch).size()) : 0;
}

// How many places a drop-down child takes when its own chosen children follow it.
int dropdownChildSpan(const CustomFields &child)
{
    if (!child.data.contains(QLatin1Char(','))) {
        int position = int(child.dropdown.indexOf(child.data));
        if (position < 0)
            position = 0;
        const int m = branchSize(child, position);
        if (m >= 1)
            return m;
    }
    return 1;
}

Data nestedShape(const CustomFields &root, bool header, const CustomFields &governing)
{
    return Data{{QStringLiteral("child_label"), root.label},
                {QStringLiteral("custom_field_label"), valueText(root)},
                {QStringLiteral("isNestedCondHeader"), header ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("data"), valueText(governing)},
                {QStringLiteral("item_label"), governing.label}};
}

// The conditional field with the highest index not above g that is not nested.
CustomFieldsPtr rootOf(int g)
{
    // A nested field comes after its root in the flat list, so walking down from g meets the
    // nearest root first.
    for (int i = g; i >= 0; --i) {
        const CustomFieldsPtr f = at(i);
        if (f && (f->dataType == dropdownType || f->dataType == checkboxType) && !f->isNestedConditional)
            return f;
    }
    return nullptr;
}

} // namespace

QPair<QString, QString> conditionalFieldLabelAndValue(int index)
{
    const CustomFieldsPtr f = at(index);
    return f ? qMakePair(f->label, valueText(*f)) : qMakePair(QString(), QString());
}

QString checkboxValueText(int index)
{
    const CustomFieldsPtr f = at(index);
    return f ? checkboxAnswer(*f) : QStringLiteral("false");
}

Data conditionalFieldData(int section, int countBeforeCustomFields)
{
    // With 4 sections before the custom fields, section 7 is field 3.
    const int e = section - countBeforeCustomFields;
    const auto &list = fields();
    QList<int> conditional;
    for (int i = 0; i < list.size(); ++i)
        if (list[i]->dataType == dropdownType || list[i]->dataType == checkboxType)
            conditional.append(i);

    const CustomFieldsPtr edited = at(e);
    int g = 0;
    // A checkbox governs its own row, which lets that row be marked as the header further down. A
    // drop-down governs its own row only when no conditional field comes before it.
    if (edited && edited->dataType == checkboxType) {
        g = e;
    } else {
        int before = -1;
        // The indices ascend, so the last one below e is the nearest: with conditional fields at 2
        // and 5, row 4 is governed by 2.
        for (int i : conditional)
            if (i < e)
                before = i;
        if (before >= 0)
            g = before;
        else if (edited && edited->dataType == dropdownType)
            g = e;
    }
    const CustomFieldsPtr governing = at(g);
    if (!governing || branches(*governing).isEmpty())
        return placeholder();

    const std::optional<int> branch = chosenBranch(*governing);
    if (governing->isNestedConditional) {
        if (governing->dataType == checkboxType || governing->dataType == dropdownType) {
            // For a nested field at 5 with two children, rows 6 and 7 are its own, while row 8 has
            // left its branch and goes to the search among the earlier fields. A drop-down whose
            // data matches no option goes there too.
            if (!branch || e > g + branchSize(*governing, branch))
                return nestedConditionalData(conditional, g, section, countBeforeCustomFields);
            const CustomFieldsPtr root = rootOf(g);
            if (!root)
                return placeholder();
            // A checkbox is the header when it is the edited row itself; under a drop-down, the
            // edited field has to be a nested conditional one.
            const bool header = governing->dataType == checkboxType ? e == g : edited && edited->isNestedConditional;
            return nestedShape(*root, header, *governing);
        }
        return placeholder();
    }
    if (governing->dataType == checkboxType) {
        if (e > g + branchSize(*governing, branch))
            return placeholder();
        return Data{{QStringLiteral("child_label"), governing->label},
                    {QStringLiteral("custom_field_label"), checkboxAnswer(*governing)},
                    {QStringLiteral("isCC"), e == g ? QStringLiteral("1") : QStringLiteral("0")}};
    }
    if (governing->dataType == dropdownType) {
        if (!branch)
            return placeholder();
        // A top-level drop-down answers for its children but not for its own row: at 3 with two
        // children, it covers rows 4 and 5.
        if (e <= g || e > g + branchSize(*governing, branch))
            return placeholder();
        return Data{{QStringLiteral("child_label"), governing->label}, {QStringLiteral("custom_field_label"), governing->data}};
    }
    return placeholder();
}

Data nestedConditionalData(const QList<int> &conditionalIndices, int governingIndex, int section, int countBeforeCustomFields)
{
    const int e = section - countBeforeCustomFields;
    for (int p : conditionalIndices) {
        // The indices ascend, so nothing after this one can lie before the governing field. The
        // search runs from the top, and the first field whose rows reach e wins.
        if (p >= governingIndex)
            break;
        const CustomFieldsPtr f = at(p);
        if (!f)
            continue;
        const std::optional<int> branch = chosenBranch(*f);
        if (f->dataType == dropdownType) {
            if (!branch)
                continue;
            int span = 0;
            // A branch that does not exist yields an empty list, leaving the span at 0. For a
            // drop-down at 2 whose branch holds a plain field and a checkbox showing two rows, the
            // span is 1 + (1 + 2) = 4, which reaches row 6.
            for (const CustomFieldsPtr &child : branches(*f).value(*branch)) {
                if (child->dataType == dropdownType)
                    span += dropdownChildSpan(*child);
                else if (child->dataType == checkboxType)
                    span += 1 + branchSize(*child, chosenBranch(*child));
                else
                    span += 1;
            }
            if (p + span < e)
                continue;
            return Data{{QStringLiteral("child_label"), f->label}, {QStringLiteral("custom_field_label"), valueText(*f)}};
        }
        if (f->dataType == checkboxType) {
            int span = 1;
            for (const CustomFieldsPtr &child : branches(*f).value(branch.value_or(0))) {
                if (child->dataType == dropdownType)
                    span += dropdownChildSpan(*child);
                else if (child->dataType == checkboxType)
                    span += branchSize(*child, chosenBranch(*child));
                else
                    span += 1;
            }
            if (p + span < e)
                continue;
            if (!f->isNestedConditional)
                return Data{{QStringLiteral("child_label"), f->label}, {QStringLiteral("custom_field_label"), valueText(*f)}};
            // A nested checkbox names its root as the governing fields' shapes do.
            const CustomFieldsPtr root = rootOf(p);
            // If no root is found, the field stands in as its own root and its label appears in
            // both places.
            return nestedShape(root ? *root : *f, false, *f);
        }
    }
    return placeholder();
}

QString checkboxState(const CustomFields &field) { return checkboxAnswer(field); }

const QList<CustomFieldsPtr> *currentGroup(const CustomFields &field)
{
    int position = -1;
    if (field.dataType == checkboxType) {
        position = int(field.chliditems.indexOf(checkboxAnswer(field)));
    } else if (field.dataType == dropdownType) {
        // Empty data still splits into one part, so an unanswered drop-down gets past this test
        // and, unless an empty option is listed, shows its first group.
        if (field.data.split(QLatin1Char(',')).size() != 1)
            return nullptr;
        position = int(field.dropdown.indexOf(field.data));
    } else {
        return nullptr;
    }
    const auto &all = branches(field);
    position = std::max(position, 0);
    // The pointer leads into the field's own itemsData, so it holds only as long as that list is
    // neither replaced nor changed.
    return position < all.size() ? &all.at(position) : nullptr;
}

} // namespace drovel::conditionalData
