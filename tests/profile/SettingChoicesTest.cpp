/*
 * Makes choices on the settings screen and follows each one to its stored default, its request to
 * the simulated platform, its logged events and the messages shown. Most tests hand the chosen
 * value straight to the screen as the drop-down would; the last one opens the real sheets. Tone
 * and rights requests are answered later, so tests wait for the reply before comparing, and
 * replies set in the simulator stay until replaced or cleared. Texts, user defaults and the agent
 * are shared state, and the screen reads them, so each test arranges them before the step that
 * depends on them.
 */
#include "profile/SettingFixture.h"

#include "profile/SettingDropDown.h"
#include "state/FilterStatus.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "support/HeldReply.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

using Menu = SELECTED_MENU_FOR_DROP_DOWN;

// Adds shortcuts for choosing a value, waiting for the tone reply and finding the alert on top of
// the shared settings fixture.
class SettingChoices : public test::SettingFixture {
protected:
    // Taps the row, then picks the value as the drop-down hands it back.
    void choose(SettingViewController *screen, kit::IndexPath row, const QString &value, Menu menu)
    {
        screen->selectRow(row);
        screen->didSelectDropDownOption(value, menu);
    }
    bool toneAnswered(SettingViewController *screen)
    {
        // The screen clears isCellUpdating once the reply has been dealt with, whether accepted or
        // refused. The result is false after five seconds without one, so callers assert on it.
        const bool done = test::waitUntil([&] { return !screen->isCellUpdating; }, 5000);
        settle();
        return done;
    }
    static QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }
    // An agent without a tone gives an empty string; there must be an agent, as its pointer is
    // used directly.
    static QString tone() { return Singleton::shared().fleetDetails->notiTone.value_or(QString()); }
    kit::AlertController *alert(SettingViewController *screen)
    {
        // Alerts go over the whole stack.
        (void)screen;
        // The search starts at the window, since an alert is not necessarily presented by the
        // settings screen itself.
        return kit::AlertController::presentedAlert(&window);
    }
};

} // namespace

TEST_F(SettingChoices, StoredAsNumbersInEveryLanguage)
{
    auto &defaults = kit::UserDefaults::standard();
    // The position in each list is the number that gets stored: Google 0, Waze 1, Apple 2, and
    // dark 0, light 1. The number must not depend on the language, or a saved choice would change
    // its meaning with the texts.
    const struct {
        const char *language;
        QStringList navigation; // Google, Waze, Apple
        QStringList styles;     // dark, light
    } languages[] = {
        {"en", {"Google Map", "Waze", "Apple Map"}, {"Dark Map", "Light Map"}},
        {"fr", {"Carte Google", "Waze (FR)", "Plans Apple"}, {"Carte sombre", "Carte claire"}},
    };
    for (const auto &l : languages) {
        assignText(TextId::googleMapText, l.navigation.at(0));
        assignText(TextId::wazeText, l.navigation.at(1));
        assignText(TextId::appleMapText, l.navigation.at(2));
        assignText(TextId::nightViewText, l.styles.at(0));
        assignText(TextId::dayViewText, l.styles.at(1));
        // Empties the log so that the events counted below belong to this language alone.
        kit::Analytics::clear();
        auto *screen = open(false);
        for (int i = 0; i < 3; ++i) {
            choose(screen, {2, 1}, l.navigation.at(i), Menu::Navigation);
            EXPECT_EQ(defaults.integer(keys::navigationMap), i) << l.language;
            EXPECT_EQ(shown(screen, 2, 1), l.navigation.at(i)) << l.language;
        }
        // The log uses these fixed names in both languages, although the screen shows the
        // translated ones.
        const QStringList maps{"Google", "Waze", "Apple"};
        const auto logged = analytics("setting_navigation_selected");
        // The same event can be logged without a "Map" parameter; such entries are no choices and
        // are left out.
        QStringList chosen;
        for (const auto &p : logged)
            if (p.contains("Map"))
                chosen << p.value("Map").toString();
        EXPECT_EQ(chosen, maps) << l.language;
        for (int i = 0; i < 2; ++i) {
            choose(screen, {2, 4}, l.styles.at(i), Menu::MapStyle);
            EXPECT_EQ(defaults.integer(keys::mapStyle), i) << l.language;
            EXPECT_EQ(shown(screen, 2, 4), l.styles.at(i)) << l.language;
        }
        // Removes this screen, so the next language starts with one that has read the new texts.
        stack->popViewController(false);
        settle();
    }
}

