/*
 * Runs an overlay that walks the agent through a list of steps, lighting up one part of a mock
 * home screen at a time. The start point picks the list; Next, a tap or a swipe picks a page in
 * it, and showNextStep plays the change as three chained animations: fade the old step, slide its
 * text out, then place and reveal the new one. The page control holds the current page. The view
 * must be loaded before the start point is set, because loading makes the widgets that the steps
 * work on.
 */
#include "entry/TutorialController.h"

#include "entry/PageControl.h"
#include "entry/TutorialArrow.h"

#include "model/TasksAssignedToDate.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/AuxillaryDates.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/navigationBar.h"

#include "kit/ui/Animation.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace drovel {
namespace {

using Step = TutorialController::Step;

// Where each step puts its text (top offset and side margins) and the centre arrow.
struct StepPlace {
    double top;
    double margins;
    // Sets the gap between the centre arrow and the text. It is absent for steps that keep that
    // arrow hidden, and applyStep then leaves the last value as it was.
    std::optional<double> centerArrow;
};

StepPlace placeOf(Step step)
{
    switch (step) {
    case Step::menu:
    case Step::filter:
        return {72, 85, std::nullopt};
    case Step::calendar:
        return {122, 69, 13.5};
    case Step::swipeDown:
        return {169, 30.5, 10};
    case Step::taskDetails:
        return {263, 31, 10};
    case Step::newTask:
        return {300, 69, 13.5};
    }
    return {72, 85, std::nullopt};
}

bool isEnglish()
{
    return Singleton::shared().getLanguageCode() == QLatin1String("en");
}

bool isRightToLeft()
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

constexpr int kArrowWidth = 32;
constexpr int kArrowHeight = 48;

} // namespace

// The order here is the page order: a step's index is its page number, so FULL_TUTORIAL's six
// steps run from page 0 to 5. A new step also needs its case in placeOf, stepText and applyStep.
QList<Step> TutorialController::sequence(TUTORIAL_START_POINT start)
{
    switch (start) {
    case TUTORIAL_START_POINT::ALL_CLEAR:
        return {Step::menu, Step::calendar};
    case TUTORIAL_START_POINT::NEW_TASK:
        return {Step::menu, Step::calendar, Step::newTask};
    case TUTORIAL_START_POINT::ONLY_ASSIGNED:
        return {Step::menu, Step::calendar, Step::taskDetails, Step::swipeDown, Step::filter};
    case TUTORIAL_START_POINT::ONLY_NEW_TASK:
        return {Step::newTask};
    case TUTORIAL_START_POINT::AFTER_ACCEPT:
        return {Step::taskDetails, Step::swipeDown, Step::filter};
    case TUTORIAL_START_POINT::FULL_TUTORIAL:
        return {Step::menu, Step::calendar, Step::taskDetails, Step::swipeDown, Step::filter, Step::newTask};
    }
    return {};
}

// English sentences are pieced together around the lower-case task word, so they follow what
// fleetTaskWord returns; other languages use one whole text per step. Menu and calendar don't
// contain the word and take the same call either way.
QString TutorialController::stepText(Step step)
{
    const QString space = QStringLiteral(" ");
    const QString t = fleetTaskWord().toLower();
    const bool english = isEnglish();
    switch (step) {
    case Step::menu:
        return tutorialMessageMenuText();
    case Step::filter:
        return english ? youCanFilterYourText() + space + t + sWordText() + space + fromHereText()
                       : tutorialMessageFilterText();
    case Step::calendar:
        return tutorialMessageCalendarText();
    case Step::swipeDown:
        return english ? youCanSwipeDownTheText() + space + t + sWordText() + space + listsFromHereToSeeABiggerMapText()
                       : tutorialMessageSwipeDownText();
    case Step::taskDetails:
        return english ? toSeeTheDetailsOfAText() + space + t + QStringLiteral(", ") + simplyTapOnItText()
                       : tutorialTaskDetailsText();
    case Step::newTask:
        return english ? tut6Text() + space + t + space + fromHereText() : tutorialNewTaskText();
    }
    return {};
}

