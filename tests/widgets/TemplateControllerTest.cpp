/*
 * Exercises the dropdown picker as a presented screen: a fixture puts an opener in a window,
 * presents a picker on it, and the tests then search, choose or close. The opener is also the
 * delegate and collects each answer, so a test can check both what was reported and how often.
 * Opening and closing are animated, so queued work and the kit clock must be run with settle()
 * before the final state is read. Answers arrive when the slide-down starts, ahead of the picker's
 * removal.
 */
#include "support/TestEnvironment.h"

#include "widgets/TemplateController.h"
#include "widgets/TemplateTableViewCell.h"

#include "state/Constants.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace drovel;

namespace {

// One delegate call with all its arguments. The defaulted comparison covers every field, so a
// whole list of answers can be matched at once.
struct Answer {
    QString value;
    qint64 tag;
    bool isCancelled;
    qint64 type;
    int index;
    bool operator==(const Answer &) const = default;
};

// GoogleTest prints through this operator when a comparison fails, which gives readable fields in
// place of raw bytes.
std::ostream &operator<<(std::ostream &out, const Answer &a)
{
    return out << '"' << a.value.toStdString() << "\" tag " << a.tag << (a.isCancelled ? " cancelled" : "") << " type "
               << a.type << " index " << a.index;
}

// The screen that opens the picker: records each answer.
class Opener : public kit::ViewController, public TemplateControllerDelegate {
public:
    QList<Answer> answers;
    void didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64 type, int index) override
    {
        answers << Answer{value, tag, isCancelled, type, index};
    }
};

class TemplatePicker : public testing::Test {
protected:
    void SetUp() override
    {
        opener = new Opener;
        window.setRootViewController(opener);
        window.makeKeyAndVisible();
    }
    // The first drain runs queued work that may start an animation, the clock then carries it
    // forward, and the second drain runs what its end has queued. The default of 1.1 s covers the
    // opening; the tests pass 0.35 s for the slide-down.
    static void settle(double seconds = 1.1)
    {
        kit::Dispatch::drainMain();
        kit::Clock::advance(seconds);
        kit::Dispatch::drainMain();
    }
    // `set` runs before the picker is presented, so its options are in place when the view loads.
    // The QPointer turns null if the picker is deleted, which the tests check before using it.
    QPointer<TemplateController> open(const QStringList &items, const std::function<void(TemplateController &)> &set = {})
    {
        auto *picker = new TemplateController;
        picker->itemArray = items;
        picker->setDelegate(opener);
        if (set)
            set(*picker);
        opener->present(picker, false);
        settle();
        return picker;
    }
    static void search(TemplateController *picker, const QString &text) { picker->templateSearchBar->setText(text); }
    // Reads the texts from the cells, not from the item array, so trimming and filtering show up
    // as the user would see them.
    static QStringList shown(TemplateController *picker)
    {
        QStringList texts;
        for (int row = 0; row < picker->templateTableView->numberOfRows(0); ++row) {
            auto *cell = qobject_cast<TemplateTableViewCell *>(picker->templateTableView->cellForRow({0, row}));
            // A row without a cell leaves a visible entry, so it cannot shorten the list
            // unnoticed.
            texts << (cell ? cell->templateLabel->text() : QStringLiteral("<no cell>"));
        }
        return texts;
    }
    bool closed() const { return opener->presentedViewController() == nullptr; }

    kit::Window window;
    Opener *opener = nullptr;
};

TEST_F(TemplatePicker, SearchIsACaseInsensitiveSubstringInListOrder)
{
    QPointer<TemplateController> picker = open({"Cab", "ABC", "xyz"});
    ASSERT_TRUE(picker);
    // The space in "b c" counts: if it were ignored, the text would match "ABC". The empty text
    // comes last, so the list is whole again for the row chosen below.
    const struct {
        QString text;
        QStringList expected;
        bool searching;
    } cases[] = {
        {"ab", {"Cab", "ABC"}, true},
        {"AB", {"Cab", "ABC"}, true},
        {"b c", {}, true},
        {"zz", {}, true},
        {"", {"Cab", "ABC", "xyz"}, false},
    };
    for (const auto &c : cases) {
        search(picker, c.text);
        EXPECT_EQ(shown(picker), c.expected) << c.text.toStdString();
        EXPECT_EQ(picker->isSearching, c.searching) << c.text.toStdString();
    }
    // Cleared, rows index the whole list again.
    picker->didSelectRow(*picker->templateTableView, {0, 2});
    ASSERT_EQ(opener->answers.size(), 1);
    EXPECT_EQ(opener->answers[0], (Answer{"xyz", 0, false, 0, 2}));
}

