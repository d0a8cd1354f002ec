/*
 * Exercises the settings screen from stored defaults, the shared agent record and simulated
 * platform replies through to its rows, and from taps and switches back to the defaults, logs and
 * presented screens. Showing a row is not passive: it can store a missing default, log an event or
 * put English back in the language list, so the order of lookups and checks matters. Defaults, the
 * agent record and the logs last across the screens opened within a test, and loops rely on that
 * when they set a value, open a new screen and pop it again. Two plain tests check the language
 * rules without a screen.
 */
#include "profile/SettingFixture.h"

#include "profile/SettingLanguages.h"
#include "util/DefaultsKeys.h"
#include "util/Localization.h"
#include "util/VehicleTypes.h"
#include "widgets/CopyableLabel.h"

#include "kit/ui/ImageView.h"
#include "kit/ui/Screenshot.h"
#include "kit/core/UserDefaults.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

// Adds nothing to the fixture; it gives the tests here their own suite name.
class SettingScreen : public test::SettingFixture {};

} // namespace

TEST_F(SettingScreen, FreshDefaultsShowAndStoreTheirDefaults)
{
    auto &defaults = kit::UserDefaults::standard();
    // The launch turns vibration and traffic on; without them every switch is off.
    defaults.remove(keys::vibration);
    defaults.remove(keys::trafficlayer);
    // Waits for the language reply, so the language row is checked against a settled list and not
    // one that changes during the loop.
    auto *screen = open();
    ASSERT_NE(screen, nullptr);
    const auto &table = *screen->tabelView;
    ASSERT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRows(0), 1);
    EXPECT_EQ(table.numberOfRows(1), 2);
    EXPECT_EQ(table.numberOfRows(2), 6);

    // An empty value stands for two situations: the vehicle button is visible but carries only an
    // arrow, while the rights row hides its button. The checks further down tell the two apart.
    const struct {
        int section, row;
        const char *caption, *value;
    } rows[] = {
        {0, 0, "Car", ""},          {1, 0, "Ringtone", "Short"},           {1, 1, "Vibration", "off"},
        {2, 0, "Language", "English"}, {2, 1, "Navigation", "Google Map"}, {2, 2, "Show Traffic", "off"},
        {2, 3, "Power Saving Mode", "off"}, {2, 4, "Map Style", "Dark Map"}, {2, 5, "Exercise your rights", ""},
    };
    for (const auto &r : rows) {
        // The lookup scrolls the row to the middle before asking for its cell, so rows outside the
        // visible part can be read too.
        SettingViewCell *c = cell(screen, r.section, r.row);
        ASSERT_NE(c, nullptr) << r.caption;
        EXPECT_EQ(c->settingLabel->text(), r.caption);
        EXPECT_EQ(shown(screen, r.section, r.row), r.value) << r.caption;
    }
    // Each default shown is stored too.
    for (const QString &key : {keys::vibration, keys::trafficlayer, keys::batterysaver}) {
        // The kind is checked beside the value, so the test demands that a boolean was really
        // written and not merely that the key reads as false.
        EXPECT_EQ(defaults.kind(key), kit::UserDefaults::Kind::Boolean) << key.toStdString();
        EXPECT_FALSE(defaults.boolValue(key));
    }
    EXPECT_EQ(defaults.kind(keys::navigationMap), kit::UserDefaults::Kind::Integer);
    EXPECT_EQ(defaults.integer(keys::navigationMap), 0);
    EXPECT_EQ(defaults.kind(keys::mapStyle), kit::UserDefaults::Kind::Integer);
    EXPECT_EQ(defaults.integer(keys::mapStyle), 0);
    // value(0) gives an empty entry when nothing was logged, so a missing event fails the
    // comparison and does not crash the test. The logged word is "Google" although the row shows
    // "Google Map".
    EXPECT_EQ(analytics("setting_navigation_selected").value(0).value("setting_navigation_selected").toString(), "Google");
    EXPECT_EQ(crashReports("Hamburger_Settings_MapStyle_light/dark").value(0).value("Hamburger_Settings_MapStyle_light/dark").toString(),
              "Dark Map");

    // The vehicle row: icon, caption after it, the arrow as its button.
    SettingViewCell *vehicle = cell(screen, 0, 0);
    EXPECT_TRUE(vehicle->icon->isVisibleTo(vehicle));
    EXPECT_FALSE(vehicle->icon->image().isNull());
    // 47 leaves room for the icon before the caption; a row without a vehicle uses 20 instead, as
    // the transport type test shows.
    EXPECT_EQ(vehicle->labelLeadingConstrint.constant, 47);
    EXPECT_TRUE(vehicle->iconLabelLeading.isActive);
    EXPECT_FALSE(vehicle->settingButton->icon().isNull());
    // The rights row shows its caption only.
    SettingViewCell *rights = cell(screen, 2, 5);
    EXPECT_FALSE(rights->settingButton->isVisibleTo(rights));
    EXPECT_FALSE(rights->settingSwitch->isVisibleTo(rights));
    EXPECT_EQ(screen->versionFooterText, "Version 4.3.3");
    // Only the last section, index 2, makes room for the version line.
    EXPECT_EQ(screen->heightForFooter(*screen->tabelView, 2), 50);
    EXPECT_EQ(screen->heightForFooter(*screen->tabelView, 1), 0);
    EXPECT_TRUE(screen->navigation->titleLabel->text().contains("SETTINGS"));

    // The rights row was looked up last and left the table scrolled down, so this brings the first
    // row back into view for the picture.
    cell(screen, 0, 0);
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : test::testHome();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + "/settings.png"));

    // Without the framework's bundle there is no version to show.
    frameworkBundle() = nullptr;
    // The text is worked out in this call, so it has to run again after the bundle is gone; the
    // footer's height then follows the missing text down to 0.
    screen->addVersionFooter();
    EXPECT_FALSE(screen->versionFooterText);
    EXPECT_EQ(screen->heightForFooter(*screen->tabelView, 2), 0);
}