TEST_F(SettingChoices, ToneIsSentAndKeptOnlyWhenAccepted)
{
    auto *screen = open(false);
    // The texts change after the screen has opened, and the choice is still matched against the
    // current ones.
    assignText(TextId::shortToneText, "Court");
    assignText(TextId::longText, "Long (FR)");
    choose(screen, {1, 0}, "Long (FR)", Menu::Ringtone);
    // Right after the choice the row is busy and shows the spinner; the new tone appears only once
    // the reply is in.
    EXPECT_TRUE(screen->isCellUpdating);
    EXPECT_EQ(shown(screen, 1, 0), "spinner");
    ASSERT_TRUE(toneAnswered(screen));
    const auto sent = sim.requests("set_notification_tone");
    ASSERT_EQ(sent.size(), 1);
    // The platform gets a file name, not the translated text: "Long (FR)" goes out as "ring.aif"
    // and "Court" as "ping.caf". The logged status is a third form, "Long" or "Short".
    EXPECT_EQ(sent.first().parameters.value("tone").toString(), "ring.aif");
    EXPECT_EQ(sent.first().parameters.value("access_token").toString(), sim::PlatformSim::defaultAccessToken);
    // The id has to travel as a JSON number; toInt alone would not tell why a string failed.
    EXPECT_TRUE(sent.first().parameters.value("fleet_id").isDouble());
    EXPECT_EQ(sent.first().parameters.value("fleet_id").toInt(), 4242);
    EXPECT_EQ(tone(), "ring.aif");
    EXPECT_EQ(shown(screen, 1, 0), "Long (FR)");
    EXPECT_EQ(crashReports("setting_notifications_tone").value(0).value("Status").toString(), "Long");
    // An accepted tone is silent: a message appears only on refusal.
    EXPECT_TRUE(messages.isEmpty());

    choose(screen, {1, 0}, "Court", Menu::Ringtone);
    ASSERT_TRUE(toneAnswered(screen));
    EXPECT_EQ(sim.requests("set_notification_tone").last().parameters.value("tone").toString(), "ping.caf");
    EXPECT_EQ(tone(), "ping.caf");
    EXPECT_EQ(analytics("setting_notifications_tone").value(1).value("Status").toString(), "Short");

    // Whatever is not a 200 leaves the tone as it was, ends the spinner and says why.
    const struct {
        const char *name;
        std::function<void()> arrange;
        // Null where only the number of messages is compared, not the wording. A status of "200"
        // as text counts as no valid answer, and its message "Odd" is not expected as the banner.
        const char *banner; // the platform's message, when it sent one that counts
    } refusals[] = {
        {"201", [&] { sim.setReply("set_notification_tone", sim::SimReply::json(json(R"({"status": 201, "message": "Not allowed"})"))); }, "Not allowed"},
        {"status as text", [&] { sim.setReply("set_notification_tone", sim::SimReply::json(json(R"({"status": "200", "message": "Odd"})"))); }, nullptr},
        {"no status", [&] { sim.setReply("set_notification_tone", sim::SimReply::json(json(R"({"data": {}})"))); }, nullptr},
        {"HTML", [&] { sim.clearReply("set_notification_tone"); sim.setFailure("set_notification_tone", sim::Failure::htmlBody); }, nullptr},
        {"offline", [&] { sim.setFailure("set_notification_tone", std::nullopt); kit::Reachability::shared().force(false); }, nullptr},
    };
    // The rows run in order and build on each other: the HTML row clears the reply set before it,
    // and the offline row clears the HTML failure before cutting the connection.
    for (const auto &r : refusals) {
        messages.clear();
        r.arrange();
        // The agent has the short tone at this point, so asking for the long one makes a wrongly
        // kept choice visible.
        choose(screen, {1, 0}, "Long (FR)", Menu::Ringtone);
        ASSERT_TRUE(toneAnswered(screen)) << r.name;
        EXPECT_EQ(tone(), "ping.caf") << r.name;
        EXPECT_EQ(shown(screen, 1, 0), "Court") << r.name;
        EXPECT_EQ(messages.size(), 1) << r.name;
        if (r.banner)
            EXPECT_EQ(messages.value(0), r.banner) << r.name;
    }
    // Reachability is shared, so without this the 101 case below would run offline and never get
    // its reply.
    kit::Reachability::shared().force(true);

    // 101: the session ends as the reply lands; the alert tells the agent and its OK leaves two screens.
    sim.setReply("set_notification_tone", sim::SimReply::json(json(R"({"status": 101, "message": "Session expired"})")));
    // Puts a plain screen between the first one and the settings, so the stack holds three and the
    // drop to two after OK can be counted.
    stack->setViewControllers({stack->viewControllers().first(), new kit::ViewController, screen}, false);
    settle();
    choose(screen, {1, 0}, "Long (FR)", Menu::Ringtone);
    ASSERT_TRUE(toneAnswered(screen));
    // The token is gone while the alert is still open, so signing out does not wait for the agent
    // to press OK.
    EXPECT_TRUE(Singleton::shared().getAccessToken().isEmpty());
    auto *expired = alert(screen);
    ASSERT_NE(expired, nullptr);
    EXPECT_EQ(expired->message(), "Session expired");
    ASSERT_TRUE(expired->triggerAction("OK"));
    settle(1);
    EXPECT_TRUE(Singleton::shared().getAccessToken().isEmpty());
    EXPECT_EQ(stack->viewControllers().size(), 2);
}

