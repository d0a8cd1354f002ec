// The overlay that the detail's own work raises (no request of its own: a picture or signature
// written and then sent, the caption screen, the exported PDF's copy, a page of the invoice screen)
// comes down once that work has ended, whether it finished, failed, or lost its screen on the way.
#include "DetailScreenFixture.h"

#include "detail/FieldUploads.h"
#include "detail/InvoiceController.h"
#include "model/AppOptionalFields.h"
#include "model/CustomFields.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "support/TestEnvironment.h"
#include "util/DefaultsKeys.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Storyboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

namespace drovel::test {
namespace {

enum class End { finishes, fails, closes };

const char *named(End end)
{
    switch (end) {
    case End::finishes:
        return "finishes";
    case End::fails:
        return "fails";
    case End::closes:
        return "its screen closes";
    }
    return "";
}

class OverlayRoads : public StoredTasksFixture {
protected:
    void TearDown() override
    {
        StoredTasksFixture::TearDown();
        QFile::remove(pdf());
        QDir(pdf()).removeRecursively();
    }

    static QString pdf() { return Singleton::agentFilePath(QStringLiteral("990001.pdf")); }

    // Whatever the screen presented goes with it, at once.
    void closeAll()
    {
        home->dismiss(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every answer, worker, sync pass and late step has run, and a late show with them.
    void settleAll()
    {
        settleReplies();
        settleBackgroundWork();
        settle([] { return !OfflineDataModel::isSyncRunning(); });
        settleReplies();
        kit::Clock::advance(1);
        settle();
        kit::Clock::advance(ActivityIndicator::showDelay * 2);
        kit::Dispatch::drainMain();
    }
};

TEST_F(OverlayRoads, TheOverlayOfTheDetailsOwnWorkComesDownHoweverTheWorkEnds)
{
    struct Road {
        const char *name;
        std::function<void(DetailController &, End)> run;
    };
    const Road roads[] = {
        // Signed, then sent after the sync pass: the answer's request holds the overlay on.
        {"the task's signature",
         [this](DetailController &screen, End end) {
             if (end == End::fails)
                 sim.setFailure(QStringLiteral("add_task_details"), sim::Failure::dropConnection);
             screen.signatureSaved(QStringLiteral("990001_sign.png"), photo(), ImageType::signatureImage, -1);
             if (end == End::closes)
                 closeAll();
         }},
        // Signed without a network: kept for the next sync, or not at all where nothing may wait.
        {"the task's signature kept offline",
         [this](DetailController &screen, End end) {
             kit::Reachability::shared().force(false);
             if (end == End::fails)
                 kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
             screen.signatureSaved(QStringLiteral("990001_sign.png"), photo(), ImageType::signatureImage, -1);
             if (end == End::closes)
                 closeAll();
         }},
        {"the task's picture",
         [this](DetailController &screen, End end) {
             if (end == End::fails)
                 sim.setFailure(QStringLiteral("add_task_details"), sim::Failure::dropConnection);
             screen.saveImageWithCaption(QStringLiteral("Porch"), photo(), 2000);
             if (end == End::closes)
                 closeAll();
         }},
        {"a field's photo",
         [this](DetailController &screen, End end) {
             if (end == End::fails)
                 sim.setFailure(QStringLiteral("update_custom_fields"), sim::Failure::dropConnection);
             const int index = fieldIndex(*Singleton::shared().selectedTaskDetails, QStringLiteral("Shelf_Photos"));
             screen.saveImageWithCaption(QStringLiteral("Shelf"), photo(), index);
             if (end == End::closes)
                 closeAll();
         }},
        // Picked, then captioned: sent, dropped, or left with the detail.
        {"the caption screen",
         [this](DetailController &screen, End end) {
             Singleton::shared().selectedTaskDetails->captionOptionalField =
                 std::make_shared<AppOptionalFields>(QJsonObject{{"value", 1}});
             screen.onImagePicked(GetImageFromPicker::Success{photo(), 2000}, ImageType::image);
             ASSERT_TRUE(settle([&] { return screen.imageCaptionViewController; }));
             ImageCaptionViewController &caption = *screen.imageCaptionViewController;
             if (end == End::finishes)
                 caption.doneButtonAction();
             else if (end == End::fails)
                 caption.backAction();
             else
                 closeAll();
         }},
        // Downloaded, then copied on a worker under the overlay.
        {"the exported PDF",
         [this](DetailController &screen, End end) {
             if (end == End::fails)
                 ASSERT_TRUE(QDir().mkpath(pdf())); // no file can be written there
             screen.exportTaskPDF();
             if (end == End::closes) {
                 ASSERT_TRUE(settle([&] { return !sim.requests(QStringLiteral("files/task-990001.pdf")).isEmpty(); }));
                 closeAll();
             }
         }},
        // Signed while older work waits, and the pass before it interrupted: the agent is asked to
        // try again or go on offline, with nothing in progress while the question waits.
        {"the task's signature after an interrupted pass",
         [this](DetailController &screen, End end) {
             DatabaseManager::shared().updateTask(990001, *Singleton::shared().selectedTaskDetails, 0);
             sim.setFailure(QStringLiteral("update_offline_data"), sim::Failure::dropConnection);
             screen.signatureSaved(QStringLiteral("990001_sign.png"), photo(), ImageType::signatureImage, -1);
             if (end == End::closes)
                 closeAll();
         }},
        // A page fetched without the platform's request door.
        {"the invoice page",
         [this](DetailController &, End end) {
             const QString path = QStringLiteral("pages/invoice");
             sim.setReply(path, sim::SimReply{200, "<h2>Invoice</h2>", "text/html"});
             if (end == End::fails)
                 sim.setFailure(path, sim::Failure::dropConnection);
             auto *page = qobject_cast<InvoiceController *>(
                 kit::Storyboard(QStringLiteral("Home")).instantiateViewController(InvoiceController::identifier));
             ASSERT_TRUE(page);
             page->setProperty("webUrl", QUrl(sim.baseUrl() + path));
             closeAll();
             home->present(page, false);
             if (end == End::closes)
                 closeAll();
         }},
    };
    for (const Road &road : roads) {
        for (const End end : {End::finishes, End::fails, End::closes}) {
            SCOPED_TRACE(std::string(road.name) + ", " + named(end));
            const TaskPtr task = showcase(4);
            DatabaseManager::shared().saveTask(*task, 990001, NetworkingHelper::shared().currentDate.value_or(QString()), 1);
            DetailController *screen = open(task);
            ASSERT_TRUE(screen);
            road.run(*screen, end);
            settleAll();
            EXPECT_TRUE(settle([] { return !ActivityIndicator::shared().isShowing(); })) << "the overlay is left up";

            closeAll();
            settleAll();
            sim.setFailure(QStringLiteral("add_task_details"), std::nullopt);
            sim.setFailure(QStringLiteral("update_custom_fields"), std::nullopt);
            sim.setFailure(QStringLiteral("pages/invoice"), std::nullopt);
            sim.setFailure(QStringLiteral("update_offline_data"), std::nullopt);
            kit::Reachability::shared().force(true);
            kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
            QDir(pdf()).removeRecursively();
            QFile::remove(pdf());
            DatabaseManager::shared().deleteAllPendingImages();
        }
    }
}

} // namespace
} // namespace drovel::test
