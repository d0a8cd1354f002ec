#include "detail/JobDetailCell.h"
#include "detail/UserDetailCell.h"
#include "widgets/CopyableLabel.h"

#include "kit/ui/View.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace drovel {
namespace {

TEST(DetailRows, FreshRowsShowNoMarkersUntilTheirFillerTurnsThemOn)
{
    UserDetailCell contact;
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

} // namespace
} // namespace drovel
