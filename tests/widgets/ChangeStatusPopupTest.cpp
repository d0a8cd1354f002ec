// The change-status pop-up: its lists, heights, the Submit button and what it reports.
#include "widgets/AddAnotherReasonCell.h"
#include "widgets/ChangeStatusViewController.h"
#include "state/JobStatus.h"
#include "widgets/StatusListTableViewCell.h"
#include "state/StatusViewClear.h"

#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Writes each callback down as one string in calls, so a test can check which callbacks came, in
// what order and with which arguments, in a single list comparison. The prefix tells plain reasons
// from slider reasons.
class Presenter : public StatusViewClear {
public:
    void clearStatusView() override { calls << "clear"; }
    void didSelectJobStatus(qint64 status, const QString &prompt) override
    {
        calls << QStringLiteral("status %1 %2").arg(status).arg(prompt);
    }
    void didSubmitReason(qint64 status, const QString &reason) override
    {
        calls << QStringLiteral("reason %1 %2").arg(status).arg(reason);
    }
    void didSubmitSliderReason(qint64 status, const QString &reason) override
    {
        calls << QStringLiteral("slider reason %1 %2").arg(status).arg(reason);
    }
    void didCancelSliderReason(qint64 status) override { calls << QStringLiteral("slider cancel %1").arg(status); }
    QStringList calls;
};

// Members are destroyed in reverse order: owned goes first, then host, then presenter. The pop-up
// holds a pointer to presenter and sits inside the host's view, so it has to go before both; keep
// this declaration order.
class ChangeStatusPopup : public testing::Test {
protected:
    // Made from the storyboard and set up as the detail screen does, before its view loads.
    ChangeStatusViewController *reasons(const QStringList &list, bool fromSlider = false)
    {
        auto *popup = make();
        popup->statusType = {StatusType::reasonType};
        popup->headingLabelText = QStringLiteral("Reason");
        // This number comes back in the presenter's strings, as in "reason 3 Gate locked".
        popup->selectedJobStatus = 3;
        popup->cancelReasons = list;
        popup->cancelReasons << QStringLiteral("Other");
        popup->isFromSlider = fromSlider;
        show(popup);
        return popup;
    }

    // Leaves statusType alone, so the status list test runs with whatever the pop-up starts with,
    // while reasons() switches it to reasons.
    ChangeStatusViewController *make()
    {
        auto *vc = kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("ChangeStatusViewController"));
        auto *popup = qobject_cast<ChangeStatusViewController *>(vc);
        EXPECT_TRUE(popup);
        popup->statusViewClear = &presenter;
        popup->showSubmitCancelButton = true;
        // The fixture owns one pop-up at a time. A pointer from an earlier make() or reasons()
        // call dangles from here on.
        owned.reset(popup);
        return popup;
    }

    // Puts the pop-up over the whole root view of a fresh screen, then drains the main queue so
    // that work posted while loading is done before a test reads heights.
    void show(ChangeStatusViewController *popup)
    {
        host.setRootViewController(new kit::ViewController);
        host.makeKeyAndVisible();
        QWidget *view = popup->view();
        view->setParent(host.rootViewController()->view());
        view->setGeometry(host.rootViewController()->view()->rect());
        // Has to follow setParent(), because Qt hides a widget when its parent changes.
        view->show();
        kit::Dispatch::drainMain();
    }

    // Rows count from 0. Draining after the tap lets posted work finish before the caller's next
    // check.
    void tapRow(ChangeStatusViewController *popup, int section, int row)
    {
        popup->statusListTableView->tapItem({section, row});
        kit::Dispatch::drainMain();
    }

    Presenter presenter;
    kit::Window host;
    std::unique_ptr<ChangeStatusViewController> owned;
};

} // namespace

TEST_F(ChangeStatusPopup, StatusCodesHaveCasesButFiveAndOutsiders)
{
    EXPECT_FALSE(jobStatusFromRawValue(5));
    EXPECT_FALSE(jobStatusFromRawValue(15));
    EXPECT_FALSE(jobStatusFromRawValue(-1));
    EXPECT_EQ(jobStatusFromRawValue(4), JobStatus::inprogress);
    // The text shown is not the enumerator's name: inprogress reads "Arrived" and accepted reads
    // "Acknowledged".
    EXPECT_EQ(displayText(JobStatus::inprogress), QStringLiteral("Arrived"));
    EXPECT_EQ(displayText(JobStatus::accepted), QStringLiteral("Acknowledged"));
    EXPECT_EQ(displayText(JobStatus::pickupAndDelivery), QStringLiteral("Pickup and Delivery"));
}

