/*
 * Builds, counts, applies and archives the entries behind the filter sheet's choices, which live
 * in lists on Singleton and are tied to their titles by position. The default lists have to be set
 * first, because counting, applying and saving them do nothing while a list is empty. Counts and
 * selections then change in memory inside the shared entries, and nothing here archives those
 * changes until a save call. Sorting choices are handed to Singleton as flags, while the template
 * list is rebuilt from the names passed in.
 */
#include "lists/FilterModel.h"

#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"

#include "kit/core/UserDefaults.h"

namespace drovel {
namespace {
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

qint64 currentLayout()
{
    return defaults().integer(keys::layoutType);
}

FilterStatus::List defaultEntries(const QStringList &titles)
{
    FilterStatus::List list;
    // Read once, so that all entries of one list carry the same layout.
    const qint64 layout = currentLayout();
    for (const QString &title : titles)
        list << std::make_shared<FilterStatus>(title, 0, false, false, layout);
    return list;
}

void archive(const QString &key, const FilterStatus::List &list)
{
    defaults().setData(key, FilterStatus::archivedList(list));
}

// A stored list shorter than its defaults is completed with default entries, so every title has a
// place; the system itself only stores full lists.
void rebuildStatusList(FilterStatus::List &list, const QStringList &titles, const QString &key)
{
    // A list without entries has no counts or choices to keep, so the archived value stays
    // untouched.
    if (list.isEmpty())
        return;
    FilterStatus::List rebuilt;
    const qint64 layout = currentLayout();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // value() yields a null pointer past the end, where indexing would be out of range. The
        // rebuilt entries are new objects, so a pointer kept to an old one no longer reaches the
        // list.
        const auto old = list.value(i);
        rebuilt << std::make_shared<FilterStatus>(titles[i], old ? old->count.value_or(0) : 0,
                                                  old ? old->isSelected.value_or(false) : false,
                                                  old ? old->isLocallySelected.value_or(false) : false, layout);
    }
    list = rebuilt;
    archive(key, list);
}

// The pointer returned by value() is a copy, but it shares the entry, so the increment shows in
// the list. A position the list lacks, or a null entry, is not counted.
void countAt(FilterStatus::List &list, qsizetype position)
{
    if (const auto entry = list.value(position))
        entry->count = entry->count.value_or(0) + 1;
}
} // namespace

QStringList FilterModel::statusTitles()
{
    // The order is fixed: increaseCount addresses these entries by index and rebuildStatusList
    // carries counts over by index, so a title moved here must move there too.
    return {assignedText(), acceptedText() + QStringLiteral(" / ") + acknowledgedText(), startedText(), arrivedText()};
}

QStringList FilterModel::historyTitles()
{
    return {successfulText(), failedText(), canceledText()};
}

QStringList FilterModel::sortingTitles(bool withPool)
{
    QStringList titles{timeText(), distanceText()};
    if (withPool)
        titles << poolTaskText();
    return titles;
}

void FilterModel::setDefaultStatusFilters()
{
    auto &list = Singleton::shared().filterStatusArray;
    if (!list.isEmpty())
        return;
    list = defaultEntries(statusTitles());
    archive(keys::filterDictionary, list);
}

void FilterModel::setDefaultHistoryFilters()
{
    auto &list = Singleton::shared().filterStatusArrayOfHistory;
    if (!list.isEmpty())
        return;
    list = defaultEntries(historyTitles());
    archive(keys::filterDictionaryOfSuccessfulTasks, list);
}

void FilterModel::setDefaultSortingOptions()
{
    Singleton &session = Singleton::shared();
    auto &list = session.sortingDictionary;
    // Two entries mean the list was built without the pool title. Rebuilding it clears the time
    // and distance choices as well. A list of three stays when the option goes off again.
    const bool poolCameOn = session.isShowPoolTaskSortOption && list.size() == 2;
    if (!list.isEmpty() && !poolCameOn)
        return;
    list = defaultEntries(sortingTitles(session.isShowPoolTaskSortOption));
    archive(keys::sortingDictionary, list);
}

// Maps a job status to a list and a position in its titles: status 7 raises the second status
// entry, accepted / acknowledged, and status 9 the third history entry, canceled.
void FilterModel::increaseCount(qint64 jobStatus)
{
    Singleton &session = Singleton::shared();
    switch (jobStatus) {
    case 0: countAt(session.filterStatusArray, 0); break;
    case 7: countAt(session.filterStatusArray, 1); break;
    case 1: countAt(session.filterStatusArray, 2); break;
    case 4: countAt(session.filterStatusArray, 3); break;
    case 2: countAt(session.filterStatusArrayOfHistory, 0); break;
    case 3: countAt(session.filterStatusArrayOfHistory, 1); break;
    case 9: countAt(session.filterStatusArrayOfHistory, 2); break;
    default: break;
    }
}

// Changes the entries in place and archives nothing; the matching save call has to follow for the
// choice to be stored.
void FilterModel::applyLocalSelection(bool isHistory)
{
    Singleton &session = Singleton::shared();
    for (const auto &entry : isHistory ? session.filterStatusArrayOfHistory : session.filterStatusArray)
        if (entry)
            entry->isSelected = entry->isLocallySelected;
}

void FilterModel::restoreLocalSelection(bool isHistory)
{
    Singleton &session = Singleton::shared();
    for (const auto &entry : isHistory ? session.filterStatusArrayOfHistory : session.filterStatusArray)
        if (entry)
            entry->isLocallySelected = entry->isSelected;
}

void FilterModel::saveStatusFilters()
{
    rebuildStatusList(Singleton::shared().filterStatusArray, statusTitles(), keys::filterDictionary);
}

void FilterModel::saveHistoryFilters()
{
    rebuildStatusList(Singleton::shared().filterStatusArrayOfHistory, historyTitles(),
                      keys::filterDictionaryOfSuccessfulTasks);
}

void FilterModel::saveSortingFilters()
{
    Singleton &session = Singleton::shared();
    const auto &list = session.sortingDictionary;
    if (list.isEmpty())
        return;
    // A missing entry counts as not applied; with the pool option on, the list is rebuilt whole.
    auto applied = [&list](qsizetype i) {
        const auto entry = list.value(i);
        return entry && entry->isSelected.value_or(false);
    };
    // The third flag also needs the pool option, since a list of three can outlive it; a pool
    // choice left there is then passed on as false.
    session.saveSortingOptions(applied(0), applied(1), session.isShowPoolTaskSortOption && applied(2));
}

void FilterModel::saveTemplates(const QStringList &names)
{
    Singleton &session = Singleton::shared();
    const FilterStatus::List &old = session.templateDictionary;
    const qint64 layout = currentLayout();
    FilterStatus::List rebuilt;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        bool selected = false;
        // With old entries A (selected) and B, the names B, C, A give: B takes its own choice
        // through the search, C finds no match and starts unselected, and A, at index 2 of a list
        // of two, starts unselected too.
        if (i < old.size()) {
            const auto &atPosition = old[i];
            if (atPosition && atPosition->title == name) {
                selected = atPosition->isSelected.value_or(false);
            } else {
                for (const auto &entry : old) {
                    if (entry && entry->title == name) {
                        selected = entry->isSelected.value_or(false);
                        break;
                    }
                }
            }
        }
        // The applied choice fills both flags, so an edit not yet applied is dropped here.
        rebuilt << std::make_shared<FilterStatus>(name, 0, selected, selected, layout);
    }
    // Assigned only after the loop, because old refers to this same list and is read for each
    // name.
    session.templateDictionary = rebuilt;
    archive(keys::templateDictionary, rebuilt);
}

} // namespace drovel