TEST_F(TemplatePicker, ChoosingReportsTheRowAsShownWithTheOpenersTagAndType)
{
    QPointer<TemplateController> picker = open({" Cab ", "xyz", "ABC", "cabin"}, [](TemplateController &p) {
        p.tag = 42;
        p.typeForCountryOrCurreny = 1;
    });
    ASSERT_TRUE(picker);
    EXPECT_EQ(shown(picker).first(), "Cab") << "trimmed while not searching";
    search(picker, "ab");
    EXPECT_EQ(shown(picker), (QStringList{" Cab ", "ABC", "cabin"})) << "as listed while searching";
    picker->didSelectRow(*picker->templateTableView, {0, 1});
    ASSERT_EQ(opener->answers.size(), 1) << "told as the slide-down starts";
    // The index is that of the row in the filtered list: "ABC" is item 2 of the array, but row 1
    // once "xyz" has dropped out.
    EXPECT_EQ(opener->answers[0], (Answer{"ABC", 42, false, 1, 1}));
    EXPECT_FALSE(closed());
    // The picker is still presented while it slides down; this lets the slide finish.
    settle(0.35);
    EXPECT_TRUE(closed());
    EXPECT_EQ(opener->answers.size(), 1);

    // The value keeps its spaces whether or not a search is on.
    for (const QString &text : {QString(), QStringLiteral("cab")}) {
        opener->answers.clear();
        picker = open({" Cab ", "xyz"});
        search(picker, text);
        picker->didSelectRow(*picker->templateTableView, {0, 0});
        settle(0.35);
        ASSERT_EQ(opener->answers.size(), 1);
        EXPECT_EQ(opener->answers[0].value, " Cab ") << text.toStdString();
    }
}

TEST_F(TemplatePicker, ClosingWithoutAChoice)
{
    // The close button reports an empty value as a real choice when the field may be emptied, and
    // a cancel otherwise. A tap outside the sheet is a cancel even when the field may be emptied.
    // The tag is passed back in all three cases.
    const struct {
        const char *how;
        bool ableToEmpty;
        std::function<void(TemplateController &)> close;
        Answer expected;
    } cases[] = {
        {"close button", true, [](TemplateController &p) { p.crossButtonOutlet->click(); }, {"", 7, false, 0, 0}},
        {"close button, field kept", false, [](TemplateController &p) { p.crossButtonOutlet->click(); }, {"", 7, true, 0, 0}},
        {"outside the sheet", true, [](TemplateController &p) { kit::Touch::tap(p.view(), QPoint(150, 20)); }, {"", 7, true, 0, 0}},
    };
    for (const auto &c : cases) {
        opener->answers.clear();
        QPointer<TemplateController> picker = open({"Team A", "Team B"}, [&c](TemplateController &p) {
            p.tag = 7;
            p.ableToEmptyTheField = c.ableToEmpty;
        });
        ASSERT_TRUE(picker) << c.how;
        c.close(*picker);
        // The second close comes while the slide-down is still running and must not add a second
        // answer.
        c.close(*picker);
        settle(0.35);
        EXPECT_TRUE(closed()) << c.how;
        EXPECT_EQ(opener->answers, QList<Answer>{c.expected}) << c.how << ": told exactly once";
    }

    // Taps inside the sheet never close it.
    opener->answers.clear();
    QPointer<TemplateController> picker = open({"Team A"});
    kit::Touch::tap(picker->view(), kit::View::frame(picker->backgroundView).topLeft() + QPoint(60, 20));
    kit::Touch::tap(picker->bottomLine);
    // Allows the time a slide-down would have needed, so a close begun by mistake would show here.
    settle(0.35);
    EXPECT_FALSE(closed());
    EXPECT_TRUE(opener->answers.isEmpty());
}

