/*
 * Draws a grid of days across and hours down from three collection views, with a day row above and
 * an hour column beside it that follow its scrolling. The constructor builds the widgets,
 * setUpCollectionViews tags and fills them, and from then on the tag tells the shared data source
 * and delegate methods which view is asking. A drag passes through lockOtherScrollViews, which
 * records the moving view in currentScrollingView, then through syncScrollOffsets, which reads
 * that record to choose the partner bar. Tapping a day or a grid cell leads to the delegate's
 * openEditSchedule.
 */
#include "availability/AvailabilityView.h"

#include "availability/AvailabilityCells.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Localization.h"

#include "kit/ui/Nib.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QIcon>
#include <QPixmap>
#include <QScrollBar>

namespace drovel {
namespace {

constexpr int dayRowTag = 1;
constexpr int hourColumnTag = 2;
constexpr int gridTag = 3;
// The outer scroll area carries no tag, so this number appears in currentScrollingView but not as
// a view's tag property.
constexpr int sidewaysView = 4;

const QString dayCell = QStringLiteral("DayCollectionCell");
const QString timeCell = QStringLiteral("TimeCollectionCell");
const QString dotCell = QStringLiteral("AvailabilityDotCell");

int tagOf(const QObject *view) { return view ? view->property("tag").toInt() : 0; }

template <class Cell>
kit::ItemListView::CellFactory cellFromNib(const QString &name)
{
    return [name]() -> QWidget * { return kit::Nib::loadOrMake<Cell>(name); };
}

kit::CollectionView *makeCollection(QWidget *parent, bool sideways)
{
    auto *collection = new kit::CollectionView(parent);
    collection->setFrameShape(QFrame::NoFrame);
    collection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collection->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    collection->setScrollsHorizontally(sideways);
    collection->setSpacing(0, 0);
    kit::View::setBackgroundColor(collection, Qt::transparent);
    return collection;
}

} // namespace

// dayCellWidth is declared before availabilityCellWidth in the class, so it is already set when
// the second initialiser reads it. Swapping the declarations would read an unset value. A screen
// 375 wide gives days about 52 wide.
AvailabilityView::AvailabilityView(QWidget *parent)
    : QWidget(parent), dayCellWidth(constants::screenBounds().width() * 0.13866666666666666),
      availabilityCellWidth(dayCellWidth)
{
    backButton = new QPushButton(this);
    backButton->setFlat(true);
    kit::View::setTemplateImage(backButton, bundleImage(QStringLiteral("back_btn")), Qt::white);
    connect(backButton, &QPushButton::clicked, this, [this] { backAction(); });
    dayCollectionView = makeCollection(this, true);
    timeCollectionView = makeCollection(this, false);
    availabilityScrollView = new QScrollArea(this);
    availabilityScrollView->setFrameShape(QFrame::NoFrame);
    availabilityScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    availabilityScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    availabilityScrollView->setWidgetResizable(false);
    kit::View::setBackgroundColor(availabilityScrollView, Qt::transparent);
    // Made without a parent because setWidget takes ownership of the grid. The outer area moves it
    // sideways, while the grid scrolls its own hours.
    availabilityCollectionView = makeCollection(nullptr, false);
    availabilityScrollView->setWidget(availabilityCollectionView);
    connect(availabilityScrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { showGridColumnsInView(); });
}

void AvailabilityView::setDelegate(AvailabilityDelegate *delegate)
{
    m_delegate = delegate;
    // m_delegate is a plain pointer, so the screen behind it is also held in a QPointer, which
    // turns null when that object is destroyed. delegate() then answers null instead of a dangling
    // pointer. A delegate whose availabilityScreen() is null counts as none.
    m_delegateScreen = delegate ? delegate->availabilityScreen() : nullptr;
}

AvailabilityDelegate *AvailabilityView::delegate() const { return m_delegateScreen ? m_delegate : nullptr; }

// Must run before the grid can show anything: until the tags are set, numberOfItems answers 0.
// Registration, tags and the width come ahead of reloadData, so the cells it leads to find their
// factory and size.
void AvailabilityView::setUpCollectionViews()
{
    dayCollectionView->registerCell(dayCell, cellFromNib<DayCollectionCell>(dayCell));
    timeCollectionView->registerCell(timeCell, cellFromNib<TimeCollectionCell>(timeCell));
    availabilityCollectionView->registerCell(dotCell, cellFromNib<AvailabilityDotCell>(dotCell));
    const std::pair<kit::CollectionView *, int> tagged[] = {
        {dayCollectionView, dayRowTag}, {timeCollectionView, hourColumnTag}, {availabilityCollectionView, gridTag}};
    for (auto [collection, tag] : tagged) {
        collection->setProperty("tag", tag);
        collection->setDataSource(this);
        collection->setDelegate(this);
        kit::ScrollTracking::setDelegate(collection, this);
    }
    kit::ScrollTracking::setDelegate(availabilityScrollView, this);
    applyWidthConstraint();
    for (kit::CollectionView *collection : {dayCollectionView.data(), timeCollectionView.data(),
                                            availabilityCollectionView.data()})
        collection->reloadData();
}

void AvailabilityView::applyWidthConstraint()
{
    if (!availabilityScrollView)
        return;
    // Cells are laid at their whole width, so a fraction of a cell per day never lets one more
    // day into a row.
    const int width = std::min(int(availabilityWidthConstraint), int(availabilityCellWidth) * maximumDays);
    // The scroll view shows no bars or frame, so its viewport is its own size, even before it lays out.
    availabilityCollectionView->resize(std::max(0, width), availabilityScrollView->height());
    showGridColumnsInView();
}

void AvailabilityView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The corner of 60 by 56 holds the back button. In a view of 375 by 667 the day row gets 315
    // by 56, the hour column 60 by 611 and the grid 315 by 611. The max keeps a view smaller than
    // the corner from giving negative sizes.
    const int left = int(timeCellWidth);
    const int top = int(dayCellHeight);
    const int right = std::max(0, width() - left);
    const int below = std::max(0, height() - top);
    backButton->setGeometry(0, 0, left, top);
    dayCollectionView->setGeometry(left, 0, right, top);
    timeCollectionView->setGeometry(0, top, left, below);
    availabilityScrollView->setGeometry(left, top, right, below);
    // Last, because the grid takes its height from the scroll view placed just above.
    applyWidthConstraint();
}

