/*
 * Drives the address picker with typed keys, row selections and direct action calls, and checks
 * what it shows, what it asks of the simulated map service and what it reports to its opener. The
 * fixture signs an agent in at a fixed position, and open() presents a picker wired to a recording
 * delegate and a text view. Search delay and camera movement run on kit::Clock, which the tests
 * advance by hand. Replies arrive asynchronously through the main queue, so the helpers wait for a
 * condition and drain that queue before results are compared.
 */
#include "support/ServiceTest.h"

#include "location/AddressController.h"

#include "net/NetworkingHelper.h"
#include "net/RequestRegistry.h"
#include "state/AgentPosition.h"
#include "state/MapConfig.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/CopyableLabel.h"
#include "widgets/ErrorView.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/map/MapView.h"
#include "kit/core/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace drovel;
using drovel::test::waitUntil;

namespace {

const QGeoCoordinate kFix(30.7, 76.8);
// The simulated service answers the opening reverse lookup and the first search row with this
// address, and the second row with kQuay.
const QString kHarbour = QStringLiteral("12 Harbour Road, Sample City");
const QString kQuay = QStringLiteral("4 Quay Street, Sample City");

struct Pick {
    QGeoCoordinate location;
    QString address;
    int tag;
};

// Keeps a list rather than the last report, so a test can tell one pick from a repeated one or
// from none.
class Opener : public QObject, public AddressDelegate {
public:
    void didPickAddress(const QGeoCoordinate &location, const QString &address, int tag) override
    {
        picks.append({location, address, tag});
    }
    QList<Pick> picks;
};

// Drains the main queue first, since a banner raised through it would not be there yet. Without a
// banner or label the result is an empty string.
QString bannerText()
{
    kit::Dispatch::drainMain();
    const ErrorView *banner = Singleton::shared().errorMessageView;
    return banner && banner->errorMessage ? banner->errorMessage->text() : QString();
}

// The picker over a root screen, opened on the agent's fix with a map service on the stand-in.
class AddressPicker : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        auto agent = test::signInAgent();
        agent->mapConfig = std::make_shared<MapConfig>();
        agent->mapConfig->type = 0;
        // The two keys differ so that a request shows which one it carries: fm_key goes out as
        // fm_token, the other as api_key.
        agent->OstrelMaps->ios_fm_key = "fm-key";
        agent->googleMaps->api_key = "g-key";
        kit::UserDefaults::standard().setDictionary(keys::lastUserLocation, {{"latitude", "30.7"}, {"longitude", "76.8"}});
        AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(kFix); });
        // The window holds the root from here on. Giving it another root releases this one, after
        // which the pointer must not be used.
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }

    // Opens the picker as the openers do, and waits for the address of the stored location.
    AddressController *open(bool waitForAddress = true)
    {
        // Do not delete the result: a presented picker goes away by itself after closing, so a
        // test that looks at it later needs a QPointer.
        auto *made = new AddressController;
        made->setDelegate(&opener);
        made->textViewTag = 7;
        made->createTaskAddressView = &openerText;
        made->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
        root->present(made, false);
        // The button is enabled once the address has arrived. Pass false to look at the state
        // before that, or where no address will come.
        if (waitForAddress)
            EXPECT_TRUE(waitUntil([made] { return made->pickLocationButton->isEnabled(); }));
        return made;
    }

    // Sends key presses because QLineEdit emits textEdited for typed input but not for setText.
    // The characters go in at the cursor, so they extend text that is already in the field.
    void type(QLineEdit *field, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
    }

    // Sends the search once typing has paused, and waits for its reply to be handled.
    void searchFor(AddressController *picker, const QString &text)
    {
        // The request log grows during a test, so the wait below compares with the count from
        // before typing.
        const auto sent = sim.requests("maps/search").size();
        type(picker->addressField, text);
        kit::Clock::advance(AddressController::searchDelay);
        // The activity flag is raised through the main queue, so first see the search arrive.
        EXPECT_TRUE(waitUntil([&] { return sim.requests("maps/search").size() > sent; }));
        waitForMapService();
    }

    // Waits until the map-service replies in flight have been handled (or dropped).
    void waitForMapService()
    {
        // Work still queued has to start first, or the idle condition below could hold before a
        // request has begun.
        kit::Dispatch::drainMain();
        EXPECT_TRUE(waitUntil([] {
            return RequestRegistry::shared().runningCount() == 0
                && !NetworkingHelper::shared().isNetworkActivityIndicatorVisible();
        }));
        QCoreApplication::processEvents();
        kit::Dispatch::drainMain();
    }

    // Lets the map's camera come to rest.
    void settleMap()
    {
        // Long enough for a pending search delay to run out too, so a search typed just before
        // would also be sent here.
        kit::Clock::advance(1.5);
        kit::Dispatch::drainMain();
    }

    kit::Window window;
    kit::ViewController *root = new kit::ViewController;
    Opener opener;
    QPlainTextEdit openerText{QStringLiteral("Opener's text")};
};

