/*
 * Swaps the child rows of a conditional field in the task's flat field list when its choice
 * changes, and finds the parent data to send with an edited drop-down. Both exchanges first take
 * out the old group with one level of nested rows, then insert the new one right after the field.
 * Section entries are removed here but not added; the return values tell the caller which group
 * went in or where nested ones did. The drop-down exchange stores the chosen position in the
 * field, and the parent search later reads it to know which rows are showing.
 */
#include "detail/ConditionalGroups.h"

#include "model/CustomFields.h"

namespace drovel::conditionalGroups {

namespace {
const QString conditionalCheckbox = QStringLiteral("Conditional-Checkbox");
const QString conditionalDropdown = QStringLiteral("Conditional-Dropdown");
const QString dropdownKind = QStringLiteral("Dropdown");

// Empty data counts as one part too, since splitting it yields a single empty text.
bool hasOnePart(const CustomFields &field) { return field.data.split(QLatin1Char(',')).size() == 1; }

// Takes the field out of the task's list; false when it was not there.
bool takeOut(Fields &fields, const std::shared_ptr<CustomFields> &field)
{
    // The comparison is between pointers, so the very same object is looked for, not one with
    // equal contents.
    const qsizetype at = fields.indexOf(field);
    if (at < 0)
        return false;
    fields.removeAt(at);
    return true;
}

void removeSection(QList<DETAIL_SECTION> &sections, int at)
{
    if (at >= 0 && at < sections.size())
        sections.removeAt(at);
}

// Puts the group in right after the position, in its own order.
void insertGroup(Fields &fields, int after, const Fields &group)
{
    // Inserting backwards at one fixed slot keeps the group's order: for A and B after 4, B goes
    // to 5, then A takes 5 and pushes B to 6. The bound turns a position past the end into an
    // append.
    for (auto it = group.crbegin(); it != group.crend(); ++it)
        fields.insert(std::min<qsizetype>(after + 1, fields.size()), *it);
}

const Fields *groupAt(const CustomFields &field, qint64 position)
{
    if (!field.itemsData || position < 0 || position >= field.itemsData->size())
        return nullptr;
    return &field.itemsData->at(position);
}
} // namespace

int exchangeCheckboxRows(Fields &fields, QList<DETAIL_SECTION> &sections, const CustomFields &field, int fieldIndex,
                         int section, const QString &state)
{
    // The field must have at least one answer name. A state other than the first name selects
    // group 1, so 1 - shown is the group to remove.
    const int shown = field.chliditems.first() == state ? 0 : 1;
    // The other group goes completely, with one level of nested rows.
    if (const Fields *previous = groupAt(field, 1 - shown)) {
        for (const std::shared_ptr<CustomFields> &member : *previous) {
            // A member that is not in the list has no section either, and removing one for it
            // would take another field's row.
            if (!fields.contains(member))
                continue;
            // The nested rows are found from the member's present data, so that data must still be
            // what it was when the rows were put in.
            const Fields *nested = conditionalData::currentGroup(*member);
            if (nested && member->dataType == conditionalDropdown) {
                // The member sits at section + 1 and its children start at section + 2. Each
                // removal moves the next child into that slot, so the index stays fixed: with
                // section 6, entry 8 goes once per child and then entry 7 for the member.
                for (auto it = nested->crbegin(); it != nested->crend(); ++it)
                    if (takeOut(fields, *it))
                        removeSection(sections, section + 2);
            } else if (nested && member->dataType == conditionalCheckbox) {
                for (const std::shared_ptr<CustomFields> &child : *nested)
                    if (takeOut(fields, child))
                        removeSection(sections, section + 2);
            }
            takeOut(fields, member);
            removeSection(sections, section + 1);
        }
    }
    if (const Fields *next = groupAt(field, shown)) {
        for (auto it = next->crbegin(); it != next->crend(); ++it) {
            // The member goes in first and its nested rows right behind it. With the field at 3, a
            // member with two nested rows takes 4, its rows 5 and 6, and the members inserted
            // before it move down to 7 and beyond.
            fields.insert(std::min<qsizetype>(fieldIndex + 1, fields.size()), *it);
            const CustomFields &member = **it;
            if (member.dataType == conditionalDropdown || member.dataType == conditionalCheckbox)
                if (const Fields *nested = conditionalData::currentGroup(member))
                    insertGroup(fields, fieldIndex + 1, *nested);
        }
    }
    return shown;
}

QList<int> exchangeDropdownRows(Fields &fields, QList<DETAIL_SECTION> &sections, CustomFields &field, int fieldIndex,
                                int section, int position)
{
    // A stored position of -1 means that no group has been put in yet, so there is nothing to take
    // out.
    if (field.previosSelecDRPDUnderCondDropDIndex != -1) {
        if (const Fields *previous = groupAt(field, field.previosSelecDRPDUnderCondDropDIndex)) {
            int rows = 0;
            for (const std::shared_ptr<CustomFields> &member : *previous) {
                const bool nestedShown = member->dataType == conditionalCheckbox
                                         || (member->dataType == conditionalDropdown && hasOnePart(*member));
                const Fields *nested = nestedShown ? conditionalData::currentGroup(*member) : nullptr;
                if (nested)
                    for (const std::shared_ptr<CustomFields> &child : *nested)
                        takeOut(fields, child);
                // The rows are counted here and their sections removed together afterwards: two
                // members, one with three nested rows, make 1 + 1 + 3 = 5 entries after the
                // field's own.
                rows += 1 + (nested ? int(nested->size()) : 0);
                takeOut(fields, member);
            }
            for (int k = 0; k < rows && section + 1 < sections.size(); ++k)
                sections.removeAt(section + 1);
        }
    }
    // Stored only after the old group is gone, because the removal above needs the previous
    // position.
    field.previosSelecDRPDUnderCondDropDIndex = position;
    QList<int> nestedAt;
    const Fields *next = groupAt(field, position);
    if (!next)
        return nestedAt;
    for (auto it = next->crbegin(); it != next->crend(); ++it) {
        const CustomFields &member = **it;
        const bool nestedShown =
            (member.dataType == conditionalDropdown && member.itemsData && !member.itemsData->isEmpty() && hasOnePart(member))
            || (member.dataType == conditionalCheckbox && !member.chliditems.isEmpty());
        if (nestedShown)
            if (const Fields *nested = conditionalData::currentGroup(member)) {
                // The nested rows go in before their member, which then takes the same slot and
                // pushes them down behind it. The noted index is the member's slot at that moment;
                // members inserted later move it further down.
                insertGroup(fields, fieldIndex, *nested);
                nestedAt << fieldIndex + 1;
            }
        fields.insert(std::min<qsizetype>(fieldIndex + 1, fields.size()), *it);
    }
    return nestedAt;
}

conditionalData::Data dropdownData(const Fields &fields, const QList<DETAIL_SECTION> &sections, const CustomFields &field,
                                   int fieldIndex, int section, int countBeforeCustomFields)
{
    using Data = conditionalData::Data;
    Data context{{QString(), QString()}};
    QList<int> parents, checkboxes, parentSections;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i)->dataType == conditionalDropdown)
            parents << i;
        else if (fields.at(i)->dataType == conditionalCheckbox)
            checkboxes << i;
    }
    // Parents and their sections are matched by rank, the second conditional drop-down with the
    // second such section, so both lists must keep the same order.
    for (int k = 0; k < sections.size(); ++k)
        if (sections.at(k) == DETAIL_SECTION::conditionalDropdown)
            parentSections << k;
    const auto shownGroup = [](const CustomFields &parent) {
        // A drop-down without a stored choice, at -1, is treated as showing its first group.
        return groupAt(parent, std::max<qint64>(parent.previosSelecDRPDUnderCondDropDIndex, 0));
    };
    // This reads the session's selected task rather than the list passed in, so both have to hold
    // the same fields in the same order.
    const auto ownData = [&] { return conditionalData::conditionalFieldData(section, countBeforeCustomFields); };

    if (field.dataType == conditionalDropdown) {
        const qsizetype i = parents.indexOf(fieldIndex);
        if (i < 0 || i >= parentSections.size())
            return context;
        const int first = parentSections.at(i);
        const Fields *before = shownGroup(field);
        const int size = before ? int(before->size()) : 0;
        // The parent's own row counts along with its children: starting at section 5 with two
        // children, it covers 5 to 7.
        if (first <= section && section <= first + size) {
            // A parent on its own is sent with its own label only.
            context = field.isNestedConditional ? ownData()
                                                : Data{{QStringLiteral("child_label"), field.label},
                                                       {QStringLiteral("custom_field_label"), field.data},
                                                       {QStringLiteral("isCC"), QStringLiteral("1")}};
        }
        return context;
    }
    if (field.dataType != dropdownKind)
        return ownData();

    // The conditional drop-down whose shown rows hold this field, and the nested one within it.
    std::optional<int> memberRow, lastRow;
    for (qsizetype i = 0; i < parents.size() && i < parentSections.size(); ++i) {
        const CustomFields &parent = *fields.at(parents.at(i));
        const int first = parentSections.at(i);
        int span = 0;
        if (parent.itemsData && !parent.itemsData->isEmpty() && hasOnePart(parent))
            if (const Fields *group = shownGroup(parent))
                for (const std::shared_ptr<CustomFields> &member : *group) {
                    // The span is a row's distance from the parent. For a plain field, a nested
                    // drop-down with two rows and another plain field, memberRow is 2, lastRow is
                    // 4 and the span ends at 5.
                    ++span;
                    const Fields *nested = conditionalData::currentGroup(*member);
                    if (!nested)
                        continue;
                    if (member->dataType == conditionalDropdown && !nested->isEmpty()) {
                        memberRow = span;
                        lastRow = span + int(nested->size());
                    }
                    span += int(nested->size());
                }
        if (section <= first || section > first + span)
            continue;
        if (parent.isNestedConditional) {
            const int above = parents.at(i) - 1;
            const std::shared_ptr<CustomFields> outer = above >= 0 ? fields.at(above) : nullptr;
            context = Data{{QStringLiteral("child_label"), outer ? outer->label : QString()},
                           {QStringLiteral("custom_field_label"), outer ? outer->data : QString()},
                           {QStringLiteral("isNestedCondHeader"), QStringLiteral("0")},
                           {QStringLiteral("data"), parent.data},
                           {QStringLiteral("item_label"), parent.label}};
            break;
        }
        context = Data{{QStringLiteral("child_label"), parent.label}, {QStringLiteral("custom_field_label"), parent.data}};
        if (!memberRow || section < first + *memberRow)
            break;
        // The row lies within the nested drop-down, so the search goes on to that one's own turn,
        // which replaces the context; if it does not match, the outer parent's data stays. With
        // first 10, memberRow 2 and lastRow 4, sections 12 to 14 go on, while 11 and 15 stop here.
        if (section <= first + *lastRow)
            continue;
        break;
    }
    // One conditional checkbox anywhere in the list is enough to replace the result of the loop
    // above.
    if (!checkboxes.isEmpty())
        context = ownData();
    return context;
}

} // namespace drovel::conditionalGroups
