#pragma once
#include "PlatformSim.h"

#include <QObject>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace drovel::test {

// A reply that outlives its screen: the stand-in holds the path's answer while `ask` sends it; once
// the request is out, `close` takes the screen away and waits for it to be deleted. The answer still
// waits: the caller checks that nothing has changed yet, then lets it go with answerHeldAsRoutes().
testing::AssertionResult closeWhileHeld(sim::PlatformSim &sim, const QString &path, const std::function<void()> &ask,
                                         const std::function<void()> &close, QObject *screen);

} // namespace drovel::test
