/*
 * Checks the rows of the task detail without opening its screen: cells are built bare, filled by
 * hand and read back, and the description cell finds its task in the shared Singleton while it
 * reports taps through its delegate.
 */
#include "detail/JobDescriptionCell.h"
#include "detail/JobDescriptionDelegate.h"
#include "widgets/JobDetailCell.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"
#include "widgets/UserDetailCell.h"
#include "widgets/CopyableLabel.h"

#include "kit/ui/View.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <gtest/gtest.h>

namespace drovel {
namespace {

TEST(DetailRows, FreshRowsShowNoMarkersUntilTheirFillerTurnsThemOn)
{
    UserDetailCell contact;
    // The cast gives the braced list one element type; with the label's own pointer type the
    // deduction would fail.
    for (QWidget *marker : {static_cast<QWidget *>(contact.unreadCount), contact.dot, contact.topPattern, contact.bottomPattern})
        EXPECT_TRUE(marker->isHidden());
    EXPECT_EQ(contact.unreadCount->width(), contact.unreadCount->height()) << "a circle";
    EXPECT_EQ(kit::View::cornerRadius(contact.dot), 5);
    EXPECT_EQ(UserDetailCell::trailingConstraintWithBothButtons, 55);
    EXPECT_EQ(UserDetailCell::trailingConstraintWithSingleButton, 10);
    EXPECT_EQ(UserDetailCell::trailingConstraintWithVideoButton, 66);
    EXPECT_EQ(UserDetailCell::trailingConstraintWithoutVideoButton, 15);

    JobDetailCell time;
    EXPECT_TRUE(qobject_cast<CopyableLabel *>(time.detailLabel)) << "the text can be copied";
    EXPECT_EQ(kit::View::backgroundColor(time.line)->alpha(), 13);
}

struct Taps : JobDescriptionDelegate {
    QList<int> taps;
    void didTapReferenceImage(int index) override { taps << index; }
};

TEST(DetailRows, TheDescriptionShowsTheOpenTasksReferenceImages)
{
    auto task = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 3}}, std::nullopt);
    // The cell and the test share this one task object, so the images added to it below reach the
    // cell without a new selection.
    Singleton::shared().selectedTaskDetails = task;
    JobDescriptionCell cell;
    Taps owner;
    cell.delegate = &owner;
    cell.resize(375, 100);
    cell.setPlainText("Ring twice");
    EXPECT_TRUE(cell.imageCollectionView->isHidden());
    EXPECT_EQ(cell.bottomConstraint, 20);

    // The ftp address counts as well: three entries make three items, and the bottom constraint
    // grows from 20 to 70 once images are shown.
    task->referenceImageArray = QJsonArray{"http://127.0.0.1:1/a.jpg", "http://127.0.0.1:1/b.jpg", "ftp://127.0.0.1/c.jpg"};
    cell.setShowsImages(true);
    cell.show();
    EXPECT_EQ(cell.bottomConstraint, 70);
    EXPECT_EQ(cell.imageCollectionView->numberOfItems(0), 3);
    cell.didSelectItem(*cell.imageCollectionView, {0, 2});
    EXPECT_EQ(owner.taps, QList<int>{2}) << "the third image opens the preview at 2";
    // The singleton outlives the test, so the selection is emptied for the next one.
    Singleton::shared().selectedTaskDetails.reset();
}

} // namespace
} // namespace drovel
