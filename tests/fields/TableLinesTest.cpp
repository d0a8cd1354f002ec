/*
 * Presents the table field screen for a small task and checks what each kind of line shows and
 * does when it is tapped, focused or edited: drop-down, phone, location, plain text and a type the
 * screen does not know. Each test builds a TableTask, hands it to open() and reaches a cell
 * through line(section, position), where the section is the body row. Taps and mode changes queue
 * work on the main queue or the kit clock, so settle() comes before a check that depends on it.
 * Picks are read back from detailArray, the values behind the lines.
 */
#include "TableFixture.h"

#include "fields/FieldTextView.h"
#include "location/AddressController.h"
#include "state/AgentPosition.h"
#include "widgets/CellButton.h"
#include "widgets/TemplateController.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"

#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using TableLines = TableFixture;

// A table with a line of each kind that has an action.
TableTask actionTable(int dropDownSide = 1)
{
    TableTask spec;
    // The side ends up as the column's app_side: with 1 the agent can pick a value, with 0 the
    // column is locked.
    QJsonObject pick = column("dropdown", "Size", true, dropDownSide);
    pick.insert("dropdown", QJsonArray{QJsonObject{{"value", "Small"}, {"id", 1}}, QJsonObject{{"value", "Large"}, {"id", 2}}});
    // The status column gets no line, so line and detailArray positions count without it: Size is
    // 0, Phone 1, Drop 2.
    spec.head = QJsonArray{column("status", "Status"), pick, column("phone", "Phone"), column("location", "Drop", false, 1)};
    const QJsonObject place{{"add", "12 Flinders Lane"}, {"lat", -37.8163}, {"lng", 144.9706}};
    // "Small,Large" still lists both choices and counts as not chosen, while row 1 has settled on
    // "Large". Row 1's phone is a JSON number, which takes the phone action down a different path
    // than a text.
    spec.body = QJsonArray{row(spec.head, {"0", "Small,Large", "+61 3 9555 0101", place}),
                           row(spec.head, {"0", "Large", 39555, place})};
    return spec;
}

