#pragma once
#include "PlatformSim.h"
#include "location/LocationTracker.h"

#include "kit/location/Location.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace drovel::test {

// Fixes around a point of the test city, on the manual clock's start.
kit::Location fixAt(double metresNorth, double seconds, double accuracy = 5,
                    QGeoCoordinate origin = QGeoCoordinate(30.7333, 76.7794));
// The "tm_stmp" texts of the queued points, oldest first.
QStringList queuedStamps();

// A signed-in agent on duty, battery at 80 %, a fresh tracker; notifications counted by name.
class TrackerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    LocationTracker &tracker() { return LocationTracker::shared(); }
    void feed(const kit::Location &fix) { tracker().didUpdateLocations({fix}); }
    int posted(const QString &name) const { return m_posted.value(name); }
    void countPosts(const QString &name);

private:
    QMap<QString, int> m_posted;
};

// The same with the platform stand-in on loopback serving the uploads, for an agent with fleet id 77.
class UploadTest : public TrackerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the main loop until no upload is in flight.
    bool settle();
    // The stand-in made the session's server, launch defaults written, the agent signed in.
    void prepareSession();

    sim::PlatformSim sim;
};

} // namespace drovel::test
