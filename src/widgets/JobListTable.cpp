/*
 * Shows groups of tasks as table sections and reports taps, sheet toggles and page requests
 * through two raw delegate pointers, each tested before use. The screen fills
 * filteredTasksListArray and calls reloadData(), which caches the filter state and each group's
 * open pickups before the table asks back for counts, heights and cells; configureCell() relies on
 * both caches. Positions live in plain int fields that take effect in layOut(), so a change to one
 * needs a call to it. The loading bar runs apart from the list, as a chain of one-shot timers
 * between animateGradient() and animationDidStop().
 */
#include "widgets/JobListTable.h"

#include "model/TasksAssignedToDate.h"
#include "state/FilterStatus.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/DefaultsKeys.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/JobListCell.h"
#include "widgets/JobListDelegate.h"
#include "widgets/JobModel.h"
#include "widgets/PagingDelegate.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace drovel {
namespace {

const QString cellIdentifier = QStringLiteral("JobListCell");
constexpr double gradientStep = 0.08;
constexpr int spinnerHeight = 25;

// Eight blues from dark to light, in their order along the bar; rotated() shifts that order to
// make the bar move.
const QList<QColor> &loadingColors()
{
    static const QList<QColor> colors{QColor(70, 148, 246),  QColor(88, 160, 245),  QColor(107, 170, 249),
                                      QColor(125, 180, 247), QColor(145, 191, 250), QColor(162, 202, 251),
                                      QColor(181, 213, 251), QColor(199, 222, 253)};
    return colors;
}

// The last colour first, then the others in order.
QList<QColor> rotated(QList<QColor> colors)
{
    if (!colors.isEmpty())
        colors.prepend(colors.takeLast());
    return colors;
}

// A null entry and an entry whose isSelected is unset both count as not selected.
bool anySelected(const FilterStatus::List &list)
{
    for (const auto &entry : list)
        if (entry && entry->isSelected.value_or(false))
            return true;
    return false;
}

// The saved list, or the session's own when nothing is saved under the key.
FilterStatus::List savedOr(const QString &key, const FilterStatus::List &session)
{
    const auto data = kit::UserDefaults::standard().data(key);
    if (!data)
        return session;
    // Data that does not unarchive counts as a saved empty list; the session's list is used only
    // when the key holds nothing.
    return FilterStatus::unarchivedList(*data).value_or(FilterStatus::List());
}

// The horizontal line between groups.
class SectionFooter : public QWidget {
public:
    explicit SectionFooter(int width)
    {
        resize(width, JobListTable::footerHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(15, height() / 2, width() - 15, 1), QColor(204, 204, 204));
    }
};

class GradientBar : public QWidget {
public:
    using QWidget::QWidget;
    QList<QColor> colors;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (colors.isEmpty())
            return;
        QLinearGradient gradient(0, 0, width(), 0);
        // Stops are spread evenly from 0 to 1: eight colours sit at 0, 1/7, 2/7 and so on. A
        // single colour takes stop 0, as the division would be 0 / 0.
        for (qsizetype i = 0; i < colors.size(); ++i)
            gradient.setColorAt(colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1), colors[i]);
        QPainter(this).fillRect(rect(), gradient);
    }
};

} // namespace

const QList<QColor> &JobListTable::routeColors()
{
    return JobListCell::polylineColorArray();
}

// Values 1 to 10 give 0 to 9, and 11 starts again at 0. The lower bound matters because % keeps
// the sign of a negative left side, which would give a negative index.
int JobListTable::routeColorIndex(qint64 routeValue)
{
    return routeValue >= 1 ? int((routeValue - 1) % 10) : 0;
}

