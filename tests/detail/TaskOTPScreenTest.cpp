// The one-time-code pop-up: typing moves along the four fields and the fourth sends the code, an
// empty field is marked instead, answers empty the fields, and the opener hears only after closing.
#include "DetailScreenFixture.h"

#include "SimTaskBoard.h"

#include "detail/InvoiceController.h"
#include "detail/TaskOTPController.h"
#include "state/Singleton.h"

#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

#include <QCoreApplication>
#include <QEvent>

namespace drovel::test {
namespace {

// Drives the pop-up through its text-change hook and its actions against the simulated server,
// then checks the requests, the fields and what the opener was told. show() presents it over home
// with the opener as delegate, type() feeds the characters, and sent() lets replies settle before
// it reads the recorded requests. The expected code or canned reply has to be in place before
// typing, because completing the code sends it at once.
class TaskOTPScreen : public DetailScreenFixture {
protected:
    struct Opener : TaskOTPControllerDelegate {
        kit::ViewController *home = nullptr;
        QStringList told;
        bool stillShown = false;
        void otpVerified() override { note(QStringLiteral("verified")); }
        void otpCancelled() override { note(QStringLiteral("cancelled")); }
        void note(const QString &what)
        {
            told << what;
            // Sampled inside the callback, so a call made before the pop-up has closed leaves true
            // here; a check after settling could not tell the two orders apart.
            stillShown = home->presentedViewController() != nullptr;
        }
    };

    TaskOTPController *show(const TaskPtr &task)
    {
        auto *code = qobject_cast<TaskOTPController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(TaskOTPController::identifier));
        if (!code)
            return nullptr;
        // Needed before any callback can come, since note() dereferences home.
        opener.home = home;
        code->setSelectedJob(task);
        code->setOTPDelegate(&opener);
        home->present(code, false);
        settle();
        // Drops whatever opening the screen requested, so later counts start from zero.
        sim.clearRequests();
        return code;
    }
    // Gives one character to each field in order and stops at the fourth or at the end of keys:
    // "4821" puts 4 in fields[0] and 1 in fields[3].
    void type(TaskOTPController *code, const QString &keys)
    {
        const auto fields = code->fields();
        for (int i = 0; i < keys.size() && i < 4; ++i)
            code->shouldChangeCharacters(fields[i], keys.mid(i, 1));
    }
    QList<QJsonObject> sent()
    {
        // Settling first makes an empty result mean that nothing was asked, not that the request
        // is still on its way.
        settleReplies();
        QList<QJsonObject> out;
        for (const auto &r : sim.requests(QStringLiteral("verify_task_otp")))
            out << r.parameters;
        return out;
    }

    Opener opener;
};

TEST_F(TaskOTPScreen, TheFourthCharacterSendsTheCodeAndTheOpenerHearsAfterTheClose)
{
    sim.taskBoard().setOtp(990001, QStringLiteral("4821"));
    TaskOTPController *code = show(showcase(4));
    ASSERT_TRUE(code);
    type(code, QStringLiteral("4821"));
    ASSERT_TRUE(settle([&] { return !opener.told.isEmpty(); }));
    const QList<QJsonObject> asked = sent();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value("otp").toString(), "4821");
    EXPECT_EQ(asked[0].value("job_id").toInteger(), 990001);
    // Comparing the whole list also rules out a second call.
    EXPECT_EQ(opener.told, QStringList{"verified"});
    EXPECT_FALSE(opener.stillShown);
}

TEST_F(TaskOTPScreen, AnEmptyFieldIsMarkedAndAWrongCodeEmptiesTheFields)
{
    // Differs from the 1234 entered below, so the server must refuse it.
    sim.taskBoard().setOtp(990001, QStringLiteral("9999"));
    TaskOTPController *code = show(showcase(4));
    ASSERT_TRUE(code);
    const auto fields = code->fields();
    code->shouldChangeCharacters(fields[0], "1");
    // The last field is filled while the second and third are empty: the attempt sends nothing and
    // marks the second line, the first gap.
    code->shouldChangeCharacters(fields[3], "4");
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(kit::View::backgroundColor(code->secondLine), TaskOTPController::errorLine);
    EXPECT_NE(kit::View::backgroundColor(code->firstLine), TaskOTPController::errorLine);

    // Deleting moves back one field.
    code->shouldChangeCharacters(fields[2], "3");
    // An empty replacement stands for a deletion. The move from the third field to the second
    // turns the second line from the error colour to the active one.
    code->shouldChangeCharacters(fields[2], "");
    EXPECT_EQ(kit::View::backgroundColor(code->secondLine), TaskOTPController::activeLine);

    // A wrong code: told, the fields emptied, the pop-up stays.
    code->submitAction();
    code->shouldChangeCharacters(fields[1], "2");
    code->shouldChangeCharacters(fields[2], "3");
    // The first and last fields still held 1 and 4, so 2 and 3 complete 1234. The requests are
    // counted from show(), so submitAction and these two characters together may lead to one
    // request only.
    ASSERT_EQ(sent().size(), 1);
    ASSERT_TRUE(settle([&] { return fields[0]->text().isEmpty() && messages.contains("Invalid OTP"); }));
    // Being the first message, it also shows that the attempts with empty fields told the agent
    // nothing.
    EXPECT_EQ(messages.value(0), "Invalid OTP");
    EXPECT_TRUE(fields[0]->text().isEmpty() && fields[3]->text().isEmpty());
    EXPECT_EQ(home->presentedViewController(), code);
    EXPECT_TRUE(opener.told.isEmpty());
}