QString TutorialController::newButtonTitle()
{
    return QStringLiteral("1 ") + (isEnglish() ? newText() + QStringLiteral(" ") + fleetTaskWord() : newTaskText());
}

QString TutorialController::dateTitle()
{
    // With no current date, or one that formats to nothing, the title falls back to today on the
    // kit clock.
    const auto current = NetworkingHelper::shared().currentDate;
    QString title = current ? changeDateFormat(*current, QStringLiteral("yyyy-MM-dd"), QStringLiteral("MMMM d")) : QString();
    if (title.isEmpty())
        title = toLocalString(kit::Clock::now(), QStringLiteral("MMMM d"));
    return title;
}

// The task starts as an object without data rather than null, because setDemoTask writes straight
// into its fields when the day has no task.
TutorialController::TutorialController(QObject *parent)
    : kit::ViewController(parent), taskObject(std::make_shared<TasksAssignedToDate>(QJsonObject())),
      navigationHeight(constants::safeAreaTopInset() + 70)
{
}

TutorialController::~TutorialController() = default;

QWidget *TutorialController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(view, QColor(0, 0, 0, 190));
    const auto arrow = [view](QPointer<TutorialArrow> &made, const QString &image) {
        made = new TutorialArrow(view);
        made->setImage(bundleImage(image));
        made->resize(kArrowWidth, kArrowHeight);
    };
    arrow(leftArrow, QStringLiteral("tutorialArrow"));
    arrow(rightArrow, QStringLiteral("tutorialArrow"));
    arrow(centerArrow, QStringLiteral("tutorialArrow"));
    arrow(downArrow, QStringLiteral("downArrow"));
    newButton = new QPushButton(view);
    tutorialText = new QLabel(view);
    tutorialText->setWordWrap(true);
    tutorialText->setAlignment(Qt::AlignCenter);
    pageNumber = new PageControl(view);
    skipButton = new QPushButton(view);
    nextButton = new QPushButton(view);
    for (QPushButton *button : {skipButton.data(), nextButton.data()}) {
        button->setFlat(true);
        button->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 16));
    }
    connect(skipButton, &QPushButton::clicked, this, &TutorialController::skipAction);
    connect(nextButton, &QPushButton::clicked, this, &TutorialController::nextPageAction);
    new kit::TapGestureRecognizer(view, [this](kit::GestureRecognizer &) { tapGestureAction(); });
    return view;
}

void TutorialController::viewDidLoad()
{
    if (kit::Device::isPad()) {
        skipButtonLeading = nextButtonTrailing = 100;
        newButtonHeight = 70;
    } else {
        leftArrowLeading = rightArrowTrailing = skipButtonLeading = nextButtonTrailing = defaultLeadingAndTrailing;
        newButtonHeight = defaultHeightForNewButton;
    }
    setUpNavigationBar();
    tutorialText->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(24)));
    tutorialText->setStyleSheet(QStringLiteral("color: white;"));
    tutorialText->setText(tutorialMessageMenuText());
    // Stays invisible until showNextStep has moved it off to the side, so this first text isn't
    // seen before a step replaces it.
    kit::View::setAlpha(tutorialText, 0);
    tutorialText->raise();
    new kit::SwipeGestureRecognizer(view(), kit::SwipeGestureRecognizer::Direction::right,
                                    [this](kit::GestureRecognizer &) { swipe(false); });
    new kit::SwipeGestureRecognizer(view(), kit::SwipeGestureRecognizer::Direction::left,
                                    [this](kit::GestureRecognizer &) { swipe(true); });
    for (TutorialArrow *arrow : {rightArrow.data(), centerArrow.data(), leftArrow.data(), downArrow.data()})
        kit::View::setAlpha(arrow, 0);
    downArrow->raise();
    // Must come before setUpDemoList, which puts the task's words into labels once and doesn't
    // look at them again.
    setDemoTask();
    if (kit::Device::isPad()) {
        leftRightMargin += 45;
        navigationYPos += 40;
    }
    if (!runningJobsView)
        setUpDemoList();
    kit::View::setAlpha(newButton, 0);
    kit::View::setBackgroundColor(newButton, colors::themeColor());
    newButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgb(70, 149, 246); border: none; }"));
    newButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    // This is only a picture of a button: the mouse passes through it to the overlay, so a tap on
    // it moves on a page like a tap beside it.
    newButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    newButton->setText(newButtonTitle());
    layoutContent();
}