TEST_F(SettingScreen, StoredValuesPickTheShownOption)
{
    auto &defaults = kit::UserDefaults::standard();
    // storedAfter is the integer expected once the row has been shown, or nothing for the switch
    // rows. An unknown number is kept as it is: 7 shows "Apple Map" and stays 7, while a string or
    // a boolean is replaced by 0.
    const struct {
        std::function<void()> store;
        int row;
        const char *shown;
        std::optional<qint64> storedAfter;
        const char *logged; // what the navigation row logs as it shows
    } cases[] = {
        {[&] { defaults.setInteger(keys::navigationMap, 1); }, 1, "Waze", 1, "Waze"},
        {[&] { defaults.setInteger(keys::navigationMap, 2); }, 1, "Apple Map", 2, "Apple Map"},
        {[&] { defaults.setInteger(keys::navigationMap, 7); }, 1, "Apple Map", 7, "Apple Map"},
        // Not an integer counts as absent, and the default is stored over it.
        {[&] { defaults.setString(keys::navigationMap, "1"); }, 1, "Google Map", 0, "Google"},
        {[&] { defaults.setInteger(keys::mapStyle, 5); }, 4, "Light Map", 5, nullptr},
        {[&] { defaults.setInteger(keys::mapStyle, 0); }, 4, "Dark Map", 0, nullptr},
        {[&] { defaults.setBool(keys::mapStyle, true); }, 4, "Dark Map", 0, nullptr},
        {[&] { defaults.setBool(keys::trafficlayer, true); }, 2, "on", std::nullopt, nullptr},
        {[&] { defaults.setInteger(keys::batterysaver, 1); }, 3, "off", std::nullopt, nullptr},
    };
    for (const auto &c : cases) {
        c.store();
        // Does not wait for the languages, because the rows checked here depend on the defaults
        // alone.
        auto *screen = open(false);
        EXPECT_EQ(shown(screen, 2, c.row), c.shown);
        // Row 1 reads the navigation key and any other row the map style key. That is enough
        // because only rows 1 and 4 carry an expected stored value.
        if (c.storedAfter)
            EXPECT_EQ(defaults.integer(c.row == 1 ? keys::navigationMap : keys::mapStyle), *c.storedAfter) << c.shown;
        if (c.logged) {
            // The log keeps growing over the cases, so only its last entry belongs to the screen
            // just opened.
            const auto logged = analytics("setting_navigation_selected");
            ASSERT_FALSE(logged.isEmpty());
            EXPECT_EQ(logged.last().value("setting_navigation_selected").toString(), c.logged);
        }
        stack->popViewController(false);
        settle();
    }
    // Every display logs again, a reload too.
    auto *screen = open(false);
    // Brings the navigation row on display before counting, so that the rise afterwards comes from
    // the reload and not from a first showing.
    cell(screen, 2, 1);
    const auto before = analytics("setting_navigation_selected").size();
    screen->tabelView->reloadData();
    cell(screen, 2, 1);
    // Asks only for an increase, so the test does not depend on how often the table builds the row
    // during a reload.
    EXPECT_GT(analytics("setting_navigation_selected").size(), before);
}

