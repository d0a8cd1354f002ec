/*
 * Drives the filter sheet in its task-list, history, pool and wallet modes, calling its row,
 * header and button methods and then reading the session, the user defaults, the posted
 * notifications and the messages. In the task-list modes a tap changes an entry's edited flag;
 * applying turns edits into applied choices and stores them, while closing or tapping the
 * background brings the applied choices back. The fixture presents each sheet on a root controller
 * and moves a controllable clock, so a test has to settle the sheet before it checks anything that
 * follows an animation or queued work.
 */
#include "support/ServiceTest.h"
#include "support/TestEnvironment.h"

#include "lists/FilterForAvailableTask.h"
#include "lists/FilterViewController.h"
#include "lists/KeyWordSectionHeader.h"
#include "lists/KeyWordSectionHeaderDelegate.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"

#include <QLineEdit>
#include <QTest>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

// Both choice flags get the same value, as if the entry had been applied earlier and not edited
// since.
std::shared_ptr<FilterStatus> entry(const QString &title, bool applied)
{
    return std::make_shared<FilterStatus>(title, 0, applied, applied, 0);
}

// An unset flag reads as false, so these lists show what is chosen, not whether a flag was ever
// written.
QList<bool> edited(const FilterStatus::List &list)
{
    QList<bool> flags;
    for (const auto &e : list)
        flags << e->isLocallySelected.value_or(false);
    return flags;
}

QList<bool> applied(const FilterStatus::List &list)
{
    QList<bool> flags;
    for (const auto &e : list)
        flags << e->isSelected.value_or(false);
    return flags;
}

// The pool-task list as the sheet sees it: records the order of the call-backs.
class PoolScreen : public QObject, public FilterForAvailableTask {
public:
    QStringList calls;
    void updateFilterIcon() override { calls << "updateFilterIcon"; }
    void applySorting() override { calls << "applySorting"; }
};

// Counts instead of remembering a flag, so that an end reported twice for one edit shows up as 2.
class Ends : public KeyWordSectionHeaderDelegate {
public:
    int begun = 0, ended = 0;
    void keywordEditingDidBegin() override { ++begun; }
    void keywordEditingDidEnd() override { ++ended; }
};

// Holds the window, the presenting controller and the tallies that the tests compare. The tallies
// run on across several sheets within one test, so a second successful apply is expected to read
// 2, not 1.
class FilterSheet : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        test::signInAgent();
        Singleton::setMessagePresenter([this](const QString &m, ERROR_TYPE) { messages << m; });
        root = new kit::ViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        // The plain QObject serves only as the observer's identity; both handlers are registered
        // under it, so a single removal can name them together.
        kit::NotificationCenter::defaultCenter().addObserver(&posted, notificationName::filterData,
                                                             [this](const kit::Notification &) { ++filterData; });
        kit::NotificationCenter::defaultCenter().addObserver(&posted, notificationName::filterForAgentWallet,
                                                             [this](const kit::Notification &) { ++walletPosts; });
    }
    void TearDown() override
    {
        // The handlers capture this fixture and change its counters, so they have to be gone
        // before it is destroyed.
        kit::NotificationCenter::defaultCenter().removeObserver(&posted);
        ServiceSimTest::TearDown();
    }

    // The mode callback runs after the sheet is created and before it is presented, because the
    // mode decides which sections and defaults the sheet sets up. Setting the flags on the
    // returned sheet would come too late for that.
    FilterViewController *open(const std::function<void(FilterViewController &)> &mode = {})
    {
        auto *sheet = qobject_cast<FilterViewController *>(
            kit::Storyboard(QStringLiteral("Main")).instantiateViewController(FilterViewController::identifier));
        EXPECT_TRUE(sheet);
        if (mode)
            mode(*sheet);
        root->present(sheet, false);
        settle();
        return sheet;
    }
    static void settle(double seconds = 1.1)
    {
        // The first drain lets queued work start its timers before the clock moves, and the second
        // runs whatever those timers queued. With only one drain, a test could look at the sheet
        // halfway through a change.
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }
    // Closing animates for 0.35 s, then the sheet puts edits back and goes.
    void closed(const QPointer<FilterViewController> &sheet)
    {
        // Half a second is enough to pass the 0.35 s animation, so the edits are back and the
        // sheet is dismissed by the time the caller goes on.
        settle(0.5);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        Q_UNUSED(sheet);
    }
    // Calls the selection handler directly instead of clicking, so a row can be chosen while its
    // section is still collapsed and reports no rows.
    static void tap(FilterViewController *sheet, int section, int row)
    {
        sheet->didSelectRow(*sheet->filterTable, {section, row});
    }

    kit::Window window;
    kit::ViewController *root = nullptr;
    QObject posted;
    QStringList messages;
    int filterData = 0;
    int walletPosts = 0;
};

