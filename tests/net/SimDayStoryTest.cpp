// The stand-in tells one story of each task: an offer the agent answers leaves the day's offers, and
// one it took comes back in the next day page as one of the day's tasks, with its new status.
#include "support/NetTest.h"

#include "net/NetworkingHelper.h"

#include <QDate>
#include <QJsonArray>

using namespace drovel;
using drovel::test::Outcome;

namespace {

class SimDayStory : public test::SimTest {
protected:
    QJsonObject firstPage(const QString &token = QStringLiteral("demo-access-token"))
    {
        const Outcome day = post("view_tasks_for_date", {{"access_token", token},
                                                         {"date", QDate::currentDate().toString(Qt::ISODate)},
                                                         {"version", "v2"}, {"offset", 0}, {"limit", 50}, {"show_history", 0}});
        EXPECT_TRUE(day.success);
        return day.reply.value("data").toObject();
    }
    // The job's status where the page lists it: among the offers, the tasks, or nowhere.
    static QString whereListed(const QJsonObject &page, qint64 jobId)
    {
        for (const char *list : {"new_tasks", "tasks"})
            for (const QJsonValue &group : page.value(QLatin1String(list)).toArray())
                for (const QJsonValue &task : group.toArray())
                    if (task.toObject().value("job_id").toInteger() == jobId)
                        return QStringLiteral("%1 %2").arg(QLatin1String(list)).arg(task.toObject().value("job_status").toInt());
        return QStringLiteral("nowhere");
    }
};

} // namespace

TEST_F(SimDayStory, AnAnsweredOfferIsNoOfferInTheNextDayPage)
{
    const QJsonArray offers = firstPage().value("new_tasks").toArray();
    ASSERT_GE(offers.size(), 2);
    const qint64 taken = offers.at(0).toArray().first().toObject().value("job_id").toInteger();
    const qint64 declined = offers.at(1).toArray().first().toObject().value("job_id").toInteger();
    for (const auto &[job, status] : {std::pair{taken, 7}, std::pair{declined, 8}})
        ASSERT_TRUE(post("change_job_status", {{"access_token", "demo-access-token"}, {"job_id", QString::number(job)},
                                               {"job_status", QString::number(status)}})
                        .success);
    const QJsonObject page = firstPage();
    EXPECT_EQ(whereListed(page, taken), "tasks 7");
    EXPECT_EQ(whereListed(page, declined), "nowhere");
    // Taken, it stays one of the day's tasks as it moves on.
    ASSERT_TRUE(post("change_job_status", {{"access_token", "demo-access-token"}, {"job_id", QString::number(taken)},
                                           {"job_status", "1"}})
                    .success);
    EXPECT_EQ(whereListed(firstPage(), taken), "tasks 1");
    const Outcome open = post("get_new_tasks", {{"access_token", "demo-access-token"}});
    ASSERT_TRUE(open.success);
    EXPECT_EQ(whereListed(open.reply.value("data").toObject(), taken), "nowhere");
}

// An agent whose fleet asks the customer's rating works tasks of its own account, and its day shows
// them as the platform holds them: one completed stays completed.
TEST_F(SimDayStory, TheRatingAgentsDayShowsItsCompletionTaken)
{
    const QString token = QStringLiteral("account-access-token");
    EXPECT_EQ(whereListed(firstPage(token), 93001), "tasks 1");
    const Outcome done = post("change_job_status", {{"access_token", token}, {"job_id", "93001"}, {"job_status", "2"}});
    ASSERT_TRUE(done.success);
    EXPECT_EQ(done.reply.value("data").toObject().value("is_rating_comment_enabled").toInt(), 1);
    EXPECT_EQ(whereListed(firstPage(token), 93001), "tasks 2");
    EXPECT_EQ(firstPage(token).value("tasks").toArray().first().toArray().first().toObject().value("user_id").toInt(), 300);
}