TEST_F(SettingScreen, VehicleRowByTransportType)
{
    // The index is the place in the vehicle lists and does not follow the code: "5" comes first
    // and "1" is at 4. An index of -1 means no match, and the match is exact, so " 1" with a
    // leading space finds nothing.
    const struct {
        const char *code;
        int index;
        const char *caption;
        const char *icon;
    } cases[] = {
        {"5", 0, "Walking", "walkingMan"}, {"3", 1, "Bicycle", "bike"}, {"4", 2, "Scooter", "scooter"},
        {"2", 3, "Bike", "motorbike"},     {"1", 4, "Car", "car"},      {"6", 5, "Truck", "truck"},
        {"8", 6, "Van", "van"},            {"9", 7, "JetSki", "jetsky"}, {"7", -1, "Choose vehicle type", ""},
        {"", -1, "Choose vehicle type", ""}, {"10", -1, "Choose vehicle type", ""}, {" 1", -1, "Choose vehicle type", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(VehicleTypes::indexForTransportType(c.code), c.index) << c.code;
        // The lists can be read only for a match, since at(-1) is out of range.
        if (c.index >= 0) {
            EXPECT_EQ(VehicleTypes::vehicleList().at(c.index), c.caption);
            EXPECT_EQ(VehicleTypes::vehicleIconNames().at(c.index), c.icon);
            EXPECT_FALSE(VehicleTypes::vehicleIconArray().at(c.index).isNull()) << c.icon;
        }
        // Set as it stands: the record's reader makes a missing or empty type a scooter.
        auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails);
        // Changes a copy and then swaps it in as the shared record, before the screen opens, so
        // that the row is built from the new type.
        agent->transportType = QString(c.code);
        Singleton::shared().fleetDetails = agent;
        auto *screen = open(false);
        SettingViewCell *row = cell(screen, 0, 0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->settingLabel->text(), c.caption);
        // Without a match the icon is hidden and the caption moves left from 47 to 20, so both
        // have to change together.
        EXPECT_EQ(row->icon->isVisibleTo(row), c.index >= 0) << c.code;
        EXPECT_EQ(row->labelLeadingConstrint.constant, c.index >= 0 ? 47 : 20) << c.code;
        stack->popViewController(false);
        settle();
    }
    // Without an agent record: no vehicle, and the ringtone counts as long.
    Singleton::shared().fleetDetails.reset();
    auto *screen = open(false);
    EXPECT_EQ(cell(screen, 0, 0)->settingLabel->text(), "Choose vehicle type");
    // The fixture's record has the short tone, shown as "Short" in the first test; without a
    // record the row falls back to "Long".
    EXPECT_EQ(shown(screen, 1, 0), "Long");
}

