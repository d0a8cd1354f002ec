#pragma once
#include "PlatformSim.h"
#include "support/TestEnvironment.h"

#include "kit/ui/ViewController.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace drovel {
class FleetInfoDetails;
}

namespace drovel::test {

// A screen pushed on a navigation stack in the key window, against the stand-in on
// loopback: a signed-in agent with task and hourly earnings on, the banner's texts recorded, the kit
// clock at Wednesday 2026-12-16 10:00 UTC and animations at once.
class SimScreenFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes the scene and lets its first steps run (the delayed first load included).
    kit::ViewController *push(const QString &identifier);
    // Runs the main queue until the condition holds (or 10 s pass).
    static bool settle(const std::function<bool()> &done = [] { return true; });
    static void pause(int ms = 300);
    // Moves the kit clock on and runs what fell due.
    static void advance(double seconds);
    QList<QJsonObject> asked(const QString &path) const;

    sim::PlatformSim sim;
    QStringList messages;
    std::shared_ptr<FleetInfoDetails> agent;
    std::unique_ptr<kit::Window> window;
    kit::NavigationController *nav = nullptr;
};

} // namespace drovel::test
