// The detail and its code pop-up closing before their answers: the drawing goes with them, but the
// overlay comes down and a fetched document stays the task's.
#include "DetailScreenFixture.h"
#include "SimServices.h"
#include "SimTaskBoard.h"

#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "detail/TaskOTPController.h"
#include "model/CustomFields.h"
#include "state/Singleton.h"
#include "support/HeldReply.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TableView.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

namespace drovel::test {
namespace {

// Closes a screen while something it started is still pending, then lets the pending work finish
// and checks what remains. The tests share the opener, the overlay check and the order start,
// dismiss, answer, settle.
class DetailGone : public DetailScreenFixture {
protected:
    // Keeps what the code pop-up reports to whoever opened it, so a test can show that nothing was
    // reported.
    struct Opener : TaskOTPControllerDelegate {
        QStringList told;
        void otpVerified() override { told << QStringLiteral("verified"); }
        void otpCancelled() override { told << QStringLiteral("cancelled"); }
    };

    // The answers have run, and any late show of the overlay with them.
    static void settleAll()
    {
        EXPECT_TRUE(settleBackgroundWork());
        settle();
        // Moving the clock on makes delayed work due, and the settle after it runs that work; a
        // delayed show of the overlay would otherwise go unnoticed.
        kit::Clock::advance(1);
        settle();
    }
    // Lists the files with the download prefix in the temporary folder, where a fetch that was not
    // cleaned up would show.
    static QStringList downloads()
    {
        return QDir(kit::Paths::tmp()).entryList({QStringLiteral("download-*")}, QDir::Files);
    }

    Opener opener;
};

TEST_F(DetailGone, ADocumentFetchedAfterTheDetailHasGoneIsKeptByTheTask)
{
    const TaskPtr task = showcase(4);
    DetailController *screen = open(task);
    ASSERT_TRUE(screen);
    const int index = fieldIndex(*task, "Delivery_Note");
    CustomFields &field = *task->customFieldArray->at(index);
    sim.services().storeObject("bucket/990001/report.txt", {"Delivered at 9", "text/plain", {}, {}});
    field.addedDocumentArray = {sim.baseUrl() + "s3/bucket/990001/report.txt"};
    field.addedLocalDocumentArray = {QString()};
    // The name is built from the job, the field's index and the item's position, so field 3 would
    // give 990001_3_0.txt.
    const QString copy = Singleton::agentFilePath(QStringLiteral("990001_%1_0.txt").arg(index));
    // A copy left by an earlier run would make the existence check at the end pass by itself.
    QFile::remove(copy);
    screen->model->setUpSections();
    kit::TableView &table = *screen->jobDetailsView->detailsTable;
    table.reloadData();
    const kit::IndexPath row{screen->model->countBeforeCustomFields.value_or(0) + index, 0};
    // The row has to be on screen for the table to have a cell for it, which the next assertion
    // relies on.
    table.scrollToRow(row, kit::TableView::ScrollPosition::top);
    ASSERT_TRUE(table.cellForRow(row));
    // The strip fetches its copy on its own; without it the detail fetches the document again.
    ASSERT_TRUE(settleReplies());
    QFile::remove(copy);
    field.addedLocalDocumentArray = {QString()};

    // The preview starts the fetch, its reply is held back, and the detail is dismissed before the
    // reply is let through.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "s3/bucket/990001/report.txt", [&] { screen->showImagesPreview(0, index, ImageType::document); },
        [&] { home->dismiss(false); }, screen));
    sim.answerHeldAsRoutes();
    settleAll();
    EXPECT_TRUE(QFile::exists(copy));
    // The task's field, not the closed screen, must now point to the copy, written as a file URL.
    EXPECT_EQ(field.addedLocalDocumentArray.value(0), QUrl::fromLocalFile(copy).toString());
    EXPECT_EQ(downloads(), QStringList()) << "the download is left on disk";
    QFile::remove(copy);
}

TEST_F(DetailGone, APictureWaitingForItsCaptionScreenTakesTheOverlayDownOnceTheDetailHasGone)
{
    const TaskPtr task = showcase(4);
    DetailController *screen = open(task);
    ASSERT_TRUE(screen);
    // Turns null when the controller is destroyed, which proves below that the screen is really
    // gone and not merely dismissed.
    QPointer<DetailController> alive(screen);
    // Switches the caption rule on, so that the picked picture has a caption screen to wait for.
    task->captionOptionalField = std::make_shared<AppOptionalFields>(QJsonObject{{"value", 1}});
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    screen->onImagePicked(GetImageFromPicker::Success{image, 2000}, ImageType::image);
    home->dismiss(false);
    // Qt carries out deleteLater when the event loop handles it; delivering those events here
    // destroys the controller before the waiting work is settled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive);
    settleAll();
    EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
}

// The pop-up only checks the code: the platform's acceptance leaves nothing on the task, and the
// status change it leads to is the opener's, so only the overlay settles.
TEST_F(DetailGone, ACodeAnsweredAfterThePopUpHasGoneTakesTheOverlayDown)
{
    // The board expects 4821, so the first code is accepted and the second refused. Both must end
    // alike: overlay down, opener not told, no message shown.
    for (const char *otp : {"4821", "1111"}) {
        SCOPED_TRACE(otp);
        sim.taskBoard().setOtp(990001, QStringLiteral("4821"));
        auto *code = qobject_cast<TaskOTPController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(TaskOTPController::identifier));
        ASSERT_TRUE(code);
        code->setSelectedJob(showcase(4));
        code->setOTPDelegate(&opener);
        home->present(code, false);
        settle();
        ASSERT_TRUE(test::closeWhileHeld(
            sim, "verify_task_otp",
            [&] {
                // One digit goes into each of the four fields, and no separate submit follows;
                // entering them is what starts the request being held.
                const auto fields = code->fields();
                for (int i = 0; i < 4; ++i)
                    code->shouldChangeCharacters(fields[i], QString(QLatin1Char(otp[i])));
            },
            [&] { home->dismiss(false); }, code));
        sim.answerHeldAsRoutes();
        settleAll();
        EXPECT_FALSE(ActivityIndicator::shared().isShowing()) << "the overlay is left up";
        EXPECT_TRUE(opener.told.isEmpty());
        EXPECT_TRUE(messages.isEmpty());
    }
}

} // namespace
} // namespace drovel::test
