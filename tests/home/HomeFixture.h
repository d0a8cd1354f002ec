#pragma once
#include "PlatformSim.h"
#include "SimDayGenerator.h"

#include "home/HomeTasksCore.h"
#include "home/HomeTasksView.h"
#include "model/TasksAssignedToDate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace drovel::test {

// The home screen as the core sees it: every call written down.
class RecordingView : public HomeTasksView {
public:
    QStringList calls;
    QList<Groups> shownLists;
    QStringList alerts;      // sync-failed and session alerts
    int banners = 0;
    TopScreen top = TopScreen::other;
    bool offersOpen = false;
    Groups offers;

    int count(const QString &call) const { return int(calls.count(call)); }

    void prepareListForLoading(bool, bool) override { calls << "prepare"; }
    void setListScrollEnabled(bool on) override { calls << (on ? "scrollOn" : "scrollOff"); }
    void endRefreshing() override { calls << "endRefreshing"; }
    void hideActivityIndicator() override { calls << "hideIndicator"; }
    void stopLoadingShimmer() override { calls << "stopShimmer"; }
    void removePagingFooter() override { calls << "removeFooter"; }
    void showFilteredList(const Groups &filtered) override { shownLists << filtered; }
    void showListState(bool hasTasks) override { calls << (hasTasks ? "listState" : "emptyState"); }
    void showTutorialIfNeeded() override { calls << "tutorial"; }
    void showNoInternetBanner() override { ++banners; }
    void showSyncFailedAlert(const QString &, const QString &message) override { alerts << "sync: " + message; }
    void showAlertMessage(const QString &message) override { alerts << "alert: " + message; }
    TopScreen topScreen() const override { return top; }
    void closeTaskDetail(qint64 jobId) override { calls << QStringLiteral("closeDetail %1").arg(jobId); }
    void checkDetailAutoArrival(const TaskPtr &) override { calls << "detailArrival"; }
    void advanceTaxiRide(const TaskPtr &, bool needsCode) override { calls << (needsCode ? "rideCode" : "rideSlide"); }
    bool isOffersPopupOpen() const override { return offersOpen; }
    void setOffersPopupTasks(const Groups &o) override { offers = o; calls << "offersShown"; }
    void closeOffersPopup() override { offersOpen = false; calls << "offersClosed"; }
    void update(ViewUpdate) override { calls << "update"; }
};

// A status change sent through the home screen's seam.
struct SentStatus {
    qint64 jobId;
    qint64 status;
    bool operator==(const SentStatus &o) const { return jobId == o.jobId && status == o.status; }
};

// A signed-in agent (fleet 77, user 300, pages of 10) with the stand-in on loopback serving the day
// the test sets, the status seam and the message banner recorded.
class HomeFixture : public testing::Test {
public:
    using Groups = HomeTasksView::Groups;

    void SetUp() override;
    void TearDown() override;

    // A task object: job id, job type, status and pickup time, plus any extra keys.
    static QJsonObject taskJson(qint64 jobId, int jobType = 1, int status = 7,
                                const QString &pickup = QStringLiteral("2026-03-02 09:00:00"),
                                const QJsonObject &extra = {});
    static TaskPtr task(qint64 jobId, int jobType = 1, int status = 7, const QJsonObject &extra = {});
    // Groups of single tasks with consecutive job ids from first.
    static QJsonArray singles(qint64 first, int count);
    static QList<qint64> jobIds(const QList<QList<TaskPtr>> &groups);

protected:
    // Serves this day for every date.
    void serve(const sim::GeneratedDay &day);
    // Runs a full load of the day and waits until its reply is applied.
    void loadAndWait(const QString &day);
    // Waits for the next reply to be applied (its queued finish and its cache write included).
    bool waitForReply();
    bool waitForRequests(int count);
    QList<sim::RecordedRequest> dayRequests() const;
    // Job ids of the cached copies of the day, in store order, with their sync flags.
    QList<QPair<qint64, qint64>> cached(const QString &day) const;

    sim::PlatformSim sim;
    RecordingView view;
    std::unique_ptr<HomeTasksCore> core;
    QList<SentStatus> sent;
    QStringList messages;
    QString today;
};

} // namespace drovel::test