void TutorialController::setDemoTask()
{
    const auto &groups = NetworkingHelper::shared().dayTasksListArray;
    // Only the first group's first task is looked at. If that group is empty, the made-up task
    // below is used even when a later group has tasks.
    if (!groups.isEmpty() && !groups.first().isEmpty()) {
        taskObject = groups.first().first();
        return;
    }
    const auto agent = Singleton::shared().fleetDetails.load();
    const std::optional<QString> name = agent ? agent->name : std::nullopt;
    taskObject->jobPickupAddress = QStringLiteral("3126, Mountains, US");
    taskObject->jobPickupDateTimeInTwelveHoursFormat = QStringLiteral("12:00");
    taskObject->deliveryJobId = 123;
    taskObject->jobStatus = 1;
    taskObject->jobType = 0;
    taskObject->jobDeliveryDatetime = QStringLiteral("12:00");
    taskObject->customerUsername = name;
    taskObject->jobPickupName = name;
}

void TutorialController::setUpNavigationBar()
{
    navigation = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    // Without a bar from the nib, navigation stays null; the steps test for that and run on
    // without lighting up its items.
    if (!navigation)
        return;
    navigation->setParent(view());
    navigation->setGeometry(0, int(navigationYPos), view()->width(), int(navigationHeight));
    kit::View::setBackgroundColor(navigation, Qt::transparent);
    navigation->titleLabel->setTextFormat(Qt::RichText);
    navigation->titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16)));
    navigation->titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    // The label is rich text for the sake of the inline arrow image, so the date is escaped first
    // to keep it from being read as markup.
    navigation->titleLabel->setText(dateTitle().toHtmlEscaped()
                                    + QStringLiteral("&nbsp;&nbsp;<img src=\":/drovel/images/arrowDate.svg\" width=\"13\" height=\"8\">"));
    navigation->backButton->hide();
    navigation->hamburgerButton->show();
    navigation->editButton->show();
    navigation->editButton->setText(QString());
    navigation->editButton->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("combinedShape")))));
    navigation->setEditButtonTrailingConstraint(15);
    // Each item starts invisible and is lit by its own step: the menu button by menu, the title by
    // calendar, the edit button by filter.
    for (QWidget *item : {static_cast<QWidget *>(navigation->hamburgerButton), static_cast<QWidget *>(navigation->titleLabel.data()),
                          static_cast<QWidget *>(navigation->editButton.data())}) {
        item->setAttribute(Qt::WA_TransparentForMouseEvents);
        kit::View::setAlpha(item, 0);
    }
    // Changing the parent hid the bar, so it has to be shown again explicitly.
    navigation->show();
}