TEST_F(AddressPicker, OpensOnTheFixAndShowsTheAddressOfTheMapCentreWheneverItComesToRest)
{
    AddressController *picker = open(false);
    EXPECT_EQ(picker->addressField->placeholderText(), "Getting address...");
    EXPECT_FALSE(picker->pickLocationButton->isEnabled());
    EXPECT_TRUE(picker->addressTableView->isHidden());
    EXPECT_EQ(picker->selectedLocation, kFix);
    EXPECT_EQ(picker->googleMapView->camera().target, kFix);
    EXPECT_EQ(picker->googleMapView->camera().zoom, 16);
    EXPECT_TRUE(picker->googleMapView->isMyLocationButtonEnabled());
    EXPECT_EQ(picker->googleMapView->padding().bottom(), window.safeAreaInsets().bottom() + 60);
    EXPECT_EQ(picker->navigation->titleLabel->text(), "Get Address");

    ASSERT_TRUE(waitUntil([picker] { return picker->pickLocationButton->isEnabled(); }));
    EXPECT_EQ(picker->addressField->text(), kHarbour);
    const auto first = sim.requests("maps/search_reverse").first().parameters;
    EXPECT_EQ(first.value("lat").toString(), "30.7");
    EXPECT_EQ(first.value("fm_token").toString(), "fm-key");

    // The agent drags the map: the field empties until the new centre's address arrives.
    settleMap();
    // The opening lookup must be over before the map moves, or its late reply could refill the
    // field that the move empties.
    ASSERT_TRUE(waitUntil([] { return !NetworkingHelper::shared().isNetworkActivityIndicatorVisible(); }));
    kit::Dispatch::drainMain();
    kit::CameraPosition moved = picker->googleMapView->camera();
    moved.target = QGeoCoordinate(30.75, 76.85);
    picker->googleMapView->moveCamera(moved);
    EXPECT_EQ(picker->addressField->text(), QString());
    EXPECT_FALSE(picker->pickLocationButton->isEnabled());
    // Clearing the log between the move and the rest means the lookup found below arrived after
    // the map had moved.
    sim.clearRequests();
    settleMap();
    ASSERT_TRUE(waitUntil([picker] { return picker->pickLocationButton->isEnabled(); }));
    EXPECT_EQ(picker->selectedLocation, QGeoCoordinate(30.75, 76.85));
    EXPECT_EQ(sim.requests("maps/search_reverse").last().parameters.value("lng").toString(), "76.85");
}

// The delay counts from the last key. "c", 0.5 s, "d" and 0.5 s make 1.0 s in all but 0.5 s since
// "d", so nothing is sent; 0.2 s more makes 0.7 s and sends "abcd". The steps fit a searchDelay
// above 0.5 s and up to 0.7 s.
TEST_F(AddressPicker, SearchesOnlyTextLeftAloneForTheDelayOfAtLeastThreeCharacters)
{
    AddressController *picker = open();
    picker->addressField->clear();
    type(picker->addressField, "ab");
    kit::Dispatch::drainMain();
    EXPECT_FALSE(picker->addressTableView->isHidden());
    ASSERT_TRUE(picker->emptyTableMessage());
    EXPECT_EQ(picker->emptyTableMessage()->text(), "No address found");
    EXPECT_FALSE(picker->selectedLocation) << "the empty message clears the picked location";

    type(picker->addressField, "c");
    kit::Clock::advance(0.5);
    type(picker->addressField, "d"); // restarts the delay
    kit::Clock::advance(0.5);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(sim.requests("maps/search").isEmpty());
    kit::Clock::advance(0.2);
    ASSERT_TRUE(waitUntil([&] { return sim.requests("maps/search").size() == 1; }));
    waitForMapService();
    EXPECT_EQ(sim.requests("maps/search").first().parameters.value("text").toString(), "abcd");
    EXPECT_EQ(picker->addressTableView->numberOfRows(0), 2);
    EXPECT_FALSE(picker->emptyTableMessage());
    // Place ids run parallel to the rows, so a result without one holds its position as a JSON
    // null: row 0 has an id, row 1 has none.
    EXPECT_EQ(picker->placeIDArray, QJsonArray({"sim-place-1", QJsonValue()}));
    kit::Clock::advance(5);
    kit::Dispatch::drainMain();
    EXPECT_EQ(sim.requests("maps/search").size(), 1) << "each delay searches once";
}

