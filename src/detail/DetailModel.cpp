/*
 * Turns the selected task into the sections and rows of the detail table. setUpSections comes
 * first: it lists the built-in sections, rewrites the custom field list so that the chosen
 * children of conditional fields follow their parent, and appends the sections of those fields.
 * From then on a section number minus countBeforeCustomFields is an index into the custom field
 * list, and the row counts and field lookups rest on that. When a choice changes later, the
 * children are put into the field list and the section list together, so that the two stay in
 * step, and the table reloads after a short delay.
 */
#include "detail/DetailModel.h"

#include "detail/DetailModelSupport.h"
#include "state/FieldEditing.h"
#include "state/FleetInfoDetails.h"
#include "state/SectionKinds.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"

#include "kit/ui/Animation.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/TableView.h"

#include <QDebug>
#include <array>
#include <algorithm>
#include <vector>

namespace drovel {

using namespace detailSupport;

namespace {
const QString conditionalDropdownType = QStringLiteral("Conditional-Dropdown");
const QString conditionalCheckboxType = QStringLiteral("Conditional-Checkbox");

// Used for the debug log. The array is indexed by the enum's value, so its entries must follow the
// enum's order, and a new kind needs its name at the same position.
const char *sectionName(DETAIL_SECTION kind)
{
    static const char *names[] = {
        "jobDetails", "notes", "signature", "image", "barcode", "invoice", "dropdown", "text", "number",
        "customImage", "date", "checkbox", "telephone", "email", "url", "checklist", "dateFuture", "datePast",
        "dateTime", "dateTimeFuture", "dateTimePast", "table", "customBarcode", "earnings", "teams", "tags",
        "searchTags", "audio", "document", "barcodeVerification", "barcodeVerificationBeforeSuccess",
        "documentWithExpiry", "conditionalDropdown", "conditionalCheckbox", "Signature"};
    return names[int(kind)];
}

// The fields to take out of a list, each as many times as it was added: a sorted list, since a
// task's few hundred fields are looked up once each, and a bit per field in a small filter, since
// most of them are not there.
class ChildRemovals {
public:
    // Repeated fields get separate entries until seal merges them. The bit number splits into a
    // word and a place in it: bit 200 is word 3, bit 8.
    void add(const CustomFields *field)
    {
        m_entries.push_back({field, 1});
        m_sealed = false;
        const quint64 bit = filterBit(field);
        m_filter[bit >> 6] |= quint64(1) << (bit & 63);
    }
    bool isEmpty() const { return m_entries.empty(); }
    void clear()
    {
        m_entries.clear();
        m_filter.fill(0);
        m_sealed = true;
    }
    // Sorts and merges what was added; call before contains and take.
    void seal()
    {
        std::sort(m_entries.begin(), m_entries.end());
        std::vector<std::pair<const CustomFields *, int>> merged;
        merged.reserve(m_entries.size());
        // After sorting, equal pointers are neighbours, so one pass adds up their counts: A, B, A
        // becomes A with 2 and B with 1. Sealing an already merged list leaves it as it is.
        for (const auto &entry : m_entries) {
            if (!merged.empty() && merged.back().first == entry.first)
                merged.back().second += entry.second;
            else
                merged.push_back(entry);
        }
        m_entries = std::move(merged);
        m_sealed = true;
    }
    bool contains(const CustomFields *field) const
    {
        if (!mayHold(field))
            return false;
        // Before sealing the entries are unsorted and a binary search would miss some, so they are
        // scanned. rewriteCustomFields asks in this state when it picks the checkboxes that stay.
        if (!m_sealed)
            return std::any_of(m_entries.cbegin(), m_entries.cend(), [field](const auto &e) { return e.first == field; });
        const auto it = find(field);
        return it != m_entries.end() && it->second > 0;
    }
    // True once for each time the field was added.
    bool take(const CustomFields *field)
    {
        if (!mayHold(field))
            return false;
        // A count of 0 sorts before or level with the field's real entry, so the search lands on
        // that entry whatever its count. Spent entries stay in place with 0, which keeps the order
        // intact without erasing.
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::make_pair(field, 0));
        if (it == m_entries.end() || it->first != field || it->second == 0)
            return false;
        --it->second;
        return true;
    }

private:
    static quint64 filterBit(const CustomFields *field)
    {
        // The shift keeps the top ten bits of the 64-bit product, a number from 0 to 1023, which
        // fits the 16 words of 64 bits in the filter.
        return (quint64(quintptr(field)) * 0x9E3779B97F4A7C15ull) >> 54;
    }
    // A clear bit proves that the field was not added. A set bit may come from another field with
    // the same number, so a search must still follow.
    bool mayHold(const CustomFields *field) const
    {
        const quint64 bit = filterBit(field);
        return m_filter[bit >> 6] & (quint64(1) << (bit & 63));
    }
    std::vector<std::pair<const CustomFields *, int>>::const_iterator find(const CustomFields *field) const
    {
        const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), std::make_pair(field, 0));
        return it != m_entries.cend() && it->first == field ? it : m_entries.cend();
    }
    std::vector<std::pair<const CustomFields *, int>> m_entries;
    std::array<quint64, 16> m_filter{};
    bool m_sealed = true;
};