void TutorialController::setUpDemoList()
{
    // The task-list sheet as the home screen shows it, holding the demo task only; it takes no touches.
    runningJobsView = new QWidget(view());
    runningJobsView->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::View::setCornerRadius(runningJobsView, 14);
    slideIcon = new QLabel(QStringLiteral("\u25BC"), runningJobsView); // the sheet's handle, turned over
    slideIcon->setAlignment(Qt::AlignCenter);
    slideIcon->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    taskTable = new QWidget(runningJobsView);
    taskRow = new QWidget(taskTable);
    auto *rowLines = new QVBoxLayout(taskRow);
    const auto line = [this, rowLines](const QString &text, double size, const QColor &colour) {
        auto *label = new QLabel(text, taskRow);
        label->setTextFormat(Qt::PlainText); // the task's own words, never markup
        label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(size)));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        rowLines->addWidget(label);
    };
    line(taskObject->jobPickupDateTimeInTwelveHoursFormat.value_or(QString()), 16, Qt::black);
    line(taskObject->jobPickupName.value_or(QString()), 14, QColor(80, 80, 80));
    line(taskObject->jobPickupAddress.value_or(QString()), 13, QColor(120, 120, 120));
    kit::View::setAlpha(runningJobsView, 0);
}

void TutorialController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!tutorialText)
        return;
    const int width = view()->width();
    const int height = view()->height();
    const double statusArea = constants::safeAreaTopInset();
    // The foot is stacked upwards from here: in a view 800 high with a button height of 70, Skip
    // and Next start at 722, the new-task button at 636 and the down arrow at 580.
    const int bottom = height - 34;
    skipButton->setGeometry(int(skipButtonLeading), bottom - 44, 80, 44);
    nextButton->setGeometry(width - int(nextButtonTrailing) - 80, bottom - 44, 80, 44);
    pageNumber->setGeometry(width / 2 - 60, bottom - 44, 120, 44);
    const int buttonTop = bottom - 44 - 16 - int(newButtonHeight);
    newButton->setGeometry(20, buttonTop, width - 40, int(newButtonHeight));
    downArrow->move(width / 2 - kArrowWidth / 2, buttonTop - kArrowHeight - 8);

    const int barBottom = int(navigationYPos + navigationHeight);
    leftArrow->move(int(leftArrowLeading), barBottom);
    rightArrow->move(width - int(rightArrowTrailing) - kArrowWidth, barBottom);
    // The text's top is counted below the status area, where the design's bar begins.
    const int textTop = int(navigationYPos + statusArea + labelTopConstraint);
    const int textWidth = width - int(labelLeftConstraint + labelRightConstraint);
    // The height is measured from the wrapped text at this width, so the step's text and margins
    // must be in place before this runs.
    kit::View::setFrame(tutorialText, QRect(int(labelLeftConstraint), textTop, textWidth, tutorialText->heightForWidth(textWidth)));
    // The arrow sits just above the text: a constraint of 10 leaves no gap, and 13.5 gives
    // int(3.5), a gap of 3.
    centerArrow->move(width / 2 - kArrowWidth / 2, textTop - kArrowHeight - int(centerArrowVerticalConstraint - 10));

    if (runningJobsView) {
        const int sheetTop = int(navigationHeight + 10 + navigationYPos);
        // The sheet is as tall as the whole view but starts below the bar, so it runs past the
        // lower edge.
        runningJobsView->setGeometry(int(leftRightMargin), sheetTop, width - int(2 * leftRightMargin), height);
        slideIcon->setGeometry(0, 0, runningJobsView->width(), 24);
        const auto agent = Singleton::shared().fleetDetails.load();
        // An agent whose isAvailable is 0 moves the table from 30 down to 70; with no agent loaded
        // it stays at 30.
        const int tableTop = 30 + (agent && agent->isAvailable == 0 ? 50 - 10 : 0);
        taskTable->setGeometry(0, tableTop, runningJobsView->width(), 100);
        taskRow->setGeometry(0, 0, taskTable->width(), 90);
    }
}

void TutorialController::viewWillAppear(bool)
{
    skipButton->setText(skipText());
    nextButton->setText(nextText());
    for (QPushButton *button : {skipButton.data(), nextButton.data()}) {
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; }"));
        // The demo sheet is added after these buttons, and later children lie on top, so the
        // buttons are raised to stay visible above it.
        button->raise();
    }
}

