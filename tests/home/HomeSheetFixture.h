#pragma once
#include "home/HomeBaseController.h"
#include "lists/NewTasksController.h"
#include "model/TasksAssignedToDate.h"
#include "state/TaskDetailScreen.h"
#include "state/TaxiRideScreen.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

namespace drovel::test {

// What the recorder screens below were asked, in order.
QStringList &screenCalls();

// The later task detail screen, as the home reaches it.
class DetailRecorder : public kit::ViewController, public TaskDetailScreen {
public:
    void showTaskControls() override { screenCalls() << "controls"; }
    void dismissDetail() override
    {
        screenCalls() << "dismiss";
        dismiss(false);
    }
    void rebuildDetailTable() override { screenCalls() << "rebuild"; }
    void endEditing() override { screenCalls() << "endEditing"; }
    void checkAutoArrival() override { screenCalls() << "arrival"; }
    void setNavigationBarAlpha(double) override { screenCalls() << "barShown"; }
};

// The later ride screen.
class RideRecorder : public kit::ViewController, public TaxiRideScreen {
public:
    void handleTaskUpdate() override { screenCalls() << "rideUpdate"; }
    void advanceRide(bool needsCode) override { screenCalls() << (needsCode ? "rideCode" : "rideSlide"); }
};

// The offers pop-up without its own request.
class OffersRecorder : public NewTasksController {
public:
    void getNewTasksList() override { screenCalls() << "offersFetch"; }
};

// Today's home in a navigation controller in the key window, its outlets made here (a phone of
// 375 x 812: the sheet collapses at 500, a drag of 150 (0.4 x width) collapses it), a signed-in agent,
// and the recorder screens registered under the later screens' identifiers.
class HomeSheetFixture : public testing::Test {
public:
    using Groups = HomeTasksView::Groups;
    static constexpr double collapsed = 500;

    void SetUp() override;
    void TearDown() override;

    static TaskPtr task(qint64 jobId, int jobType = 1, int status = 7, const QJsonObject &extra = {});
    // Runs queued work and moves the manual clock on.
    static void settle(double seconds = 1.0);
    // A finger pressed on the sheet, moved dy points down (negative: up) in steps, and lifted.
    void drag(double dy);
    // The sheet's vertical offset.
    double sheetOffset() const;
    void showList(const Groups &groups);

    kit::Window window;
    HomeBaseController *home = nullptr;
    kit::NavigationController *nav = nullptr;
};

} // namespace drovel::test