bool hasOptionLists(const CustomFields &field)
{
    return field.itemsData && !field.itemsData->isEmpty();
}

// Returns a pointer into the field's own lists, null for an index out of range. It stays usable as
// long as the field lives and its itemsData is not changed.
const QList<CustomFieldsPtr> *optionList(const CustomFields &field, qsizetype index)
{
    if (!field.itemsData || index < 0 || index >= field.itemsData->size())
        return nullptr;
    return &field.itemsData->at(index);
}

} // namespace

DetailModel::DetailModel(QObject *parent) : QObject(parent), currentTask(Singleton::shared().selectedTaskDetails) {}

DetailModel::~DetailModel() = default;

std::optional<DETAIL_SECTION> DetailModel::sectionForDataType(const QString &dataType)
{
    return sectionKindOfDataType(dataType);
}

// Null for a built-in section, for one past the last field, and before setUpSections has set the
// count. With a count of 4, section 6 is field 2.
CustomFieldsPtr DetailModel::fieldForSection(int section) const
{
    const TaskPtr task = currentTask;
    if (!task || !task->customFieldArray || !countBeforeCustomFields)
        return nullptr;
    const int index = section - *countBeforeCustomFields;
    if (index < 0 || index >= task->customFieldArray->size())
        return nullptr;
    return task->customFieldArray->at(index);
}

