/*
 * Drives the settings drop-down sheet over a recording screen and checks where it comes to rest,
 * how a drag or a tap closes it, what its rows show and what the delegate hears. Most tests
 * present the sheet through a helper that configures it in the presentation's completion, then
 * move a simulated clock forward so that slides and dismissals can finish. Expectations placed
 * before that clock step describe what happens at once, and those after it describe the settled
 * state. The window, the screen and the device settings are shared fixture state, so cases that
 * need another device rebuild them in a fixed order.
 */
#include "support/TestEnvironment.h"

#include "profile/DropDownCell.h"
#include "profile/SettingDropDown.h"

#include "state/Constants.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace drovel;

namespace {

struct Choice {
    QString value;
    SELECTED_MENU_FOR_DROP_DOWN menu;
};

// The settings screen as the sheet sees it: the presenter and the delegate.
class SettingsScreen : public kit::ViewController, public SettingDropDownDelegate {
public:
    // Kept in call order and never cleared here, so tests can check how often the delegate was
    // called as well as with what.
    QList<Choice> choices;
    void didSelectDropDownOption(const QString &value, SELECTED_MENU_FOR_DROP_DOWN menu) override
    {
        choices << Choice{value, menu};
    }
};

// Builds the record from the JSON keys the language service uses. An empty local name is allowed
// and makes the row fall back to the plain name.
AllSupportedLanguages language(const QString &code, const QString &name, const QString &localName)
{
    return AllSupportedLanguages(QJsonObject{{"code", code}, {"name", name}, {"local_name", localName}});
}

// Numbered from 1, so options(2) gives "Option 1" and "Option 2"; a count of 0 gives an empty
// list, which the position test uses.
QStringList options(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("Option %1").arg(i);
    return list;
}

class SettingDropDownTest : public testing::Test {
protected:
    void SetUp() override { makeWindow(); }
    // The window goes first, then the device and constant settings, which outlive a single test: a
    // pad size set by one case would otherwise carry over into the next test.
    void TearDown() override
    {
        window.reset();
        kit::Device::reset();
        constants::resetForTests();
    }
    // Also called in the middle of tests that loop over cases. The old window is destroyed before
    // the new one exists, and the screen pointer is replaced with it, so recorded choices start
    // empty and no earlier sheet remains presented.
    void makeWindow()
    {
        window.reset();
        window = std::make_unique<kit::Window>();
        screen = new SettingsScreen;
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    // Drains the queue before the clock moves, so that blocks already waiting can start their
    // animations, and again afterwards for whatever the elapsed time has queued. The default suits
    // a presentation; tests pass 0.35 for the slide that closes or restores a sheet.
    static void settle(double seconds = 1.1)
    {
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }

    // As the settings screen presents it: configured in the presentation's completion.
    QPointer<SettingDropDown> open(const std::optional<QStringList> &texts,
                                   const std::optional<QList<AllSupportedLanguages>> &languages,
                                   SELECTED_MENU_FOR_DROP_DOWN menu, bool icon = true,
                                   std::optional<int> selected = std::nullopt)
    {
        auto *sheet = new SettingDropDown;
        sheet->setDelegate(screen);
        // The guard turns null once the sheet is destroyed. The completion checks it before
        // configuring, and callers assert on the returned copy before they use the sheet.
        QPointer<SettingDropDown> guard(sheet);
        screen->present(sheet, false, [guard, texts, languages, menu, icon, selected] {
            if (guard)
                guard->configure(texts, languages, menu, icon, QStringLiteral("Language"), selected);
        });
        settle();
        return guard;
    }
    bool dismissed() const { return screen->presentedViewController() == nullptr; }

    // Gives null when the table has no cell for the row or the cell is of another type, so callers
    // assert on it before reading labels.
    static DropDownCell *cell(SettingDropDown *sheet, int row)
    {
        return qobject_cast<DropDownCell *>(sheet->tableView->cellForRow({0, row}));
    }

    std::unique_ptr<kit::Window> window;
    SettingsScreen *screen = nullptr;
};

TEST_F(SettingDropDownTest, TopSitsByRowCountOnPhoneAndPad)
{
    struct Case {
        int rows;
        bool pad;
        double expected; // from W and H of the case's screen
    };
    const double w = 375, h = 812, padW = 768;
    // Up to two rows share one fixed place and eight or more another; between them each row takes
    // 50 points above a margin of 50/375 of the width. Five rows on the phone give 812 - 250 - 50
    // = 512. On the pad the short place is 850 and the long one 768 * 175 / 375 = 358.4.
    const Case cases[] = {
        {0, false, w * 475 / 375},
        {2, false, w * 475 / 375},
        {3, false, h - 150 - w * 50 / 375},
        {5, false, h - 250 - w * 50 / 375},
        {7, false, h - 350 - w * 50 / 375},
        {8, false, w * 175 / 375},
        {20, false, w * 175 / 375},
        {2, true, padW * 850 / 768},
        {8, true, padW * 175 / 375},
    };
    for (const Case &c : cases) {
        // The order matters: idiom and screen size first, then the constants, then a new window,
        // so that the sheet is laid out for this case's screen and not the previous one's.
        kit::Device::setIdiom(c.pad ? kit::Device::Idiom::Pad : kit::Device::Idiom::Phone);
        kit::Device::setScreenSize(c.pad ? QSize(768, 1024) : QSize(375, 812));
        constants::resetForTests();
        makeWindow();
        QPointer<SettingDropDown> sheet = open(options(c.rows), std::nullopt, SELECTED_MENU_FOR_DROP_DOWN::Ringtone);
        ASSERT_TRUE(sheet) << c.rows;
        EXPECT_NEAR(sheet->topConstraint, c.expected, 1e-9) << c.rows << (c.pad ? " pad" : " phone");
        // The constraint keeps its fraction but a widget frame has whole coordinates, so 358.4 on
        // the pad appears as 358 here.
        EXPECT_EQ(kit::View::frame(sheet->topRoundView).top(), qRound(c.expected)) << c.rows;
        EXPECT_EQ(sheet->tableView->numberOfRows(0), c.rows);
    }
}

TEST_F(SettingDropDownTest, SpringsToTheShortListPlaceBeforeItIsConfigured)
{
    auto *sheet = new SettingDropDown;
    QPointer<SettingDropDown> guard(sheet);
    // Presented without a completion, so the sheet settles while it still has no rows, delegate or
    // title.
    screen->present(sheet, false);
    settle();
    ASSERT_TRUE(guard);
    EXPECT_NEAR(sheet->topConstraint, 475, 1e-9) << "no rows yet";
    sheet->configure(options(5), std::nullopt, SELECTED_MENU_FOR_DROP_DOWN::MapStyle, true, QStringLiteral("Map"), 0);
    // There is no settle between configure and this check: the new place, 512, has to be set in
    // the call itself.
    EXPECT_NEAR(sheet->topConstraint, 812 - 250 - 50, 1e-9);
    EXPECT_EQ(sheet->settingText->placeholderText(), "Map");
    EXPECT_FALSE(sheet->settingText->isEnabled()) << "the title is not editable";
}

TEST_F(SettingDropDownTest, DragBeyondFiftyPointsDismissesElseSpringsBack)
{
    struct Case {
        double y;
        bool dismisses;
    };
    // The limit is exclusive: 50 points spring back and 51 dismiss. The upward drag of -80 must
    // neither move the sheet nor close it.
    for (const Case c : {Case{50, false}, Case{51, true}, Case{-80, false}}) {
        QPointer<SettingDropDown> sheet = open(options(5), std::nullopt, SELECTED_MENU_FOR_DROP_DOWN::Navigation);
        ASSERT_TRUE(sheet);
        // Feeds the handler a state and a distance directly, so the threshold is tested apart from
        // touch recognition, which the next test covers.
        sheet->endViewOnPan(kit::GestureRecognizer::State::changed, c.y);
        EXPECT_EQ(kit::View::translation(sheet->topRoundView).y(), std::max(0.0, c.y)) << "only downward drags move it";
        EXPECT_EQ(kit::View::translation(sheet->tableView).y(), std::max(0.0, c.y));
        sheet->endViewOnPan(kit::GestureRecognizer::State::ended, c.y);
        settle(0.35);
        EXPECT_EQ(dismissed(), c.dismisses) << c.y;
        // A sheet that sprang back is still presented, so it is closed here before the next pass
        // presents another on the same screen.
        if (!c.dismisses) {
            EXPECT_EQ(kit::View::translation(sheet->topRoundView).y(), 0) << c.y;
            EXPECT_EQ(kit::View::translation(sheet->tableView).y(), 0) << c.y;
            sheet->closeAction();
            settle(0.35);
        }
        EXPECT_TRUE(screen->choices.isEmpty());
    }
}

TEST_F(SettingDropDownTest, ThePanRecogniserDrivesTheDragExceptOnTheOptions)
{
    QPointer<SettingDropDown> sheet = open(options(5), std::nullopt, SELECTED_MENU_FOR_DROP_DOWN::Navigation);
    ASSERT_TRUE(sheet);
    QWidget *root = sheet->view();
    // A drag that starts on the options scrolls them; the sheet stays.
    const QPoint onTable = kit::View::frame(sheet->tableView).center();
    kit::Touch::press(root, onTable);
    kit::Touch::move(root, onTable + QPoint(0, 40));
    // 120 points is well past the 50-point limit, so the sheet would close if the pan recogniser
    // took this drag.
    kit::Touch::move(root, onTable + QPoint(0, 120));
    EXPECT_EQ(kit::View::translation(sheet->topRoundView).y(), 0);
    kit::Touch::release(root, onTable + QPoint(0, 120));
    settle(0.35);
    ASSERT_FALSE(dismissed());

    // From the title bar the sheet follows the finger, and 80 points down it goes.
    const QPoint onTitle = kit::View::frame(sheet->topRoundView).topLeft() + QPoint(40, 20);
    kit::Touch::press(root, onTitle);
    kit::Touch::move(root, onTitle + QPoint(0, 30));
    // The translation equals the finger's travel since the press. At 30 points the sheet only
    // follows; the later move to 80 is what takes it over the limit on release.
    EXPECT_EQ(kit::View::translation(sheet->topRoundView).y(), 30);
    kit::Touch::move(root, onTitle + QPoint(0, 80));
    kit::Touch::release(root, onTitle + QPoint(0, 80));
    settle(0.35);
    EXPECT_TRUE(dismissed());
    EXPECT_TRUE(screen->choices.isEmpty());
}

TEST_F(SettingDropDownTest, LanguageListShowsTheLocalNameAndHandsBackTheCode)
{
    // The middle entry has no local name, so one list covers both the local name and the fallback
    // to the name.
    const QList<AllSupportedLanguages> languages{language("en", "English", "English"),
                                                 language("pt-BR", "Portuguese (Brazil)", ""),
                                                 language("fr", "French", QString::fromUtf8("Français"))};
    QPointer<SettingDropDown> sheet = open(std::nullopt, languages, SELECTED_MENU_FOR_DROP_DOWN::Language, true, 0);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->tableView->numberOfRows(0), 3);
    QStringList shown;
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(cell(sheet, row)) << row;
        shown << cell(sheet, row)->textLabel->text();
    }
    EXPECT_EQ(shown, (QStringList{"English", "Portuguese (Brazil)", QString::fromUtf8("Français")}));

