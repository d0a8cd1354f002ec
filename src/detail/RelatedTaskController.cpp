/*
 * Lists the tasks related to the selected one in a table over a blurred background and lets the
 * agent switch to another. viewDidLoad takes the list from Singleton, orders it and then sets up
 * the table and the bar. A tap or a finished long press both end the same way: the chosen task is
 * written to Singleton, the list closes and "reloadDetailTable" is posted. The selected task is
 * shared state, so it has to be written before the closing starts.
 */
#include "detail/RelatedTaskController.h"

#include "detail/Logging.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskFiltering.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/JobListCell.h"
#include "widgets/JobModel.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Device.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

namespace drovel {

namespace {
// Alpha is int(25.5), so 25 of 255: a faint tint that leaves the row's text readable.
const QColor highlight(70, 149, 246, int(0.1 * 255));
}

RelatedTaskController::RelatedTaskController(QObject *parent) : kit::ViewController(parent)
{
    setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
}

QWidget *RelatedTaskController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    relatedTaskTable = new kit::TableView(root);
    return root;
}

void RelatedTaskController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    auto *blur = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, view());
    blur->setGeometry(view()->rect());
    // The table already exists as a child of the same view, so a blur added later would cover it
    // unless lowered.
    blur->lower();
    blur->show();
    const Singleton &session = Singleton::shared();
    const QList<TaskPtr> known = session.selectedTaskRelatedArray.value_or(QList<TaskPtr>());
    const auto agent = session.fleetDetails.load();
    // Only settings that switch default sorting off keep the list as it came. With default
    // sorting, or with no settings loaded, the tasks go through TaskFiltering as one group and the
    // first group of the result is shown; an empty result gives an empty table.
    if (agent && !agent->isDefaultSorted) {
        relatedTaskArray = known;
    } else {
        const TaskFiltering::Groups arranged = TaskFiltering::rebuildUnsuccessfulJobGroups({known});
        relatedTaskArray = arranged.isEmpty() ? QList<TaskPtr>() : arranged.first();
    }
    if (kit::Device::isPad()) {
        // On a tablet both margins grow from 15 to 65, so a 768 wide view leaves 638 for the
        // table. This must happen before layoutContent reads them.
        relatedTaskTableLeading += 50;
        relatedTaskTableTrailing += 50;
    }
    // The array is filled by now, so the table finds its rows as soon as it gets its data source.
    setUpTableView();
    setUpNavigationBar();
    layoutContent();
    relatedTaskTable->reloadData();
}

void RelatedTaskController::setUpTableView()
{
    relatedTaskTable->setDataSource(this);
    relatedTaskTable->setDelegate(this);
    relatedTaskTable->registerCell(QStringLiteral("JobListCell"), [] { return new JobListCell; });
    relatedTaskTable->automaticRowHeights = true;
    relatedTaskTable->rowHeight = JobListCell::rowHeight(false);
    kit::View::setCornerRadius(relatedTaskTable, 15);
    kit::View::setBackgroundColor(relatedTaskTable, Qt::white);
}

void RelatedTaskController::setUpNavigationBar()
{
    navigation = loadNavigationBar(view(), this, QRect(0, 0, view()->width(), int(constants::navigationBarHeight())));
    if (!navigation)
        return;
    const TaskPtr &task = Singleton::shared().selectedTaskDetails;
    if (navigation->titleLabel) {
        // The title is the job id, or empty when there is no selected task or it has no id.
        navigation->titleLabel->setText(task && task->jobId ? QString::number(*task->jobId) : QString());
        navigation->titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        kit::View::setTextColor(navigation->titleLabel, Qt::white);
    }
    showWithBackButtonOnly(navigation);
}

void RelatedTaskController::layoutContent()
{
    kit::ViewController::layoutContent();
    // A layout pass may come while there is no table, hence the test. The table starts 10 below
    // the bar and ends 30 above the bottom; the max calls keep a very small view from giving
    // negative sizes.
    if (!relatedTaskTable)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::navigationBarHeight()) + 10;
    relatedTaskTable->setGeometry(int(relatedTaskTableLeading), top,
                                  std::max(0, bounds.width() - int(relatedTaskTableLeading + relatedTaskTableTrailing)),
                                  std::max(0, bounds.height() - top - 30));
}

void RelatedTaskController::backAction() { closeAndReload(); }

void RelatedTaskController::closeAndReload()
{
    // The reload is posted from the callback handed to the dismissal, not before the dismissal is
    // requested.
    dismissItself(true, [] { kit::NotificationCenter::defaultCenter().post(QStringLiteral("reloadDetailTable")); });
}

// ---- Rows ----

int RelatedTaskController::numberOfRows(kit::TableView &, int) { return int(relatedTaskArray.size()); }