// Rebuilds sections, rows and count from the selected task; calling it again starts over. Without
// a task the table is left with the job details section alone, a count of 1 and no rows.
void DetailModel::setUpSections()
{
    Singleton &session = Singleton::shared();
    currentTask = session.selectedTaskDetails;
    sections = {DETAIL_SECTION::jobDetails};
    detailRows.clear();
    const TaskPtr task = currentTask;
    if (!task) {
        countBeforeCustomFields = int(sections.size());
        return;
    }
    const auto agent = session.fleetDetails.load();
    const qint64 status = task->jobStatus.value_or(-1);
    // An unfinished task gets its sections from what its settings allow to be entered, and none of
    // these while it is not editable. A finished one gets them from what was actually added, so
    // empty lists leave no header behind.
    if (!isFinishedStatus(status)) {
        if (isCustomFieldEditable(*task, false)) {
            if (isOne(task->noteOptionalField))
                sections << DETAIL_SECTION::notes;
            if (isOne(task->signatureOptionalField))
                sections << DETAIL_SECTION::signature;
            if (isOne(task->imageOptionalField))
                sections << DETAIL_SECTION::image;
            if (isOne(task->scannerOptionalField))
                sections << DETAIL_SECTION::barcode;
            const std::optional<qint64> agentUser = agent ? agent->userId : std::nullopt;
            // The ids are optionals: two absent ones compare equal, so this holds for a task
            // without a user while no agent is loaded. Either the task's or the agent's barcode
            // setting is then enough.
            if (task->userId == agentUser
                && (task->verifyBarecodeAtDelivery == 1 || (agent && agent->automaticBarcode == 1)))
                sections << DETAIL_SECTION::barcodeVerificationBeforeSuccess;
        }
    } else {
        if (!listOrEmpty(task->addedNotesArray).isEmpty())
            sections << DETAIL_SECTION::notes;
        if (!listOrEmpty(task->addedSignatureArray).isEmpty())
            sections << DETAIL_SECTION::signature;
        if (!listOrEmpty(task->addedImagesArray).isEmpty())
            sections << DETAIL_SECTION::image;
        if (!listOrEmpty(task->addedScannerArray).isEmpty())
            sections << DETAIL_SECTION::barcode;
        if (agent && agent->has_invoicing_module == 1 && !task->invoiceHtml.isEmpty() && status == 2)
            sections << DETAIL_SECTION::invoice;
        // Earnings need status 2 and at least one thing to show: a driver total, a customer total
        // or an enabled rating.
        if (status == 2
            && (!task->driverJobTotal.value_or(QString()).isEmpty() || !task->customerJobTotal.value_or(QString()).isEmpty()
                || task->isRatingEnabled.value_or(false)))
            sections << DETAIL_SECTION::earnings;
    }

    // Must run before the custom sections are appended below, since it changes which fields the
    // list holds and their order.
    rewriteCustomFields(*task);
    // Taken between the built-in and the custom sections. With job details, notes and images the
    // count is 3, so custom field 0 is section 3. Taking it later would count the custom sections
    // as well.
    countBeforeCustomFields = int(sections.size());
    if (task->customFieldArray)
        sections << keepFieldsWithSections(*task->customFieldArray);
    if (lcDetailTable().isDebugEnabled()) {
        qCDebug(lcDetailTable) << "========== After adding Sections =============";
        for (DETAIL_SECTION kind : std::as_const(sections))
            qCDebug(lcDetailTable) << sectionName(kind);
    }

    detailRows = {DETAIL_ROWS::job, DETAIL_ROWS::user, DETAIL_ROWS::location};
    if (!task->orderId.isEmpty())
        detailRows << DETAIL_ROWS::orderId;
    if (task->job_capacity.value_or(0) != 0)
        detailRows << DETAIL_ROWS::jobLoad;
    if (!task->jobDescription.value_or(QString()).isEmpty() || !task->referenceImageArray.isEmpty())
        detailRows << DETAIL_ROWS::description;
}

