// The vehicle sheet: the stored vehicle shown, the choices and their fields, what a save sends and
// stores, the refusals, offline, and closing by tap and drag.
#include "PlatformSim.h"

#include "signup/VehicleViewController.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "support/TestEnvironment.h"
#include "support/VehicleRowRecorder.h"
#include "util/VehicleTypes.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "support/HeldReply.h"

#include <QTest>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace drovel::test {

namespace {

// Both the recorded requests and the scripted replies or failures are looked up by this route
// name, so one constant keeps them on the same call.
const QString save = QStringLiteral("edit_profile_information2");

class VehicleSheet : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(ServerSettings::setLoopbackOverride(sim.baseUrl()));
        Singleton::shared().setUpOnLaunch();
        SessionSecrets::setAccessToken(sim::PlatformSim::defaultAccessToken);
        // Messages are collected as text and their type is dropped. The lambda holds this fixture,
        // so TearDown has to put the normal presenter back before the fixture is destroyed.
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
        kit::Animation::setEnabled(false);
        window = std::make_unique<kit::Window>();
        base = new kit::ViewController;
        window->setRootViewController(base);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        sim.stop();
        window.reset();
        kit::Dispatch::drainMain();
        kit::Animation::setEnabled(true);
        // Reachability and the time zone are shared by the whole process. Resetting them here also
        // covers a test that left early through a failed ASSERT while offline or in another zone.
        kit::Reachability::shared().force(true);
        kit::TimeZones::setCurrentForTests(QStringLiteral("UTC"));
        Singleton::setMessagePresenter(&MessageBanner::show);
    }
    void open(const QJsonObject &vehicle)
    {
        QJsonObject profile{{"fleet_id", 5}};
        // Inserting replaces an equal key, so a test's vehicle values win over the defaults above.
        for (auto it = vehicle.begin(); it != vehicle.end(); ++it)
            profile.insert(it.key(), it.value());
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(profile);
        sheet = qobject_cast<VehicleViewController *>(
            kit::Storyboard(QStringLiteral("Home")).instantiateViewController(VehicleViewController::identifier));
        ASSERT_TRUE(sheet);
        // The recorder counts the saves the sheet reports. It is a fixture member and TearDown
        // drops the window before members are destroyed.
        sheet->setProperty("delegate", QVariant::fromValue<QObject *>(&recorder));
        sheet->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
        base->present(sheet, false);
        settle();
    }
    // Each check first runs the queued main-thread work and then asks the condition. With the
    // default condition the first check already succeeds, so a plain settle() drains the queue
    // without waiting for anything in particular.
    static bool settle(const std::function<bool()> &done = [] { return true; })
    {
        return waitUntil([&] {
            kit::Dispatch::drainMain();
            return done();
        });
    }
    // Asks whether the widget would show if the sheet's view did, so a hidden parent in between
    // counts as hidden, whatever the state of the window itself.
    bool shown(QWidget *w) const { return w->isVisibleTo(sheet->view()); }
    // The argument is a position in the grid, not a transport code: position 5 sends type 6,
    // position 0 sends type 5.
    void choose(int position) { sheet->collectionView->tapItem({0, position}); }
    // Submits and waits for the save's answer to be handled.
    void submit()
    {
        // Counted before the click, so that requests from an earlier submit in the same test
        // cannot satisfy the wait.
        const qsizetype before = sim.requests(save).size();
        sheet->doneSelection->click();
        ASSERT_TRUE(settle([&] { return sim.requests(save).size() > before; }));
        // An enabled button is also the state before the click, so this wait means something only
        // after the request has been seen. A successful save may take the sheet away, which the
        // null pointer covers.
        ASSERT_TRUE(settle([&] { return !sheet || sheet->doneSelection->isEnabled(); }));
    }
    // Reads the last recorded save, so at least one must have been sent: call it after submit.
    QJsonObject sent() const { return sim.requests(save).last().parameters; }

    sim::PlatformSim sim;
    QStringList messages;
    std::unique_ptr<kit::Window> window;
    kit::ViewController *base = nullptr;
    // Turns null by itself when the sheet is destroyed; submit relies on that to notice a sheet
    // that closed.
    QPointer<VehicleViewController> sheet;
    VehicleRowRecorder recorder;
};

TEST_F(VehicleSheet, TransportTypesMapBothWays)
{
    // Codes are matched as exact text. Reading them as numbers would turn " 1" and "01" into 1 and
    // so into position 4, but both must give -1. Code 7 has no position, which is why "8" follows
    // "6" directly, at 6.
    const QList<QPair<QString, int>> cases{{"1", 4}, {"2", 3}, {"3", 1}, {"4", 2}, {"5", 0}, {"6", 5}, {"8", 6},
                                           {"9", 7}, {"7", -1}, {"0", -1}, {" 1", -1}, {"01", -1}, {"", -1}};
    for (const auto &[code, index] : cases) {
        EXPECT_EQ(VehicleViewController::indexForTransportType(code), index) << code.toStdString();
        // Only codes with a position can make the round trip, for example "8" to 6 and back to 8.
        if (index >= 0)
            EXPECT_EQ(QString::number(VehicleTypes::transportTypeForIndex(index)), code);
    }
    // The answer for no position is 0, which is itself not a known code, so it cannot be mistaken
    // for a vehicle.
    EXPECT_EQ(VehicleTypes::transportTypeForIndex(-1), 0);
}