bool JobListTable::savedFiltersActive(bool forHistory)
{
    Singleton &session = Singleton::shared();
    auto &defaults = kit::UserDefaults::standard();
    if (anySelected(savedOr(keys::sortingDictionary, session.sortingDictionary)))
        return true;
    const FilterStatus::List statuses =
        forHistory ? savedOr(keys::filterDictionaryOfSuccessfulTasks, session.filterStatusArrayOfHistory)
                   : savedOr(keys::filterDictionary, session.filterStatusArray);
    // Unlike savedOr(), this starts from the session's templates and replaces them only with a
    // non-empty saved list whose first entry carries the current layout type; an unreadable or
    // empty one leaves the session's in force.
    FilterStatus::List templates = session.templateDictionary;
    if (const auto data = defaults.data(keys::templateDictionary)) {
        const FilterStatus::List saved = FilterStatus::unarchivedList(*data).value_or(FilterStatus::List());
        // A template list saved under another layout does not apply to this one.
        if (!saved.isEmpty() && saved.first() && saved.first()->layoutType &&
            *saved.first()->layoutType == defaults.integer(keys::layoutType))
            templates = saved;
    }
    // A saved empty string still counts as saved, so it wins over the session's search text.
    const QString search = defaults.string(keys::searchTextForFilter).value_or(session.searchedText);
    return anySelected(statuses) || anySelected(templates) || !search.isEmpty();
}

// A list shorter than its frame is past the end even unscrolled: content 300 in a frame of 600
// gives 300 < 600. Content 1000 at offset 400 is not, as both sides are equal.
bool JobListTable::isPastTheEnd(double contentHeight, double offsetY, double frameHeight)
{
    return contentHeight < offsetY + frameHeight;
}

JobListTable::JobListTable(QWidget *parent) : QWidget(parent)
{
    backgroundView = new QWidget(this);
    noTaskImageView = new kit::ImageView(backgroundView);
    noTaskImageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    backgroundLabel = new QLabel(backgroundView);
    backgroundLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    backgroundLabel->setWordWrap(true);
    kit::View::setBackgroundColor(backgroundView, Qt::white);
    backgroundView->hide();
    slideUpIcon = new QToolButton(this);
    slideUpIcon->setAutoRaise(true);
    slideUpIcon->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("downArrow")).mirrored(false, true))));
    connect(slideUpIcon, &QToolButton::clicked, this, &JobListTable::slideUpAction);
    taskListTable = new kit::TableView(this);
    taskListTable->setFrameShape(QFrame::NoFrame);
    kit::View::setBackgroundColor(this, Qt::white);
    resize(int(constants::screenWidth()), 600);
    awakeFromNib();
}

JobListTable::~JobListTable()
{
    if (m_gradientTimer)
        m_gradientTimer->invalidate();
}

void JobListTable::awakeFromNib()
{
    // A virtual call made during construction, so this class's version runs even when a subclass
    // overrides it.
    setConstraintsForDevice();
    taskListTable->setDataSource(this);
    taskListTable->setDelegate(this);
    taskListTable->registerCell(cellIdentifier, [] {
        JobListCell *cell = kit::Nib::loadFirst<JobListCell>(cellIdentifier);
        return cell ? cell : new JobListCell;
    });
    // The lambda drops the signal's value; passed on, it would be taken for overscroll and count
    // the offset twice.
    connect(taskListTable->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrollViewDidScroll(); });
    taskListTable->viewport()->installEventFilter(this);
}

void JobListTable::setConstraintsForDevice()
{
    if (kit::Device::isPad()) {
        taskListTableLeading = taskListTableTrailing = taskListTableTop = 50;
        allClearImageTop = defaultTopForAllClearImage + 150;
    } else {
        taskListTableLeading = taskListTableTrailing = defaultLeadingAndTrailingForTaskListTable;
        taskListTableTop = defaultTopForTaskListTable;
        allClearImageTop = defaultTopForAllClearImage;
    }
    layOut();
}

void JobListTable::reloadData()
{
    m_filtersActive = savedFiltersActive(forHistory);
    m_openPickups.clear();
    for (const auto &group : filteredTasksListArray) {
        // A group is open when it holds a task of jobType 0 whose status is not 2, 3, 8 or 9. A
        // missing status becomes -1 and so counts as open; null tasks are skipped. One flag is
        // added per group, so m_openPickups shares the sections' indexes.
        bool open = false;
        for (const TaskPtr &task : group)
            if (task && task->jobType == 0 && !QList<qint64>{2, 3, 8, 9}.contains(task->jobStatus.value_or(-1)))
                open = true;
        m_openPickups << open;
    }
    taskListTable->reloadData();
}