TEST_F(TemplatePicker, WithTheKeyboardUpAFirstCloseOnlyHidesIt)
{
    const std::function<void(TemplateController &)> closings[] = {
        [](TemplateController &p) { p.crossButtonAction(); },
        [](TemplateController &p) { kit::Touch::tap(p.view(), QPoint(150, 20)); },
    };
    for (const auto &close : closings) {
        opener->answers.clear();
        QPointer<TemplateController> picker = open({"Red", "Green"});
        ASSERT_TRUE(picker);
        kit::Keyboard::show();
        EXPECT_TRUE(picker->isKeyboardOn);
        // The table's bottom gap is 50, and the keyboard's height is added to it while the
        // keyboard is up.
        EXPECT_EQ(picker->tableBottomConstraint, kit::Keyboard::defaultHeight + 50);
        // This first close is used up by hiding the keyboard: no answer is sent and the picker
        // stays. The same action again, with the keyboard gone, closes it.
        close(*picker);
        settle(0.35);
        EXPECT_FALSE(closed());
        EXPECT_TRUE(opener->answers.isEmpty());
        EXPECT_FALSE(kit::Keyboard::isVisible());
        EXPECT_FALSE(picker->isKeyboardOn);
        EXPECT_EQ(picker->tableBottomConstraint, 50);
        close(*picker);
        settle(0.35);
        EXPECT_TRUE(closed());
        EXPECT_EQ(opener->answers.size(), 1);
    }

    // A row tap hides the keyboard and closes at once.
    opener->answers.clear();
    QPointer<TemplateController> picker = open({"Red", "Green"});
    kit::Keyboard::show();
    picker->didSelectRow(*picker->templateTableView, {0, 1});
    EXPECT_FALSE(kit::Keyboard::isVisible());
    settle(0.35);
    EXPECT_TRUE(closed());
    EXPECT_EQ(opener->answers, QList<Answer>{(Answer{"Green", 0, false, 0, 1})});
}

TEST_F(TemplatePicker, SheetWaitsBelowThenSpringsUpAndSearchNamesTheList)
{
    auto *picker = new TemplateController;
    picker->itemArray = {"One"};
    // Asking for the view loads it without presenting it, so the waiting position can be read
    // before any animation.
    picker->view();
    // The sheet starts 70 below the safe area. With an inset of 20 on a screen 667 high, its top
    // is at 90 and it waits 577 further down.
    const double top = constants::safeAreaTopInset() + 70;
    EXPECT_EQ(kit::View::translation(picker->backgroundView).y(), constants::screenBounds().height() - top)
        << "loaded, it waits below the screen";
    opener->present(picker, false);
    settle();
    EXPECT_EQ(kit::View::translation(picker->backgroundView).y(), 0);
    EXPECT_EQ(kit::View::frame(picker->backgroundView).top(), qRound(top));
    EXPECT_EQ(picker->templateSearchBar->placeholderText(), "Search Dropdown");
    EXPECT_EQ(kit::View::cornerRadius(picker->backgroundView), 14);

    auto *named = new TemplateController;
    named->placeholderValue = QStringLiteral("Team");
    EXPECT_EQ(named->searchPlaceholder(), "Search Team");
    // This picker was never presented, so the test still owns it.
    delete named;
}

TEST_F(TemplatePicker, AnOpenerGoneBeforeTheChoiceIsNotCalled)
{
    auto other = std::make_unique<Opener>();
    auto *picker = new TemplateController;
    picker->itemArray = {"One"};
    picker->setDelegate(other.get());
    opener->present(picker, false);
    settle();
    // The delegate goes away while the picker is open. The presenting screen is a different object
    // and lives on, so the picker can still close; it must not call the delegate that is gone.
    other.reset();
    picker->didSelectRow(*picker->templateTableView, {0, 0});
    settle(0.35);
    EXPECT_TRUE(closed());
}

TEST(TemplateTableViewCell, LongTextsWrapIntoTallerRows)
{
    const int one = TemplateTableViewCell::heightFor(QStringLiteral("Short"), 375);
    // Each run of five letters becomes four and a space, which gives 40 short words that can wrap
    // at 375 wide.
    const int many = TemplateTableViewCell::heightFor(QString(200, QLatin1Char('w')).replace(QLatin1String("wwwww"), QLatin1String("wwww ")), 375);
    EXPECT_GE(one, 44);
    EXPECT_GT(many, one * 2);
}

} // namespace