TEST_F(VehicleSheet, TheStoredVehicleShowsWithItsValues)
{
    open({{"transport_type", "4"}, {"transport_desc", "Vespa"}, {"license", "KA-01"}, {"color", "Red"}});
    // Code 4 sits at position 2 of the table in the mapping test.
    EXPECT_EQ(sheet->selectedIndex, 2);
    EXPECT_EQ(sheet->firstTextField->text(), "Vespa");
    EXPECT_EQ(sheet->secondTextField->text(), "KA-01");
    EXPECT_EQ(sheet->thirdTextField->text(), "Red");
    EXPECT_FALSE(shown(sheet->doneSelection));
    // Editing away shows Submit; editing back to the stored values hides it again.
    sheet->thirdTextField->setText("Blue");
    // Setting text from code does not raise Qt's editing-finished signal, so the test makes the
    // end-of-editing call itself; that is where the sheet compares the fields with the stored
    // vehicle.
    sheet->textFieldDidEndEditing(sheet->thirdTextField);
    EXPECT_TRUE(shown(sheet->doneSelection));
    sheet->thirdTextField->setText("Red");
    sheet->textFieldDidEndEditing(sheet->thirdTextField);
    EXPECT_FALSE(shown(sheet->doneSelection));
}

TEST_F(VehicleSheet, EachChoiceSendsItsTypeAndFields)
{
    // The typed texts fill the fields from the first one on; type, model, plate and colour are
    // what the save must then carry.
    struct Case {
        QString stored;
        int position;
        QStringList typed;
        QString type, model, plate, colour;
        QList<bool> fieldsShown;
    };
    // What a field means depends on the choice. At position 1 only the first field shows, and
    // "Green" typed there is sent as the colour while model and plate stay empty. Position 0 shows
    // no field and sends three empty values. Stored codes 7, 0 and x have no position, so those
    // sheets open with nothing selected.
    const QList<Case> cases{
        {"7", 4, {"Civic", "MH-12", "Grey"}, "1", "Civic", "MH-12", "Grey", {true, true, true}},
        {"0", 1, {"Green"}, "3", "", "", "Green", {true, false, false}},
        {"1", 0, {}, "5", "", "", "", {false, false, false}},
        {"x", 7, {"Sea-Doo", "JS-9", "Yellow"}, "9", "Sea-Doo", "JS-9", "Yellow", {true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // The old description and colour are there to be lost: they must neither reappear in the
        // fields of another type nor survive the save.
        open({{"transport_type", c.stored}, {"transport_desc", "Old"}, {"color", "Black"}});
        if (VehicleViewController::indexForTransportType(c.stored) == -1)
            EXPECT_EQ(sheet->selectedIndex, -1);
        choose(c.position);
        // Choosing another type is a change in itself, so Submit shows before anything is typed.
        EXPECT_TRUE(shown(sheet->doneSelection));
        const QList<QLineEdit *> fields{sheet->firstTextField, sheet->secondTextField, sheet->thirdTextField};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown(fields[i]), c.fieldsShown[i]);
            EXPECT_TRUE(fields[i]->text().isEmpty()); // another type starts empty
        }
        for (int i = 0; i < c.typed.size(); ++i)
            fields[i]->setText(c.typed[i]);
        submit();
        EXPECT_EQ(sent().value("transport_type"), c.type);
        EXPECT_EQ(sent().value("transport_desc"), c.model);
        EXPECT_EQ(sent().value("license"), c.plate);
        EXPECT_EQ(sent().value("color"), c.colour);
        // Loaded again for each case after the save has been handled, to read the profile as the
        // save left it.
        const auto agent = Singleton::shared().fleetDetails.load();
        EXPECT_EQ(agent->transportType, c.type);
        EXPECT_EQ(agent->transportDesc, c.model);
        EXPECT_EQ(agent->color, c.colour);
        // The next round presents on the same base controller, so the previous sheet has to be
        // gone first.
        ASSERT_TRUE(settle([&] { return !base->presentedViewController(); }));
    }
    EXPECT_EQ(recorder.saved, cases.size());
}