void AvailabilityView::showGridColumnsInView()
{
    // At least 1, so a zero cell width still gives a margin. With cells of 52, a position of 104
    // and a viewport of 315, the range starts at 52 and is 419 wide, reaching one cell past each
    // edge.
    const int cell = std::max(1, int(availabilityCellWidth));
    // One column either side is ready before it scrolls in.
    availabilityCollectionView->setVisibleColumns(availabilityScrollView->horizontalScrollBar()->value() - cell,
                                                  availabilityScrollView->width() + 2 * cell);
}

// With 7 days and 24 slots the grid has 168 items. One index covers both directions: item 30 is
// day 30 % 7 = 2 in slot 30 / 7 = 4.
int AvailabilityView::numberOfItems(kit::CollectionView &collection, int)
{
    switch (tagOf(&collection)) {
    case dayRowTag: return maximumDays;
    case hourColumnTag: return maximumTimeSlots;
    case gridTag: return maximumDays * maximumTimeSlots;
    default: return 0;
    }
}

QSize AvailabilityView::sizeForItem(kit::CollectionView &collection, const kit::IndexPath &)
{
    switch (tagOf(&collection)) {
    case dayRowTag: return QSize(int(dayCellWidth), int(dayCellHeight));
    case hourColumnTag: return QSize(int(timeCellWidth), int(timeCellHeight));
    default: return QSize(int(availabilityCellWidth), int(availabilityCellHeight));
    }
}

QWidget *AvailabilityView::cellForItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    const int item = path.row;
    switch (tagOf(&collection)) {
    case dayRowTag: {
        auto *cell = qobject_cast<DayCollectionCell *>(collection.dequeueReusableCell(dayCell, path));
        if (!cell)
            return new QWidget;
        cell->dayLabel->setText(model.dayHeaderText(item));
        kit::View::setTextColor(cell->dayLabel, model.dayIsBlocked(item) ? QColor(255, 255, 255, 128) : Qt::white);
        return cell;
    }
    case hourColumnTag: {
        auto *cell = qobject_cast<TimeCollectionCell *>(collection.dequeueReusableCell(timeCell, path));
        if (!cell)
            return new QWidget;
        cell->timeLabel->setText(model.slotStartTimeText(item, maximumTimeSlots));
        return cell;
    }
    default: {
        auto *cell = qobject_cast<AvailabilityDotCell *>(collection.dequeueReusableCell(dotCell, path));
        if (!cell)
            return new QWidget;
        // The cell's own dot views decide how many dots are painted, while numberOfDots goes to
        // the model as the count per cell. Missing dot views are skipped.
        for (int dot = 0; dot < cell->dotCollection.size(); ++dot)
            if (cell->dotCollection[dot])
                kit::View::setBackgroundColor(
                    cell->dotCollection[dot],
                    model.colorForStatus(model.gridSlotStatus(item, maximumDays, numberOfDots, dot)));
        return cell;
    }
    }
}