void TutorialController::viewWillDisappear(bool)
{
    for (TutorialArrow *arrow : {rightArrow.data(), centerArrow.data(), leftArrow.data(), downArrow.data()})
        arrow->stopBouncing();
}

// Call this before the view loads: the bar takes its geometry once, in setUpNavigationBar, while
// later values reach only what layoutContent places.
void TutorialController::setNavigationPlacement(double yPos, double height)
{
    navigationYPos = yPos;
    navigationHeight = height;
}

void TutorialController::setTutorialStartPoint(TUTORIAL_START_POINT start)
{
    tutorialStartPoint = start;
    nextButton->setText(nextText());
    const auto pages = sequence(start);
    pageNumber->setNumberOfPages(int(pages.size()));
    pageChangeLimit = int(pages.size()) - 1;
    // A lone step leaves nothing to page through: its limit is 0, so swipes change nothing and a
    // tap on the overlay closes it.
    if (start == TUTORIAL_START_POINT::ONLY_NEW_TASK) {
        skipButton->hide();
        nextButton->hide();
        pageNumber->hide();
        nextButton->setText(doneText());
    }
    showNextStep(0, -1);
}

// The direction is the side the old text leaves by: -1 moves it one view width to the left for the
// next page, +1 to the right for the previous one. Moving the page control is left to the caller.
void TutorialController::showNextStep(int page, int direction)
{
    // Put back first, because paging back from the last page would otherwise leave the closing
    // text on the button.
    nextButton->setText(nextText());
    const QList<Step> pages = tutorialStartPoint ? sequence(*tutorialStartPoint) : QList<Step>();
    if (page == pages.size() - 1)
        nextButton->setText(doneText());
    // This return must stay ahead of the disabling below: only applyStep enables the view again,
    // and it wouldn't run for a page outside the list.
    if (page < 0 || page >= pages.size())
        return;
    const Step step = pages[page];
    if (step == Step::newTask)
        downArrow->setTint(Qt::white);

    // No touch reaches the overlay until the new step is on its way in.
    view()->setEnabled(false);
    // The animations go on after this call returns, so each callback checks the guarded pointer
    // and does nothing once the controller is gone.
    QPointer<TutorialController> self(this);
    kit::animate(phaseDuration, [self] { if (self) self->resetPhase(); }, [self, step, direction](bool) {
        if (!self)
            return;
        kit::animate(phaseDuration, [self, direction] {
            if (self)
                kit::View::setTranslation(self->tutorialText, QPointF(direction * self->view()->width(), 0));
        }, [self, step](bool) {
            if (!self)
                return;
            // The text is now a full width off to the side, so making it opaque shows nothing
            // until applyStep brings it back.
            kit::View::setAlpha(self->tutorialText, 1);
            kit::animate(phaseDuration, [self, step] { if (self) self->applyStep(step); });
        });
    });
}

// Runs inside the first animation, so the alpha changes fade. It clears every part a step can
// light, whichever was shown, and so lets steps follow one another forwards or back.
void TutorialController::resetPhase()
{
    for (TutorialArrow *arrow : {rightArrow.data(), centerArrow.data(), leftArrow.data(), downArrow.data()}) {
        kit::View::setAlpha(arrow, 0);
        arrow->stopBouncing();
    }
    leftArrow->setMirrored(isRightToLeft());
    rightArrow->setMirrored(isRightToLeft());
    if (navigation)
        for (QWidget *item : {static_cast<QWidget *>(navigation->editButton.data()),
                              static_cast<QWidget *>(navigation->titleLabel.data()),
                              static_cast<QWidget *>(navigation->hamburgerButton)})
            kit::View::setAlpha(item, 0);
    kit::View::setAlpha(newButton, 0);
    if (runningJobsView) {
        kit::View::setAlpha(slideIcon, 0);
        kit::View::setAlpha(taskTable, 0);
        kit::View::setAlpha(runningJobsView, 0);
    }
    tutorialText->setStyleSheet(QStringLiteral("color: white;"));
}