TEST_F(SettingScreen, SwitchesWriteTheDefaultsAtOnce)
{
    auto &defaults = kit::UserDefaults::standard();
    // Starts all three at false, so the first click on each switch turns it on and the second
    // turns it off again.
    for (const QString &key : {keys::vibration, keys::trafficlayer, keys::batterysaver})
        defaults.setBool(key, false);
    auto *screen = open(false);
    // The two logs use different words for the same state, and the spelling is part of the check:
    // traffic sends "ON" to analytics but "check" to the crash reports, and power saving pairs
    // "ON" with "Off".
    const struct {
        int section, row;
        QString key;
        const char *event;
        const char *analyticsOn, *analyticsOff, *crashOn, *crashOff;
    } switches[] = {
        {1, 1, keys::vibration, "notification_vibration_selected", "Enable", "Disable", "Enable", "Disable"},
        {2, 2, keys::trafficlayer, "setting_map_show_traffic", "ON", "OFF", "check", "Uncheck"},
        {2, 3, keys::batterysaver, "setting_battery_power_saving", "ON", "Off", "ON", "Off"},
    };
    for (const auto &s : switches) {
        SettingViewCell *c = cell(screen, s.section, s.row);
        ASSERT_NE(c, nullptr);
        c->settingSwitch->click();
        // Read straight after the click with no settling, so the write has to happen inside the
        // switch's own handler.
        EXPECT_TRUE(defaults.boolValue(s.key)) << s.event;
        c->settingSwitch->click();
        EXPECT_FALSE(defaults.boolValue(s.key)) << s.event;
        const auto a = analytics(s.event);
        const auto r = crashReports(s.event);
        // Two clicks must give exactly two entries in each log, the first for on and the second
        // for off.
        ASSERT_EQ(a.size(), 2) << s.event;
        ASSERT_EQ(r.size(), 2) << s.event;
        EXPECT_EQ(a.at(0).value("Status").toString(), s.analyticsOn);
        EXPECT_EQ(a.at(1).value("Status").toString(), s.analyticsOff);
        EXPECT_EQ(r.at(0).value("Status").toString(), s.crashOn);
        EXPECT_EQ(r.at(1).value("Status").toString(), s.crashOff);
        // A tap on the row beside the switch changes nothing.
        screen->tabelView->tapItem({s.section, s.row});
        EXPECT_FALSE(defaults.boolValue(s.key));
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    // A reused cell keeps no earlier row's action: the vibration switch after a reload still writes vibration.
    screen->tabelView->reloadData();
    // The loop leaves all three values false, so after this one click a true value under another
    // key would reveal a leftover action.
    cell(screen, 1, 1)->settingSwitch->click();
    EXPECT_TRUE(defaults.boolValue(keys::vibration));
    EXPECT_FALSE(defaults.boolValue(keys::trafficlayer));
    EXPECT_FALSE(defaults.boolValue(keys::batterysaver));
}

TEST_F(SettingScreen, LanguageListFromThePlatform)
{
    // Despite its name it joins the codes, which makes the order of the list easy to compare.
    auto names = [](const QList<AllSupportedLanguages> &list) {
        QStringList codes;
        for (const auto &l : list)
            codes << l.code;
        return codes.join(",");
    };
    // The request: a GET with the offering flag.
    auto *screen = open();
    // Exactly one request is expected for one opened screen; a second fetch would fail here.
    const auto asked = sim.requests("ostrel/get_languages");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().method, "GET");
    EXPECT_EQ(asked.first().parameters.value("offering").toVariant().toInt(), 1);
    // The list keeps the platform's order when it contains the app language: English is shown
    // although it stands second.
    EXPECT_EQ(names(screen->languagesArray), "fr,en,es,de");
    EXPECT_EQ(shown(screen, 2, 0), "English");
    stack->popViewController(false);
    settle();

    // The app language's entry shows; an empty local name shows the name.
    kit::UserDefaults::standard().setString(keys::locale, "es");
    sim.setReply("ostrel/get_languages",
                 sim::SimReply::json(QJsonDocument::fromJson(R"({"status": 200, "data": {"languages": [
                     {"code": "fr", "name": "French", "local_name": "Français"},
                     {"code": "es", "name": "Spanish", "local_name": ""}]}})").object()));
    screen = open();
    EXPECT_EQ(shown(screen, 2, 0), "Spanish");
    stack->popViewController(false);
    settle();

    // Neither the app language nor English: English goes first and shows.
    kit::UserDefaults::standard().setString(keys::locale, "it-IT");
    // The reply set above still applies, with French and Spanish only, so English is added in
    // front of them and becomes the shown language.
    screen = open();
    EXPECT_EQ(names(screen->languagesArray), "en,fr,es");
    EXPECT_EQ(shown(screen, 2, 0), "English");
    stack->popViewController(false);
    settle();

    // Replies that are not a list of languages keep the list (English alone) and say no language is known.
    for (const char *body : {R"({"status": 201, "data": {"languages": [{"code": "fr"}]}})",
                             R"({"status": "200", "data": {"languages": [{"code": "fr"}]}})",
                             R"({"status": 200, "data": [{"code": "fr"}]})",
                             R"({"status": 200, "data": {"languages": [{"code": "fr"}, "de"]}})", R"({})"}) {
        // In turn the bodies have another status, a status that is text and not a number, a list
        // where an object belongs, one entry that is no object, and nothing at all. A single bad
        // entry rejects the whole list, so "fr" is not kept either.
        sim.setReply("ostrel/get_languages", sim::SimReply::json(QJsonDocument::fromJson(body).object()));
        screen = open();
        EXPECT_EQ(names(screen->languagesArray), "en") << body;
        EXPECT_EQ(screen->errorMessageForLanguage, "You have no supported language");
        stack->popViewController(false);
        settle();
    }
    sim.setFailure("ostrel/get_languages", sim::Failure::htmlBody);
    screen = open();
    EXPECT_EQ(names(screen->languagesArray), "en");

    // An empty list empties it; the row puts English back.
    screen->applyLanguagesResponse(true, QJsonDocument::fromJson(R"({"status": 200, "data": {"languages": []}})").object());
    // Showing the row is what puts English back, so this lookup must come before the list is
    // checked.
    EXPECT_EQ(shown(screen, 2, 0), "English");
    EXPECT_EQ(names(screen->languagesArray), "en");

    // With no language at all the row only tells why.
    screen->languagesArray.clear();
    // Selects the row without showing it first, because a lookup through the cell helper would add
    // English again and the list would no longer be empty.
    screen->selectRow({2, 0});
    // The fixture collects banner messages in order, so this is also the first one of the whole
    // test.
    EXPECT_EQ(messages.value(0), "You have no supported language");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST(SettingLanguageRules, OnlyOfferedLanguageTagsPass)
{
    // Accepted codes come back unchanged and everything else becomes "en". The input is neither
    // trimmed nor respelled: " fr" and "pt_BR" are turned down even though "fr" and "pt-BR" are
    // offered.
    const struct {
        QString code;
        const char *used;
    } cases[] = {
        {"fr", "fr"},
        {"pt-BR", "pt-BR"},
        {"es-CR", "es-CR"},
        {"zh-Hant", "zh-Hant"},
        {"en", "en"},
        {"", "en"},
        {"zz", "en"},                   // a tag, but no language the app offers
        {"pt_BR", "en"},                // a tag the app does not offer in this spelling
        {"../fr", "en"},
        {"fr/../../etc/passwd", "en"},
        {"fr\n", "en"},
        {" fr", "en"},
        {"fr.json", "en"},
        {QString(17, QChar('a')), "en"},
        {QStringLiteral("ｆｒ"), "en"}, // full-width letters are no tag
        {"%2e%2e", "en"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingLanguages::safeLanguageCode(c.code), c.used) << c.code.toStdString();
}

TEST(SettingLanguageRules, AppLanguageFirstElseEnglish)
{
    // Uses the code as the name too, so an entry made here can be told from one that the function
    // under test adds itself.
    auto list = [](const QStringList &codes) {
        QList<AllSupportedLanguages> out;
        for (const QString &code : codes)
            out << AllSupportedLanguages(QJsonObject{{"code", code}, {"name", code}});
        return out;
    };
    auto codes = [](const QList<AllSupportedLanguages> &languages) {
        QStringList out;
        for (const auto &l : languages)
            out << l.code;
        return out;
    };
    // The chosen language moves to the front and the others keep their order: with "es", fr,en,es
    // becomes es,fr,en. If the app language is missing English takes its place, moved up when
    // listed and added when not, so an empty list ends as "en" alone.
    const struct {
        QStringList before;
        QString app;
        QStringList after;
    } cases[] = {
        {{"fr", "en", "es"}, "en", {"en", "fr", "es"}},
        {{"fr", "en", "es"}, "es", {"es", "fr", "en"}},
        {{"fr", "en", "es"}, "de", {"en", "fr", "es"}},
        {{"fr", "es"}, "de", {"en", "fr", "es"}},
        {{}, "fr", {"en"}},
        {{"en", "fr"}, "en", {"en", "fr"}},
    };
    for (const auto &c : cases) {
        auto languages = list(c.before);
        // Changes the list in place, which is why each case builds its own and reads the codes
        // only afterwards.
        SettingLanguages::moveAppLanguageFirst(languages, c.app);
        EXPECT_EQ(codes(languages), c.after) << c.before.join(",").toStdString() << " app " << c.app.toStdString();
    }
    auto inserted = list({});
    SettingLanguages::moveAppLanguageFirst(inserted, "fr");
    // The list was empty, so its first entry was made by the function and must bring a readable
    // name, not just the code.
    EXPECT_EQ(SettingLanguages::shownName(inserted.first()), "English");
}

namespace {
// The vehicle chooser of a later screen folder, as a recorder.
class VehicleChooserRecorder : public kit::ViewController {
public:
    // Counts constructions over the whole process. Only the test below registers this class, so 1
    // there means that one tap made one chooser.
    static inline int made = 0;
    VehicleChooserRecorder() { ++made; }
};
} // namespace

TEST_F(SettingScreen, VehicleRowOpensTheChooserWhenThereIsOne)
{
    // The registry is shared by all tests, so the present factory is kept here and registered
    // again at the end.
    const kit::Storyboard::Factory registered = kit::Storyboard::factory("Home", "VehicleViewController");
    kit::Storyboard::unregisterScene("Home", "VehicleViewController");
    auto *screen = open(false);
    // Nobody registered it: the tap opens nothing.
    screen->tabelView->tapItem({0, 0});
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The tapped row is remembered even though there was nothing to open.
    EXPECT_EQ(screen->selectedIndexPath, kit::IndexPath({0, 0}));

    kit::Storyboard::registerScene<VehicleChooserRecorder>("Home", "VehicleViewController");
    screen->tabelView->tapItem({0, 0});
    settle();
    auto *chooser = screen->presentedViewController();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(VehicleChooserRecorder::made, 1);
    EXPECT_EQ(chooser->modalPresentationStyle(), kit::ModalPresentationStyle::overCurrentContext);
    // The screen hands itself over as a property named "delegate", so the chooser needs to know
    // only a QObject and not the screen's class.
    EXPECT_EQ(chooser->property("delegate").value<QObject *>(), screen);

    // The chooser saved a van: the row shows it once told.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails);
    agent->transportType = QStringLiteral("8");
    Singleton::shared().fleetDetails = agent;
    // Calls back by method name, as a chooser without the screen's header would. invokeMethod
    // returns false when no such method can be invoked, so a renamed slot fails here. The screen
    // then has to read the shared record again, where "8" means a van.
    ASSERT_TRUE(QMetaObject::invokeMethod(chooser->property("delegate").value<QObject *>(), "vehicleSaved"));
    EXPECT_EQ(cell(screen, 0, 0)->settingLabel->text(), "Van");
    kit::Storyboard::registerScene("Home", "VehicleViewController", registered);
}