void AvailabilityView::didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    collection.deselectItem(path);
    const auto agent = Singleton::shared().fleetDetails.load();
    // maximumDays must be positive here because it divides the item index below.
    if (!agent || !agent->canEditAvailability() || maximumDays <= 0)
        return;
    int day = 0;
    switch (tagOf(&collection)) {
    case gridTag:
        // A cell is judged by its first dot alone: status 2 there opens nothing, whatever the
        // other dots hold.
        if (model.gridSlotStatus(path.row, maximumDays, numberOfDots, 0) == 2)
            return;
        day = path.row % maximumDays;
        break;
    case dayRowTag: day = path.row; break;
    default: return;
    }
    if (AvailabilityDelegate *screen = delegate())
        screen->openEditSchedule(model.displayDateAddingDays(day), !model.dayIsBlocked(day), day);
}

void AvailabilityView::backAction()
{
    AvailabilityDelegate *screen = delegate();
    if (!screen)
        return;
    if (kit::NavigationController *nav = screen->availabilityScreen()->navigationController())
        nav->popViewController(true);
}

// Lists the views to hold while one moves. Locking and unlocking both ask here, so a view switched
// off for a drag is switched on again by the same list. The outer area holds none back.
QList<QAbstractScrollArea *> AvailabilityView::viewsHeldStill(QAbstractScrollArea *moved) const
{
    if (moved == availabilityScrollView)
        return {};
    switch (tagOf(moved)) {
    case gridTag: return {dayCollectionView};
    case hourColumnTag: return {dayCollectionView, availabilityScrollView};
    case dayRowTag: return {timeCollectionView, availabilityScrollView, availabilityCollectionView};
    default: return {};
    }
}

void AvailabilityView::lockOtherScrollViews(QAbstractScrollArea *scrollView)
{
    if (!scrollView)
        return;
    // Sets which pair syncScrollOffsets joins. Unlocking leaves the value in place, so offset
    // changes after a drag still use the last moved view.
    if (scrollView == availabilityScrollView)
        currentScrollingView = sidewaysView;
    else if (const int tag = tagOf(scrollView); tag >= dayRowTag && tag <= gridTag)
        currentScrollingView = tag;
    for (QAbstractScrollArea *other : viewsHeldStill(scrollView))
        kit::ScrollTracking::setScrollEnabled(other, false);
}

void AvailabilityView::unlockOtherScrollViews(QAbstractScrollArea *scrollView)
{
    if (!scrollView)
        return;
    for (QAbstractScrollArea *other : viewsHeldStill(scrollView))
        kit::ScrollTracking::setScrollEnabled(other, true);
}

void AvailabilityView::syncScrollOffsets(QAbstractScrollArea *scrollView)
{
    if (!scrollView)
        return;
    QScrollBar *partner = nullptr;
    QScrollBar *source = nullptr;
    // The cases are dayRowTag, hourColumnTag, gridTag and sidewaysView in number order. 0, the
    // value before the first drag, syncs nothing.
    switch (currentScrollingView) {
    case 1:
        partner = availabilityScrollView->horizontalScrollBar();
        source = scrollView->horizontalScrollBar();
        break;
    case 2:
        partner = availabilityCollectionView->verticalScrollBar();
        source = scrollView->verticalScrollBar();
        break;
    case 3:
        partner = timeCollectionView->verticalScrollBar();
        source = scrollView->verticalScrollBar();
        break;
    case 4:
        partner = dayCollectionView->horizontalScrollBar();
        source = scrollView->horizontalScrollBar();
        break;
    default: return;
    }
    // Moving the partner can report a scroll of its own. Its source is then the partner itself, so
    // the echo stops here. The offset is copied in pixels, which keeps rows and columns aligned as
    // long as paired views have equal cell sizes.
    if (partner != source)
        partner->setValue(source->value());
}

void AvailabilityView::scrollViewDidScroll(QAbstractScrollArea *scrollView) { syncScrollOffsets(scrollView); }
void AvailabilityView::scrollViewWillBeginDragging(QAbstractScrollArea *scrollView) { lockOtherScrollViews(scrollView); }
void AvailabilityView::scrollViewWillBeginDecelerating(QAbstractScrollArea *scrollView)
{
    lockOtherScrollViews(scrollView);
}
void AvailabilityView::scrollViewDidEndDragging(QAbstractScrollArea *scrollView, bool willDecelerate)
{
    // With momentum to follow, the others stay locked until it ends.
    if (!willDecelerate)
        unlockOtherScrollViews(scrollView);
}
void AvailabilityView::scrollViewDidEndDecelerating(QAbstractScrollArea *scrollView)
{
    unlockOtherScrollViews(scrollView);
}

} // namespace drovel