TEST_F(TableLines, UnchosenDropDownPicksFromItsChoices)
{
    open(actionTable());
    TaskTableCell *size = line(0, 0);
    EXPECT_EQ(size->subTitleTextView->toPlainText(), "Select a value");
    EXPECT_EQ(line(1, 0)->subTitleTextView->toPlainText(), "Large");

    size->actionButton->click(); // outside edit mode: nothing
    settle(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    screen->editAction();
    settle();
    // Size is a required column, so an unchosen value is underlined in red once edit mode is on.
    EXPECT_EQ(line(0, 0)->underlineColor(), QColor(Qt::red));
    line(0, 0)->actionButton->click();
    EXPECT_TRUE(loggedEvent(kit::Analytics::events(), "custom_field_table_call"));
    EXPECT_TRUE(loggedEvent(kit::CrashReports::events(), "Task Table Open Dropdown"));
    // Each settle moves the kit clock by its argument: 0.3 is short of the half second, 0.6 in
    // total is past it.
    settle(0.3);
    EXPECT_EQ(screen->presentedViewController(), nullptr); // half a second on the kit clock
    settle(0.3);
    auto *picker = qobject_cast<TemplateController *>(screen->presentedViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->itemArray, (QStringList{"Small", "Large"}));
    EXPECT_EQ(picker->placeholderValue, "Size");
    EXPECT_EQ(picker->tag, 0);

    // Stands in for a tap in the picker; the picker's tag goes back with the choice.
    screen->didSelectItem("Large", picker->tag, false, 0, 1);
    settle();
    EXPECT_TRUE(screen->madeChanges);
    EXPECT_EQ(table().detailArray[0][0].toString(), "Large");
    EXPECT_EQ(line(0, 0)->subTitleTextView->toPlainText(), "Large");
    EXPECT_EQ(line(0, 0)->underlineColor(), TaskTableController::filledUnderline);
}

TEST_F(TableLines, LockedDropDownNeverOpensThePicker)
{
    open(actionTable(0));
    screen->editAction();
    settle();
    line(0, 0)->actionButton->click();
    settle(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The text view refuses the focus as well, so a locked value cannot be typed over either.
    EXPECT_FALSE(line(0, 0)->subTitleTextView->becomeFirstResponder());
}

TEST_F(TableLines, PhoneLinesDialOnlyDialableCharacters)
{
    open(actionTable());
    line(0, 1)->actionButton->click();
    ASSERT_FALSE(kit::Application::openedURLs().isEmpty());
    // The spaces of "+61 3 9555 0101" are dropped and the leading plus is kept.
    EXPECT_EQ(kit::Application::openedURLs().last(), QUrl("tel:+61395550101"));
    EXPECT_TRUE(loggedEvent(kit::CrashReports::events(), "Task Table Open Phone"));

    // Taken before the second tap, to show that the number adds no URL to the one already opened.
    const auto opened = kit::Application::openedURLs().size();
    line(1, 1)->actionButton->click(); // a number, not a text
    EXPECT_EQ(messages, QStringList{"Calling facility not available on this device."});
    EXPECT_EQ(kit::Application::openedURLs().size(), opened);
}

TEST_F(TableLines, DirectionsOpenTheMapsAppOrOfferTheWebMap)
{
    // The fix is not part of the maps app's URL, which names only the destination; it shows up as
    // saddr in the web map's link.
    AgentPosition::setCurrentFixSource([] { return std::optional<QGeoCoordinate>(QGeoCoordinate(-37.8, 144.9)); });
    open(actionTable());
    kit::Application::setSchemeInstalled("comgooglemaps", true);
    line(0, 2)->actionButton->click();
    EXPECT_EQ(kit::Application::openedURLs().last(),
              QUrl("comgooglemaps://?daddr=-37.8163,144.9706&directionsmode=driving"));
    EXPECT_TRUE(loggedEvent(kit::Analytics::events(), "task_detail_map_navigation_start"));

    kit::Application::setSchemeInstalled("comgooglemaps", false);
    line(0, 2)->actionButton->click();
    settle();
    auto *alert = qobject_cast<kit::AlertController *>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Google Map app is not installed on your Phone. Continue navigation with default Navigation App?");
    EXPECT_EQ(alert->actionTitles(), (QStringList{"Continue", "Cancel"}));
    ASSERT_TRUE(alert->triggerAction("Continue"));
    settle();
    const QString web = kit::Application::openedURLs().last().toString();
    EXPECT_TRUE(web.startsWith("https://")) << web.toStdString();
    EXPECT_TRUE(web.contains("saddr=-37.8,144.9&daddr=-37.8163,144.9706&mode=driving")) << web.toStdString();
}

TEST_F(TableLines, LocationLineInEditModeOpensTheAddressPicker)
{
    open(actionTable());
    screen->editAction();
    settle();
    FieldTextView *drop = line(0, 2)->subTitleTextView;
    EXPECT_FALSE(drop->becomeFirstResponder()); // the picker instead of the keyboard
    settle();
    auto *picker = qobject_cast<AddressController *>(screen->presentedViewController());
    ASSERT_NE(picker, nullptr);
    // The tag tells the screen which cell the address is for: 2 comes back as row 0, position 2.
    EXPECT_EQ(picker->textViewTag, 2);
    screen->didPickAddress(QGeoCoordinate(-37.81, 144.96), "301 Collins Street", picker->textViewTag);
    EXPECT_TRUE(screen->madeChanges);
    const QJsonObject place = table().detailArray[0][2].toObject();
    EXPECT_EQ(place.value("add").toString(), "301 Collins Street");
    EXPECT_DOUBLE_EQ(place.value("lat").toDouble(), -37.81);
    EXPECT_DOUBLE_EQ(place.value("lng").toDouble(), 144.96);
}

TEST_F(TableLines, UnknownColumnTypeIsUnsupportedWithoutAction)
{
    TableTask spec;
    spec.head = QJsonArray{column("signature", "Sign")};
    spec.body = QJsonArray{row(spec.head, {"x"})};
    open(spec);
    EXPECT_EQ(line(0, 0)->subTitleTextView->toPlainText(), "Unsupported");
    EXPECT_TRUE(line(0, 0)->actionButton->isHidden());
}

TEST_F(TableLines, TextWithCommasStaysVisibleOnTextLines)
{
    TableTask spec;
    // In a drop-down a comma means that nothing is chosen yet; a text line must not read it that
    // way, or the required Item would look empty and fail validateRows().
    spec.body[0] = row(spec.head, {"Bread, rye", "0", 12, ""});
    open(spec);
    EXPECT_EQ(line(0, 0)->subTitleTextView->toPlainText(), "Bread, rye");
    EXPECT_TRUE(screen->validateRows());
}

} // namespace
} // namespace drovel::test