void TutorialController::applyStep(Step step)
{
    const StepPlace place = placeOf(step);
    // Dropping the slide-out shift inside the animation brings the text back in from the side it
    // left by.
    kit::View::setTranslation(tutorialText, QPointF());
    tutorialText->setText(stepText(step));
    labelTopConstraint = place.top;
    labelLeftConstraint = labelRightConstraint = place.margins;
    if (place.centerArrow)
        centerArrowVerticalConstraint = *place.centerArrow;
    layoutContent();

    const bool leftToRight = !isRightToLeft();
    // This default serves calendar, swipeDown and taskDetails; the other cases name their own
    // arrow, or none.
    TutorialArrow *bouncing = centerArrow;
    switch (step) {
    case Step::menu:
        if (navigation)
            kit::View::setAlpha(navigation->hamburgerButton, 1);
        // In a right-to-left layout the arrow is shown mirrored but stands still; the filter step
        // does the same.
        bouncing = leftToRight ? leftArrow.data() : nullptr;
        kit::View::setAlpha(leftArrow, 1);
        break;
    case Step::filter:
        if (navigation)
            kit::View::setAlpha(navigation->editButton, 1);
        bouncing = leftToRight ? rightArrow.data() : nullptr;
        kit::View::setAlpha(rightArrow, 1);
        break;
    case Step::calendar:
        if (navigation)
            kit::View::setAlpha(navigation->titleLabel, 1);
        break;
    case Step::swipeDown:
        if (runningJobsView) {
            kit::View::setAlpha(runningJobsView, 1);
            kit::View::setAlpha(slideIcon, 1);
            kit::View::setBackgroundColor(slideIcon, Qt::white);
            taskTable->hide();
        }
        break;
    case Step::taskDetails:
        if (runningJobsView) {
            kit::View::setAlpha(runningJobsView, 1);
            // Needed when paging back from swipeDown, which hides the table; alpha alone can't
            // bring back a hidden widget.
            taskTable->show();
            kit::View::setAlpha(taskTable, 1);
            kit::View::setBackgroundColor(taskRow, Qt::white);
        }
        break;
    case Step::newTask:
        kit::View::setAlpha(newButton, 1);
        bouncing = downArrow;
        kit::View::setAlpha(downArrow, 1);
        break;
    }
    if (step == Step::calendar || step == Step::swipeDown || step == Step::taskDetails)
        kit::View::setAlpha(centerArrow, 1);
    if (bouncing)
        bouncing->startBouncing();
    m_shown = step;
    // Ends the lock set by showNextStep. A new early return above must do the same, or the overlay
    // stops answering touches.
    view()->setEnabled(true);
}

void TutorialController::nextPageAction()
{
    const int current = pageNumber->currentPage();
    // With five steps the limit is 4, so page 3 goes on to page 4, and page 4 closes the overlay.
    if (current >= pageChangeLimit) {
        closeOverlay();
        return;
    }
    showNextStep(current + 1, -1);
    // The page control moves at once, while the step is still on its way; the disabled view keeps
    // further taps from counting on meanwhile.
    pageNumber->setCurrentPage(current + 1);
}

void TutorialController::tapGestureAction()
{
    nextPageAction();
}

// Unlike Next, a swipe stops at both ends: left on the last page and right on page 0 start no step
// and keep the page number.
void TutorialController::swipe(bool left)
{
    const int current = pageNumber->currentPage();
    int page = current;
    if (left && current != pageChangeLimit)
        showNextStep(page = current + 1, -1);
    else if (!left && current != 0)
        showNextStep(page = current - 1, +1);
    pageNumber->setCurrentPage(page);
}

void TutorialController::skipAction()
{
    closeOverlay();
}

void TutorialController::closeOverlay()
{
    // A second tap or Skip can arrive before the overlay has gone, and must not dismiss it twice.
    if (m_closing)
        return;
    m_closing = true;
    dismissItself(false);
}

} // namespace drovel