QWidget *RelatedTaskController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<JobListCell *>(table.dequeueReusableCell(QStringLiteral("JobListCell"), path));
    // A row outside the list gets the unfilled cell, and a failed dequeue gets a blank widget, so
    // the table is never handed null.
    if (!cell || path.row < 0 || path.row >= relatedTaskArray.size())
        return cell ? cell : new QWidget;
    const TasksAssignedToDate &task = *relatedTaskArray.at(path.row);
    if (cell->rightArrow)
        cell->rightArrow->hide();
    cell->setFirstLine(JobModel::titleAndTimeText(task, true));
    cell->setSecondLine(JobModel::addressText(task));
    cell->configureRouteDecoration(path, {relatedTaskArray}, true);
    // Runs for reused cells too, since the row stored on the cell has to follow the new path.
    installPeek(cell, path);
    return cell;
}

double RelatedTaskController::heightForHeader(kit::TableView &, int) { return 20; }

QWidget *RelatedTaskController::viewForHeader(kit::TableView &table, int)
{
    auto *header = new QWidget;
    header->resize(table.width(), 20);
    kit::View::setBackgroundColor(header, Qt::white);
    return header;
}

void RelatedTaskController::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    if (path.row < 0 || path.row >= relatedTaskArray.size())
        return;
    // Set before closing, because the detail screen reloads for whatever task is selected then.
    Singleton::shared().selectedTaskDetails = relatedTaskArray.at(path.row);
    closeAndReload();
}

void RelatedTaskController::didHighlightRow(const kit::IndexPath &path)
{
    if (QWidget *cell = relatedTaskTable ? relatedTaskTable->cellForRow(path) : nullptr)
        kit::View::setBackgroundColor(cell, highlight);
}

void RelatedTaskController::didUnhighlightRow(const kit::IndexPath &path)
{
    if (QWidget *cell = relatedTaskTable ? relatedTaskTable->cellForRow(path) : nullptr)
        kit::View::setBackgroundColor(cell, Qt::transparent);
}

// ---- The peek ----

void RelatedTaskController::installPeek(QWidget *cell, const kit::IndexPath &path)
{
    // A reused cell already has its recognizer, so only the row number is renewed; a second
    // recognizer would answer the same press twice. For example, a cell first used for row 2 and
    // then for row 7 peeks at row 7.
    if (cell->property("peekInstalled").toBool()) {
        cell->setProperty("peekRow", path.row);
        return;
    }
    cell->setProperty("peekInstalled", true);
    cell->setProperty("peekRow", path.row);
    QPointer<RelatedTaskController> self(this);
    auto *press = new kit::LongPressGestureRecognizer(cell, [self, cell](kit::GestureRecognizer &gesture) {
        if (!self)
            return;
        // The row is read when the gesture fires, not captured when the cell was set up, which
        // keeps it right after reuse.
        const kit::IndexPath row{0, cell->property("peekRow").toInt()};
        switch (gesture.state()) {
        case kit::GestureRecognizer::State::began:
            self->peekRow(row);
            break;
        case kit::GestureRecognizer::State::ended:
            self->commitPeek();
            break;
        case kit::GestureRecognizer::State::cancelled:
        case kit::GestureRecognizer::State::failed:
            self->cancelPeek();
            break;
        default:
            break;
        }
    });
    press->setCancelsTouchesInView(true);
}

void RelatedTaskController::peekRow(const kit::IndexPath &path)
{
    if (path.row < 0 || path.row >= relatedTaskArray.size())
        return;
    // Clears the previous highlight first, so that no more than one row looks peeked.
    if (m_peeked)
        didUnhighlightRow(*m_peeked);
    m_peeked = path;
    didHighlightRow(path);
}

void RelatedTaskController::commitPeek()
{
    // Taking the value out clears m_peeked at once, so a repeated end of the gesture picks
    // nothing. The upper bound is tested again because the array may have shrunk since the press
    // began; peekRow already refused negative rows.
    const std::optional<kit::IndexPath> peeked = std::exchange(m_peeked, std::nullopt);
    if (!peeked || peeked->row >= relatedTaskArray.size())
        return;
    Singleton::shared().selectedTaskDetails = relatedTaskArray.at(peeked->row);
    closeAndReload();
}

void RelatedTaskController::cancelPeek()
{
    // Removes the highlight and leaves the selected task as it was.
    if (const std::optional<kit::IndexPath> peeked = std::exchange(m_peeked, std::nullopt))
        didUnhighlightRow(*peeked);
}

void RelatedTaskController::didReceiveMemoryWarning()
{
    qCInfo(lcDetail) << "received memory warning in RelatedTask";
}

} // namespace drovel
