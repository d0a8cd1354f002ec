#include "model/TasksAssignedToDate.h"
#include "state/AgentPosition.h"
#include "state/FilterStatus.h"
#include "state/Singleton.h"
#include "state/TaskPoint.h"
#include "util/AuxillaryDates.h"
#include "util/Texts.h"

#include "kit/core/DateFormatter.h"
#include "kit/core/UserDefaults.h"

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

// Orders the groups by their keys exactly as the list has always been ordered: an exchange sort,
// so the order of groups with equal keys follows from the swaps. A group without a key (no date,
// no point) counts as later than any other.
template <typename Key>
QList<QList<TaskPtr>> exchangeSorted(const QList<QList<TaskPtr>> &input, Key keyOf)
{
    QList<QList<TaskPtr>> groups;
    QList<std::optional<double>> keys;
    for (const auto &group : input) {
        if (group.isEmpty())
            continue;
        groups << group;
        keys << (group.first() ? keyOf(*group.first()) : std::nullopt);
    }
    const auto later = [](const std::optional<double> &a, const std::optional<double> &b) {
        return a ? (b && *a > *b) : bool(b);
    };
    for (qsizetype i = 0; i + 1 < groups.size(); ++i) {
        for (qsizetype j = i + 1; j < groups.size(); ++j) {
            if (later(keys[i], keys[j])) {
                std::swap(keys[i], keys[j]);
                std::swap(groups[i], groups[j]);
            }
        }
    }
    return groups;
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

QList<QList<TaskPtr>> Singleton::sortTasksByTime(const QList<QList<TaskPtr>> &groups, const kit::DateFormatter *given)
{
    std::optional<kit::DateFormatter> own;
    if (!given)
        own.emplace(serverDateFormat, QStringLiteral("en_US_POSIX"));
    const kit::DateFormatter &reader = given ? *given : *own;
    return exchangeSorted(groups, [&reader](const TasksAssignedToDate &task) -> std::optional<double> {
        std::optional<QString> text;
        if (task.jobType == 1)
            text = task.jobDeliveryDatetime;
        else if (task.jobType == 0 || task.jobType == 2 || task.jobType == 3)
            text = task.jobPickupDatetime;
        if (!text)
            return std::nullopt;
        const auto date = reader.date(*text);
        return date ? std::optional<double>(double(date->toMSecsSinceEpoch())) : std::nullopt;
    });
}

QList<QList<TaskPtr>> Singleton::sortTasksByDistance(const QList<QList<TaskPtr>> &groups)
{
    const auto agent = AgentPosition::now();
    return exchangeSorted(groups, [&agent](const TasksAssignedToDate &task) -> std::optional<double> {
        const auto point = taskPoint(task);
        if (!agent || !point)
            return std::nullopt;
        return agent->distanceTo(*point);
    });
}

} // namespace drovel