// The tone is the agent's record: one the platform took after the settings had gone is kept.
TEST_F(SettingChoices, AToneTakenAfterTheScreenHasGoneIsKept)
{
    // A QPointer turns null when the screen is deleted, so the test can follow its end without
    // keeping it alive.
    QPointer<SettingViewController> screen(open(false));
    assignText(TextId::longText, "Long (FR)");
    // The choice is made first and the screen is popped while the platform's reply is held back.
    ASSERT_TRUE(test::closeWhileHeld(
        sim, "set_notification_tone", [&] { choose(screen, {1, 0}, "Long (FR)", Menu::Ringtone); },
        [&] { stack->popViewController(false); }, screen));
    // Proves that the tone is still the old one, so the change below can only come from the
    // released reply.
    ASSERT_NE(tone(), "ring.aif");
    sim.answerHeldAsRoutes();
    // Each poll also runs what is queued for the main thread, since the late reply may need it to
    // store the tone.
    EXPECT_TRUE(test::waitUntil([] {
        kit::Dispatch::drainMain();
        return tone() == "ring.aif";
    }));
}

TEST_F(SettingChoices, RightsRequestAsksForAReason)
{
    auto *screen = open(false);
    screen->selectRow({2, 5});
    EXPECT_EQ(crashReports("rights_selected").value(0).value("Status").toString(), "Tapped");

    // A text the agent record does not hold opens nothing.
    screen->didSelectDropDownOption("Sell my data", Menu::Rights);
    EXPECT_EQ(alert(screen), nullptr);

    screen->didSelectDropDownOption("Delete my data", Menu::Rights);
    auto *ask = alert(screen);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->alertTitle(), "Add a reason");
    EXPECT_EQ(ask->actionTitles(), QStringList({"Submit", "Discard"}));
    ASSERT_EQ(ask->textFields().size(), 1);
    // The chosen right appears as the placeholder, so the agent still sees what the reason is for.
    EXPECT_EQ(ask->textFields().first()->placeholderText(), "Delete my data");

    // Blank asks again, saying why.
    ask->textFields().first()->setText("  \n ");
    ASSERT_TRUE(ask->triggerAction("Submit"));
    settle(1);
    // Submitting closed the first alert, so the new one has to be fetched; the old pointer must
    // not be used again.
    ask = alert(screen);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->textFields().first()->placeholderText(), "Giving a reason is Mandatory.");
    EXPECT_TRUE(sim.requests("submit_fleet_right").isEmpty());

    // The reason goes as typed.
    ask->textFields().first()->setText("  I moved away ");
    ASSERT_TRUE(ask->triggerAction("Submit"));
    settle(1);
    ASSERT_TRUE(test::waitUntil([&] { return messages.contains("Your request has been submitted"); }, 5000));
    const auto sent = sim.requests("submit_fleet_right");
    ASSERT_EQ(sent.size(), 1);
    // The blanks around the reason are ignored when deciding whether it is empty, but they are
    // sent along.
    EXPECT_EQ(sent.first().parameters.value("comments").toString(), "  I moved away ");
    // The text "Delete my data" goes out as its number from the agent's record, here 2, again as a
    // JSON number.
    EXPECT_EQ(sent.first().parameters.value("right_type").toInt(), 2);
    EXPECT_TRUE(sent.first().parameters.value("right_type").isDouble());
    EXPECT_EQ(sent.first().parameters.value("access_token").toString(), sim::PlatformSim::defaultAccessToken);
    EXPECT_EQ(messages, QStringList{"Your request has been submitted"});
    EXPECT_EQ(messageTypes.value(0), ERROR_TYPE::success);

    // Refused, unreadable and offline answers show as errors.
    const struct {
        const char *body;
        const char *banner;
    } answers[] = {
        {R"({"status": 400, "message": "Already requested"})", "Already requested"},
        // The request operation counts a status as text as no answer.
        {R"({"status": "200", "message": "Odd"})", "Unable to process the request. Please try again"},
    };
    for (const auto &a : answers) {
        messages.clear();
        // Both lists are emptied, so first() below belongs to this answer and not to the previous
        // one.
        messageTypes.clear();
        sim.setReply("submit_fleet_right", sim::SimReply::json(json(a.body)));
        // Calls the request directly, past the alert, because only the handling of the answer
        // matters here.
        screen->submitFleetRight(1, "why");
        ASSERT_TRUE(test::waitUntil([&] { return messages.contains(a.banner); }, 5000)) << a.body;
        EXPECT_EQ(messages.first(), a.banner);
        EXPECT_EQ(messageTypes.first(), ERROR_TYPE::error);
    }
    settle(1);
    // A refused request must take the busy indicator down too, or it would keep covering the
    // screen.
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    messages.clear();
    sim.setReply("submit_fleet_right", sim::SimReply::json(json(R"({"status": 101, "message": "Signed out"})")));
    screen->submitFleetRight(1, "why");
    // Status 101 means the session is over, and that comes as an alert instead of a banner.
    ASSERT_TRUE(test::waitUntil([&] { return alert(screen) != nullptr; }, 5000));
    EXPECT_EQ(alert(screen)->message(), "Signed out");
}