// Sets a different reply before each further search. One more letter is enough to search again,
// because the field already holds the opening address and so has well over three characters.
TEST_F(AddressPicker, SearchRepliesThatKeepClearOrFailTheList)
{
    AddressController *picker = open();
    searchFor(picker, "harbour");
    ASSERT_EQ(picker->addressArray.size(), 2);

    sim.setReply("maps/search", sim::SimReply::json({{"status", 400}, {"data", QJsonArray()}}));
    searchFor(picker, "x");
    EXPECT_EQ(picker->addressArray.size(), 2) << "status 400 leaves the list as it was";

    sim.setReply("maps/search", sim::SimReply::json({{"status", 200}, {"data", QJsonArray()}}));
    searchFor(picker, "y");
    EXPECT_TRUE(picker->addressArray.isEmpty());
    ASSERT_TRUE(picker->emptyTableMessage());
    // The empty list has also cleared the picked location, so the pick is refused. Calling the
    // action directly keeps the button's state out of it.
    picker->pickLocationAction();
    EXPECT_EQ(bannerText(), "Invalid Address");
    EXPECT_FALSE(picker->isClosed());
    EXPECT_TRUE(opener.picks.isEmpty());

    sim.setReply("maps/search", sim::SimReply{200, "<html>", "text/html"});
    searchFor(picker, "z");
    EXPECT_TRUE(picker->addressArray.isEmpty());
    EXPECT_FALSE(picker->addressTableView->isHidden()) << "a failed search shows the empty list";
}

// Row 1 has no place id, so the map goes straight to the coordinates in the search result. The
// chosen address must survive the camera's idle event, which after a drag would look up the
// centre's address instead.
TEST_F(AddressPicker, AResultWithoutPlaceIdMovesThereAndOneOfTwoFastPicksReportsIt)
{
    AddressController *picker = open();
    searchFor(picker, "quay");
    const int reverseLookups = int(sim.requests("maps/search_reverse").size());
    picker->didSelectRow(*picker->addressTableView, {0, 1});
    EXPECT_EQ(picker->addressField->text(), kQuay);
    EXPECT_TRUE(picker->addressTableView->isHidden());
    // Set while the map travels to a chosen row, so that coming to rest does not start a reverse
    // lookup and overwrite the address.
    EXPECT_TRUE(picker->fromSearch);
    settleMap();
    EXPECT_EQ(picker->googleMapView->camera().target, QGeoCoordinate(30.7401, 76.7702));
    EXPECT_FALSE(picker->fromSearch) << "the idle event clears it";
    EXPECT_EQ(picker->addressField->text(), kQuay) << "the map's own moves keep the chosen address";
    kit::Dispatch::drainMain();
    EXPECT_TRUE(sim.requests("maps/geocode").isEmpty());
    EXPECT_EQ(sim.requests("maps/search_reverse").size(), reverseLookups);

    picker->pickLocationButton->setEnabled(true); // even if a second tap lands before the button reacts
    picker->pickLocationAction();
    picker->pickLocationAction();
    ASSERT_EQ(opener.picks.size(), 1);
    EXPECT_EQ(opener.picks.first().location, QGeoCoordinate(30.7401, 76.7702));
    EXPECT_EQ(opener.picks.first().address, kQuay);
    EXPECT_EQ(opener.picks.first().tag, 7);
    EXPECT_EQ(openerText.toPlainText(), kQuay);
}