// Rebuilds the list so that it shows the children of the present choices and no others. Take a
// drop-down D with options A and B leading to a and b: if the list is D, a, x and the data is now
// "B", a is taken out and b put in, giving D, b, x. Taking the old children out first is what lets
// this run repeatedly without duplicates.
void DetailModel::rewriteCustomFields(TasksAssignedToDate &task)
{
    if (!task.customFieldArray)
        return;
    QList<CustomFieldsPtr> &list = *task.customFieldArray;

    // Every shown child comes out (the drop-downs' first, nested ones included, then the
    // checkboxes'), so the choices below put back exactly one set. Each removal takes one
    // occurrence, as many as were asked for, in the same walk that puts the choices in.
    ChildRemovals removals;
    auto removeChildrenOf = [&removals](const CustomFields &field) {
        if (!field.itemsData)
            return;
        // Children of every option are noted, not just the present one, because the list may still
        // show those of an earlier choice.
        for (const QList<CustomFieldsPtr> &option : *field.itemsData)
            for (const CustomFieldsPtr &child : option)
                removals.add(child.get());
    };
    auto applyRemovals = [&list, &removals] {
        if (removals.isEmpty())
            return;
        removals.seal();
        list.removeIf([&removals](const CustomFieldsPtr &f) { return removals.take(f.get()); });
        removals.clear();
    };
    for (const CustomFieldsPtr &f : std::as_const(list)) {
        if (f->dataType != conditionalDropdownType || !f->itemsData)
            continue;
        for (const QList<CustomFieldsPtr> &option : *f->itemsData)
            for (const CustomFieldsPtr &child : option) {
                // A conditional child may have its own children in the list, and they have to
                // leave with it; otherwise they would stay behind without their parent.
                if (child->dataType == conditionalCheckboxType || child->dataType == conditionalDropdownType)
                    removeChildrenOf(*child);
                removals.add(child.get());
            }
    }
    // Checkboxes that stay (not shown under a drop-down) take their own children out.
    QList<const CustomFields *> staying;
    // Collected in full before their children are added. Adding them in this loop would let one
    // checkbox's children influence whether a later checkbox counts as staying.
    for (const CustomFieldsPtr &f : std::as_const(list))
        if (f->dataType == conditionalCheckboxType && f->itemsData && !removals.contains(f.get()))
            staying << f.get();
    for (const CustomFields *f : std::as_const(staying)) {
        for (const QList<CustomFieldsPtr> &option : *f->itemsData)
            for (const CustomFieldsPtr &child : option) {
                if (child->dataType == conditionalCheckboxType)
                    removeChildrenOf(*child);
                removals.add(child.get());
            }
    }
    // take searches by order, so the additions have to be sorted and merged before the walk below.
    removals.seal();

    // Each drop-down's chosen children directly after it, a conditional child's own choice after
    // that child (one level).
    QList<const CustomFields *> expanded;
    expanded.reserve(list.size());
    QList<CustomFieldsPtr> shown;
    shown.reserve(list.size() * 2);
    // A chosen option's fields follow their parent, each conditional one with its own choice; the
    // checkboxes opened so are noted when asked.
    auto appendChosen = [&shown](const QList<CustomFieldsPtr> &children, QList<const CustomFields *> *opened) {
        for (const CustomFieldsPtr &child : children) {
            shown << child;
            if (!hasOptionLists(*child))
                continue;
            if (child->dataType == conditionalDropdownType) {
                appendDropdownChoice(shown, child);
            } else if (child->dataType == conditionalCheckboxType) {
                appendCheckboxChoice(shown, child);
                // The checkbox's own choice is already in the list, so it is noted to keep the
                // later checkbox pass from adding it a second time.
                if (opened)
                    *opened << child.get();
            }
        }
    };
    for (CustomFieldsPtr &slot : list) {
        CustomFields *field = slot.get();
        // A removed field is skipped along with its expansion; if it belongs to a present choice,
        // it comes back through its parent.
        if (removals.take(field))
            continue;
        // The slot is moved from here, so the code below goes on with the raw pointer, which stays
        // valid because the new list now holds the field.
        shown.push_back(std::move(slot));
        // A comma in the data means that there is no single choice, so no children are shown for
        // it.
        if (field->dataType != conditionalDropdownType || field->data.contains(QLatin1Char(',')))
            continue;
        // A value not among the options gives -1, which is raised to 0 and so selects the first
        // option. With options A and B, "B" gives 1, while "C" or an empty text gives 0.
        const qsizetype j = std::max<qsizetype>(0, field->dropdown.indexOf(field->data));
        field->previosSelecDRPDUnderCondDropDIndex = j;
        const QList<CustomFieldsPtr> *children = optionList(*field, j);
        if (children)
            appendChosen(*children, &expanded);
    }
    list = std::move(shown);
    // Counts not used up by the walk must not carry over into the checkbox pass.
    removals.clear();

    // Then each checkbox not expanded above.
    auto waitsForChoice = [&expanded](const CustomFields &field) {
        return field.dataType == conditionalCheckboxType && !field.chliditems.isEmpty() && !expanded.contains(&field);
    };
    bool anyWaiting = false;
    for (const CustomFieldsPtr &field : std::as_const(list))
        if (waitsForChoice(*field)) {
            // Their children are taken out before being placed again, or one that is already shown
            // would appear twice.
            removeChildrenOf(*field);
            anyWaiting = true;
        }
    if (!anyWaiting)
        return;
    applyRemovals();
    shown.clear();
    for (CustomFieldsPtr &slot : list) {
        CustomFields *field = slot.get();
        shown.push_back(std::move(slot));
        if (!waitsForChoice(*field))
            continue;
        // The checkbox value is normalised to match the names in chliditems, and its position
        // there selects the option. As with drop-downs, an unknown value falls back to option 0.
        const qsizetype i = std::max<qsizetype>(0, field->chliditems.indexOf(normalisedCheckboxValue(field->data)));
        const QList<CustomFieldsPtr> *children = optionList(*field, i);
        if (children)
            appendChosen(*children, nullptr);
    }
    list = std::move(shown);
}

