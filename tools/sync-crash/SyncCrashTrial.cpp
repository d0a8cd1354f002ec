#include "SyncCrashTrial.h"
#include "SimOfflineLedger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QTimer>

namespace drovel::crash {
namespace {

QProcess *child(const QString &home, const QStringList &arguments)
{
    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DROVEL_HOME"), home);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;drovel.*=false"));
    // A child ends in the middle of its network's work: killed, or as soon as its pass ends. A leak
    // report at that exit (seen once: objects of Qt's network manager) would change the exit code that
    // tells whether the pass completed; the store's own tests check the pass's objects.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(DROVEL_SYNC_CHILD), arguments);
    return process;
}

// Runs the event loop (the stand-in answers from its own thread) until pred holds or time is up.
bool spinUntil(const std::function<bool()> &pred, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

int finished(QProcess *process, int limitMs)
{
    spinUntil([process] { return process->state() == QProcess::NotRunning; }, limitMs);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished();
        return -1;
    }
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

} // namespace

TrialResult runTrial(sim::PlatformSim &sim, const QString &folder, int changes, std::mt19937 &random)
{
    TrialResult result;
    sim.offlineLedger().clear();
    sim.clearRequests();
    const QStringList syncArguments{QStringLiteral("--sync"), QStringLiteral("--server"), sim.baseUrl(),
                                    QStringLiteral("--token"), sim::PlatformSim::defaultAccessToken};

    std::unique_ptr<QProcess> prepare(child(folder, {QStringLiteral("--prepare"), QString::number(changes)}));
    if (finished(prepare.get(), 60000) != 0) {
        result.problems << QStringLiteral("the store could not be prepared");
        return result;
    }

    const int killAt = std::uniform_int_distribution<int>(0, changes)(random);
    std::unique_ptr<QProcess> first(child(folder, syncArguments));
    spinUntil([&] { return sim.requests().size() >= killAt || first->state() == QProcess::NotRunning; }, 60000);
    result.killedAfter = int(sim.requests().size());
    first->kill(); // SIGKILL
    first->waitForFinished();

    std::unique_ptr<QProcess> fresh(child(folder, syncArguments));
    result.completed = finished(fresh.get(), 120000) == 0;
    if (!result.completed)
        result.problems << QStringLiteral("the fresh process did not complete the pass");

    QMap<qint64, int> arrived;
    for (const auto &change : sim.offlineLedger().changes())
        if (change.list == QLatin1String("statuses"))
            ++arrived[change.jobId];
    for (qint64 job = 1; job <= changes; ++job) {
        const int n = arrived.value(job);
        if (n == 0)
            ++result.lost;
        else if (n == 2)
            ++result.twice;
        else if (n > 2)
            ++result.more;
        if (n != 1)
            result.problems << QStringLiteral("job %1 arrived %2 times").arg(job).arg(n);
    }
    return result;
}

} // namespace drovel::crash