// Row 0 carries a place id, so the position comes from a second request: its reply sets
// selectedLocation, the camera follows, and the idle event clears fromSearch while the address
// stays.
TEST_F(AddressPicker, AResultWithPlaceIdIsGeocodedBeforeTheMapMoves)
{
    AddressController *picker = open();
    searchFor(picker, "harbour");
    picker->didSelectRow(*picker->addressTableView, {0, 0});
    // The reply is handled once the picker holds its place; the request alone may still be on its way back.
    ASSERT_TRUE(waitUntil([picker] { return picker->selectedLocation == QGeoCoordinate(30.7333, 76.7794); }));
    waitForMapService();
    const auto asked = sim.requests("maps/geocode");
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject expected{{"currentlatitude", "30.7"}, {"currentlongitude", "76.8"}, {"type", "ios"},
                               {"offering", "1"}, {"fm_token", "fm-key"}, {"api_key", "g-key"},
                               {"placeId", "sim-place-1"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(asked.first().parameters.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    settleMap();
    EXPECT_EQ(picker->selectedLocation, QGeoCoordinate(30.7333, 76.7794));
    EXPECT_EQ(picker->googleMapView->camera().target, QGeoCoordinate(30.7333, 76.7794));
    EXPECT_EQ(picker->addressField->text(), kHarbour);
    EXPECT_FALSE(picker->fromSearch);
}

TEST_F(AddressPicker, RepliesAfterThePickerClosedTouchNothing)
{
    // The picker as the window's root stays alive after closing, so a late reply would find it.
    auto *picker = new AddressController;
    picker->setDelegate(&opener);
    window.setRootViewController(picker);
    ASSERT_TRUE(waitUntil([picker] { return picker->pickLocationButton->isEnabled(); }));
    searchFor(picker, "harbour");
    ASSERT_EQ(picker->addressArray.size(), 2);

    picker->didSelectRow(*picker->addressTableView, {0, 0}); // a geocoding request goes out
    picker->dismissController();
    waitForMapService();
    // Proves that the request did reach the service, so the unmoved map below comes from ignoring
    // its reply.
    ASSERT_EQ(sim.requests("maps/geocode").size(), 1);
    settleMap();
    EXPECT_FALSE(picker->fromSearch);
    EXPECT_EQ(picker->googleMapView->camera().target, kFix) << "the geocoding reply moved nothing";

    type(picker->addressField, "late");
    // Called without waiting for the delay, so the closed state itself has to stop the search. The
    // one request counted is "harbour" from before closing.
    picker->hitForAutoSearch();
    kit::Dispatch::drainMain();
    EXPECT_EQ(sim.requests("maps/search").size(), 1) << "a closed picker searches no more";
    picker->pickLocationAction();
    EXPECT_TRUE(opener.picks.isEmpty());

    // A presented picker goes away once closed: its late replies are dropped unheard. (The window
    // let the first root go as the picker replaced it: the picker opens over a new one.)
    root = new kit::ViewController;
    window.setRootViewController(root);
    AddressController *presented = open();
    QPointer<AddressController> gone(presented);
    type(presented->addressField, "harbour");
    kit::Clock::advance(AddressController::searchDelay);
    presented->dismissController();
    kit::Clock::advance(1);
    waitForMapService();
    // Outside a running event loop processEvents leaves deferred deletions posted, so they are
    // delivered here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);
}

TEST_F(AddressPicker, ClosingWithoutPickingOrPickingWithoutADelegate)
{
    AddressController *picker = open();
    QLineEdit openerField;
    openerField.setText("typed");
    picker->createTaskAddressField = &openerField;
    picker->backAction();
    EXPECT_TRUE(picker->isClosed());
    EXPECT_EQ(openerField.text(), QString());
    EXPECT_EQ(openerField.placeholderText(), "Address");
    EXPECT_TRUE(opener.picks.isEmpty());
    kit::Clock::advance(1);

    auto gone = std::make_unique<Opener>();
    AddressController *orphan = open();
    orphan->setDelegate(gone.get());
    // The delegate is destroyed while the picker is still open. The pick must then find no
    // delegate instead of calling a dead object.
    gone.reset();
    orphan->pickLocationAction();
    EXPECT_TRUE(orphan->isClosed()) << "no delegate: it closes all the same";
}

// SetUp's stored last position is still in the defaults, so this also shows that the picker does
// not fall back on it.
TEST_F(AddressPicker, WithoutAFixTheMapStaysAndNoAddressIsAsked)
{
    AgentPosition::setCurrentFixSource({});
    AddressController *picker = open(false);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(picker->selectedLocation);
    EXPECT_FALSE(picker->googleMapView->isMyLocationButtonEnabled());
    EXPECT_EQ(picker->addressField->text(), QString()) << "the opener's text is not copied";
    EXPECT_TRUE(sim.requests("maps/search_reverse").isEmpty());
}

} // namespace