int JobListTable::numberOfSections(kit::TableView &)
{
    // With no groups the empty-state card is left as it is; with at least one it is hidden.
    if (filteredTasksListArray.isEmpty())
        return 0;
    backgroundView->hide();
    return int(filteredTasksListArray.size());
}

int JobListTable::numberOfRows(kit::TableView &, int section)
{
    return int(filteredTasksListArray.value(section).size());
}

double JobListTable::heightForRow(kit::TableView &, const kit::IndexPath &path)
{
    const auto &group = filteredTasksListArray.value(path.section);
    const TaskPtr task = group.value(path.row);
    // The same test as in configureCell(): the extra height must go to exactly the row that gets
    // the note text.
    const bool note = path.row == group.size() - 1 && task && task->other_dates_job_count.value_or(0) >= 1;
    return JobListCell::rowHeight(note);
}

QWidget *JobListTable::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = static_cast<JobListCell *>(table.dequeueReusableCell(cellIdentifier, path));
    configureCell(*cell, path);
    if (path.section == filteredTasksListArray.size() - 1 && path.row == filteredTasksListArray[path.section].size() - 1)
        showFooterSpinner();
    return cell;
}

// Needs a path to an existing, non-null task. Cells are reused, so a part that depends on the task
// must be set or cleared on each pass, or it could keep the earlier row's content.
void JobListTable::configureCell(JobListCell &cellRef, const kit::IndexPath &path)
{
    JobListCell *cell = &cellRef;
    cell->routeLabel->clear();
    cell->setTileColor(Qt::white);
    const auto &group = filteredTasksListArray[path.section];
    const TasksAssignedToDate &task = *group[path.row];

    if (!m_filtersActive && task.isRouted == 1) {
        const QString route = QStringLiteral("Route ") + QString::number(task.route_id.value_or(0));
        // Mixed with nullptr, the conditional yields a temporary TaskPtr, which the const
        // reference keeps alive to the end of the block.
        const TaskPtr &previous = path.row > 0 ? group[path.row - 1] : nullptr;
        const bool continues = previous && route == QStringLiteral("Route ") + QString::number(previous->route_id.value_or(0));
        // Only the first row of a run names its route: ids 7, 7, 9 give "Route 7", an empty label
        // and "Route 9".
        cell->routeLabel->setText(continues ? QString() : route);
        QPalette pal = cell->routeLabel->palette();
        pal.setColor(QPalette::WindowText, routeColors()[routeColorIndex(task.routeValue)]);
        cell->routeLabel->setPalette(pal);
    } else if (m_filtersActive) {
        cell->forHistory = Singleton::shared().isRouted;
    }

    cell->setFirstLine(JobModel::titleAndTimeText(task, false, cell));
    cell->setSecondLine(JobModel::addressText(task));

    // The plural s opens the last piece: with the word "Task", 1 gives "1 more task on other date"
    // and 3 gives "3 more tasks on other date".
    const qint64 others = task.other_dates_job_count.value_or(0);
    if (path.row == group.size() - 1 && others >= 1)
        cell->viewMoreTask->setText(QString::number(others) + QStringLiteral(" more ") + fleetTaskWord().toLower() +
                                    (others == 1 ? QStringLiteral(" on other date") : QStringLiteral("s on other date")));
    else
        cell->viewMoreTask->clear();

    // Keep this after the label text is set, as the rail depends on it; false asks for route
    // colours, not status colours.
    cell->configureRouteDecoration(path, filteredTasksListArray, false);
    // The veil needs a delivery flagged as disabled and an open pickup in the same group. value()
    // gives false for a section the cache lacks, so such a row stays unveiled.
    const bool blocked = task.deliveryDisabled && task.deliveryDisabled->value == 1 && task.jobType == 1 &&
                         m_openPickups.value(path.section);
    cell->blurView->setVisible(blocked);
}

QWidget *JobListTable::viewForFooter(kit::TableView &, int)
{
    return new SectionFooter(int(constants::screenWidth()) - 10);
}

void JobListTable::showFooterSpinner()
{
    if (m_spinner)
        return;
    auto *spinner = new kit::ActivityIndicatorView(this);
    spinner->resize(taskListTable->width(), spinnerHeight);
    spinner->startAnimating();
    spinner->show();
    m_spinner = spinner;
    layOut();
}