    // Calls the table's selection handler directly. The delegate hears of the choice before the
    // sheet has gone, so a receiver must expect the sheet to be still presented at that moment.
    sheet->didSelectRow(*sheet->tableView, {0, 1});
    ASSERT_EQ(screen->choices.size(), 1);
    EXPECT_EQ(screen->choices[0].value, "pt-BR") << "the code, not the shown name";
    EXPECT_EQ(screen->choices[0].menu, SELECTED_MENU_FOR_DROP_DOWN::Language);
    EXPECT_FALSE(dismissed()) << "it slides away first";
    settle(0.35);
    EXPECT_TRUE(dismissed());
    // Finishing the dismissal must not report the choice a second time.
    EXPECT_EQ(screen->choices.size(), 1);
}

TEST_F(SettingDropDownTest, TextListHandsBackTheTextAndWinsOverLanguages)
{
    // Both lists are given on purpose: the texts supply the rows and the languages are dropped, so
    // a row hands back its own text.
    QPointer<SettingDropDown> sheet = open(QStringList{"Google Maps", "Waze"}, QList<AllSupportedLanguages>{language("en", "English", "")},
                                           SELECTED_MENU_FOR_DROP_DOWN::Rights, false);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->tableDataForLanguage.isEmpty());
    sheet->didSelectRow(*sheet->tableView, {0, 1});
    // The second selection arrives while the sheet is still sliding away and has to be ignored,
    // which leaves "Waze" from row 1 as the only choice.
    sheet->didSelectRow(*sheet->tableView, {0, 0});
    ASSERT_EQ(screen->choices.size(), 1) << "one choice per sheet";
    EXPECT_EQ(screen->choices[0].value, "Waze");
    EXPECT_EQ(screen->choices[0].menu, SELECTED_MENU_FOR_DROP_DOWN::Rights);
}

