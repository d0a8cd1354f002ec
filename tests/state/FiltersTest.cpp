/*
 * Checks how filter choices are archived, saved in the user settings and loaded into the shared
 * Singleton. The helpers build choices and write them as archived lists, then loadSavedFilters or
 * saveSortingOptions moves data between settings and the Singleton's lists. The settings and the
 * Singleton are process-wide state, so the steps inside a test build on each other: each load sees
 * what earlier saves left behind, and reordering them changes the expected results.
 */
#include "state/FilterStatus.h"
#include "state/Singleton.h"

#include "kit/core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// The parameter order differs from the constructor's: title, count, selected, a fixed false, then
// layout. With choice("Failed", true, 2, 4) the layout is 2 and the count is 4.
std::shared_ptr<FilterStatus> choice(const char *title, bool selected, qint64 layout = 0, qint64 count = 0)
{
    return std::make_shared<FilterStatus>(title, count, selected, false, layout);
}

void save(const QString &key, const FilterStatus::List &list)
{
    defaults().setData(key, FilterStatus::archivedList(list));
}
} // namespace

TEST(FilterStatus, ArchivedListsReadBackAndMissingValuesComeBackPresent)
{
    // The count of 4 and the local selection are cleared before archiving, so the 0 and false read
    // back below can only come from the reader's fallbacks.
    auto partial = choice("Failed", true, 2, 4);
    partial->count.reset();
    partial->isLocallySelected.reset();
    const auto back = FilterStatus::unarchivedList(FilterStatus::archivedList({choice("Started", false, 1, 3), partial}));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(back->at(0)->title, "Started");
    EXPECT_EQ(back->at(0)->count, 3);
    EXPECT_EQ(back->at(0)->layoutType, 1);
    EXPECT_EQ(back->at(1)->count, std::optional<qint64>(0)) << "an entry archived without a count reads back 0";
    EXPECT_EQ(back->at(1)->isLocallySelected, std::optional<bool>(false));
    EXPECT_EQ(back->at(1)->isSelected, std::optional<bool>(true));

    // Two ways to fail: bytes that are no archive at all, and a well-formed archive whose root is
    // a text instead of a list.
    EXPECT_FALSE(FilterStatus::unarchivedList("junk"));
    kit::KeyedArchiver notAList;
    notAList.encode(QStringLiteral("root"), QStringLiteral("x"));
    EXPECT_FALSE(FilterStatus::unarchivedList(notAList.encodedData()));
}

TEST(FilterStatus, LoadingSavedFilters)
{
    auto &s = Singleton::shared();
    // Lists of shared pointers compare by pointer, so finding this same object later proves that
    // loading did not replace the list, even with an equal copy.
    const auto kept = choice("kept", false);
    s.filterStatusArray = {kept};
    s.templateDictionary = {kept};
    EXPECT_FALSE(s.loadSavedFilters(false)) << "nothing saved, no search";
    EXPECT_EQ(s.filterStatusArray, FilterStatus::List{kept});
    EXPECT_EQ(s.templateDictionary, FilterStatus::List{kept});

    // A selected sorting answers at once: the template list and the search text are not read.
    save(keys::sortingDictionary, {choice("Time", true)});
    save(keys::templateDictionary, {choice("T1", true)});
    defaults().setString(keys::searchTextForFilter, "abc");
    EXPECT_TRUE(s.loadSavedFilters(false));
    EXPECT_EQ(s.templateDictionary, FilterStatus::List{kept});
    EXPECT_EQ(s.searchedText, "");

    // Without a sorting, a template list of another layout is ignored, and one space is a search.
    save(keys::sortingDictionary, {choice("Time", false)});
    // The current layout is 1 but the saved entry carries 2, so T2 is not taken over although it
    // is selected.
    defaults().setInteger(keys::layoutType, 1);
    save(keys::templateDictionary, {choice("T2", true, 2)});
    defaults().setString(keys::searchTextForFilter, " ");
    EXPECT_TRUE(s.loadSavedFilters(false));
    EXPECT_EQ(s.templateDictionary, FilterStatus::List{kept});
    EXPECT_EQ(s.searchedText, " ");

    // Filters of the history list are kept apart from the day's.
    save(keys::templateDictionary, {choice("T3", false, 1)});
    defaults().setString(keys::searchTextForFilter, "");
    save(keys::filterDictionaryOfSuccessfulTasks, {choice("Successful", true)});
    // T3 has the matching layout 1 and is loaded, but it is unselected. The true result therefore
    // comes from the selected history filter, and the same call for the day's list gives false.
    EXPECT_TRUE(s.loadSavedFilters(true));
    EXPECT_EQ(s.templateDictionary.first()->title, "T3");
    EXPECT_FALSE(s.loadSavedFilters(false));

    // A saved value that is data but not a list empties the list; one that is not data is ignored.
    defaults().setData(keys::filterDictionary, "garbage");
    s.filterStatusArray = {kept};
    s.loadSavedFilters(false);
    EXPECT_TRUE(s.filterStatusArray.isEmpty());
    defaults().setString(keys::filterDictionary, "text");
    s.filterStatusArray = {kept};
    s.loadSavedFilters(false);
    EXPECT_EQ(s.filterStatusArray, FilterStatus::List{kept});
}

TEST(FilterStatus, SavingSortingOptions)
{
    auto &s = Singleton::shared();
    defaults().setInteger(keys::layoutType, 2);
    // Old entries are matched by position, not by title: the first keeps its count of 5 and its
    // applied state under the new title, while the layout is taken from the settings, here 2.
    s.sortingDictionary = {choice("old time", true, 0, 5), choice("old distance", false, 0, 6)};
    s.saveSortingOptions(true, false, true);
    ASSERT_EQ(s.sortingDictionary.size(), 2) << "the third choice only with the pool option";
    EXPECT_EQ(s.sortingDictionary[0]->title, "Time");
    EXPECT_EQ(s.sortingDictionary[0]->isLocallySelected, true);
    EXPECT_EQ(s.sortingDictionary[0]->isSelected, true);
    EXPECT_EQ(s.sortingDictionary[0]->count, 5);
    EXPECT_EQ(s.sortingDictionary[0]->layoutType, 2);
    EXPECT_EQ(s.sortingDictionary[1]->title, "Distance");
    EXPECT_EQ(s.sortingDictionary[1]->isLocallySelected, false);

    // Emptying the list in memory forces isSortingSelected to restore both entries from the
    // settings.
    s.sortingDictionary.clear();
    EXPECT_TRUE(s.isSortingSelected()) << "what was saved comes back";
    EXPECT_EQ(s.sortingDictionary.size(), 2);

    s.isShowPoolTaskSortOption = true;
    // Only the third flag is set, so the pool entry is the locally selected one. The old list has
    // two entries and offers no applied state for a third.
    s.saveSortingOptions(false, false, true);
    ASSERT_EQ(s.sortingDictionary.size(), 3);
    EXPECT_EQ(s.sortingDictionary[2]->title, "Pool Task");
    EXPECT_EQ(s.sortingDictionary[2]->isLocallySelected, true);
    EXPECT_EQ(s.sortingDictionary[2]->isSelected, false) << "a choice the old list lacked starts unapplied";
}