void JobListTable::removeFooterSpinner()
{
    // Deleting null does nothing, and the QPointer clears itself, so building the last row again
    // can bring a new spinner.
    delete m_spinner;
    layOut();
}

// The first check that fails ends the tap: location and background refresh, a valid section, a
// blocked delivery, then the task's optional fields. A task whose vertical is 1 must also have
// custom fields.
void JobListTable::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    Singleton &session = Singleton::shared();
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        session.showLocationWarningAlert();
        return;
    }
    if (path.section < 0 || path.section >= filteredTasksListArray.size())
        return;
    const auto &group = filteredTasksListArray[path.section];
    if (JobModel::isDeliveryBlocked(group, path.row))
        return;
    const TaskPtr task = group.value(path.row);
    const auto insufficient = [&] {
        const QString message = session.getLanguageCode() == QStringLiteral("en")
                                    ? QStringLiteral("This ") + fleetTaskWord() + QLatin1Char(' ') + hasInsufficientDataText()
                                    : insufficientDataText();
        session.showErrorMessage(message, ERROR_TYPE::error);
    };
    if (!task || !task->appOptionalFieldArray || task->appOptionalFieldArray->isEmpty()) {
        insufficient();
        return;
    }
    if (task->vertical != 1) {
        if (delegate)
            delegate->openTaskFromList(path.row, false, path.section);
        return;
    }
    session.selectedTaskDetails = task;
    if (!task->customFieldArray || task->customFieldArray->isEmpty()) {
        insufficient();
        return;
    }
    // The statuses reloadData() treats as not open: such a task goes to openTaskFromList(), the
    // others to openTaxiTask().
    if (QList<qint64>{2, 3, 8, 9}.contains(task->jobStatus.value_or(-1))) {
        if (delegate)
            delegate->openTaskFromList(path.row, false, path.section);
    } else if (delegate) {
        delegate->openTaxiTask(0, path.section);
    }
}

void JobListTable::slideUpAction()
{
    if (delegate)
        delegate->toggleListSheet();
}

void JobListTable::scrollViewDidScroll(double overscroll)
{
    const double content = taskListTable->contentView()->height();
    const double offset = taskListTable->verticalScrollBar()->value() + overscroll;
    if (isPastTheEnd(content, offset, taskListTable->height()) && delegatePaging)
        delegatePaging->loadNextPage();
}

bool JobListTable::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel turned on past the last row is the bounce past the end a drag gives on a touch screen.
    if (watched == taskListTable->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QScrollBar *bar = taskListTable->verticalScrollBar();
        // At its maximum the bar no longer changes and so sends no signal. angleDelta() is in
        // eighths of a degree, negative when scrolling down: a notch of -120 adds an overscroll of
        // 15.
        if (wheel->angleDelta().y() < 0 && bar->value() >= bar->maximum())
            scrollViewDidScroll(-wheel->angleDelta().y() / 8.0);
    }
    return QWidget::eventFilter(watched, event);
}

void JobListTable::showEmptyState(bool forTransactions)
{
    kit::View::setCornerRadius(backgroundView, 14);
    backgroundView->show();
    backgroundView->raise();
    slideUpIcon->hide();
    QString title;
    QString subtitle;
    if (savedFiltersActive(forHistory)) {
        noTaskImageView->setImage(bundleImage(QStringLiteral("sadFace")));
        title = noResultFoundText();
    } else {
        title = allClearText();
        noTaskImageView->setImage(bundleImage(QStringLiteral("sun")));
        if (forTransactions) {
            // Moves the card 90 down when layOut() runs below: with the phone margins, from 55 to
            // 145.
            tapConstraintBackgroundView = 90;
            subtitle = looksLikeYouHaveNoText() + QLatin1Char(' ') + transactionsText() + QLatin1Char(' ') + forTodayText();
        } else if (Singleton::shared().getLanguageCode() == QStringLiteral("en")) {
            subtitle = looksLikeYouHaveNoText() + QLatin1Char(' ') + fleetTaskWord().toLower() + QStringLiteral("(s)") +
                       QLatin1Char(' ') + forTodayText();
        } else {
            subtitle = noTasksTodayText();
        }
    }
    QTextCharFormat titleStyle;
    titleStyle.setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(32)));
    titleStyle.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    titleStyle.setFontLetterSpacing(0.4);
    QTextCharFormat subtitleStyle;
    subtitleStyle.setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16)));
    subtitleStyle.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    subtitleStyle.setFontLetterSpacing(0.4);
    AttributedText text(title, titleStyle);
    text.append(QStringLiteral("\n") + subtitle, subtitleStyle);
    text.showIn(backgroundLabel);
    m_emptyText = text.string();
    layOut();
}