TEST_F(FilterSheet, TaskListApplyCommitsEditsAndCloseDropsThem)
{
    Singleton &session = Singleton::shared();
    // Two days of tasks: statuses 0 and 7 on the first are counted in the open list, while the 2
    // on the second belongs to history and must not appear there.
    NetworkingHelper::shared().dayTasksListArray = {{std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_status", 0}}),
                                                     std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_status", 7}})},
                                                    {std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_status", 2}})}};
    QPointer<FilterViewController> sheet = open();
    ASSERT_EQ(session.filterStatusArray.size(), 4);
    EXPECT_EQ(session.filterStatusArray[0]->count, 1);
    EXPECT_EQ(session.filterStatusArray[1]->count, 1);
    EXPECT_EQ(session.filterStatusArrayOfHistory.size(), 0) << "the open-task sheet gives only its own list defaults";
    EXPECT_EQ(sheet->numberOfSections(*sheet->filterTable), 4);
    EXPECT_EQ(sheet->numberOfRows(*sheet->filterTable, 1), 0) << "sections start collapsed";

    // Choosing and un-choosing a status leaves nothing to apply.
    tap(sheet, 1, 0);
    EXPECT_TRUE(sheet->isApplyButtonShown());
    tap(sheet, 1, 0);
    // Showing the button is visible at once, but hiding it is checked only after time has passed.
    settle(0.6);
    EXPECT_FALSE(sheet->isApplyButtonShown());
    // Other events may be logged as well, so only those of the status option are picked out;
    // un-choosing must log one just as choosing does.
    QList<kit::LoggedEvent> taps;
    for (const auto &event : kit::Analytics::events())
        if (event.name == "filter_by_status_status_option")
            taps << event;
    ASSERT_EQ(taps.size(), 2) << "one event per tap";
    EXPECT_EQ(taps.last().parameters.value("filter_by_status_status_option"), "Assigned");

    // Close after choosing two statuses: they come back unchosen, nothing saved or posted.
    tap(sheet, 1, 0);
    tap(sheet, 1, 2);
    EXPECT_EQ(edited(session.filterStatusArray), (QList<bool>{true, false, true, false}));
    sheet->closeButtonAction();
    closed(sheet);
    EXPECT_EQ(edited(session.filterStatusArray), (QList<bool>{false, false, false, false}));
    EXPECT_EQ(filterData, 0);

    // Apply: the edits become the applied choices, are archived, and the list is told once.
    sheet = open();
    tap(sheet, 1, 3);
    // The keyword goes straight into the session, past the text field, since this test is about
    // what applying stores.
    session.searchedText = QStringLiteral("quay");
    sheet->applyAction();
    closed(sheet);
    EXPECT_EQ(applied(session.filterStatusArray), (QList<bool>{false, false, false, true}));
    EXPECT_EQ(filterData, 1);
    // Decodes the stored bytes rather than trusting the session, which would look right even if
    // nothing had been archived.
    const auto saved = FilterStatus::unarchivedList(*kit::UserDefaults::standard().data(keys::filterDictionary));
    ASSERT_TRUE(saved);
    EXPECT_EQ(applied(*saved), (QList<bool>{false, false, false, true}));
    EXPECT_EQ(kit::UserDefaults::standard().string(keys::searchTextForFilter), "quay");

    // Clearing the section edits only; closing brings the applied status back as an edit.
    sheet = open();
    // Only the edited flags are cleared, so the applied list still has its fourth status chosen,
    // and that is what closing copies back.
    sheet->clearSelection(1);
    EXPECT_TRUE(sheet->isApplyButtonShown());
    EXPECT_EQ(applied(session.filterStatusArray), (QList<bool>{false, false, false, true}));
    sheet->backgroundTapAction();
    closed(sheet);
    EXPECT_EQ(edited(session.filterStatusArray), (QList<bool>{false, false, false, true}));
}

TEST_F(FilterSheet, HistorySheetCountsFinishedTasksAndSavesItsOwnList)
{
    Singleton &session = Singleton::shared();
    QList<std::shared_ptr<TasksAssignedToDate>> day;
    // Statuses 2 and 3 give one each to the first two history entries and the two 9s go to the
    // third, making 1, 1, 2. The 8 and the 0 are left out.
    for (int status : {2, 3, 8, 0, 9, 9})
        day << std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_status", status}});
    // A task without a job_status must be passed over, not counted under some default.
    day << std::make_shared<TasksAssignedToDate>(QJsonObject());
    NetworkingHelper::shared().dayTasksListArray = {day};
    QPointer<FilterViewController> sheet = open([](FilterViewController &s) { s.fromHistoryView = true; });
    ASSERT_EQ(session.filterStatusArrayOfHistory.size(), 3);
    QList<qint64> counts;
    for (const auto &e : session.filterStatusArrayOfHistory)
        counts << e->count.value_or(-1);
    EXPECT_EQ(counts, (QList<qint64>{1, 1, 2})) << "declined and open tasks count nowhere here";
    EXPECT_TRUE(session.filterStatusArray.isEmpty());
    tap(sheet, 1, 1);
    sheet->applyAction();
    closed(sheet);
    EXPECT_EQ(applied(session.filterStatusArrayOfHistory), (QList<bool>{false, true, false}));
    const auto saved =
        FilterStatus::unarchivedList(*kit::UserDefaults::standard().data(keys::filterDictionaryOfSuccessfulTasks));
    ASSERT_TRUE(saved);
    EXPECT_EQ(applied(*saved), (QList<bool>{false, true, false}));
    // Applying in history mode must not write the open-task list under its own key, which would
    // overwrite that list's saved choices with an empty one.
    EXPECT_FALSE(kit::UserDefaults::standard().data(keys::filterDictionary));
}

// At most one sort option; tapping the chosen one leaves none.
TEST_F(FilterSheet, SortOptionsAreExclusive)
{
    struct Case {
        const char *name;
        QList<int> taps;
        QList<bool> chosen;
    };
    // A tap on an unchosen row moves the choice there, so 0 then 1 leaves only row 1. A tap on the
    // chosen row switches it off, so 1 then 1 leaves nothing. The pool row is tried both first and
    // last because it has session flags of its own.
    const QList<Case> cases{
        {"time then distance", {0, 1}, {false, true, false}},
        {"distance twice", {1, 1}, {false, false, false}},
        {"pool then time", {2, 0}, {true, false, false}},
        {"time then pool", {0, 2}, {false, false, true}},
        {"pool twice", {2, 2}, {false, false, false}},
    };
    Singleton::shared().isShowPoolTaskSortOption = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<FilterViewController> sheet = open();
        ASSERT_EQ(Singleton::shared().sortingDictionary.size(), 3);
        for (int row : c.taps)
            tap(sheet, 2, row);
        EXPECT_EQ(edited(Singleton::shared().sortingDictionary), c.chosen);
        // Closing without applying drops the choice, so the next case starts with nothing chosen
        // although all cases share one session.
        sheet->closeButtonAction();
        closed(sheet);
    }
}

// With Pool Task applied, choosing Time is an edit like any other: closing without applying
// brings back Pool Task's applied flag and the two pool flags.
TEST_F(FilterSheet, ClosingAfterTimeOverPoolTaskRestoresPoolTask)
{
    Singleton &session = Singleton::shared();
    session.isShowPoolTaskSortOption = true;
    session.sortingDictionary = {entry("Time", false), entry("Distance", false), entry("Pool Task", true)};
    // These two flags go with an applied Pool Task: selected is true and cleared is false. They
    // have to change and come back together with the list entry.
    session.isSelectPoolTask = true;
    session.isclearFilter = false;

    QPointer<FilterViewController> sheet = open();
    tap(sheet, 2, 0);
    EXPECT_EQ(edited(session.sortingDictionary), (QList<bool>{true, false, false}));
    sheet->closeButtonAction();
    closed(sheet);
    EXPECT_EQ(applied(session.sortingDictionary), (QList<bool>{false, false, true}));
    EXPECT_EQ(edited(session.sortingDictionary), (QList<bool>{false, false, true}));
    EXPECT_TRUE(session.isSelectPoolTask);
    EXPECT_FALSE(session.isclearFilter);

    // Un-choosing Pool Task and clearing the section are edits too.
    sheet = open();
    tap(sheet, 2, 2);
    sheet->clearSelection(2);
    // The flags change in the session as soon as the edits are made, not on apply, so closing has
    // to put them back explicitly.
    EXPECT_FALSE(session.isSelectPoolTask);
    EXPECT_TRUE(session.isclearFilter);
    sheet->backgroundTapAction();
    closed(sheet);
    EXPECT_TRUE(session.isSelectPoolTask);
    EXPECT_FALSE(session.isclearFilter);

    // Applied, Time sticks.
    sheet = open();
    // The same tap as in the first round, this time applied, shows that only closing without
    // applying undoes it.
    tap(sheet, 2, 0);
    sheet->applyAction();
    closed(sheet);
    EXPECT_EQ(applied(session.sortingDictionary), (QList<bool>{true, false, false}));
}

TEST_F(FilterSheet, KeywordFollowsEveryKeystrokeAndEndsOnceOnReturn)
{
    Singleton &session = Singleton::shared();
    session.searchedText = QStringLiteral("old");
    session.searchedTextForWallet = QStringLiteral("w");
    QPointer<FilterViewController> sheet = open();
    auto *header = qobject_cast<KeyWordSectionHeader *>(sheet->filterTable->headerView(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->keywordTextField->text(), "old");

    // The header keeps a plain pointer to this object, so it has to live until the sheet has
    // closed; it does, as the first sheet closes further down in the same scope.
    Ends ends;
    header->delegate = &ends;
    header->textFieldShouldBeginEditing();
    // The field and the session text are emptied separately, so typing starts from nothing on both
    // sides and "abc" less one backspace must give exactly "ab".
    header->keywordTextField->clear();
    session.searchedText.clear();
    QTest::keyClicks(header->keywordTextField, QStringLiteral("abc"));
    QTest::keyClick(header->keywordTextField, Qt::Key_Backspace);
    EXPECT_EQ(session.searchedText, "ab") << "before editing ends";
    EXPECT_EQ(session.searchedTextForWallet, "w");
    // A replacement inside the text, by UTF-16 range: "é" then an emoji (two units).
    header->shouldChangeCharacters(1, 1, QStringLiteral("é\U0001F600"));
    EXPECT_EQ(session.searchedText, QStringLiteral("aé\U0001F600"));
    QTest::keyClick(header->keywordTextField, Qt::Key_Return);
    // Pressing Return must report the end of editing once, even though it may also take the focus
    // away from the field.
    EXPECT_EQ(ends.ended, 1);
    header->textFieldShouldClear();
    EXPECT_TRUE(session.searchedText.isEmpty());

    // The keyword is written to the session while the sheet is open, so closing can only bring
    // back "old" if it was remembered on opening.
    session.searchedText = QStringLiteral("new");
    sheet->closeButtonAction();
    closed(sheet);
    EXPECT_EQ(session.searchedText, "old") << "the previous keyword comes back";

    sheet = open([](FilterViewController &s) { s.fromAgentWallet = true; });
    auto *walletHeader = qobject_cast<KeyWordSectionHeader *>(sheet->filterTable->headerView(0));
    ASSERT_TRUE(walletHeader);
    EXPECT_TRUE(walletHeader->fromAgentWallet);
    // The field already holds the wallet keyword "w", so the typed letter extends it to "wx"; the
    // task-list keyword must not follow.
    QTest::keyClicks(walletHeader->keywordTextField, QStringLiteral("x"));
    EXPECT_EQ(session.searchedTextForWallet, "wx");
    EXPECT_EQ(session.searchedText, "old");
    sheet->closeButtonAction();
    closed(sheet);
}

TEST_F(FilterSheet, PoolModeAppliesSortFlagsAndCallsTheListBack)
{
    Singleton &session = Singleton::shared();
    // A list of one entry would grow to four if the pool sheet filled in the task-list defaults,
    // so its size at the end shows that this mode leaves it alone.
    session.filterStatusArray = {entry("Assigned", true)};
    PoolScreen screen;
    // The sheet gets a plain pointer to the local screen, which therefore has to outlive both
    // sheets opened with this mode.
    auto pool = [&screen](FilterViewController &s) {
        s.isFromAvailableTask = true;
        s.filterForAvailableTask = &screen;
        s.sortingSelected = true;
    };
    QPointer<FilterViewController> sheet = open(pool);
    EXPECT_EQ(sheet->numberOfSections(*sheet->filterTable), 1);
    EXPECT_EQ(sheet->numberOfRows(*sheet->filterTable, 0), 2);
    tap(sheet, 0, 0);
    tap(sheet, 0, 1);
    // Taps change the sheet's own array, where row 1 has replaced row 0. The session's array takes
    // the choice only on apply, so after the close it still holds two falses. Only the first two
    // values are compared here, one for each row shown.
    EXPECT_EQ(sheet->sortingTypeValuesBeforeApplied.mid(0, 2), (QList<bool>{false, true}));
    EXPECT_TRUE(sheet->isApplyButtonShown());
    sheet->closeButtonAction();
    closed(sheet);
    EXPECT_EQ(session.sortingTypeValuesAfterApplied, (QList<bool>{false, false}));
    EXPECT_TRUE(screen.calls.isEmpty());

    sheet = open(pool);
    tap(sheet, 0, 0);
    sheet->applyAction();
    closed(sheet);
    EXPECT_EQ(session.sortingTypeValuesAfterApplied.mid(0, 2), (QList<bool>{true, false}));
    // Comparing the whole list checks the order as well as the calls: the icon is updated first,
    // then the sorting is applied, each once.
    EXPECT_EQ(screen.calls, (QStringList{"updateFilterIcon", "applySorting"}));
    EXPECT_EQ(edited(session.filterStatusArray), (QList<bool>{true})) << "task-list lists untouched";
    EXPECT_EQ(session.filterStatusArray.size(), 1);
}

TEST_F(FilterSheet, WalletModeChoosesOneTypeAndTellsTheWallet)
{
    Singleton &session = Singleton::shared();
    session.walletDict = {{"credit", false}, {"wallet", false}, {"hourly", false}};
    session.transactionDict = {{"credit", false}, {"debit", false}};
    QPointer<FilterViewController> sheet = open([](FilterViewController &s) { s.fromAgentWallet = true; });
    EXPECT_EQ(sheet->numberOfSections(*sheet->filterTable), 3);
    // Row 0 is credit and row 1 is wallet; the second tap has to switch the first one off, since a
    // single wallet type is passed on.
    tap(sheet, 1, 0);
    tap(sheet, 1, 1);
    EXPECT_EQ(sheet->walletDict.value("credit"), false);
    EXPECT_EQ(sheet->walletDict.value("wallet"), true);
    sheet->applyAction();
    closed(sheet);
    EXPECT_EQ(session.walletType, WalletType::wallet);
    // No transaction row was tapped, so applying must report none instead of falling back to a
    // type.
    EXPECT_EQ(session.transactionType, TransactionType::none);
    EXPECT_FALSE(session.onlySearchFromWalletId);
    EXPECT_TRUE(session.isFilterOfAgentWalletApplied);
    EXPECT_EQ(walletPosts, 1);

    sheet = open([](FilterViewController &s) { s.fromAgentWallet = true; });
    // Nothing but the keyword changes in this second sheet. The flag therefore depends on what was
    // edited since opening, not on the wallet type applied by the first sheet.
    session.searchedTextForWallet = QStringLiteral("TX-9");
    sheet->applyAction();
    closed(sheet);
    EXPECT_TRUE(session.onlySearchFromWalletId) << "only the keyword changed";
    EXPECT_EQ(walletPosts, 2);
}

TEST_F(FilterSheet, TemplatesComeFromThePlatformAndKeepEarlierChoices)
{
    Singleton &session = Singleton::shared();
    kit::UserDefaults::standard().setInteger(keys::layoutType, 1);
    // The old list has one entry, so Groceries keeps its choice at position 0, while Parcels and
    // Pharmacy lie beyond its end and start unchosen.
    session.templateDictionary = {entry("Groceries", true)};
    QPointer<FilterViewController> sheet = open();
    // The answer arrives in its own time, not by the clock that settle moves, so the test waits
    // for the request to end and then drains the main queue before looking at the templates.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isTemplateHitInProgress; }));
    kit::Dispatch::drainMain();
    EXPECT_EQ(lastParameters("get_templates").value("fleet_id").toInt(), 77);
    EXPECT_EQ(lastParameters("get_templates").value("layout_type").toInt(), 1);
    EXPECT_EQ(sheet->templateArray, (QStringList{"Groceries", "Parcels", "Pharmacy"}));
    EXPECT_EQ(edited(session.templateDictionary), (QList<bool>{true, false, false}));
    // Sections start collapsed, so the header has to be selected before the three templates count
    // as rows.
    sheet->headerSelected(3);
    EXPECT_EQ(sheet->numberOfRows(*sheet->filterTable, 3), 3);
    sheet->closeButtonAction();
    closed(sheet);

    // Offline: a message, no template rows; tapping the header says there is none.
    kit::Reachability::shared().force(false);
    sheet = open();
    // Offline, no request may be left marked as running, which is why this sheet needs no waiting.
    EXPECT_FALSE(sheet->isTemplateHitInProgress);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), "Unable to connect with the server. Check your internet connection and try again.");
    sheet->headerSelected(3);
    EXPECT_EQ(messages.last(), "No Template found");
    EXPECT_EQ(sheet->numberOfRows(*sheet->filterTable, 3), 0);
    // Applying with no template rows replaces the earlier list, so the Groceries choice that the
    // previous close had preserved is gone from the session.
    sheet->applyAction();
    closed(sheet);
    EXPECT_TRUE(session.templateDictionary.isEmpty()) << "applying then stores an empty template filter";
}

TEST_F(FilterSheet, KeyboardMovesTheTableBottom)
{
    QPointer<FilterViewController> sheet = open();
    kit::Keyboard::show(300);
    settle(0.5);
    EXPECT_EQ(sheet->bottomConstraint, 300);
    kit::Keyboard::hide();
    settle(0.5);
    EXPECT_EQ(sheet->bottomConstraint, 0) << "the apply button is away";
    // Choosing a status brings up the apply button, so the table's resting bottom is now the
    // button's height instead of 0.
    tap(sheet, 1, 0);
    // The keyboard goes away again before its first move has had time to finish; the later change
    // has to win, or the table would stay 300 up.
    kit::Keyboard::show(300);
    kit::Keyboard::hide();
    settle(0.6);
    EXPECT_EQ(sheet->bottomConstraint, sheet->applyButtonHeight);
    sheet->closeButtonAction();
    closed(sheet);
}

} // namespace