TEST_F(VehicleSheet, TimezoneIsMinutesWestOfUtc)
{
    // A December date fixes the offset: Los Angeles is then eight hours behind UTC, 8 × 60 = 480,
    // where summer time would give 420. Kolkata is 5 h 30 min ahead, hence -330.
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
    for (const auto &[zone, minutes] : QList<QPair<QString, int>>{{"Asia/Kolkata", -330}, {"America/Los_Angeles", 480}}) {
        kit::TimeZones::setCurrentForTests(zone);
        open({{"transport_type", "1"}});
        choose(5);
        submit();
        EXPECT_EQ(sent().value("timezone").toInt(), minutes) << zone.toStdString();
        settle([&] { return !base->presentedViewController(); });
    }
}

TEST_F(VehicleSheet, RefusalsAndOfflineKeepTheSheetAndTheProfile)
{
    open({{"transport_type", "1"}, {"transport_desc", "Civic"}});
    choose(5);
    sheet->firstTextField->setText("Actros");
    sim.setReply(save, sim::SimReply::json({{"status", 400}, {"message", "Vehicle not allowed"}}));
    submit();
    // The platform's own wording is shown, and exactly once.
    EXPECT_EQ(messages, QStringList{"Vehicle not allowed"});
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->transportType, "1");
    EXPECT_EQ(sheet->firstTextField->text(), "Actros");
    EXPECT_EQ(base->presentedViewController(), sheet.data());

    // Here the answer is not JSON at all. Only the number of messages is checked, since the
    // platform supplied no text to compare.
    sim.setFailure(save, sim::Failure::htmlBody);
    submit();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->transportType, "1");
    sim.setFailure(save, std::nullopt);

    // Offline: the strip shows once and nothing is sent.
    kit::Reachability::shared().force(false);
    // The refused saves above were recorded too, so the offline check compares with this count and
    // not with zero.
    const qsizetype before = sim.requests(save).size();
    sheet->doneSelection->click();
    QPointer<NoInternetConnectionView> strip = sheet->internetToast.data();
    ASSERT_TRUE(strip);
    sheet->doneSelection->click();
    // The second click must find the first strip still in place; a new one would be a different
    // object.
    EXPECT_EQ(sheet->internetToast, strip);
    settle();
    EXPECT_EQ(sim.requests(save).size(), before);
    EXPECT_TRUE(sheet->doneSelection->isEnabled());
    // Without this the next submit would send nothing and its wait for a request would fail.
    kit::Reachability::shared().force(true);

    // A lost session ends as the reply lands; the alert only tells the agent.
    sim.setReply(save, sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    submit();
    ASSERT_TRUE(settle([] { return kit::AlertController::presentedAlert() != nullptr; }));
    // Nobody has tapped the alert yet, so an empty token here shows that the session ended without
    // waiting for the agent.
    EXPECT_TRUE(Singleton::shared().getAccessToken().isEmpty());
}

// The vehicle is the agent's record: one the platform took after the sheet had gone is kept.
TEST_F(VehicleSheet, AVehicleTakenAfterTheSheetHasGoneIsKept)
{
    open({{"transport_type", "1"}, {"transport_desc", "Civic"}});
    choose(5);
    sheet->firstTextField->setText("Actros");
    // The save goes out by the first action and the sheet is dismissed by the second, while the
    // answer is still held back.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, save, [&] { sheet->doneSelection->click(); }, [&] { base->dismiss(false); }, sheet));
    sim.answerHeldAsRoutes();
    // With no sheet left, the shared profile is the only place where the save can show.
    EXPECT_TRUE(settle([] { return Singleton::shared().fleetDetails.load()->transportDesc == "Actros"; }));
    EXPECT_NE(Singleton::shared().fleetDetails.load()->transportType, "1");
}

TEST_F(VehicleSheet, TapsAndDragsClose)
{
    open({{"transport_type", "1"}});
    // With the keyboard up, a tap outside only closes the keyboard.
    sheet->keyboardWillShow(kit::Keyboard::defaultHeight);
    // The same point closes the sheet at the end of this test, so the raised keyboard is the only
    // thing that makes the tap harmless here.
    QTest::mouseClick(sheet->view(), Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(base->presentedViewController(), sheet.data());
    sheet->keyboardWillHide();
    // A short drag returns the sheet; a long one closes it.
    QWidget *panel = sheet->mainView;
    // This drag covers 30 points, from 30 to 60; the later one covers 90, from 30 to 120. The
    // closing distance lies somewhere between and is not pinned down here.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(100, 30));
    QTest::mouseMove(panel, QPoint(100, 60));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(100, 60));
    settle();
    EXPECT_EQ(kit::View::translation(panel), QPointF());
    EXPECT_EQ(base->presentedViewController(), sheet.data());
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(100, 30));
    QTest::mouseMove(panel, QPoint(100, 120));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(100, 120));
    ASSERT_TRUE(settle([&] { return !base->presentedViewController(); }));

    open({{"transport_type", "1"}});
    QTest::mouseClick(sheet->view(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(settle([&] { return !base->presentedViewController(); }));
}

} // namespace
} // namespace drovel::test

