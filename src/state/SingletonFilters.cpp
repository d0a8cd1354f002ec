#include "state/FilterStatus.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/UserDefaults.h"

namespace drovel {
namespace {
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// A saved list: data that unarchives to something else gives the empty list; no data at all
// (nothing saved, or a value that is not data) leaves the list as it was.
void readSavedList(const QString &key, FilterStatus::List &into)
{
    const auto data = defaults().data(key);
    if (!data)
        return;
    into = FilterStatus::unarchivedList(*data).value_or(FilterStatus::List());
}

bool anySelected(const FilterStatus::List &list)
{
    for (const auto &entry : list)
        if (entry && entry->isSelected.value_or(false))
            return true;
    return false;
}
} // namespace

bool Singleton::loadSavedFilters(bool forHistory)
{
    FilterStatus::List &statuses = forHistory ? filterStatusArrayOfHistory : filterStatusArray;
    readSavedList(forHistory ? keys::filterDictionaryOfSuccessfulTasks : keys::filterDictionary, statuses);
    if (isSortingSelected())
        return true;

    FilterStatus::List templates;
    readSavedList(keys::templateDictionary, templates);
    // A template list saved under another layout does not apply to this one.
    if (!templates.isEmpty() && templates.first() && templates.first()->layoutType &&
        *templates.first()->layoutType == defaults().integer(keys::layoutType))
        templateDictionary = templates;

    if (const auto search = defaults().string(keys::searchTextForFilter))
        searchedText = *search;

    return anySelected(statuses) || anySelected(templateDictionary) || !searchedText.isEmpty();
}

bool Singleton::isSortingSelected()
{
    readSavedList(keys::sortingDictionary, sortingDictionary);
    return anySelected(sortingDictionary);
}

void Singleton::saveSortingOptions(bool first, bool second, bool third)
{
    const qint64 layout = defaults().integer(keys::layoutType);
    // A choice missing from the current list starts with nothing counted and nothing applied.
    auto entry = [&](int index, const QString &title, bool ticked) {
        const auto current = sortingDictionary.value(index);
        return std::make_shared<FilterStatus>(title, current ? current->count.value_or(0) : 0,
                                              current ? current->isSelected.value_or(false) : false, ticked, layout);
    };
    FilterStatus::List list{entry(0, timeText(), first), entry(1, distanceText(), second)};
    if (isShowPoolTaskSortOption)
        list << entry(2, poolTaskText(), third);
    sortingDictionary = list;
    defaults().setData(keys::sortingDictionary, FilterStatus::archivedList(list));
}

} // namespace drovel
