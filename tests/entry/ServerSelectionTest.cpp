/*
 * Drives the custom server screen through its text fields and action methods, then reads the
 * outcome from the error banner, the user defaults, ServerChoice and the shared Singleton. The
 * fixture stores a production address before it builds the screen, because the fields open on the
 * stored address. A refused submit ends in the banner, while an accepted one stores the address
 * and leaves the screen. Such changes finish on the main queue and the test clock, so both are
 * moved on before the stack is inspected.
 */
#include "support/TestEnvironment.h"

#include "entry/CustomServerController.h"
#include "entry/ServerChoice.h"

#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/ErrorView.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace drovel;

namespace {

const QString kProduction = QStringLiteral("https://api.ferrowisk.product/");

// The queue is drained first so that a message still waiting on it reaches the label. A missing
// banner or label reads as empty text, which the tests take as no refusal.
QString bannerText()
{
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

QString selectedServer()
{
    return kit::UserDefaults::standard().string(keys::selectedServer).value_or(QString());
}

// The server screen pushed over a root screen, as the sign-in screen's switch pushes it.
class ServerSelection : public testing::Test {
protected:
    void SetUp() override
    {
        kit::UserDefaults::standard().setString(keys::selectedServer, kProduction);
        stack = new kit::NavigationController(new kit::ViewController);
        window.setRootViewController(stack);
        window.makeKeyAndVisible();
        screen = new CustomServerController;
        stack->pushViewController(screen, false);
        kit::Dispatch::drainMain();
    }

    // Sets the four fields together, so nothing of the opening address stays behind. An empty
    // deviceType clears the 3 the screen opened with.
    void fill(const QString &scheme, const QString &host, const QString &port, const QString &deviceType)
    {
        screen->protocolTextField->setText(scheme);
        screen->urlTextField->setText(host);
        screen->portTextField->setText(port);
        screen->deviceTypeTextField->setText(deviceType);
    }

    // One second on the test clock lets the pop finish. If the stack has deleted the screen by
    // then, the QPointer gives null, which differs from the root screen on top, so the answer is
    // false.
    bool stillShown()
    {
        kit::Clock::advance(1);
        kit::Dispatch::drainMain();
        return stack->topViewController() == screen.data();
    }

    kit::Window window;
    kit::NavigationController *stack = nullptr;
    QPointer<CustomServerController> screen;
};

TEST_F(ServerSelection, OpensOnTheStoredAddressAndShowsTheAddressAsItIsTyped)
{
    // The production address names no port: the port stays empty and the address ends in ":/".
    EXPECT_EQ(screen->protocolTextField->text(), "https");
    EXPECT_EQ(screen->urlTextField->text(), "api.ferrowisk.product");
    EXPECT_EQ(screen->portTextField->text(), "");
    EXPECT_EQ(screen->deviceTypeTextField->text(), "3");
    EXPECT_EQ(screen->completeUrl->text(), "https://api.ferrowisk.product:/");

    screen->portTextField->setText("8443");
    EXPECT_EQ(screen->completeUrl->text(), "https://api.ferrowisk.product:8443/");
    screen->urlTextField->clear();
    EXPECT_EQ(screen->completeUrl->text(), "https://:8443/");
    // The device type is not part of the address.
    screen->deviceTypeTextField->setText("5");
    EXPECT_EQ(screen->completeUrl->text(), "https://:8443/");
}

TEST_F(ServerSelection, AStoredAddressThatIsNoAddressLeavesTheFieldsEmpty)
{
    kit::UserDefaults::standard().setString(keys::selectedServer, "not an address");
    // A second screen is needed because the fixture's one has already filled its fields from the
    // production address.
    auto *other = new CustomServerController;
    stack->pushViewController(other, false);
    EXPECT_EQ(other->protocolTextField->text(), "");
    EXPECT_EQ(other->urlTextField->text(), "");
    EXPECT_EQ(other->portTextField->text(), "");
}

TEST_F(ServerSelection, RefusesEveryAddressThatIsNotSafeAndTakesTheRest)
{
    const QString scheme = "Please enter valid Scheme";
    const QString host = "Please enter valid Host";
    const QString port = "Please enter valid Port";
    const QString odd = "Device type must be Odd";
    struct Case {
        QString scheme, host, port, deviceType, refusal;
    };
    // A refused row has a single fault, so its message names the check that caught it. The port
    // rows bracket the range: 0 and 65536 are refused, 1 and 65535 pass. An empty device type
    // passes; a given one must be an odd number, so 2 and x1 fail while 3 and 1129 pass.
    const QList<Case> cases{
        {"", "example.com", "443", "", scheme},
        {"http", "example.com", "80", "", scheme}, // plain http only on this machine
        {"ftp", "example.com", "21", "", scheme},
        {"HTTPS", "example.com", "443", "", scheme},
        {"https", "", "443", "", host},
        {"https", "10.0.0.5", "443", "", host},         // a numeric address has no name ending
        {"https", "Example.com", "443", "", host},      // the pattern is lower case
        {"https", "https://example.com", "443", "", host}, // the scheme has its own field
        {"https", "example.com/v2", "443", "", host},   // and so does the path
        {"https", "user@example.com", "443", "", host},
        {"https", "example.com", "", "", port},
        {"https", "example.com", "abc", "", port},
        {"https", "example.com", "0", "", port},
        {"https", "example.com", "65536", "", port},
        {"https", "example.com", "44 3", "", port},
        {"https", "example.com", "443", "2", odd},
        {"https", "example.com", "443", "x1", odd},
        {"https", "example.com", "443", "3", ""},
        {"https", "www.example-test.co.uk", "65535", "", ""},
        {"http", "127.0.0.1", "8080", "", ""},
        {"http", "localhost", "8080", "1129", ""},
        {"https", "127.0.0.1", "1", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.scheme + "://" + c.host + ":" + c.port + " device " + c.deviceType).toStdString());
        // The check is static and works on plain texts, so the table runs without filling the
        // screen; an empty result means accepted.
        EXPECT_EQ(CustomServerController::validationMessage(c.scheme, c.host, c.port, c.deviceType), c.refusal);
    }

    // Through the screen: a refusal shows in the banner and changes nothing.
    fill("http", "example.com", "80", "");
    screen->submitAction();
    EXPECT_EQ(bannerText(), scheme);
    EXPECT_EQ(selectedServer(), kProduction);
    EXPECT_EQ(Singleton::shared().deviceTypeCode, "3");
    EXPECT_TRUE(stillShown());
}

TEST_F(ServerSelection, SubmittingMakesTheAddressEveryRequestsBaseAndGoesBack)
{
    fill("http", "127.0.0.1", "8080", "7");
    // Ticking the box is what turns the sign-up option on; the next test submits without it and
    // expects the option off.
    screen->checkBoxBtn->click();
    screen->submitAction();

    EXPECT_EQ(bannerText(), "");
    EXPECT_EQ(selectedServer(), "http://127.0.0.1:8080/");
    // The address is held twice: as the server in use and as the custom one, which the sign-in
    // screen's server switch also knows.
    EXPECT_EQ(ServerChoice::customServerAddress(), "http://127.0.0.1:8080/");
    EXPECT_EQ(Singleton::shared().deviceTypeCode, "7");
    EXPECT_TRUE(ServerChoice::showSignupOption());
    EXPECT_FALSE(stillShown());
}

TEST_F(ServerSelection, AnEmptyDeviceTypeKeepsTheCodeAndBackStoresNothing)
{
    fill("https", "example.com", "443", "");
    screen->submitAction();
    EXPECT_EQ(selectedServer(), "https://example.com:443/");
    EXPECT_EQ(Singleton::shared().deviceTypeCode, "3");
    EXPECT_FALSE(ServerChoice::showSignupOption());

    auto *again = new CustomServerController;
    stack->pushViewController(again, false);
    again->urlTextField->setText("other.example.com");
    again->backAction();
    // Going back is given time to finish, so a late write would show in the check below.
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_EQ(selectedServer(), "https://example.com:443/");
}

TEST_F(ServerSelection, TheToolbarWalksTheFieldsInOrderAndEndsEditingAtEitherEnd)
{
    // Both moves start from the field passed in, not from the one that has focus, which is why the
    // test can jump from the host to the port. The order is scheme, host, port, device type.
    screen->moveToNextField(screen->protocolTextField);
    EXPECT_TRUE(screen->urlTextField->hasFocus());
    screen->moveToNextField(screen->portTextField);
    EXPECT_TRUE(screen->deviceTypeTextField->hasFocus());
    // The last field has no successor, so the move only takes its focus away; the first field
    // behaves the same going back.
    screen->moveToNextField(screen->deviceTypeTextField);
    EXPECT_FALSE(screen->deviceTypeTextField->hasFocus());
    screen->moveToPreviousField(screen->urlTextField);
    EXPECT_TRUE(screen->protocolTextField->hasFocus());
    screen->moveToPreviousField(screen->protocolTextField);
    EXPECT_FALSE(screen->protocolTextField->hasFocus());
}

} // namespace