TEST_F(SettingChoices, LanguageChoiceRestartsTheTexts)
{
    auto &defaults = kit::UserDefaults::standard();
    auto *screen = open();
    // Both lists are filled so that emptying them can be seen: filters hold names in the old
    // language and have to be built anew after a change.
    Singleton::shared().filterStatusArray = {std::make_shared<FilterStatus>(QStringLiteral("Assigned"), 2, true, true, 0)};
    Singleton::shared().sortingDictionary = Singleton::shared().filterStatusArray;
    choose(screen, {2, 0}, "fr", Menu::Language);
    EXPECT_EQ(defaults.string(keys::locale), "fr");
    EXPECT_EQ(defaults.string(keys::appLocale), "fr");
    EXPECT_EQ(defaults.stringArray(keys::appleLanguages), QStringList{"fr"});
    EXPECT_TRUE(Singleton::shared().filterStatusArray.isEmpty());
    EXPECT_TRUE(Singleton::shared().sortingDictionary.isEmpty());
    EXPECT_EQ(crashReports("setting_select_language_selected").value(0).value("Locale").toString(), "fr");
    EXPECT_EQ(analytics("setting_select_language_selected").value(0).value("LANGUAGE").toString(), "fr");
    EXPECT_EQ(shown(screen, 2, 0), "Français");
    // The message comes about a second after the choice: there is none after 0.9 seconds, and one
    // after 0.1 more.
    settle(0.9);
    EXPECT_TRUE(messages.isEmpty());
    settle(0.1);
    EXPECT_EQ(messages, QStringList{"Please restart your application."});
    EXPECT_EQ(messageTypes.value(0), ERROR_TYPE::message);

    // A code that is no offered language tag never becomes the app language.
    for (const char *code : {"../../etc/passwd", "xx-unknown", ""}) {
        choose(screen, {2, 0}, code, Menu::Language);
        EXPECT_EQ(defaults.string(keys::locale), "en") << code;
        EXPECT_EQ(defaults.stringArray(keys::appleLanguages), QStringList{"en"}) << code;
    }
}