// Adds the chosen children of a drop-down that is itself a child. It goes one level deep:
// conditional fields among these children are added without their own choices.
void DetailModel::appendDropdownChoice(QList<CustomFieldsPtr> &list, const CustomFieldsPtr &child)
{
    if (child->data.contains(QLatin1Char(',')))
        return;
    const qsizetype j = std::max<qsizetype>(0, child->dropdown.indexOf(child->data));
    child->previosSelecDRPDUnderCondDropDIndex = j;
    if (const QList<CustomFieldsPtr> *children = optionList(*child, j))
        list << *children;
}

// The checkbox counterpart of appendDropdownChoice, with the same single level and the same
// fallback to the first option.
void DetailModel::appendCheckboxChoice(QList<CustomFieldsPtr> &list, const CustomFieldsPtr &child)
{
    const qsizetype i = std::max<qsizetype>(0, child->chliditems.indexOf(normalisedCheckboxValue(child->data)));
    if (const QList<CustomFieldsPtr> *children = optionList(*child, i))
        list << *children;
}

int DetailModel::numberOfRows(int section) const
{
    if (section < 0 || section >= sections.size())
        return 0;
    // The selected task, as taken by the last setUpSections.
    const TaskPtr &task = currentTask;
    const int before = countBeforeCustomFields.value_or(0);
    const QList<CustomFieldsPtr> *fields = task && task->customFieldArray ? &*task->customFieldArray : nullptr;
    const int index = section - before;
    // The index is negative for built-in sections, which pass this test even when there are no
    // custom fields. A custom section without a matching field gets no rows.
    if (index >= (fields ? fields->size() : 0))
        return 0;
    const CustomFields *field = index >= 0 ? fields->at(index).get() : nullptr;
    switch (sections[section]) {
    case DETAIL_SECTION::jobDetails:
        return int(detailRows.size());
    case DETAIL_SECTION::notes:
        return task ? int(listOrEmpty(task->addedNotesArray).size()) : 0;
    case DETAIL_SECTION::barcode:
        return task ? int(listOrEmpty(task->addedScannerArray).size()) : 0;
    case DETAIL_SECTION::signature:
        // All signatures share one row, and so do the images below; the row disappears when the
        // list is empty.
        return task && !listOrEmpty(task->addedSignatureArray).isEmpty() ? 1 : 0;
    case DETAIL_SECTION::image:
        return task && !listOrEmpty(task->addedImagesArray).isEmpty() ? 1 : 0;
    case DETAIL_SECTION::invoice:
    case DETAIL_SECTION::earnings:
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::conditionalCheckbox:
    case DETAIL_SECTION::table:
    case DETAIL_SECTION::barcodeVerificationBeforeSuccess:
        // These sections consist of their header alone.
        return 0;
    case DETAIL_SECTION::dropdown:
    case DETAIL_SECTION::conditionalDropdown:
        return 1;
    case DETAIL_SECTION::customImage:
        return field && !field->imageArray.isEmpty() ? 1 : 0;
    case DETAIL_SECTION::checklist:
        // Collapsed checklists have no rows; showChecklistRows opens them to one row per item.
        return field && field->showChecklistRows ? int(field->checklistArray.size()) : 0;
    case DETAIL_SECTION::document:
        return field && !field->addedDocumentArray.isEmpty() ? 1 : 0;
    case DETAIL_SECTION::Signature:
        return field && !field->addedSignatureArray.isEmpty() ? 1 : 0;
    case DETAIL_SECTION::barcodeVerification:
        return field ? int(field->barcodeArray.size()) : 0;
    default:
        // Plain value fields such as text, number and date have a single row, filled or not.
        return 1;
    }
}