TEST_F(ChangeStatusPopup, TheStatusListOffersNineStatusesAndSubmitsTheChosenOne)
{
    auto *popup = make();
    popup->selectedStatus = JobStatus::started;
    show(popup);
    QStringList shown;
    for (const auto &row : popup->statuses)
        shown << displayText(std::get<JobStatus>(row));
    EXPECT_EQ(shown, (QStringList{"Unassigned", "Assigned", "Acknowledged", "Started", "Arrived", "Successful",
                                  "Failed", "Declined", "Cancel"}));
    EXPECT_EQ(popup->statusListTableViewHeight, 9 * 35);
    // Counting from 0, row 6 is "Failed". It is reported as status 3, so a row's position is not
    // its status number.
    tapRow(popup, 0, 6);
    popup->submitButtonAction();
    // The view is cleared before the choice is reported, and the presenter gets a prompt along
    // with the status.
    EXPECT_EQ(presenter.calls, (QStringList{"clear", "status 3 Add a reason"}));
}

TEST_F(ChangeStatusPopup, ReasonHeightsGrowWithOtherAndLongReasons)
{
    auto *popup = reasons({"Closed", "No one home", "Wrong address"});
    EXPECT_EQ(popup->statusListTableViewHeight, 4 * 35);
    tapRow(popup, 0, 3); // Other
    // Four rows of 35 make 140, and choosing "Other" adds 70 for a total of 210. The next check
    // shows statusType growing to two entries; tapping a listed reason undoes both.
    EXPECT_EQ(popup->statusListTableViewHeight, 4 * 35 + 70);
    EXPECT_EQ(popup->statusType.size(), 2);
    tapRow(popup, 0, 1);
    EXPECT_EQ(popup->statusListTableViewHeight, 4 * 35);
    EXPECT_EQ(popup->statusType.size(), 1);

    const QString longReason = QStringLiteral("The customer asked for the parcel to be left with a neighbour");
    // One and a half times the normal 35, since this text is too long for a plain row.
    EXPECT_EQ(popup->reasonRowHeight(longReason), 52.5);
    EXPECT_EQ(popup->reasonRowHeight(QStringLiteral("Closed")), 35);

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("Reason %1").arg(i);
    auto *many = reasons(ten);
    // Eleven rows of 35 would need 385, but the table stops at 315, the height of nine rows.
    // Choosing "Other" does not add its 70 here.
    EXPECT_EQ(many->statusListTableViewHeight, 315);
    tapRow(many, 0, 10);
    EXPECT_EQ(many->statusListTableViewHeight, 315) << "a long list keeps its height";
}

TEST_F(ChangeStatusPopup, SubmitWaitsForANonBlankReason)
{
    auto *popup = reasons({"Closed", "Wrong address"});
    EXPECT_FALSE(popup->isSubmitEnabled());
    tapRow(popup, 0, 2); // Other
    EXPECT_FALSE(popup->isSubmitEnabled());
    // Spaces and tabs alone do not count as a reason, so Submit stays off.
    popup->updateReason(QStringLiteral("  \t "));
    EXPECT_FALSE(popup->isSubmitEnabled());
    popup->updateReason(QStringLiteral("Gate locked"));
    EXPECT_TRUE(popup->isSubmitEnabled());
    // A listed reason replaces selectedReason, but the typed text is kept apart from it, which is
    // what the second tap on "Other" relies on.
    tapRow(popup, 0, 0);
    EXPECT_EQ(popup->selectedReason, QStringLiteral("Closed"));
    tapRow(popup, 0, 2);
    EXPECT_EQ(popup->selectedReason, QStringLiteral("Gate locked")) << "going back to Other restores the text";
    popup->submitButtonAction();
    EXPECT_EQ(presenter.calls, (QStringList{"clear", "reason 3 Gate locked"}));
}

TEST_F(ChangeStatusPopup, CancelTellsTheSliderOnly)
{
    reasons({"Closed"}, true)->cancelAction();
    EXPECT_EQ(presenter.calls, (QStringList{"clear", "slider cancel 3"}));
    // The presenter outlives each pop-up in this test, so its record is emptied before the next
    // one is made.
    presenter.calls.clear();
    reasons({"Closed"}, false)->cancelAction();
    // Without the slider, cancelling only clears the view; no cancel callback follows.
    EXPECT_EQ(presenter.calls, QStringList{"clear"});
    presenter.calls.clear();
    auto *slider = reasons({"Closed"}, true);
    tapRow(slider, 0, 0);
    slider->submitButtonAction();
    EXPECT_EQ(presenter.calls, (QStringList{"clear", "slider reason 3 Closed"}));
}

TEST_F(ChangeStatusPopup, Screenshot)
{
    auto *popup = reasons({"Shop closed", "Customer not at home", "Wrong address given by the customer"});
    tapRow(popup, 0, 3);
    popup->updateReason(QStringLiteral("Gate locked, no answer on the phone"));
    // The reload and the drain come before the grab, so the picture shows the table as it stands
    // after the typed reason was set.
    popup->statusListTableView->reloadData();
    kit::Dispatch::drainMain();
    const QImage shot = kit::Screenshot::grab(&host);
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : testHome();
    EXPECT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/change_status_popup.png")));
}

} // namespace drovel::test