TEST_F(SettingDropDownTest, TheIconFlagDecidesArrowAndHighlight)
{
    struct Case {
        bool icon;
        std::optional<int> selected;
        QList<bool> arrow, highlighted;
    };
    // With the flag off, row 1 is selected but not highlighted, so the flag overrules the
    // selection. With it on, each row has an arrow and only the selected row changes colour.
    const Case cases[] = {
        {true, 1, {true, true, true}, {false, true, false}},
        {true, std::nullopt, {true, true, true}, {false, false, false}},
        {false, 1, {false, false, false}, {false, false, false}},
    };
    for (const Case &c : cases) {
        makeWindow();
        QPointer<SettingDropDown> sheet = open(QStringList{"Default", "Chime", "Bell"}, std::nullopt,
                                               SELECTED_MENU_FOR_DROP_DOWN::Ringtone, c.icon, c.selected);
        ASSERT_TRUE(sheet);
        for (int row = 0; row < 3; ++row) {
            DropDownCell *shown = cell(sheet, row);
            ASSERT_TRUE(shown) << row;
            const QColor expected = c.highlighted[row] ? colors::themeColor() : QColor(Qt::black);
            EXPECT_EQ(!shown->imageView->image().isNull(), c.arrow[row]) << c.icon << " row " << row;
            EXPECT_EQ(shown->textLabel->palette().color(QPalette::WindowText), expected) << c.icon << " row " << row;
            if (c.arrow[row]) {
                // The arrow takes the same colour as the text. Rows without an image are skipped,
                // having no arrow to compare.
                EXPECT_EQ(shown->imageView->templateTint(), expected) << row;
            }
        }
    }
}

