/*
 * Checks how FilterModel fills, counts, applies and stores the filter lists that the shared
 * session holds. A test usually puts entries or flags into the session, calls the model, and
 * compares the outcome in the live lists or in the archive kept in user defaults. The session and
 * the defaults are shared by the whole process, and these tests use no fixture of their own, so
 * expectations such as "nothing stored yet" need both to be clean when a test begins.
 */
#include "lists/FilterModel.h"

#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace drovel;

namespace {
kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

// The applied flag fills both choice arguments, so an entry starts with its edited and applied
// choices equal.
FilterStatus::List templates(std::initializer_list<std::pair<const char *, bool>> entries)
{
    FilterStatus::List list;
    for (const auto &[title, applied] : entries)
        list << std::make_shared<FilterStatus>(QString::fromUtf8(title), 0, applied, applied, 1);
    return list;
}

// Missing data and data that cannot be decoded both come back as an empty list, so a caller that
// must tell "stored empty" from "not stored" has to look at the raw data as well.
FilterStatus::List archived(const QString &key)
{
    const auto data = defaults().data(key);
    return data ? FilterStatus::unarchivedList(*data).value_or(FilterStatus::List()) : FilterStatus::List();
}
} // namespace

// A template keeps its applied choice when it comes back at a position the old list had (found
// there, or by name); one beyond the old list's end starts unchosen.
TEST(FilterModel, SaveTemplatesKeepsChoicesByPositionAndName)
{
    struct Case {
        const char *name;
        FilterStatus::List old;
        QStringList names;
        QList<bool> chosen;
    };
    // In "reordered", C at position 0 meets the old A and is found by name, and so is A at
    // position 1. In "beyond the old end", B is unknown, and A at position 1 lies past an old list
    // of one entry, so it starts unchosen although the old A was applied.
    const QList<Case> cases{
        {"same names", templates({{"A", true}, {"B", false}, {"C", true}}), {"A", "B", "C"}, {true, false, true}},
        {"reordered", templates({{"A", true}, {"B", false}, {"C", true}}), {"C", "A"}, {true, true}},
        {"beyond the old end", templates({{"A", true}}), {"B", "A"}, {false, false}},
        {"gone from the platform", templates({{"A", true}, {"B", true}}), {"B"}, {true}},
        {"none sent", templates({{"A", true}}), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setInteger(keys::layoutType, 2);
        Singleton::shared().templateDictionary = c.old;
        FilterModel().saveTemplates(c.names);
        // The live list and the decoded archive must pass the same checks, so a change that
        // reaches only one of them fails here.
        for (const FilterStatus::List &list : {Singleton::shared().templateDictionary, archived(keys::templateDictionary)}) {
            ASSERT_EQ(list.size(), c.names.size());
            for (qsizetype i = 0; i < list.size(); ++i) {
                EXPECT_EQ(list[i]->title, c.names[i]);
                EXPECT_EQ(list[i]->isSelected, c.chosen[i]) << i;
                EXPECT_EQ(list[i]->isLocallySelected, c.chosen[i]) << i;
                EXPECT_EQ(list[i]->count, 0);
                EXPECT_EQ(list[i]->layoutType, 2);
            }
        }
        EXPECT_TRUE(defaults().data(keys::templateDictionary)) << "an empty list is stored too";
    }
}

TEST(FilterModel, DefaultsFillOnlyEmptyListsAndCountsFollowStatuses)
{
    Singleton &session = Singleton::shared();
    FilterModel model;
    model.setDefaultStatusFilters();
    model.setDefaultHistoryFilters();
    ASSERT_EQ(session.filterStatusArray.size(), 4);
    ASSERT_EQ(session.filterStatusArrayOfHistory.size(), 3);
    EXPECT_EQ(session.filterStatusArray[1]->title, "Accepted / Acknowledged");
    EXPECT_EQ(archived(keys::filterDictionary).size(), 4);

    session.filterStatusArray[2]->isSelected = true;
    // The copy holds the same shared pointers, so the comparison below is by identity: a rebuilt
    // list with equal titles would still fail.
    const auto kept = session.filterStatusArray;
    model.setDefaultStatusFilters();
    EXPECT_EQ(session.filterStatusArray, kept) << "a list that exists is never replaced";

    // Five of the seven statuses are counted: 0 and 7 in the first two open entries, 2 in the
    // first history entry and 9 twice in the third. The 8 and the unknown 42 add nothing.
    for (qint64 status : {0, 7, 2, 8, 9, 9, 42})
        model.increaseCount(status);
    // A count that was never set shows as -1, so it cannot pass for a real zero.
    QList<qint64> open, history;
    for (const auto &e : session.filterStatusArray)
        open << e->count.value_or(-1);
    for (const auto &e : session.filterStatusArrayOfHistory)
        history << e->count.value_or(-1);
    EXPECT_EQ(open, (QList<qint64>{1, 1, 0, 0}));
    EXPECT_EQ(history, (QList<qint64>{1, 0, 2})) << "declined (8) is counted nowhere";

    // A shorter stored list neither fails counting nor saving: it is completed with defaults.
    session.filterStatusArray = {std::make_shared<FilterStatus>("Old", 3, true, true, 0)};
    // Counting a status that has no entry in the short list must leave the count of 3 alone.
    // Saving then adds positions 1 to 3 and keeps the flag and count at position 0.
    model.increaseCount(4);
    model.saveStatusFilters();
    ASSERT_EQ(session.filterStatusArray.size(), 4);
    EXPECT_EQ(session.filterStatusArray[0]->title, "Assigned") << "titles are looked up afresh";
    EXPECT_EQ(session.filterStatusArray[0]->isSelected, true);
    EXPECT_EQ(session.filterStatusArray[0]->count, 3);
}

TEST(FilterModel, SortingOptionsRebuildWhenThePoolOptionComesOn)
{
    Singleton &session = Singleton::shared();
    FilterModel model;
    model.saveSortingFilters();
    EXPECT_FALSE(defaults().data(keys::sortingDictionary)) << "an empty sort list stores nothing";

    model.setDefaultSortingOptions();
    ASSERT_EQ(session.sortingDictionary.size(), 2);
    session.sortingDictionary[0]->isSelected = true;
    model.setDefaultSortingOptions();
    EXPECT_EQ(session.sortingDictionary[0]->isSelected, true) << "kept while nothing changed";

    // The list still has two entries when the option comes on, so this call has to rebuild it
    // rather than keep it.
    session.isShowPoolTaskSortOption = true;
    model.setDefaultSortingOptions();
    ASSERT_EQ(session.sortingDictionary.size(), 3);
    EXPECT_EQ(session.sortingDictionary[2]->title, "Pool Task");
    for (const auto &entry : session.sortingDictionary)
        EXPECT_EQ(entry->isSelected, false) << "rebuilt with nothing chosen";

    // Applied choices are handed on as the saved list's edits.
    session.sortingDictionary[1]->isSelected = true;
    model.saveSortingFilters();
    const auto saved = archived(keys::sortingDictionary);
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[1]->isLocallySelected, true);
    EXPECT_EQ(saved[1]->isSelected, true);
    EXPECT_EQ(saved[0]->isLocallySelected, false);
}

TEST(FilterModel, ApplyAndRestoreMoveChoicesBetweenEditedAndApplied)
{
    Singleton &session = Singleton::shared();
    FilterModel model;
    model.setDefaultStatusFilters();
    model.setDefaultHistoryFilters();
    session.filterStatusArray[0]->isLocallySelected = true;
    session.filterStatusArrayOfHistory[1]->isLocallySelected = true;
    // False names the open-task list; the edit made in the history list must stay an edit.
    model.applyLocalSelection(false);
    EXPECT_EQ(session.filterStatusArray[0]->isSelected, true);
    EXPECT_EQ(session.filterStatusArrayOfHistory[1]->isSelected, false) << "only the list named";

    // The edits now differ from the applied choices in both directions, one switched off and one
    // switched on, so restoring has to copy each flag back and not merely clear or set them.
    session.filterStatusArray[0]->isLocallySelected = false;
    session.filterStatusArray[3]->isLocallySelected = true;
    model.restoreLocalSelection(false);
    EXPECT_EQ(session.filterStatusArray[0]->isLocallySelected, true);
    EXPECT_EQ(session.filterStatusArray[3]->isLocallySelected, false);
}
