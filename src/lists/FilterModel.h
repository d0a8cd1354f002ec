#pragma once
#include "state/FilterStatus.h"

#include <QStringList>

namespace drovel {

// Keeps the task-list filter and sort choices the filter sheet edits. All its state is the four
// lists on Singleton; each list is archived in the user defaults under its own key. Every entry
// carries the choice being edited (isLocallySelected) and the applied one (isSelected).
// Main thread only.
class FilterModel {
public:
    // Give an empty list its default entries; a list that exists is never replaced.
    void setDefaultStatusFilters();
    void setDefaultHistoryFilters();
    // Rebuilt when empty, or when the pool option has come on since it was built.
    void setDefaultSortingOptions();

    // Counts one of the day's tasks under its status's entry; other statuses count nowhere.
    void increaseCount(qint64 jobStatus);

    // Edits become applied, or are thrown away.
    void applyLocalSelection(bool isHistory);
    void restoreLocalSelection(bool isHistory);

    // Rebuild with titles in the current language, keeping counts and choices by position, and archive.
    void saveStatusFilters();
    void saveHistoryFilters();
    void saveSortingFilters();
    // One entry per name in the order given; a name keeps its applied choice when it comes back at a
    // position the old list had, or is found there by name.
    void saveTemplates(const QStringList &names);

    // Titles of the default entries, freshly looked up.
    static QStringList statusTitles();
    static QStringList historyTitles();
    static QStringList sortingTitles(bool withPool);
};

} // namespace drovel
