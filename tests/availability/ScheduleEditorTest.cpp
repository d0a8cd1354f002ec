// The schedule editor: slot toggles, the whole-day switch and its alert, the mark's two modes, the
// copy sheet, the three request bodies, replies, reset, back and the legend's collapse.
#include "AvailabilityFixture.h"

#include "availability/AvailabilityController.h"
#include "availability/EditScheduleController.h"
#include "availability/ScheduleEditorViews.h"
#include "model/AvailabilityDay.h"
#include "state/Singleton.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CellButton.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Storyboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>

namespace drovel::test {
namespace {

// The spelling is that of the path the editor calls. Changed here alone, the waits and the set
// failures would watch a path that gets no requests.
const QString save = QStringLiteral("set_day_availablilty");

// "HH:mm-HH:mm", as the platform names a slot.
QString timing(int slot)
{
    // Hours wrap at 24, so the last slot, 95, runs from minute 1425 to 1440 and reads
    // "23:45-00:00". Slot 5 starts at minute 75 and reads "01:15-01:30".
    const auto at = [](int minutes) {
        return QStringLiteral("%1:%2").arg(minutes / 60 % 24, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    return at(slot * 15) + QLatin1Char('-') + at(slot * 15 + 15);
}

// Drives the editor through its own methods and checks the views, the shared day in Singleton and
// the requests the simulator received. A slot's confirmed status is 0 for available, 1 for
// unavailable and 2 for busy. An unsaved edit is held in the same field as 4 (0 on its way to 1)
// or 3 (1 on its way to 0) until it is saved or reset. An entry in released means that the editor
// has called back to the screen below it.
class Editor : public AvailabilityFixture {
protected:
    // Loads a three-day week whose day 1 has the statuses given (the rest available) and the
    // platform's block, and opens the editor on day 1 over a week screen stand-in.
    EditScheduleController *open(const QMap<int, int> &statuses = {}, int blocked = 0)
    {
        QList<AvailabilityDayPtr> days;
        for (int d = 0; d < 3; ++d) {
            QJsonArray slots;
            for (int slot = 0; slot < 96; ++slot)
                slots.append(QJsonObject{{"slot_timming", timing(slot)},
                                         {"available_status", d == 1 ? statuses.value(slot, 0) : 0}});
            days << std::make_shared<AvailabilityDay>(QJsonObject{
                {"date_time", QDate(2026, 12, 16 + d).toString(Qt::ISODate)}, {"is_day_blocked", d == 1 ? blocked : 0},
                {"slots", slots}});
        }
        Singleton::shared().availabilityData = days;
        nav->pushViewController(new kit::ViewController, false); // the week screen's place
        editor = qobject_cast<EditScheduleController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(EditScheduleController::identifier));
        // The text and the index must name the same day: index 1 in the list above is 16 + 1, the
        // 17th. Both are set before the push brings the screen up.
        editor->selectedDate = QStringLiteral("Thu, 17 Dec 2026");
        editor->availabilityStatus = blocked != 1;
        editor->weekday = 1;
        editor->callback = [this](const QString &text) { released << text; };
        nav->pushViewController(editor, false);
        settle();
        return editor;
    }
    AvailabilityDay &theDay() const { return *Singleton::shared().availabilityData.at(1); }
    // A slot without a status reads as -1, which no test expects, so it fails the comparison
    // instead of passing for available.
    int status(int slot) const { return int(theDay().slots.at(slot)->availabilityStatus.value_or(-1)); }
    // Calls the selection handler directly, so the slot need not be scrolled into view.
    void tap(int slot) { editor->didSelectItem(*editor->availabilityCollectionView, {0, slot}); }
    availbilityCollectionCell *cell(int slot)
    {
        // Brings the slot on screen before its cell is asked for. The cast gives null when there
        // is no such cell.
        editor->availabilityCollectionView->scrollToItem({0, slot}, kit::ItemListView::ScrollPosition::middle);
        return qobject_cast<availbilityCollectionCell *>(editor->availabilityCollectionView->cellForItem({0, slot}));
    }
    // Runs the action and waits for its request and, when given, for what its answer does.
    QJsonObject sendAndWait(const std::function<void()> &action, const std::function<bool()> &answered = {})
    {
        // The count is also the index of the request to come: with two already recorded, the new
        // one is at index 2, which is what the last line returns.
        const auto before = sim.requests(save).size();
        action();
        EXPECT_TRUE(awaitRequest(save, before));
        EXPECT_TRUE(settleReplies());
        // Left out when the caller gives no condition, since an empty std::function converts to
        // false.
        if (answered)
            EXPECT_TRUE(settle(answered));
        return asked(save).value(before);
    }
    // Accepted saves are waited for through this, as the callback comes when the editor closes.
    std::function<bool()> released_() { return [this] { return !released.isEmpty(); }; }
    static std::function<bool()> alerted() { return [] { return kit::AlertController::presentedAlert() != nullptr; }; }
    // The lists travel inside the body as JSON text, so they are parsed before being compared.
    // Text that does not parse gives an empty array.
    static QJsonArray jsonText(const QJsonValue &value) { return QJsonDocument::fromJson(value.toString().toUtf8()).array(); }
    // The bar counts as shown for as long as the editor holds a saveCancelButton.
    bool saveBarShown() const { return editor->saveCancelButton; }
    // Picks the copy grid's cell for the offset from today, as a tap on its check box.
    void pick(int offset)
    {
        // The edited day is offset 1, so the grid starts at offset 2. Offset 5 gives k = 3, the
        // last cell of the first section, and offset 6 gives k = 4, the first cell of the second.
        // Valid offsets are 2 to 8.
        const int k = offset - 2;
        auto *box = qobject_cast<CopyRepeatCell *>(
            editor->copyRepeatView->copyCollectionView->cellForItem({k <= 3 ? 0 : 1, k % 4}));
        ASSERT_TRUE(box);
        editor->checkAction(box->checkbox);
    }

    // Turns null once the editor is deleted after leaving the stack, so tests can ask about it
    // after a close.
    QPointer<EditScheduleController> editor;
    QStringList released;
};

TEST_F(Editor, SlotsToggleAndTheSaveBarFollowsWhatIsPending)
{
    open({{40, 2}, {41, 2}, {42, 2}, {60, 2}, {0, 2}, {95, 2}, {10, 1}});
    struct Look {
        int slot;
        QString image;
        bool top, bottom;
    };
    // Slots 40 to 42 are one busy run: the first has the lock and only a bottom margin, the middle
    // both margins, the last only a top one. Single busy slots have neither, including 0 and 95,
    // which lack a neighbour on one side. An available slot shows the tick and an unavailable one
    // no image.
    for (const Look &l : QList<Look>{{40, "centerLock", false, true}, {41, "", true, true}, {42, "", true, false},
                                     {60, "centerLock", false, false}, {0, "centerLock", false, false},
                                     {95, "centerLock", false, false}, {5, "tick", false, false}, {10, "", false, false}}) {
        availbilityCollectionCell *c = cell(l.slot);
        ASSERT_TRUE(c) << l.slot;
        EXPECT_EQ(c->centerImageName(), l.image) << l.slot;
        EXPECT_EQ(!c->topMarginView->isHidden(), l.top) << l.slot;
        EXPECT_EQ(!c->bottomMarginView->isHidden(), l.bottom) << l.slot;
    }

    // The first tap holds the edit as 4 or 3 and lists the slot as pending. The second restores
    // the old status and takes the slot off the list, and the bar goes when the list is empty.
    tap(5);
    EXPECT_EQ(status(5), 4);
    EXPECT_EQ(cell(5)->centerImageName(), "");
    EXPECT_TRUE(saveBarShown());
    tap(10);
    EXPECT_EQ(status(10), 3);
    EXPECT_EQ(editor->updatedAvailabilityStatusIndex, (QList<int>{5, 10}));
    tap(5);
    tap(10);
    EXPECT_EQ(status(5), 0);
    EXPECT_EQ(status(10), 1);
    EXPECT_TRUE(editor->updatedAvailabilityStatusIndex.isEmpty());
    EXPECT_FALSE(saveBarShown());
    // A busy slot takes no edit, so the tap neither changes its status nor brings up the bar.
    tap(41); // busy
    EXPECT_EQ(status(41), 2);
    EXPECT_FALSE(saveBarShown());
    EXPECT_TRUE(sim.requests(save).isEmpty());
}

TEST_F(Editor, SaveSendsChangesAndCopiesThenCloses)
{
    open({{10, 1}});
    tap(5);
    tap(10);
    const QJsonObject plain = sendAndWait([&] { editor->saveTapped(); }, released_());
    // 2 leaves the day's block as it is and saves slots only; 1 blocks the day and 0 unblocks it.
    EXPECT_EQ(plain.value("is_day_blocked"), 2);
    EXPECT_EQ(plain.value("local_date_time"), "2026-12-17");
    EXPECT_EQ(jsonText(plain.value("copy_to_date_json")), QJsonArray());
    EXPECT_EQ(plain.value("every_week_status"), 0);
    // The held values are not sent as they are: slot 5 goes from 4 to 1 and slot 10 from 3 to 0.
    EXPECT_EQ(jsonText(plain.value("calendar_information_json")),
              (QJsonArray{QJsonObject{{"slot_timming", "01:15-01:30"}, {"available_status", 1}},
                          QJsonObject{{"slot_timming", "02:30-02:45"}, {"available_status", 0}}}));
    EXPECT_EQ(released, QStringList{"Release"});
    EXPECT_NE(nav->topViewController(), editor.data());
    // The accepted edit replaces the held 4 in both fields, so a later reset returns to the saved
    // status and not to the one before it.
    EXPECT_EQ(status(5), 1);
    EXPECT_EQ(theDay().slots[5]->lastAvailabilityStatus, 1);

    // Copy days committed with Forever: their dates and the weekly flag.
    released.clear();
    open();
    tap(7);
    editor->arrowButtonTapped();
    pick(4);
    pick(2);
    // The picks stay in the order of the taps, and the dates below are sent in that order.
    EXPECT_EQ(editor->copyRepeatView->selectedWeekdays, (QList<int>{4, 2}));
    editor->copyRepeatView->foreverAction();
    // Until Done, picks are only in selectedWeekdays. Done copies them to finalSelectedDays, which
    // the save uses, and puts the sheet's description on the bar.
    editor->copyRepeatDoneTapped();
    EXPECT_EQ(editor->copyRepeatView->finalSelectedDays, (QList<int>{4, 2}));
    EXPECT_EQ(editor->arrowBottomView->arrowButton->text(), editor->copyRepeatView->descriptionLabel->text());
    const QJsonObject copied = sendAndWait([&] { editor->saveTapped(); }, released_());
    // Offsets count from the 16th: 16 + 4 is the 20th and 16 + 2 the 18th.
    EXPECT_EQ(jsonText(copied.value("copy_to_date_json")),
              (QJsonArray{QJsonObject{{"local_date_time", "2026-12-20"}}, QJsonObject{{"local_date_time", "2026-12-18"}}}));
    EXPECT_EQ(copied.value("every_week_status"), 1);
}

TEST_F(Editor, SwitchingOffABusyDayAsksFirst)
{
    open({{30, 2}});
    editor->switchAction();
    settleReplies();
    // The switch already shows off while the question is open, so Cancel has to turn it back on.
    EXPECT_FALSE(editor->switchButton->isSelected());
    kit::AlertController *alert = kit::AlertController::presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Hey! You will be made unavailable, but you do have few accepted Task(s) pending!");
    alert->triggerAction("Cancel");
    settleReplies();
    EXPECT_TRUE(editor->switchButton->isSelected());
    EXPECT_TRUE(editor->availabilityStatus);
    EXPECT_TRUE(sim.requests(save).isEmpty());

    editor->switchAction();
    settleReplies();
    // Confirm sends the block itself, with no tap on Save. A day without busy slots waits for Save
    // instead, as the next test shows.
    const QJsonObject block =
        sendAndWait([&] { kit::AlertController::presentedAlert()->triggerAction("Confirm"); }, released_());
    EXPECT_EQ(block.value("is_day_blocked"), 1);
    EXPECT_EQ(jsonText(block.value("copy_to_date_json")), QJsonArray());
    // Blocking makes the free slots unavailable but leaves a busy slot at 2, because its task is
    // still there.
    EXPECT_EQ(status(30), 2);
    EXPECT_EQ(status(31), 1);
    EXPECT_EQ(theDay().lastStatusOfDayBlocked, 1);
    EXPECT_EQ(released, QStringList{"Release"});
}

TEST_F(Editor, ADaySwitchedOffHereWaitsForSaveOrUndo)
{
    open();
    editor->switchAction();
    ASSERT_TRUE(editor->unavailableView);
    // The bottom label belongs to a day switched off here and not yet saved, the top one to a day
    // the platform has blocked.
    EXPECT_TRUE(editor->unavailableView->topLabel->isHidden());
    EXPECT_FALSE(editor->unavailableView->bottomLabel->isHidden());
    EXPECT_TRUE(saveBarShown());
    // isDayBlocked changes at once, while lastStatusOfDayBlocked follows only when the platform
    // has accepted the change.
    EXPECT_EQ(theDay().isDayBlocked, 1);
    EXPECT_EQ(editor->availableStatusLabel->text(), "Unavailable");

    // Three ways back, none of them sends anything.
    for (const std::function<void()> &undo : QList<std::function<void()>>{
             [&] { editor->unavailableMarkTapped(); }, [&] { editor->cancelTapped(); }, [&] { editor->switchAction(); }}) {
        undo();
        settleReplies();
        EXPECT_TRUE(editor->availabilityStatus);
        EXPECT_EQ(theDay().isDayBlocked, 0);
        EXPECT_FALSE(editor->unavailableView);
        EXPECT_FALSE(saveBarShown());
        // Switches the day off again for the next way back. After the last pass it stays off,
        // which is the state the save below needs.
        editor->switchAction();
    }
    EXPECT_TRUE(sim.requests(save).isEmpty());
    const QJsonObject block = sendAndWait([&] { editor->saveTapped(); }, released_());
    EXPECT_EQ(block.value("is_day_blocked"), 1);

    // Offline, the switch says so and changes nothing.
    open();
    kit::Reachability::shared().force(false);
    messages.clear();
    editor->switchAction();
    EXPECT_EQ(messages, QStringList{"Unable to connect with the server. Check your internet connection and try again."});
    EXPECT_TRUE(editor->switchButton->isSelected());
}

TEST_F(Editor, APlatformBlockedDayUnblocksAtOnceAndKeepsItsTasks)
{
    open({{20, 2}, {21, 1}}, 1);
    ASSERT_TRUE(editor->unavailableView);
    EXPECT_FALSE(editor->unavailableView->topLabel->isHidden());
    EXPECT_TRUE(editor->unavailableView->bottomLabel->isHidden());
    // On a day the platform has blocked, tapping the mark does nothing, whereas on a day switched
    // off here it undoes the switch.
    editor->unavailableMarkTapped();
    EXPECT_FALSE(editor->availabilityStatus);
    // Unblocking is sent without Save and the editor stays open. No callback comes, so the wait
    // watches the confirmed block instead.
    const QJsonObject unblock = sendAndWait([&] { editor->switchAction(); }, [&] { return theDay().lastStatusOfDayBlocked == 0; });
    EXPECT_EQ(unblock.value("is_day_blocked"), 0);
    // Unblocking opens slot 21, which was unavailable, and leaves the busy slot 20 alone.
    EXPECT_EQ(status(20), 2);
    EXPECT_EQ(status(21), 0);
    EXPECT_EQ(theDay().lastStatusOfDayBlocked, 0);
    EXPECT_EQ(nav->topViewController(), editor.data());
    EXPECT_TRUE(released.isEmpty());
}

TEST_F(Editor, RepliesThatKeepOrEndTheEditor)
{
    open();
    tap(3);
    // A lost save keeps everything pending.
    sim.setFailure(save, sim::Failure::dropConnection);
    sendAndWait([&] { editor->saveTapped(); });
    EXPECT_FALSE(messages.isEmpty()) << "the agent is told";
    // The slot stays on the pending list, so the same save can be sent again without another tap.
    EXPECT_EQ(editor->updatedAvailabilityStatusIndex, QList<int>{3});
    EXPECT_TRUE(saveBarShown());
    EXPECT_EQ(nav->topViewController(), editor.data());
    sim.setFailure(save, std::nullopt);

    // A 210 taking only the edit right closes the editor and reloads the week.
    reply(save, {{"status", 210}, {"message", "Changed"}, {"data", QJsonObject{{"fleet_calendar__edit_status", 0}}}});
    sendAndWait([&] { editor->saveTapped(); }, alerted());
    kit::AlertController::presentedAlert()->triggerAction("OK");
    settleReplies();
    EXPECT_EQ(released, QStringList{"Release"});
    EXPECT_EQ(Singleton::shared().availabilityEditStatus, 0);
    EXPECT_EQ(nav->viewControllers().size(), 2);

    // One taking the view right leaves the week screen too, without a reload.
    released.clear();
    open();
    tap(3);
    reply(save, {{"status", 210}, {"message", "Changed"}, {"data", QJsonObject{{"fleet_calendar__view_status", 0}}}});
    sendAndWait([&] { editor->saveTapped(); }, alerted());
    kit::AlertController::presentedAlert()->triggerAction("OK");
    settleReplies();
    // The stack was root, week, week, editor: it ends under the second week.
    EXPECT_EQ(nav->viewControllers().size(), 2);
    // The callback asks for a reload, which would be of no use once the week may not be viewed.
    EXPECT_TRUE(released.isEmpty());
    EXPECT_EQ(Singleton::shared().availabilityViewStatus, 0);

    // A short stack stops at its root.
    nav->setViewControllers({nav->viewControllers().first()}, false);
    released.clear();
    open();
    // With the editor as the only screen there is nothing to go back to. Losing the view right
    // normally leaves two screens, and here it has to stop at the root.
    nav->setViewControllers({editor.data()}, false);
    // Called directly, so this case needs neither a request nor an alert.
    editor->applyChangedRights({{"fleet_calendar__view_status", 0}});
    settleReplies();
    EXPECT_EQ(nav->viewControllers(), QList<kit::ViewController *>{editor.data()});

    // 101 ends the session.
    open();
    reply(save, {{"status", 101}, {"message", "Session expired"}});
    tap(3);
    sendAndWait([&] { editor->saveTapped(); }, alerted());
    kit::AlertController::presentedAlert()->triggerAction("OK");
    settleReplies();
    // An emptied week is the sign that the session's data was cleared.
    EXPECT_TRUE(Singleton::shared().availabilityData.isEmpty());
}

// An answer that comes after the agent has left the editor is still handled: the overlay goes, a lost
// request shows its message, an accepted change becomes the day's confirmed state, a withdrawn right
// is taken away and an ended session ends at once.
TEST_F(Editor, AnswersAfterTheEditorClosedAreHandled)
{
    struct Case {
        const char *name;
        QMap<int, int> statuses;
        int blocked;
        std::function<void()> send;
        // No value leaves the simulator's own answer, an empty object stands for a dropped
        // connection, and any other object is sent as the reply.
        std::optional<QJsonObject> answer;
        // Looks at shared state and messages only, because the editor may be deleted by the time
        // it runs.
        std::function<bool()> handled;
    };
    // The lambdas capture by reference and run inside the loop, so they use the editor that the
    // current case has opened.
    const QList<Case> cases{
        {"saved slots", {}, 0, [&] { tap(3); editor->saveTapped(); }, std::nullopt,
         [&] { return status(3) == 1 && theDay().slots[3]->lastAvailabilityStatus == 1; }},
        {"an unblocked day", {{20, 2}, {21, 1}}, 1, [&] { editor->switchAction(); }, std::nullopt,
         [&] { return theDay().isDayBlocked == 0 && theDay().lastStatusOfDayBlocked == 0 && status(21) == 0 && status(20) == 2; }},
        {"a blocked day", {}, 0, [&] { editor->switchAction(); editor->saveTapped(); }, std::nullopt,
         [&] { return theDay().isDayBlocked == 1 && theDay().lastStatusOfDayBlocked == 1 && status(5) == 1; }},
        {"a lost save", {}, 0, [&] { tap(3); editor->saveTapped(); }, QJsonObject(),
         [&] { return !messages.isEmpty() && status(3) == 0; }},
        {"a withdrawn right", {}, 0, [&] { tap(3); editor->saveTapped(); },
         QJsonObject{{"status", 210}, {"message", "Changed"}, {"data", QJsonObject{{"fleet_calendar__edit_status", 0}}}},
         [&] { return Singleton::shared().availabilityEditStatus == 0; }},
        {"an ended session", {}, 0, [&] { tap(3); editor->saveTapped(); },
         QJsonObject{{"status", 101}, {"message", "Session expired"}},
         [] { return Singleton::shared().availabilityData.isEmpty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replies and failures stay set until cleared, so those of the case before are removed
        // first.
        sim.clearReply(save);
        sim.setFailure(save, std::nullopt);
        if (c.answer && c.answer->isEmpty())
            sim.setFailure(save, sim::Failure::dropConnection);
        else if (c.answer)
            reply(save, *c.answer);
        // Set to 1 so that the withdrawn right is seen to go to 0 through its own answer and not
        // through a value left from earlier.
        Singleton::shared().availabilityEditStatus = 1;
        messages.clear();
        open(c.statuses, c.blocked);
        const auto before = sim.requests(save).size();
        c.send();
        // The agent leaves with the request still unanswered. Slot 3 must then end at 1 if the
        // save is accepted and at 0 if it is lost, never at the held 4.
        editor->backAction();
        // Off the stack is left, whenever the deferred delete runs.
        ASSERT_TRUE(settle([&] { return !editor || !nav->viewControllers().contains(editor.data()); }));
        ASSERT_TRUE(awaitRequest(save, before));
        EXPECT_TRUE(settle(c.handled));
        // Moves the clock on and runs what is queued on the main thread, so that work due by then
        // is done before the overlay is checked.
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
        EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    }
}

TEST_F(Editor, ResetAndBackRestoreTheConfirmedDay)
{
    open({{10, 1}});
    tap(5);
    tap(10);
    // Cancel puts back the confirmed statuses: slot 5 goes from 4 to 0 and slot 10 from 3 to 1.
    editor->cancelTapped();
    EXPECT_EQ(status(5), 0);
    EXPECT_EQ(status(10), 1);
    EXPECT_FALSE(saveBarShown());
    tap(6);
    // The day is shared with the rest of the app, so leaving has to take the unsaved edit out of
    // it. The callback still comes, though nothing was sent.
    editor->backAction();
    settleReplies();
    EXPECT_EQ(status(6), 0);
    EXPECT_EQ(released, QStringList{"Release"});
    EXPECT_TRUE(sim.requests(save).isEmpty());
}

TEST_F(Editor, CopySheetSelectionsAndFrequency)
{
    open();
    CopyRepeatView *sheet = editor->copyRepeatView;
    ASSERT_TRUE(sheet);
    editor->arrowButtonTapped();
    // The seven days after the edited day, four then three.
    QStringList shown;
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < (s == 0 ? 4 : 3); ++i)
            shown << qobject_cast<CopyRepeatCell *>(sheet->copyCollectionView->cellForItem({s, i}))->dateLabel->text();
    // The edited day is the 17th, so the grid runs from the 18th to the 24th. pick() relies on
    // this layout of four and three.
    EXPECT_EQ(shown, (QStringList{"Dec 18", "Dec 19", "Dec 20", "Dec 21", "Dec 22", "Dec 23", "Dec 24"}));
    // The frequency cannot be chosen before a day is picked; the first pick selects onlyOnce.
    EXPECT_FALSE(sheet->onlyOnce->isEnabled());
    EXPECT_FALSE(sheet->forever->isSelected() || sheet->onlyOnce->isSelected());
    pick(3);
    EXPECT_TRUE(sheet->onlyOnce->isSelected());
    sheet->sevenDaysAction(); // tapping the selected choice moves it
    EXPECT_TRUE(sheet->forever->isSelected());
    EXPECT_TRUE(sheet->lastStateOfForeverButton);
    // Close drops the picks; reopening shows the committed (none).
    editor->copyRepeatCloseTapped();
    editor->arrowButtonTapped();
    EXPECT_TRUE(sheet->selectedWeekdays.isEmpty());
    pick(5);
    // The choice outlives Close through lastStateOfForeverButton, so the next pick selects forever
    // straight away and not onlyOnce.
    EXPECT_TRUE(sheet->forever->isSelected());
    editor->copyRepeatDoneTapped();
    // A committed copy day is enough to bring up the bar, even with no slot changed.
    EXPECT_TRUE(saveBarShown());
    // Unlike Close, this drops the committed days as well and disables the frequency choice, but
    // the remembered forever stays.
    sheet->clearSelection();
    EXPECT_TRUE(sheet->finalSelectedDays.isEmpty());
    EXPECT_EQ(sheet->descriptionLabel->text(), "");
    EXPECT_EQ(sheet->popupHeightConstraint, 380);
    EXPECT_FALSE(sheet->forever->isEnabled());
    EXPECT_TRUE(sheet->lastStateOfForeverButton);
    // Done with nothing picked restores the bar's title.
    editor->arrowButtonTapped();
    editor->copyRepeatDoneTapped();
    EXPECT_EQ(editor->arrowBottomView->arrowButton->text(), "Repeat this day on");

    kit::Device::setIdiom(kit::Device::Idiom::Pad);
    sheet->updatePopupMargins();
    EXPECT_GT(sheet->popupLeading, 14);
    // The idiom is set for the whole process, so it goes back to Phone here. That also shows that
    // the margin is worked out anew on each call.
    kit::Device::setIdiom(kit::Device::Idiom::Phone);
    sheet->updatePopupMargins();
    EXPECT_EQ(sheet->popupLeading, 14);
}

TEST_F(Editor, TheLegendCollapsesWithTheSlots)
{
    open();
    // Moving the scroll bar from code does not begin a drag, so the start is reported by hand
    // first.
    editor->scrollViewWillBeginDragging(editor->availabilityCollectionView);
    QScrollBar *slots = editor->availabilityCollectionView->verticalScrollBar();
    slots->setValue(40);
    // The legend moves up by as much as the slots have scrolled, and the time column takes the
    // same offset so that its labels stay beside their slots.
    EXPECT_EQ(editor->topConstraint, -40);
    EXPECT_EQ(editor->timeCollectionView->verticalScrollBar()->value(), 40);
    // The shift stops at -75 however far the slots go. On the way back it follows the offset
    // again, so 30 gives -30.
    slots->setValue(200);
    EXPECT_EQ(editor->topConstraint, -75);
    slots->setValue(30);
    EXPECT_EQ(editor->topConstraint, -30);
    slots->setValue(0);
    EXPECT_EQ(editor->topConstraint, 0);
}

} // namespace
} // namespace drovel::test
