/*
 * Checks that a session-wide cancel aborts an ordinary request but leaves fleet location uploads
 * running. Three requests go to a listener that sends no reply and are put in the shared registry;
 * their state afterwards and the registry's count show which ones were spared.
 */
#include "net/RequestRegistry.h"
#include "state/Singleton.h"

#include "kit/core/Dispatch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <gtest/gtest.h>

// A server that accepts and never answers keeps requests running until they are cancelled.
TEST(Singleton, CancelRunningRequestsSparesLocationUploads)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());

    QNetworkAccessManager manager;
    auto *location = manager.get(QNetworkRequest(QUrl(base + "update_fleet_location")));
    auto *tasks = manager.get(QNetworkRequest(QUrl(base + "get_tasks?date=2024-01-01")));
    // The same last path segment behind a v2/ prefix and with a query must be spared too, so a
    // match on one fixed full address would not do.
    auto *withQuery = manager.get(QNetworkRequest(QUrl(base + "v2/update_fleet_location?x=1")));
    for (auto *r : {location, tasks, withQuery})
        drovel::RequestRegistry::shared().add(r);

    drovel::Singleton::shared().cancelRunningRequests();
    kit::Dispatch::drainMain();

    EXPECT_TRUE(tasks->isFinished());
    EXPECT_EQ(tasks->error(), QNetworkReply::OperationCanceledError);
    EXPECT_FALSE(location->isFinished());
    EXPECT_FALSE(withQuery->isFinished());
    EXPECT_EQ(drovel::RequestRegistry::shared().runningCount(), 2);
    location->abort();
    withQuery->abort();
}
