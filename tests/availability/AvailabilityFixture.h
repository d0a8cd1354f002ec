#pragma once
#include "PlatformSim.h"
#include "support/TestEnvironment.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace drovel {
class FleetInfoDetails;
}

namespace drovel::test {

// The availability screens on a navigation stack in the key window, against the stand-in: a
// signed-in agent who may view and edit availability, the banner's texts recorded, the kit clock at
// Wednesday 2026-12-16 10:00 UTC and animations at once.
class AvailabilityFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T *push(const QString &identifier)
    {
        return qobject_cast<T *>(pushScene(identifier));
    }
    kit::ViewController *pushScene(const QString &identifier);
    // Runs the main queue until the condition holds (or 10 s pass).
    static bool settle(const std::function<bool()> &done = [] { return true; });
    // Waits for one more request to the path than there were when `before` was taken.
    bool awaitRequest(const QString &path, qsizetype before);
    QList<QJsonObject> asked(const QString &path) const;
    void reply(const QString &path, const QJsonObject &body);

    sim::PlatformSim sim;
    QStringList messages;
    std::shared_ptr<FleetInfoDetails> agent;
    std::unique_ptr<kit::Window> window;
    kit::NavigationController *nav = nullptr;
};

} // namespace drovel::test
