// drovel-sync-crash [trials] [changes]: the crash trial run many times (100 by default) against a
// stand-in in this process; prints each trial and the totals, exits 1 when any trial lost or
// repeated a change.
#include "SyncCrashTrial.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int trials = args.size() > 1 ? args.at(1).toInt() : 100;
    const int changes = args.size() > 2 ? args.at(2).toInt() : 50;
    drovel::sim::PlatformSim sim;
    if (!sim.start()) {
        std::fprintf(stderr, "drovel-sync-crash: the stand-in cannot listen\n");
        return 2;
    }
    std::mt19937 random(std::random_device{}());
    int sound = 0;
    int repeated = 0;
    for (int i = 1; i <= trials; ++i) {
        QTemporaryDir home;
        const auto r = drovel::crash::runTrial(sim, home.path(), changes, random);
        sound += r.sound();
        repeated += r.twice;
        std::printf("trial %3d: killed after %2d requests, lost %d, twice %d%s\n", i, r.killedAfter, r.lost, r.twice,
                    r.sound() ? "" : qPrintable(QStringLiteral("  FAILED: ") + r.problems.join(QStringLiteral("; "))));
        std::fflush(stdout);
    }
    std::printf("%d of %d trials sound; %d changes arrived twice (those in flight at a kill)\n", sound, trials,
                repeated);
    return sound == trials ? 0 : 1;
}
