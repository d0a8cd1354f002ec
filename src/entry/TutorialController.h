#pragma once
#include "state/Constants.h"
#include "state/TutorialScreen.h"

#include "kit/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace drovel {

class PageControl;
class TasksAssignedToDate;
class TutorialArrow;
class navigationBar;

// The first-run overlay over the home screen: copies of the home screen's controls, one at a time,
// each pointed at by a bouncing arrow and explained in a sentence. The start point chooses the pages;
// Next, a tap or swipes move through them and Skip (or Next on the last page) closes it. It reads
// and writes none of the tutorial flags.
class TutorialController : public kit::ViewController, public TutorialScreen {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("TutorialController");
    static constexpr double defaultLeadingAndTrailing = 20;
    static constexpr double defaultHeightForNewButton = 51;
    static constexpr double phaseDuration = 0.5;

    enum class Step { menu, filter, calendar, swipeDown, taskDetails, newTask };
    static QList<Step> sequence(TUTORIAL_START_POINT start);

    explicit TutorialController(QObject *parent = nullptr);
    ~TutorialController() override;

    QPointer<QPushButton> newButton;
    QPointer<TutorialArrow> downArrow;
    QPointer<TutorialArrow> leftArrow;
    QPointer<TutorialArrow> centerArrow;
    QPointer<TutorialArrow> rightArrow;
    double labelLeftConstraint = 85;
    double labelRightConstraint = 85;
    double labelTopConstraint = 72;
    QPointer<PageControl> pageNumber;
    QPointer<QLabel> tutorialText;
    QPointer<QPushButton> nextButton;
    QPointer<QPushButton> skipButton;
    double centerArrowVerticalConstraint = 10;
    double skipButtonLeading = defaultLeadingAndTrailing;
    double nextButtonTrailing = defaultLeadingAndTrailing;
    double leftArrowLeading = defaultLeadingAndTrailing;
    double rightArrowTrailing = defaultLeadingAndTrailing;
    double newButtonHeight = defaultHeightForNewButton;
    QPointer<navigationBar> navigation;
    // The demo task-list sheet: its slide icon, its table and the demo row.
    QPointer<QWidget> runningJobsView;
    QPointer<QLabel> slideIcon;
    QPointer<QWidget> taskTable;
    QPointer<QWidget> taskRow;
    double leftRightMargin = 5;
    std::shared_ptr<TasksAssignedToDate> taskObject;
    int pageChangeLimit = 6;
    std::optional<TUTORIAL_START_POINT> tutorialStartPoint;
    double navigationYPos = 0;
    double navigationHeight;

    void setTutorialStartPoint(TUTORIAL_START_POINT start) override;
    void setNavigationPlacement(double yPos, double height) override;
    // direction -1: forward (and the first page), +1: back.
    void showNextStep(int page, int direction);
    // The step text and the new-task button's title, in the agent's language.
    static QString stepText(Step step);
    static QString newButtonTitle();
    // The navigation bar copy's title: the list's date as "MMMM d", else today.
    static QString dateTitle();
    // The step on show, once its transition has run.
    std::optional<Step> shownStep() const { return m_shown; }

    // Actions.
    void nextPageAction();
    void tapGestureAction();
    void swipe(bool left);
    void skipAction();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    void setDemoTask();
    void setUpNavigationBar();
    void setUpDemoList();
    void resetPhase();
    void applyStep(Step step);
    void closeOverlay();

    std::optional<Step> m_shown;
    bool m_closing = false;
};

} // namespace drovel
