#pragma once
#include "support/NetTest.h"

#include "entry/SplashViewController.h"

#include "kit/location/Location.h"
#include "kit/ui/ViewController.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <memory>

namespace drovel::test {

// The stand-in on loopback, a session window with a plain root screen, location permitted, the
// battery at 80 %, and stand-ins for the screens later issues build (Home "HomeNavigation", Main
// "OTPController", "VerificationStateController", "CheckrTNCVC"), each a kit::ViewController.
class EntryTest : public SimTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A start-up scene from the storyboard, its host answers recorded in hostCalls.
    SplashViewController *makeScene(int silentType = 1);
    // Runs the main loop until the scene has gone (its work ended on every road).
    bool sceneEnds();
    // A fix the tracker takes as the first.
    void deliverFix(double latitude = 30.7333, double longitude = 76.7794);
    // The identifier of the screen on top of the window (inside a navigation root: its top).
    QString topScreen() const;
    QStringList rootStack() const;
    // The last request to the path, its parameters.
    QJsonObject lastSent(const QString &path) const;

    std::unique_ptr<kit::Window> window;
    QPointer<SplashViewController> scene;
    QList<QPair<bool, QString>> hostCalls;
};

// A profile as the platform sends it.
QJsonObject agentJson(qint64 fleetId, qint64 registrationStatus, qint64 available = 1);

} // namespace drovel::test