void JobListTable::startGradientAnimation()
{
    m_fromColors = loadingColors();
    m_toColors = rotated(m_fromColors);
    // A restart drops the running timer and bar first, so two chains never run side by side.
    // stopGradientAnimation is not touched: if still true, the new bar ends at its first step.
    if (m_gradientTimer)
        m_gradientTimer->invalidate();
    delete m_gradientBar;
    auto *bar = new GradientBar(this);
    const int width = int(constants::screenWidth()) - (kit::Device::isPad() ? 100 : 10);
    // In history the bar sits at y = -100, outside the widget, so it cannot be seen though the
    // steps go on.
    bar->setGeometry(0, forHistory ? -100 : slideUpIcon->height(), width, 3);
    bar->colors = m_fromColors;
    bar->show();
    bar->raise();
    m_gradientBar = bar;
    animateGradient();
}

void JobListTable::animateGradient()
{
    m_shown = m_toColors;
    // The static cast holds because startGradientAnimation() alone sets m_gradientBar; GradientBar
    // has no Q_OBJECT, which qobject_cast would need.
    if (auto *bar = static_cast<GradientBar *>(m_gradientBar.data())) {
        bar->colors = m_shown;
        bar->update();
    }
    QPointer<JobListTable> self(this);
    m_gradientTimer = kit::Timer::scheduled(gradientStep, false, [self] {
        if (self)
            self->animationDidStop();
    });
}

void JobListTable::animationDidStop()
{
    if (stopGradientAnimation) {
        delete m_gradientBar;
        m_gradientTimer.reset();
        m_fromColors.clear();
        m_toColors.clear();
        m_shown.clear();
        return;
    }
    // The new target comes from the old start colours, so each arrangement lasts two steps. With
    // C1 as the first rotation and C2 as the next, the bar shows C1, C1, C2, C2 and so on.
    // Swapping these two lines would shift the colours at every step, twice as fast.
    m_toColors = rotated(m_fromColors);
    m_fromColors = m_shown;
    animateGradient();
}

void JobListTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Places the children from the current fields, so it can be called again after a change, once they
// exist. The max() calls keep sizes from going negative: 80 wide with margins of 50 gives 0, not
// -20.
void JobListTable::layOut()
{
    const int w = width();
    slideUpIcon->setGeometry(w / 2 - 20, 0, 40, 30);
    const int top = taskListTableTop;
    taskListTable->setGeometry(taskListTableLeading, top, std::max(0, w - taskListTableLeading - taskListTableTrailing),
                               std::max(0, height() - top));
    // Over the foot of the list, so showing it never moves the rows.
    if (m_spinner) {
        m_spinner->setGeometry(taskListTableLeading, height() - spinnerHeight, taskListTable->width(), spinnerHeight);
        m_spinner->raise();
    }
    const int cardTop = top + 10 + tapConstraintBackgroundView;
    backgroundView->setGeometry(10, cardTop, std::max(0, w - 20), std::max(0, height() - cardTop - 10));
    // allClearImageTop counts from the top of this widget, so cardTop is taken off to get a place
    // inside the card: 120 - 55 = 65. With the card at 145 that would be -25, and the minimum of
    // 20 applies.
    noTaskImageView->setGeometry(0, std::max(20, allClearImageTop - cardTop), backgroundView->width(), 80);
    backgroundLabel->setGeometry(10, noTaskImageView->geometry().bottom() + 20, std::max(0, backgroundView->width() - 20), 120);
}

} // namespace drovel
