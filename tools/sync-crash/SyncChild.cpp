// drovel-sync-child: one side of the crash trial, in a process of its own.
//   --prepare N   stores N tasks changed offline, each with one status change
//   --sync        runs one sync pass to its end; exits 0 when nothing is left to send
// Both take --server URL (a loopback address of the stand-in); the home is $DROVEL_HOME.
#include "entry/AllScenes.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "store/OfflineDataModel.h"

#include "kit/core/Reachability.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

using namespace drovel;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DROVEL_SECRETS", "file");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption prepare(QStringLiteral("prepare"), QStringLiteral("Tasks to store."), QStringLiteral("N"));
    const QCommandLineOption sync(QStringLiteral("sync"), QStringLiteral("Run one sync pass."));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The stand-in's address."), QStringLiteral("URL"));
    const QCommandLineOption token(QStringLiteral("token"), QStringLiteral("The access token."), QStringLiteral("T"));
    parser.addOptions({prepare, sync, server, token});
    parser.process(app);
    registerAllScenes();

    auto &store = DatabaseManager::shared();
    if (parser.isSet(prepare)) {
        const int n = parser.value(prepare).toInt();
        for (int job = 1; job <= n; ++job) {
            QJsonObject json{{"job_id", job}, {"job_status", 0}};
            const TaskPtr task = TasksAssignedToDate::initWithJSON(json);
            if (!store.saveTask(*task, job, QStringLiteral("2024-03-01"), 0)
                || !store.saveUnsyncedTask(job, 1, QStringLiteral("30.5"), QStringLiteral("76.25"),
                                           QStringLiteral("change %1").arg(job), QStringLiteral("Started")))
                return 2;
        }
        return 0;
    }
    if (!parser.isSet(sync) || !ServerSettings::setLoopbackOverride(parser.value(server)))
        return 3;
    kit::Reachability::shared().force(true);
    Singleton::shared().setUpOnLaunch();
    SessionSecrets::setAccessToken(parser.value(token));
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject());
    agent->fleetId = 77;
    Singleton::shared().fleetDetails = agent;

    OfflineDataModel::HomeHandlers home;
    const auto end = [&app](bool) { app.exit(OfflineDataModel::unsyncedObjectCount() == 0 ? 0 : 1); };
    home.fetchTasksForDate = [end](const QString &) { end(true); };
    home.onHomeSyncFinished = [end](bool synced, const QString &) { end(synced); };
    OfflineDataModel::make()->syncUnsyncedTasksFromHome(home, QStringLiteral("2024-03-01"));
    return app.exec();
}
