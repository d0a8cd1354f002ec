/*
 * Drives the date picker and the dropdown sheet through real clicks and checks what their owners
 * are told and that the sheet then leaves. Shown loads a sheet from its nib over an owner's view,
 * the test brings it in and taps a toolbar button, and the sheet reports to a recording delegate
 * before it slides down. Shown::settle() must follow before a sheet can be expected gone, because
 * it passes the slide and runs the deferred deletion. Time zone, locale and user defaults are
 * process-wide, so they are set before the sheet or step that depends on them.
 */
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/CustomDropdown.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screenshot.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include "support/TestEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QJsonObject>
#include <QListWidget>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace drovel;

namespace {
struct DateOwner : CustomPickerDelegate {
    // A list rather than a single value, so a second report for the same sheet would be seen. The
    // cancel count serves the same end.
    QStringList picked;
    int cancels = 0;
    void pickerDidCancel() override { ++cancels; }
    void pickerDidSelectDate(const QString &date) override { picked << date; }
};

// Records what the dropdown reports. Chosen values and cancels are kept apart because Done on a
// list without rows has to arrive as a cancel.
struct ListOwner : PickerDelegate {
    QStringList chosen;
    int cancels = 0;
    void dropdownDidCancel() override { ++cancels; }
    void dropdownDidSelectValue(const QString &value) override { chosen << value; }
};

// An owner's view with a sheet over it, brought in as the owners do.
template <class Sheet>
struct Shown {
    QWidget owner;
    // The owner widget is the parent and deletes the sheet. This pointer only watches, and turning
    // null is how the tests see that the sheet has gone.
    QPointer<Sheet> sheet;
    explicit Shown(const QString &nib)
    {
        owner.resize(375, 667);
        sheet = kit::Nib::loadFirst<Sheet>(nib);
        sheet->setParent(&owner);
        // Covers the whole 375 by 667 owner. The height is the distance of the slide, hence the
        // offsets of 667 in the checks.
        sheet->setGeometry(owner.rect());
        owner.show();
    }
    // Clicks the button's widget instead of triggering the action, so a disabled button ignores
    // the tap as it would for a user.
    void tap(QAction *button) { QTest::mouseClick(sheet->toolbar->widgetForAction(button), Qt::LeftButton); }
    // Past the slide-out, with the removed sheet deleted.
    void settle()
    {
        kit::Clock::advance(0.4);
        // Qt holds back deferred deletions until an event loop gets to them. Without sending them
        // here, the removed sheet would still exist when the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Puts wheel and toolbar at their resting place at once, with no animation, so that the clicks
// which follow land on them.
void bringIn(CustomDropdown *sheet)
{
    kit::View::setTranslation(sheet->customPicker, {});
    kit::View::setTranslation(sheet->toolbar, {});
}

QString savedShotPath(const QString &name)
{
    // The environment variable picks the folder for the pictures; without it they go to the test's
    // own home.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : drovel::test::testHome();
    return dir + QLatin1Char('/') + name;
}
} // namespace

TEST(CustomDatePicker, DoneWritesThePickInOneFixedFormatInTheDevicesZone)
{
    kit::TimeZones::setCurrentForTests(QStringLiteral("Asia/Kolkata"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // the device's language plays no part
    // 14:07 in this zone is 08:37 UTC, so a text written in the wrong zone would not read 02:07
    // PM.
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7), QTimeZone("Asia/Kolkata"));
    // Time mode writes the date as well, just as date and time does. Only date mode leaves the
    // clock out.
    const std::pair<kit::DatePicker::Mode, QString> cases[] = {{kit::DatePicker::Mode::date, "2024-03-05"},
                                                               {kit::DatePicker::Mode::dateAndTime, "2024-03-05 02:07 PM"},
                                                               {kit::DatePicker::Mode::time, "2024-03-05 02:07 PM"}};
    for (const auto &[mode, text] : cases) {
        Shown<CustomDatePicker> shown(QStringLiteral("CustomDatePicker"));
        DateOwner owner;
        shown.sheet->delegate = &owner;
        shown.sheet->moveIntoView();
        shown.sheet->datePicker->setDatePickerMode(mode);
        shown.sheet->datePicker->setDate(moment);
        shown.tap(shown.sheet->doneButton);
        shown.tap(shown.sheet->doneButton); // a fast second tap finds both buttons off
        EXPECT_EQ(owner.picked, QStringList{text});
        EXPECT_FALSE(shown.sheet->cancelButton->isEnabled());
        EXPECT_EQ(kit::View::translation(shown.sheet->toolbar), QPointF(0, 667)) << "sliding down by its height";
        // The owner has its answer by now, but the sheet stays until its slide has ended.
        EXPECT_TRUE(shown.sheet);
        shown.settle();
        EXPECT_FALSE(shown.sheet) << "removed when the slide ends";
    }
    // Both settings would otherwise carry over into the tests that run after this one.
    QLocale::setDefault(QLocale::c());
    kit::TimeZones::setCurrentForTests({});
}

TEST(CustomDatePicker, CancelReportsOnceAndEitherWaySlidesOutWithoutAnOwner)
{
    Shown<CustomDatePicker> shown(QStringLiteral("CustomDatePicker"));
    DateOwner owner;
    shown.sheet->delegate = &owner;
    EXPECT_EQ(kit::View::translation(shown.sheet->datePicker), QPointF(0, 667)) << "starts below the edge";
    EXPECT_EQ(shown.sheet->cancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(shown.sheet->doneButton->text(), QStringLiteral("Done"));
    shown.sheet->moveIntoView();
    shown.tap(shown.sheet->cancelButton);
    // Cancel has already been taken, so this tap must not add a date to the report.
    shown.tap(shown.sheet->doneButton);
    EXPECT_EQ(owner.cancels, 1);
    EXPECT_TRUE(owner.picked.isEmpty());
    shown.settle();
    EXPECT_FALSE(shown.sheet);

    // No delegate is set on these sheets. Either button must still dismiss them, with nobody to
    // report to.
    for (bool done : {true, false}) {
        Shown<CustomDatePicker> alone(QStringLiteral("CustomDatePicker"));
        alone.sheet->moveIntoView();
        alone.tap(done ? alone.sheet->doneButton : alone.sheet->cancelButton);
        alone.settle();
        EXPECT_FALSE(alone.sheet) << done;
    }
}

TEST(CustomDatePicker, TheWheelsFollowTheAppLanguageAndForEnglishTheAgentsClock)
{
    struct Case {
        QString language;
        // No value and an empty one are separate cases: for English, missing settings give "en",
        // while settings with an empty clock format give "en_GB".
        std::optional<QString> agentClock; // none: no agent settings loaded yet
        QString locale;
    };
    // The clock format matters only for English, where "hh:mm a" keeps "en" and "HH:mm" gives
    // "en_GB". Spanish stays "es" with both.
    const Case cases[] = {{"en", "hh:mm a", "en"}, {"en", "HH:mm", "en_GB"}, {"en", "", "en_GB"},
                          {"es", "hh:mm a", "es"}, {"es", "HH:mm", "es"},    {"en", std::nullopt, "en"}};
    for (const Case &c : cases) {
        kit::UserDefaults::standard().setString(keys::locale, c.language);
        if (c.agentClock) {
            auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
            agent->timeFormat = *c.agentClock;
            Singleton::shared().fleetDetails = agent;
        } else {
            // Cleared explicitly, since the previous round's agent would otherwise still supply a
            // clock format.
            Singleton::shared().fleetDetails.reset();
        }
        // Loaded last, once language and agent are in place, because the locale is checked
        // straight after loading. It has no parent, so the unique_ptr deletes it.
        std::unique_ptr<CustomDatePicker> sheet(kit::Nib::loadFirst<CustomDatePicker>(QStringLiteral("CustomDatePicker")));
        EXPECT_EQ(sheet->datePicker->localeIdentifier(), c.locale)
            << c.language.toStdString() << " " << c.agentClock.value_or("none").toStdString();
    }
}

TEST(CustomDropdown, DoneReportsTheRowOnTheWheelOnce)
{
    Shown<CustomDropdown> shown(QStringLiteral("CustomDropdown"));
    ListOwner owner;
    shown.sheet->delegate = &owner;
    shown.sheet->setValueArray(QStringList{"Cash", "Card", "Wallet"});
    bringIn(shown.sheet);
    kit::PickerView *wheel = shown.sheet->customPicker;
    EXPECT_EQ(wheel->numberOfRows(0), 3);
    EXPECT_EQ(wheel->column(0)->item(1)->sizeHint().height(), 40);
    QListWidget *column = wheel->column(0);
    // Clicks the middle of the second row in the list's viewport, the coordinates visualItemRect
    // uses. The wheel must take that row as its selection.
    QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, column->visualItemRect(column->item(1)).center());
    EXPECT_EQ(wheel->selectedRow(0), 1);
    shown.tap(shown.sheet->doneButton);
    shown.tap(shown.sheet->doneButton);
    // The other button must be dead as well after Done, or the owner would get a choice and a
    // cancel from one sheet.
    shown.tap(shown.sheet->cancelButotn);
    EXPECT_EQ(owner.chosen, QStringList{"Card"});
    EXPECT_EQ(owner.cancels, 0);
    shown.settle();
    EXPECT_FALSE(shown.sheet);

    // Nobody touches this wheel, so Done has to report row 0.
    Shown<CustomDropdown> untouched(QStringLiteral("CustomDropdown"));
    ListOwner second;
    untouched.sheet->delegate = &second;
    untouched.sheet->setValueArray(QStringList{"Cash", "Card", "Wallet"});
    bringIn(untouched.sheet);
    untouched.tap(untouched.sheet->doneButton);
    EXPECT_EQ(second.chosen, QStringList{"Cash"}) << "the first row by default";
}

TEST(CustomDropdown, CancelAndAnEmptyListReportACancelAndTheSheetAlwaysGoes)
{
    // (list, tap Done) -> one cancel, nothing chosen
    const std::pair<std::optional<QStringList>, bool> cases[] = {
        {QStringList{"A", "B"}, false}, {QStringList{}, true}, {std::nullopt, true}};
    for (const auto &[list, done] : cases) {
        Shown<CustomDropdown> shown(QStringLiteral("CustomDropdown"));
        ListOwner owner;
        shown.sheet->delegate = &owner;
        shown.sheet->setValueArray(list);
        bringIn(shown.sheet);
        shown.tap(done ? shown.sheet->doneButton : shown.sheet->cancelButotn);
        // A further tap during the slide must not make a second cancel or a choice.
        shown.tap(shown.sheet->doneButton);
        EXPECT_EQ(owner.cancels, 1);
        EXPECT_TRUE(owner.chosen.isEmpty());
        EXPECT_EQ(kit::View::translation(shown.sheet->customPicker), QPointF(0, 667));
        shown.settle();
        EXPECT_FALSE(shown.sheet);
    }
    Shown<CustomDropdown> alone(QStringLiteral("CustomDropdown"));
    alone.sheet->setValueArray(QStringList{"A"});
    bringIn(alone.sheet);
    alone.tap(alone.sheet->doneButton);
    alone.settle();
    EXPECT_FALSE(alone.sheet) << "without an owner it still slides out";
}

TEST(BottomPickers, Screenshots)
{
    // Fixed to the zone of the date set below, so the picture shows 14:07 whatever zone the
    // machine is in.
    kit::TimeZones::setCurrentForTests(QStringLiteral("Europe/London"));
    {
        Shown<CustomDatePicker> shown(QStringLiteral("CustomDatePicker"));
        kit::View::setBackgroundColor(&shown.owner, QColor(236, 240, 244));
        shown.sheet->moveIntoView();
        shown.sheet->datePicker->setDatePickerMode(kit::DatePicker::Mode::dateAndTime);
        shown.sheet->datePicker->setDate(QDateTime(QDate(2024, 3, 5), QTime(14, 7), QTimeZone("Europe/London")));
        const QImage shot = kit::Screenshot::grab(&shown.owner);
        ASSERT_TRUE(kit::Screenshot::save(shot, savedShotPath(QStringLiteral("date-picker.png"))));
        // Seven points above the bottom edge at 667, so the sample lies within the panel. The
        // other sample, at 100, is well above it and must show the owner's colour.
        EXPECT_EQ(shot.pixelColor(10, 660), QColor(Qt::white)) << "the picker's white panel at the bottom";
        EXPECT_EQ(shot.pixelColor(10, 100), QColor(236, 240, 244)) << "the owner's view above";
    }
    {
        Shown<CustomDropdown> shown(QStringLiteral("CustomDropdown"));
        kit::View::setBackgroundColor(&shown.owner, QColor(236, 240, 244));
        shown.sheet->setValueArray(QStringList{"Cash", "Card", "Wallet", "Bank transfer"});
        // Selected after the values are set, since the row has to exist first. The picture then
        // shows a wheel that is not on its first row.
        shown.sheet->customPicker->selectRow(1, 0);
        bringIn(shown.sheet);
        const QImage shot = kit::Screenshot::grab(&shown.owner);
        ASSERT_TRUE(kit::Screenshot::save(shot, savedShotPath(QStringLiteral("dropdown-picker.png"))));
        EXPECT_EQ(shot.pixelColor(10, 100), QColor(236, 240, 244));
    }
    kit::TimeZones::setCurrentForTests({});
}
