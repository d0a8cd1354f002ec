// The attachment cells report to the screen that shows them; a screen that has gone first is
// noticed, and the cells call nothing on it.
#include "AttachmentFixture.h"

#include "attachments/AudioTableViewCell.h"
#include "attachments/ImageTableCell.h"
#include "attachments/RecordingCollectionCell.h"
#include "attachments/SaveAudioDelegate.h"
#include "attachments/SavedAudioTableViewCell.h"

#include <QObject>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// A screen owning the cells: every report counts.
struct OwnerScreen : QObject, ImageTableDelegate, SaveAudioDelegate, RecordingCollectionCellDelegate {
    // The counter lives outside the screen, so it can still be read after the screen is deleted.
    explicit OwnerScreen(int &count) : calls(count) {}
    int &calls;
    void showItem(ImageType, int, int) override { ++calls; }
    void deleteTaskImage(int) override { ++calls; }
    void deleteItem(int, int, ImageType) override { ++calls; }
    void expiryDateTapped(int) override { ++calls; }
    void audioRecordingDiscarded(int) override { ++calls; }
    void audioRecordingSaved(const QUrl &, int) override { ++calls; }
    void removeRecording(int) override { ++calls; }
};

// Puts four cells through one sequence: attach an owner, act, delete the owner, act again. The
// count has to be 1 after the first act and still 1 after the second.
TEST(CellOwners, AnOwnerThatHasGoneIsNotCalled)
{
    // One field is enough: the saved note and the recorder are both pointed at section 0, its
    // index.
    selectTask(990001, 4, {std::make_shared<CustomFields>(QJsonObject{{"label", "Voice_Memo"}, {"data_type", "Audio"}})});
    ImageTableCell strip;
    SavedAudioTableViewCell saved;
    AudioTableViewCell recorder;
    RecordingCollectionCell item;
    struct Case {
        const char *name;
        std::function<void(OwnerScreen *)> attach;
        std::function<bool()> holdsOwner;
        std::function<void()> act;
    };
    // The lambdas hide that the cells use different delegate types and action names. They capture
    // the cells by reference, so the cells are declared before this table and outlive it.
    const Case cases[] = {
        {"image strip", [&](OwnerScreen *o) { strip.delegate = o; }, [&] { return bool(strip.delegate); },
         [&] { strip.deleteOptionalImage(0); }},
        {"saved voice note",
         [&](OwnerScreen *o) {
             saved.delegate = o;
             saved.sectionNo = 0;
         },
         [&] { return bool(saved.delegate); }, [&] { saved.deleteAction(); }},
        {"recorder",
         [&](OwnerScreen *o) {
             recorder.saveAudioDelegate = o;
             recorder.sectionIndex = 0;
         },
         [&] { return bool(recorder.saveAudioDelegate); }, [&] { recorder.discardRecording(); }},
        {"strip item", [&](OwnerScreen *o) { item.delegate = o; }, [&] { return bool(item.delegate); },
         [&] { item.removeAction(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so the count starts at 0 for each cell.
        int calls = 0;
        // Allocated by hand because the screen has to go in the middle of a case, while the cell
        // lives on.
        auto *owner = new OwnerScreen(calls);
        c.attach(owner);
        c.act();
        EXPECT_EQ(calls, 1) << "the owner hears the cell while it is there";
        delete owner;
        // This has to stop the test rather than just record a failure: a cell that still held the
        // deleted screen would call through a dangling pointer in the next act.
        ASSERT_FALSE(c.holdsOwner()) << "the cell still holds the screen that went";
        c.act();
        EXPECT_EQ(calls, 1);
    }
}

} // namespace
} // namespace drovel::test