TEST_F(SettingDropDownTest, ClosingWithoutAChoiceTellsTheDelegateNothing)
{
    // Each lambda has its own type, so std::function is what lets the three ways of closing share
    // one array.
    const std::function<void(SettingDropDown &)> closings[] = {
        [](SettingDropDown &s) { s.closeButton->click(); },
        // The close button's tap also reaches the background recogniser: it goes once all the same.
        [](SettingDropDown &s) { kit::Touch::tap(s.closeButton); },
        [](SettingDropDown &s) { kit::Touch::tap(s.view(), QPoint(100, 40)); },
    };
    for (const auto &close : closings) {
        QPointer<SettingDropDown> sheet = open(options(4), std::nullopt, SELECTED_MENU_FOR_DROP_DOWN::MapStyle);
        ASSERT_TRUE(sheet);
        close(*sheet);
        // Checked before the clock moves: the target is already 812 - 50 = 762, while the
        // dismissal itself comes after the slide.
        EXPECT_NEAR(sheet->topConstraint, 812 - 50, 1e-9) << "slides down first";
        settle(0.35);
        EXPECT_TRUE(dismissed());
    }
    EXPECT_TRUE(screen->choices.isEmpty());

    // Taps on the options never close the sheet through the background.
    QPointer<SettingDropDown> sheet = open(options(4), std::nullopt, SELECTED_MENU_FOR_DROP_DOWN::MapStyle);
    ASSERT_TRUE(sheet);
    // Touches on the options land on the table's viewport, so that is the widget the background
    // recogniser has to refuse. A touch with no widget counts as background.
    EXPECT_FALSE(sheet->shouldReceiveTouch(sheet->tableView->viewport()));
    EXPECT_TRUE(sheet->shouldReceiveTouch(sheet->settingText));
    EXPECT_TRUE(sheet->shouldReceiveTouch(nullptr));
}

TEST_F(SettingDropDownTest, AChoiceAfterTheSettingsScreenWentCallsNothing)
{
    auto *sheet = new SettingDropDown;
    // The delegate is a separate object from the presenting screen, so it can be destroyed while
    // the sheet stays up.
    auto other = std::make_unique<SettingsScreen>();
    sheet->setDelegate(other.get());
    screen->present(sheet, false, [sheet] {
        sheet->configure(QStringList{"A", "B"}, std::nullopt, SELECTED_MENU_FOR_DROP_DOWN::Ringtone, true,
                         QStringLiteral("Tone"), 0);
    });
    settle();
    other.reset();
    EXPECT_EQ(sheet->delegate(), nullptr);
    // With the delegate gone the selection has nobody to tell, yet it must still close the sheet.
    sheet->didSelectRow(*sheet->tableView, {0, 0});
    settle(0.35);
    EXPECT_TRUE(dismissed());
}

// A language list as the agent sees it, over an empty settings screen.
TEST_F(SettingDropDownTest, Screenshot)
{
    const QList<AllSupportedLanguages> languages{
        language("en", "English", "English"), language("es", "Spanish", QString::fromUtf8("Español")),
        language("fr", "French", QString::fromUtf8("Français")), language("de", "German", "Deutsch"),
        language("pt-BR", "Portuguese (Brazil)", "")};
    kit::View::setBackgroundColor(screen->view(), QColor(245, 246, 248));
    auto *sheet = new SettingDropDown;
    sheet->setDelegate(screen);
    QPointer<SettingDropDown> guard(sheet);
    screen->present(sheet, false, [guard, languages] {
        // Index 2 highlights the French row in the picture.
        if (guard)
            guard->configure(std::nullopt, languages, SELECTED_MENU_FOR_DROP_DOWN::Language, true,
                             QStringLiteral("Select Language"), 2);
    });
    settle();
    ASSERT_TRUE(guard);
    const QImage shot = kit::Screenshot::grab(window.get());
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS")
                                                                         : test::testHome();
    // Only the saving is checked, not the pixels; the environment variable chooses the folder,
    // else the picture goes to the test home.
    EXPECT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/settings-dropdown.png")));
}

} // namespace
