#pragma once
#include "PlatformSim.h"
#include "store/SyncPass.h"

#include <QString>
#include <QStringList>
#include <random>

namespace drovel::crash {

struct TrialResult {
    bool completed = false; // the fresh process finished the pass with nothing left to send
    int lost = 0;           // changes that never arrived
    int twice = 0;          // changes that arrived twice
    int more = 0;           // changes that arrived more than twice
    int killedAfter = 0;    // requests the stand-in had received at the kill
    QStringList problems;

    // Nothing lost, and nothing twice but the changes whose answers were on their way at the kill.
    bool sound() const { return completed && lost == 0 && twice <= SyncPass::recordsInFlight && more == 0; }
};

// One trial in a fresh home under `folder`: the child stores `changes` offline changes, starts a
// sync pass against the stand-in and is killed (SIGKILL) once the stand-in has received a random
// number of them; a fresh child then completes the pass. Runs the main event loop while it waits.
TrialResult runTrial(sim::PlatformSim &sim, const QString &folder, int changes, std::mt19937 &random);

} // namespace drovel::crash