// ---- Section maintenance ----

void DetailModel::reloadCustomFieldSections(std::optional<int> section, int chosenIndex)
{
    // Places the children of a newly chosen option and schedules a reload. A negative chosenIndex,
    // as sent by the upload drawing, asks for the reload alone.
    if (!section)
        return;
    const int s = *section;
    kit::Animation::performWithoutAnimation([&] {
        if (s < 0 || s >= sections.size())
            return;
        // The section must exist in the table as last loaded, not just in the model's list;
        // otherwise neither the insertion nor the reload takes place.
        if (!detailsTable || detailsTable->numberOfSections() <= s)
            return;
        const int before = countBeforeCustomFields.value_or(0);
        if (s >= before && chosenIndex >= 0) {
            const TaskPtr task = Singleton::shared().selectedTaskDetails;
            const int fieldIndex = s - before;
            if (task && task->customFieldArray && fieldIndex < task->customFieldArray->size()) {
                const CustomFieldsPtr field = task->customFieldArray->at(fieldIndex);
                // Null for a field that is not conditional or has no such option; the lists then
                // stay as they are and the reload still follows.
                const QList<CustomFieldsPtr> *children = isConditional(*field) ? optionList(*field, chosenIndex) : nullptr;
                if (children) {
                    QList<CustomFieldsPtr> shown;
                    for (const CustomFieldsPtr &child : *children) {
                        shown << child;
                        // Each child is followed directly by the descendants of its own choice,
                        // the same order that setUpSections produces.
                        appendChosenDescendants(*child, shown);
                    }
                    // The children go after the field in the task's list and after its section in
                    // sections. With a count of 3 and section 5, that is after field 2 and after
                    // section 5. Changing one list without the other would shift the later
                    // sections onto the wrong fields.
                    placeAfter(*task->customFieldArray, fieldIndex, shown);
                    keepFieldsWithSections(*task->customFieldArray);
                    insertSectionsFor(sections, s, shown);
                }
            }
        }
        reloadTableSoon();
    });
}

// Inserts what the field's present choices lead to, for a field that is already in the list. The
// section must be the field's own. The table is not reloaded here, so the caller has to see to
// that.
void DetailModel::insertNestedConditionalItems(const CustomFieldsPtr &field, int section)
{
    if (!field || !hasOptionLists(*field) || section < 0 || section >= sections.size())
        return;
    QList<CustomFieldsPtr> shown;
    appendChosenDescendants(*field, shown);
    for (const CustomFieldsPtr &child : std::as_const(shown))
        qCDebug(lcDetailTable) << "---Insert [Nested items]---- " << child->dataType;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (task && task->customFieldArray) {
        // The position is looked up by pointer and not derived from the section number.
        const qsizetype at = task->customFieldArray->indexOf(field);
        if (at >= 0)
            placeAfter(*task->customFieldArray, at, shown);
        keepFieldsWithSections(*task->customFieldArray);
    }
    insertSectionsFor(sections, section, shown);
}

// The delayed block captures the table and not the model, so it does not depend on the model still
// being there after the 0.2 seconds. Calls in quick succession are not merged; each one schedules
// its own reload.
void DetailModel::reloadTableSoon()
{
    kit::Dispatch::mainAfter(0.2, [table = detailsTable] {
        if (table)
            table->reloadData();
    });
}

} // namespace drovel