TEST_F(TaskOTPScreen, AnAcceptedAnswerWithoutDataKeepsThePopUpAndCancelIsToldAfterTheClose)
{
    // Status 200 with an empty array as data: the status alone must not count as verified.
    sim.setReply(QStringLiteral("verify_task_otp"), sim::SimReply::json({{"status", 200}, {"data", QJsonArray()}}));
    TaskPtr task = showcase(4);
    task->jobId.reset();
    TaskOTPController *code = show(task);
    ASSERT_TRUE(code);
    type(code, QStringLiteral("1234"));
    const QList<QJsonObject> asked = sent();
    ASSERT_EQ(asked.size(), 1);
    // A missing id leaves the key out altogether; contains() would be true even for a null value.
    EXPECT_FALSE(asked[0].contains("job_id"));
    settle([&] { return code->fields()[0]->text().isEmpty(); });
    EXPECT_TRUE(code->fields()[0]->text().isEmpty());
    EXPECT_EQ(home->presentedViewController(), code);

    code->cancelAction();
    ASSERT_TRUE(settle([&] { return !opener.told.isEmpty(); }));
    EXPECT_EQ(opener.told, QStringList{"cancelled"});
    EXPECT_FALSE(opener.stillShown);
}

TEST_F(TaskOTPScreen, AnAnswerAfterThePopUpHasGoneIsDropped)
{
    TaskOTPController *code = show(showcase(4));
    ASSERT_TRUE(code);
    // Turns null when the pop-up is destroyed, which the raw pointer cannot show; code must not be
    // used after the dismissal.
    QPointer<TaskOTPController> alive(code);
    type(code, QStringLiteral("1234"));
    // Gone before the answer can arrive.
    home->dismiss(false);
    // Runs the pending deferred deletions now, without a turn of the event loop that could deliver
    // the answer first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive);
    // The request had already left, so its answer now comes back to a screen that no longer
    // exists.
    EXPECT_EQ(sent().size(), 1);
    settleReplies();
    EXPECT_TRUE(opener.told.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// The opener and the invoice's owner can go first (on a ride the pop-up belongs to the navigation
// controller): a closing screen then tells no one.
TEST_F(TaskOTPScreen, AnOpenerThatHasGoneIsNotTold)
{
    // Being a QObject lets its deletion be noticed by those who hold it. It counts through a
    // pointer because the object is gone by the time the count is read.
    struct GoneOpener : QObject, TaskOTPControllerDelegate, InvoiceControllerDelegate {
        int *calls = nullptr;
        void otpVerified() override { ++*calls; }
        void otpCancelled() override { ++*calls; }
        void invoiceControllerDidClose() override { ++*calls; }
    };
    int calls = 0;
    TaskOTPController *code = show(showcase(4));
    ASSERT_TRUE(code);
    auto *opener = new GoneOpener;
    opener->calls = &calls;
    code->setOTPDelegate(opener);
    delete opener;
    // The delegate must have become null by itself; nothing here resets it.
    ASSERT_FALSE(code->delegate);
    code->cancelAction();
    settle([&] { return !home->presentedViewController(); });
    EXPECT_EQ(calls, 0);

    auto *invoice = qobject_cast<InvoiceController *>(
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(InvoiceController::identifier));
    ASSERT_TRUE(invoice);
    invoice->setInvoice(990001, QStringLiteral("<p>Invoice</p>"));
    // The same check for the invoice, with a second opener and the same counter, which must still
    // be 0 at the end.
    opener = new GoneOpener;
    opener->calls = &calls;
    invoice->setInvoiceDelegate(opener);
    home->present(invoice, false);
    settle();
    delete opener;
    ASSERT_FALSE(invoice->delegate);
    invoice->backAction();
    settle([&] { return !home->presentedViewController(); });
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace drovel::test
