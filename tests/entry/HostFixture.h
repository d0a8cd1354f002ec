#pragma once
#include "support/NetTest.h"

#include "entry/DrovelInitiate.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <memory>

namespace drovel::test {

// A screen named like the sign-up one-time-code screen.
class OTPController : public kit::ViewController {
    Q_OBJECT
};

// The host interface with a signed-in agent (fleet id 4242) against the stand-in on loopback, a host
// window, the message banner recorded and named notifications counted.
class HostTest : public SimTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The canned reply of a path from now on.
    void reply(const QString &path, const QJsonObject &body);
    // The tracker's current fix.
    static void fixAt(double latitude, double longitude);
    void countPosts(const QStringList &names);
    int posted(const QString &name) const { return m_posted.value(name); }
    void clearPosts() { m_posted.clear(); }
    static bool signedIn();

    std::unique_ptr<kit::Window> window;
    DrovelInitiate host;
    QStringList messages;

private:
    QMap<QString, int> m_posted;
};

} // namespace drovel::test
