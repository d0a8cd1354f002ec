// One walk over every screen at every moment: for each seed, a random walk of taps, typing, going
// back and opening screens while the stand-in answers late, refuses, ends the session, drops the
// connection or never answers, and the network comes and goes; the rules every answer shares are
// checked after each step, and at the end memory, store and stand-in must agree.
//
// DROVEL_WALK_SEED and DROVEL_WALK_STEPS run one longer walk in place of the fixed seeds (for the
// sweep over every screen, DROVEL_WALK_STEPS is how often a screen is swept at most);
// DROVEL_WALK_REPORT_ONLY names kinds (comma-separated, or "all") that are printed but do not fail;
// DROVEL_WALK_TRACE prints every step; DROVEL_WALK_TRACE_FILE keeps every line in memory and writes it
// at the walk's end to that path and ".seed" and the seed, which leaves the timing as it was.
#include "Walk.h"

#include "support/NetTest.h"

#include <QHashFunctions>
#include <QSet>
#include <cstdio>

namespace drovel::test {
namespace {

// The app keeps some of what it shows in hashes (a list's cells): one seed for every hash of the
// walk's process, so their order, and with it where the focus goes as a cell goes, is the same in
// every run of a seed.
const bool g_fixedHashSeed = (QHashSeed::setDeterministicGlobalSeed(), true);

struct WalkRun {
    quint32 seed;
    int steps;
};

QList<WalkRun> runs()
{
    if (qEnvironmentVariableIsSet("DROVEL_WALK_SEED"))
        return {{quint32(qEnvironmentVariableIntValue("DROVEL_WALK_SEED")),
                 qEnvironmentVariableIsSet("DROVEL_WALK_STEPS") ? qEnvironmentVariableIntValue("DROVEL_WALK_STEPS") : 2000}};
    // The same walks under the sanitizers: a seed walks the same steps on any build.
    constexpr int kSteps = 150;
    const int steps = qEnvironmentVariableIsSet("DROVEL_WALK_STEPS") ? qEnvironmentVariableIntValue("DROVEL_WALK_STEPS") : kSteps;
    return {{1, steps}, {2, steps}, {3, steps}};
}

bool reportOnly(Invariant kind)
{
    const QStringList names = qEnvironmentVariable("DROVEL_WALK_REPORT_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return names.contains(QStringLiteral("all")) || names.contains(invariantName(kind));
}

// DROVEL_WALK_STEPS in place of a fixed test's own length.
int stepsOr(int fixed)
{
    return qEnvironmentVariableIsSet("DROVEL_WALK_STEPS") ? qEnvironmentVariableIntValue("DROVEL_WALK_STEPS") : fixed;
}

// The end of a fixed walk test: everything settled and compared, the figures printed under `name`,
// each failure reported (or only printed, by DROVEL_WALK_REPORT_ONLY).
void finishAndReport(Walk &walk, const char *name)
{
    walk.finish();
    std::printf("%s: %s\n%s: %s\n", name, qPrintable(walk.summary()), name, qPrintable(walk.reachSummary()));
    for (const WalkFailure &failure : walk.failures())
        if (reportOnly(failure.kind))
            std::printf("%s (reported only): %s\n", name, qPrintable(failure.report()));
        else
            ADD_FAILURE() << failure.report().toStdString();
}

class WalkOverEveryScreen : public SimTest, public testing::WithParamInterface<WalkRun> {};

TEST_P(WalkOverEveryScreen, KeepsTheRulesEveryAnswerShares)
{
    const WalkRun run = GetParam();
    Walk walk(sim, run.seed);
    ASSERT_TRUE(walk.start()) << "seed " << run.seed << ": the demo agent did not reach the home screen";
    walk.run(run.steps);
    walk.finish();
    std::printf("walk: %s\nwalk: %s\n", qPrintable(walk.summary()), qPrintable(walk.reachSummary()));
    const QStringList unreached = walk.unreached();
    for (const WalkFailure &failure : walk.failures()) {
        const QString text = failure.report() + QStringLiteral("\n  replay: DROVEL_WALK_SEED=%1 DROVEL_WALK_STEPS=%2")
                                                  .arg(run.seed)
                                                  .arg(run.steps);
        if (reportOnly(failure.kind))
            std::printf("walk (reported only): %s\n", qPrintable(text));
        else
            ADD_FAILURE() << text.toStdString();
    }
    // A run long enough opens every registered screen at least once.
    if (!unreached.isEmpty() && run.steps >= 120) {
        const QString text = QStringLiteral("seed %1: never opened %2").arg(run.seed).arg(unreached.join(QStringLiteral(", ")));
        if (reportOnly(Invariant::reach))
            std::printf("walk (reported only): %s\n", qPrintable(text));
        else
            ADD_FAILURE() << text.toStdString();
    }
}

// Every control each screen offers, tapped in turn, the answers drawn as in the walk: the controls a
// walk of the CI's length draws too seldom to reach.
class SweepOfEveryScreen : public SimTest {};

TEST_F(SweepOfEveryScreen, KeepsTheRulesOnEveryControl)
{
    constexpr quint32 kSeed = 4;
    Walk walk(sim, kSeed);
    ASSERT_TRUE(walk.start()) << "the demo agent did not reach the home screen";
    // Each screen swept again while it offers a control never tapped, at most this often.
    constexpr int kPasses = 30;
    walk.sweepEvery(stepsOr(kPasses));
    finishAndReport(walk, "sweep");
}

// Every road toward a request path, taken until each path has gone out, the answers drawn as in the
// walk: the paths a walk of the CI's length reaches only by its draws.
class RoadsToEveryPath : public SimTest {};

TEST_F(RoadsToEveryPath, KeepsTheRulesOnEveryRoad)
{
    constexpr quint32 kSeed = 5;
    Walk walk(sim, kSeed);
    ASSERT_TRUE(walk.start()) << "the demo agent did not reach the home screen";
    constexpr int kRounds = 60;
    walk.takeEveryRoad(stepsOr(kRounds));
    finishAndReport(walk, "roads");
}

// Each request answered with the first outcome its path has not met: the outcomes a walk's draws
// meet on a few paths only. The task's roads, the demo agent's account roads, the roads of the other
// agents (a new one signing up among them), and the screens that ask as they open, each in a process
// of its own.
struct OutcomeRun {
    const char *name;
    quint32 seed;
    Walk::Reach reach;
    int rounds;
};

class RoadsToEveryOutcome : public SimTest, public testing::WithParamInterface<OutcomeRun> {};

TEST_P(RoadsToEveryOutcome, KeepsTheRules)
{
    const OutcomeRun run = GetParam();
    Walk walk(sim, run.seed);
    ASSERT_TRUE(walk.start()) << "the demo agent did not reach the home screen";
    walk.dealEveryOutcome(run.reach, stepsOr(run.rounds));
    finishAndReport(walk, (QByteArray("outcomes on the ") + run.name).constData());
}

INSTANTIATE_TEST_SUITE_P(Reaches, RoadsToEveryOutcome,
                         testing::Values(OutcomeRun{"task roads", 6, Walk::Reach::taskRoads, 150},
                                         OutcomeRun{"account roads", 8, Walk::Reach::accountRoads, 150},
                                         OutcomeRun{"other agents' roads", 9, Walk::Reach::otherAgentRoads, 150},
                                         OutcomeRun{"screens", 7, Walk::Reach::screens, 0}),
                         [](const testing::TestParamInfo<OutcomeRun> &info) {
                             switch (info.param.reach) {
                             case Walk::Reach::taskRoads: return std::string("TaskRoads");
                             case Walk::Reach::accountRoads: return std::string("AccountRoads");
                             case Walk::Reach::otherAgentRoads: return std::string("OtherAgentRoads");
                             case Walk::Reach::screens: break;
                             }
                             return std::string("Screens");
                         });

INSTANTIATE_TEST_SUITE_P(Seeds, WalkOverEveryScreen, testing::ValuesIn(runs()),
                         [](const testing::TestParamInfo<WalkRun> &info) { return "Seed" + std::to_string(info.param.seed); });

} // namespace
} // namespace drovel::test