TEST_F(SettingChoices, EachValueRowOpensItsMenu)
{
    // Stored before opening, so that Waze, number 1, is the marked entry in the navigation menu.
    kit::UserDefaults::standard().setInteger(keys::navigationMap, 1);
    auto *screen = open();
    // Taps the row as a user would and waits for the sheet to come up. The cast gives null when
    // something else or nothing is presented, so callers compare with null first.
    auto sheetFor = [&](kit::IndexPath row) {
        screen->tabelView->tapItem(row);
        settle(1.1);
        return qobject_cast<SettingDropDown *>(screen->presentedViewController());
    };
    const struct {
        kit::IndexPath row;
        Menu menu;
        QStringList options;
        // Without a value no entry is marked, as for rights, which are requests and not a setting
        // with a current state.
        std::optional<int> selected;
        bool icons;
    } menus[] = {
        {{1, 0}, Menu::Ringtone, {"Short", "Long"}, 0, true},
        {{2, 1}, Menu::Navigation, {"Google Map", "Waze", "Apple Map"}, 1, true},
        {{2, 4}, Menu::MapStyle, {"Dark Map", "Light Map"}, 0, true},
        {{2, 5}, Menu::Rights, {"Access my data", "Delete my data"}, std::nullopt, false},
    };
    for (const auto &m : menus) {
        SettingDropDown *sheet = sheetFor(m.row);
        ASSERT_NE(sheet, nullptr) << m.options.join(",").toStdString();
        EXPECT_EQ(sheet->setSelectedOption, m.menu);
        EXPECT_EQ(sheet->tableData, m.options);
        EXPECT_EQ(sheet->selectedItem, m.selected);
        EXPECT_EQ(sheet->isCellIconVisiable, m.icons);
        EXPECT_EQ(sheet->delegate(), screen);
        EXPECT_EQ(sheet->modalPresentationStyle(), kit::ModalPresentationStyle::overCurrentContext);
        // The sheet has to be gone before the next row is tapped, as the loop expects one sheet at
        // a time.
        sheet->closeAction();
        settle(0.35);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }

    // Languages: the app language first and marked; a choice through the sheet sets it.
    SettingDropDown *sheet = sheetFor({2, 0});
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->setSelectedOption, Menu::Language);
    // Four languages are offered; the current one, "en", leads and so has index 0 as the selected
    // entry.
    ASSERT_EQ(sheet->tableDataForLanguage.size(), 4);
    EXPECT_EQ(sheet->tableDataForLanguage.first().code, "en");
    EXPECT_EQ(sheet->tableDataForLanguage.at(1).code, "fr");
    EXPECT_EQ(sheet->selectedItem, 0);
    // Entry 1 is "fr", as compared just above.
    sheet->tableView->tapItem({0, 1});
    // Long enough for the sheet to close and for the restart message, which comes a second after
    // the choice.
    settle(1.1);
    EXPECT_EQ(kit::UserDefaults::standard().string(keys::locale), "fr");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(messages, QStringList{"Please restart your application."});
    // Opened again, French leads.
    sheet = sheetFor({2, 0});
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tableDataForLanguage.first().code, "fr");
    sheet->closeAction();
    settle(0.35);

    // A right chosen in the sheet: the sheet goes and the reason alert comes.
    sheet = sheetFor({2, 5});
    ASSERT_NE(sheet, nullptr);
    // Entry 0 is "Access my data", which turns up again as the placeholder of the alert.
    sheet->tableView->tapItem({0, 0});
    settle(0.35);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    auto *ask = alert(screen);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->textFields().value(0)->placeholderText(), "Access my data");
    // Discarding closes the alert and sends nothing, so the platform must have no request
    // afterwards.
    ASSERT_TRUE(ask->triggerAction("Discard"));
    settle(1);
    EXPECT_TRUE(sim.requests("submit_fleet_right").isEmpty());
}
