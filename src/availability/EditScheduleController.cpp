/*
 * Lets the user edit one day's schedule: two columns, slot start times and slot statuses, scroll
 * together, a switch opens or blocks the whole day, and a sheet picks later days to copy it to.
 * The day's record is shared with the session's week data and holds current values beside the last
 * confirmed ones, which is what a revert goes back to. Save, block and unblock go through
 * sendDayRequest, whose answer first settles that shared record and then runs a reply handler if
 * the editor is still on the navigation stack. The collections are set up after the first layout,
 * because slot cells take their width from the laid-out column.
 */
#include "availability/EditScheduleController.h"

#include "availability/AvailabilityCells.h"
#include "model/AvailabilityDay.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "widgets/SignOutAlert.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/CellButton.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

namespace drovel {
namespace {

const QString release = QStringLiteral("Release");
const QString timeCell = QStringLiteral("TimeCollectionCell");
const QString slotCell = QStringLiteral("availbilityCollectionCell");
const QString copyCell = QStringLiteral("CopyRepeatCell");
// The tags are stored as a "tag" property and tell the two columns apart while scrolling. They
// start at 1 because a scroll area without the property reads as 0, which must match neither
// column.
constexpr int timeColumnTag = 1;
constexpr int slotColumnTag = 2;
// The bars are raised by this height, the unavailable mark is shortened by it, and the 133 in
// raiseBottomBars is this 83 plus the arrow bar's 50. Change them together.
constexpr double saveBarHeight = 83;

// Raises a letter that opens the text or follows white space and leaves the rest as it is: "mon
// tue" becomes "Mon Tue". A word that begins with a digit, such as "3rd", stays unchanged, because
// the digit already ends the start position.
QString capitalisedWords(const QString &text)
{
    QString result = text;
    bool start = true;
    for (QChar &c : result) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return result;
}

// The whole-day switch: a pill, green with its knob right while the day is available.
class DaySwitch : public CellButton {
public:
    using CellButton::CellButton;

protected:
    // The knob's place comes from isSelected() alone, so the switch has no state of its own. In
    // the 50 by 28 box that layoutContent gives it, the pill is 48 by 26 at (1, 1) and the knob 22
    // wide, with its left edge at 3 when off and at 49 - 22 - 2 = 25 when on.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isSelected() ? QColor(124, 209, 99) : QColor(120, 120, 120));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const double knob = pill.height() - 4;
        const double x = isSelected() ? pill.right() - knob - 2 : pill.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, pill.top() + 2, knob, knob));
    }
};

// Shows the reply's message as an error; a reply without a message text shows nothing.
void showReplyMessage(const QJsonObject &reply)
{
    if (const std::optional<QString> message = json::text(reply, replyKey::message))
        Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
}

// What a day request asked for: the day's record, "is_day_blocked", and each changed slot with the
// status it was sent as.
struct SentDay {
    // Sharing ownership keeps the record alive until the answer arrives, even if the week data has
    // dropped it by then.
    std::shared_ptr<AvailabilityDay> day;
    // 2 leaves the day's blocked state alone and concerns the listed slots; 1 blocks the day and 0
    // unblocks it.
    int blocked = 2;
    // Pairs of slot index and sent status, copied when the request goes out, since the editor's
    // own list of changed slots can be altered or cleared before the answer.
    QList<QPair<int, int>> slots;
};

// The rights a 210 takes back are the session's.
void withdrawRights(const QJsonObject &rights)
{
    // The view right is tested first, and a withdrawn view right leaves the edit right untouched
    // here. applyChangedRights tests in the same order, so the session and the screen act on the
    // same right.
    if (json::wholeNumber(rights, QStringLiteral("fleet_calendar__view_status")) == 0)
        Singleton::shared().availabilityViewStatus = 0;
    else if (json::wholeNumber(rights, QStringLiteral("fleet_calendar__edit_status")) == 0)
        Singleton::shared().availabilityEditStatus = 0;
}

// What a day request's answer means beyond the editor, whether or not it is still there: a request
// that never reached the platform says so, a withdrawn right is taken away and an accepted change
// becomes the day's confirmed state in the week data.
void settleDayAnswer(const SentDay &sent, const QJsonObject &reply)
{
    // This test comes before the status is read, because such a reply carries no verdict from the
    // platform; the record keeps its pending values and the message is shown.
    if (NetworkingHelper::failedBeforePlatform(reply)) {
        showReplyMessage(reply);
        return;
    }
    // Refusals come here too: the status alone judges.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    if (answer.status == 210) {
        const std::optional<QJsonObject> rights = json::object(reply, replyKey::data);
        // Rights change only when the reply has both the rights object and a message, the same
        // condition under which handleCommonStatus puts up its alert. Either way a 210 stops here
        // and confirms nothing.
        if (rights && json::text(reply, replyKey::message))
            withdrawRights(*rights);
        return;
    }
    // A request sent without a loaded day has no record to confirm, so its acceptance ends here.
    if (!answer.accepted() || !sent.day)
        return;
    AvailabilityDay &day = *sent.day;
    if (sent.blocked == 2) {
        // Writing the sent status to both fields makes it the new point of return: a later
        // revertUnsavedChanges copies lastAvailabilityStatus back and so keeps the accepted value.
        // An index outside the list yields a null slot and is skipped.
        for (const auto &[index, wire] : sent.slots)
            if (const AvailabilitySlotPtr slot = day.slots.value(index)) {
                slot->availabilityStatus = wire;
                slot->lastAvailabilityStatus = wire;
            }
        return;
    }
    // Current and confirmed state are set together, so that the revert in handleBlockDayReply,
    // which runs after this, leaves the day blocked instead of undoing the accepted change.
    day.isDayBlocked = sent.blocked;
    day.lastStatusOfDayBlocked = sent.blocked;
    // Slots holding tasks stay busy: (un)blocking a day changes only the others.
    for (const AvailabilitySlotPtr &slot : day.slots)
        if (slot && slot->availabilityStatus != 2) {
            // The day's 0 or 1 serves directly as the slot status. Blocking with 1 turns a slot at
            // 0, or at the pending 4, into 1, while a slot at 2 was left out by the test above.
            slot->availabilityStatus = sent.blocked;
            slot->lastAvailabilityStatus = sent.blocked;
        }
}

} // namespace

EditScheduleController::EditScheduleController(QObject *parent) : kit::ViewController(parent) {}

// Builds the views without placing them; layoutContent does that. Creation order matters because
// later siblings lie on top: the navigation bar is made after the columns and the header, so the
// header slides up behind it when scrolling makes topConstraint negative.
QWidget *EditScheduleController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(root, QColor(24, 24, 24));
    timeCollectionView = new kit::CollectionView(root);
    availabilityCollectionView = new kit::CollectionView(root);
    for (kit::CollectionView *column : {timeCollectionView.data(), availabilityCollectionView.data()}) {
        column->setFrameShape(QFrame::NoFrame);
        column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->setSpacing(0, 0);
        kit::View::setBackgroundColor(column, Qt::transparent);
    }
    headerView = new QWidget(root);
    availableColorView = new QWidget(headerView);
    unavailableColorView = new QWidget(headerView);
    busyColorView = new QWidget(headerView);
    auto legendLabel = [this](double size) {
        auto *label = new QLabel(headerView);
        label->setTextFormat(Qt::PlainText);
        label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(size)));
        kit::View::setTextColor(label, Qt::white);
        return label;
    };
    availableLabel = legendLabel(12);
    unavailableLabel = legendLabel(12);
    busyLabel = legendLabel(12);
    headerTitle = legendLabel(12);
    kit::View::setTextColor(headerTitle, QColor(255, 255, 255, 160));
    navigationBar = new QWidget(root);
    backButton = new QPushButton(navigationBar);
    backButton->setFlat(true);
    titleLabel = new QLabel(navigationBar);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    switchButton = freelySized(new DaySwitch(navigationBar));
    availableStatusLabel = new QLabel(navigationBar);
    availableStatusLabel->setTextFormat(Qt::PlainText);
    availableStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Passing this as the connection's context ends the connection with the controller, so a late
    // click can't reach a deleted editor.
    connect(backButton, &QPushButton::clicked, this, [this] { backAction(); });
    connect(switchButton, &QPushButton::clicked, this, [this] { switchAction(); });
    return root;
}

void EditScheduleController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpNavigationBar();
    setUpLegend();
    // Adds the safe area to the bar's height once, and before the layout that uses it. Running
    // this line again would make the bar taller by another inset.
    heightOfNavigation += constants::safeAreaTopInset();
    layoutContent();
}

// Runs on each appearance, so the set-up it calls must bear repeating: the arrow bar, the copy
// sheet and the unavailable mark are made only if they don't exist yet.
void EditScheduleController::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    // The width is read here, before the reload that asks for item sizes, because the column has
    // its real geometry only after layout.
    availabilityCellWidth = availabilityCollectionView->width();
    setUpCollectionViews();
}

// Without a key window the inset counts as 0, which puts the bars at the view's very bottom edge.
double EditScheduleController::bottomInset() const
{
    const kit::Window *window = kit::Window::keyWindow();
    return window ? window->safeAreaInsets().bottom() : 0;
}

// Places the views from the current constraint values, so callers animate by changing
// topConstraint or bottomConstraint and then calling this. It can be run repeatedly, as scrolling
// does.
void EditScheduleController::layoutContent()
{
    kit::ViewController::layoutContent();
    // The layout may be asked for before the views exist; without the bar there is nothing to
    // place.
    if (!navigationBar)
        return;
    const int width = view()->width();
    const int height = view()->height();
    const int bar = int(heightOfNavigation);
    navigationBar->setGeometry(0, 0, width, bar);
    backButton->setGeometry(0, bar - 44, 50, 44);
    // The right side is counted back from the edge. At a width of 390 the title covers 50 to 220,
    // the status text 220 to 320 and the switch 328 to 378, which leaves a gap of 8 before the
    // switch and a margin of 12 after it.
    switchButton->setGeometry(width - 62, bar - 36, 50, 28);
    availableStatusLabel->setGeometry(width - 170, bar - 44, 100, 44);
    titleLabel->setGeometry(50, bar - 44, std::max(0, width - 220), 44);

    // topConstraint runs from 0, header fully shown, down to -headerHeight, header wholly behind
    // the navigation bar. The columns hang from the header, so they gain the height it gives up.
    const int headerTop = bar + int(topConstraint);
    headerView->setGeometry(0, headerTop, width, int(headerHeight));
    const int dot = int(availableColorViewHeight);
    const int column = width / 3;
    const std::pair<QWidget *, QLabel *> legend[] = {
        {availableColorView, availableLabel}, {unavailableColorView, unavailableLabel}, {busyColorView, busyLabel}};
    for (int i = 0; i < 3; ++i) {
        legend[i].first->setGeometry(i * column + 15, 12, dot, dot);
        legend[i].second->setGeometry(i * column + 20 + dot, 8, std::max(0, column - dot - 25), 25);
    }
    headerTitle->setGeometry(15, 42, std::max(0, width - 30), 25);

    const int top = headerTop + int(headerHeight);
    // The columns end above the bottom bars. On a view 800 high with an inset of 34,
    // bottomConstraint is 84 with the arrow bar alone and 167 with the save bar raised, so they
    // end at 716 or 633. The clamp keeps a very small view from giving a negative height.
    const int columnHeight = std::max(0, height - int(bottomConstraint) - top);
    timeCollectionView->setGeometry(0, top, int(timeCellWidth), columnHeight);
    availabilityCollectionView->setGeometry(int(timeCellWidth) + 10, top, std::max(0, width - int(timeCellWidth) - 20),
                                            columnHeight);
    placeBottomBars();
    if (copyRepeatView)
        copyRepeatView->setGeometry(0, 0, width, height);
}

// Sets the resting frames. At height 800 and inset 34 the arrow bar rests at 716 and the save bar
// at 766, just below it. Raised by 83 they stand at 633 and 683, still edge to edge.
void EditScheduleController::placeBottomBars()
{
    const int width = view()->width();
    const int height = view()->height();
    const int inset = int(bottomInset());
    // The bars rise by their translations; their frames stay put.
    if (arrowBottomView)
        kit::View::setFrame(arrowBottomView, QRect(0, height - 50 - inset, width, 50));
    if (saveCancelButton)
        kit::View::setFrame(saveCancelButton, QRect(0, height - inset, width, int(saveBarHeight)));
}

void EditScheduleController::setUpNavigationBar()
{
    kit::View::setBackgroundColor(navigationBar, Qt::black);
    titleLabel->setText(selectedDate.value_or(QString()));
    kit::View::setTextColor(titleLabel, Qt::white);
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    addCharacterSpacing(titleLabel, 1.8);
    switchButton->setSelected(availabilityStatus);
    kit::View::setTemplateImage(backButton, bundleImage(QStringLiteral("back_btn")), Qt::white);
    kit::View::setTextColor(availableStatusLabel, Qt::white);
    availableStatusLabel->setFont(
        kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    // The closure holds a guarded pointer because the controller may be deleted before the
    // animation gets to it; the same pattern recurs in the other animations and alerts here.
    QPointer<EditScheduleController> self(this);
    kit::animate(1.0, 0, [self] {
        if (self)
            self->updateAvailableStatusLabel();
    });
}

// Takes its text from the switch and not from availabilityStatus, because the two can differ while
// the busy-day alert waits for an answer.
void EditScheduleController::updateAvailableStatusLabel()
{
    availableStatusLabel->setText(switchButton->isSelected() ? availableText() : unavailableText());
}

void EditScheduleController::setUpLegend()
{
    styleAvailabilityLegend(headerView, {availableColorView, unavailableColorView, busyColorView},
                            {availableLabel, unavailableLabel, busyLabel}, availableColorViewHeight);
    headerTitle->setText(tapToEditAvailabilityText());
}

void EditScheduleController::setUpCollectionViews()
{
    timeCollectionView->registerCell(timeCell, [] { return kit::Nib::loadOrMake<TimeCollectionCell>(timeCell); });
    timeCollectionView->setDataSource(this);
    timeCollectionView->setDelegate(this);
    // The tags must be in place before scrolling begins, since scrollViewWillBeginDragging reads
    // them to learn which column leads.
    timeCollectionView->setProperty("tag", timeColumnTag);
    availabilityCollectionView->registerCell(slotCell, [] { return kit::Nib::loadOrMake<availbilityCollectionCell>(slotCell); });
    availabilityCollectionView->setDataSource(this);
    availabilityCollectionView->setDelegate(this);
    availabilityCollectionView->setProperty("tag", slotColumnTag);
    kit::ScrollTracking::setDelegate(timeCollectionView, this);
    kit::ScrollTracking::setDelegate(availabilityCollectionView, this);
    timeCollectionView->reloadData();
    availabilityCollectionView->reloadData();
    addArrowBottomView();
    addCopyRepeatView();
    // A day that opens as blocked gets the mark with its top hint and without the save bar, as
    // there is no change to save yet.
    if (!availabilityStatus)
        showUnavailableMark(false, true);
}

// ---- collections ----

int EditScheduleController::numberOfSections(kit::CollectionView &collection)
{
    // The sheet lists the seven days after the edited one, four in the first section and three in
    // the second. checkAction depends on this split to find a cell again.
    return copyRepeatView && &collection == copyRepeatView->copyCollectionView ? 2 : 1;
}

int EditScheduleController::numberOfItems(kit::CollectionView &collection, int section)
{
    if (&collection == timeCollectionView)
        return maximumTimeSlots;
    if (copyRepeatView && &collection == copyRepeatView->copyCollectionView)
        return section == 0 ? 4 : 3;
    return maximumDays * maximumTimeSlots;
}

QSize EditScheduleController::sizeForItem(kit::CollectionView &collection, const kit::IndexPath &)
{
    if (&collection == timeCollectionView)
        return QSize(int(timeCellWidth), int(timeCellHeight));
    if (copyRepeatView && &collection == copyRepeatView->copyCollectionView)
        return QSize(int(repeatCellWidth), int(repeatCellHeight));
    return QSize(int(availabilityCellWidth), int(availabilityCellHeight));
}

// Neighbours outside the day count as not busy: the first slot asks for -1 and the last for
// maximumTimeSlots, and both are turned away before the model is asked.
bool EditScheduleController::isBusy(int slot) const
{
    return slot >= 0 && slot < maximumTimeSlots && weekday && model.slotStatus(slot, *weekday) == 2;
}

QWidget *EditScheduleController::cellForItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    if (&collection == timeCollectionView) {
        auto *cell = qobject_cast<TimeCollectionCell *>(collection.dequeueReusableCell(timeCell, path));
        if (!cell)
            return new QWidget;
        cell->timeLabel->setText(model.slotStartTimeText(path.row, maximumTimeSlots));
        return cell;
    }
    if (copyRepeatView && &collection == copyRepeatView->copyCollectionView) {
        auto *cell = qobject_cast<CopyRepeatCell *>(collection.dequeueReusableCell(copyCell, path));
        if (!cell)
            return new QWidget;
        // Days are numbered on from the edited weekday. With weekday 2, section 1 and row 2 the
        // number is 4 + 2 + 2 + 1 = 9, which is seven days after the edited one. checkAction
        // reverses this sum.
        const int day = path.section * 4 + path.row + weekday.value_or(0) + 1;
        cell->checkbox->setText(capitalisedWords(model.dateStringAddingDays(day, QStringLiteral("EEE"))));
        cell->checkbox->tag = day;
        // A reused cell may have served another day, so its old actions go before the new
        // connection is made. Two live connections would toggle the box twice on one click.
        cell->checkbox->removeActions();
        QPointer<CellButton> box = cell->checkbox;
        connect(cell->checkbox, &QPushButton::clicked, this, [this, box] {
            if (box)
                checkAction(box);
        });
        cell->dateLabel->setText(model.dateStringAddingDays(day, QStringLiteral("MMM dd")));
        cell->dateLabel->setHidden(copyRepeatView->forever->isSelected());
        // The tick is drawn from selectedWeekdays and not from what the cell showed before, which
        // keeps reused cells right.
        const bool picked = copyRepeatView->selectedWeekdays.contains(day);
        cell->checkbox->setSelected(picked);
        cell->setLook(picked ? CopyRepeatCell::selectedColor() : CopyRepeatCell::normalColor());
        return cell;
    }
    auto *cell = qobject_cast<availbilityCollectionCell *>(collection.dequeueReusableCell(slotCell, path));
    if (!cell)
        return new QWidget;
    const int slot = path.row;
    // The slot's look depends on its neighbours too, so they are passed along. Without a weekday
    // the slot is shown with status 0.
    cell->configure(weekday ? model.slotStatus(slot, *weekday) : 0, isBusy(slot - 1), isBusy(slot + 1));
    return cell;
}

void EditScheduleController::didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    collection.deselectItem(path);
    if (&collection != availabilityCollectionView || !weekday)
        return;
    const int slot = path.row;
    int status = 0;
    bool tick = false;
    // A tap moves between a settled status and its pending opposite: 0 becomes 4 and 1 becomes 3,
    // and a second tap takes 4 back to 0 and 3 back to 1. Busy slots, status 2, fall to the
    // default and can't be changed.
    switch (model.slotStatus(slot, *weekday)) {
    case 0: status = 4; break;
    case 1: status = 3; tick = true; break;
    case 3: status = 1; break;
    case 4: status = 0; tick = true; break;
    default: return;
    }
    // The visible cell is repainted directly, without a reload. If no cell is at hand, the model
    // below still changes and the cell is drawn from it later.
    if (auto *cell = qobject_cast<availbilityCollectionCell *>(collection.cellForItem(path))) {
        cell->showCenterImage(tick ? QStringLiteral("tick") : QString());
        kit::View::setBackgroundColor(cell->statusView, model.colorForStatus(status));
    }
    model.setSlotStatus(slot, *weekday, status);
    // Since a second tap restores the slot, it also takes the slot off the list. Slot 7 tapped
    // once is listed and tapped twice is gone, so an empty list means that there are no slot edits
    // to save.
    if (const qsizetype at = updatedAvailabilityStatusIndex.indexOf(slot); at >= 0)
        updatedAvailabilityStatusIndex.removeAt(at);
    else
        updatedAvailabilityStatusIndex.append(slot);
    // The bar stays while copy days are chosen, even when the last slot edit is undone, because
    // those days still need saving.
    if (saveCancelButton) {
        if (updatedAvailabilityStatusIndex.isEmpty() && (!copyRepeatView || copyRepeatView->finalSelectedDays.isEmpty()))
            hideSaveCancelButton();
    } else if (!updatedAvailabilityStatusIndex.isEmpty()) {
        showSaveCancelButton();
    }
}

// ---- the day ----

bool EditScheduleController::editsLoadedDay() const
{
    // Guards the index into the week data, which may be empty or shorter than the weekday.
    // editedDay builds on it and gives null in that case, so callers must test the result.
    return weekday && *weekday >= 0 && *weekday < Singleton::shared().availabilityData.size();
}

std::shared_ptr<AvailabilityDay> EditScheduleController::editedDay() const
{
    return editsLoadedDay() ? Singleton::shared().availabilityData.at(*weekday) : nullptr;
}

// Looks at finalSelectedDays, the days accepted with Done, and not at ticks still being made in
// the open sheet. A block chosen on the switch isn't counted here.
bool EditScheduleController::nothingPending() const
{
    return updatedAvailabilityStatusIndex.isEmpty() && (!copyRepeatView || copyRepeatView->finalSelectedDays.isEmpty());
}

void EditScheduleController::fadeOutMark()
{
    if (!unavailableView)
        return;
    QPointer<UnavailableMarkView> mark = unavailableView;
    // Clearing the member before the fade lets showUnavailableMark build a fresh mark at once;
    // otherwise it would find the fading one and lose it when the fade deletes it.
    unavailableView = nullptr;
    kit::animate(
        0.5, [mark] { if (mark) kit::View::setAlpha(mark, 0); },
        [mark](bool) {
            if (mark)
                mark->deleteLater();
        });
}

// Switching on sends an unblock at once if the confirmed state isn't 0. Switching off a day
// without tasks changes only local state and waits for the save bar; with a busy slot, it asks
// first, and Confirm sends the block straight away. The connection and the day are checked before
// the switch is flipped, so a failed check leaves it as it was.
void EditScheduleController::handleSwitch()
{
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    const std::shared_ptr<AvailabilityDay> day = editedDay();
    if (!day) {
        Singleton::shared().showErrorMessage(noDataFoundText(), ERROR_TYPE::error);
        return;
    }
    switchButton->setSelected(!switchButton->isSelected());
    if (switchButton->isSelected()) {
        markDayAvailable(*day);
        // A block that was made here but not yet sent has a confirmed state of 0, so undoing it
        // needs no request.
        if (day->lastStatusOfDayBlocked != 0)
            unblockDay();
    } else {
        kit::Analytics::logEvent(QStringLiteral("schedule_unavailability_off"), {});
        const bool busy = std::any_of(day->slots.begin(), day->slots.end(),
                                      [](const AvailabilitySlotPtr &slot) { return slot && slot->availabilityStatus == 2; });
        // availabilityStatus stays true while the alert is open, though the switch already shows
        // off. Cancel therefore has just the switch and its label to put back.
        if (busy) {
            showBusyDayAlert();
        } else {
            availabilityStatus = false;
            day->isDayBlocked = 1;
            // Leaves out the top hint and brings up the save bar, since this block still has to be
            // saved.
            showUnavailableMark(true, false);
        }
    }
    QPointer<EditScheduleController> self(this);
    kit::animate(1.0, 0, [self] {
        if (self)
            self->updateAvailableStatusLabel();
    });
}

void EditScheduleController::showBusyDayAlert()
{
    QString message;
    if (Singleton::shared().getLanguageCode() == QStringLiteral("en")) {
        const QString task = fleetTaskWord();
        message = resetToAvailableText() + QLatin1Char(' ') + task + sWordText() + QLatin1Char(' ') + pendingText();
    } else {
        message = busyErrorMessageText();
    }
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<EditScheduleController> self(this);
    alert->addAction(kit::AlertAction(confirmText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                self->blockDay();
        });
    }));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                self->restoreSwitchAfterBusyAlert();
        });
    }));
    // The alert has no owner until it is presented. If the editor is gone by then, it must be
    // deleted here or it would leak.
    kit::Dispatch::main([self, alert] {
        if (self)
            self->present(alert, true);
        else
            delete alert;
    });
}

// Serves Cancel in the alert and also a block request that failed before reaching the platform; in
// both cases the day counts as available again.
void EditScheduleController::restoreSwitchAfterBusyAlert()
{
    availabilityStatus = true;
    switchButton->setSelected(true);
    QPointer<EditScheduleController> self(this);
    kit::animate(1.0, 0, [self] {
        if (self)
            self->updateAvailableStatusLabel();
    });
}

void EditScheduleController::markDayAvailable(AvailabilityDay &day)
{
    kit::Analytics::logEvent(QStringLiteral("schedule_availability_on"), {});
    day.isDayBlocked = 0;
    availabilityStatus = true;
    fadeOutMark();
    // The save bar stays if slot edits or copy days from before the block are still waiting.
    if (nothingPending())
        hideSaveCancelButton();
}

void EditScheduleController::unavailableMarkTapped()
{
    const std::shared_ptr<AvailabilityDay> day = editedDay();
    // A tap undoes just a block that hasn't been confirmed. A day confirmed as blocked ignores it
    // and has to be opened with the switch, which sends the request.
    if (!day || day->lastStatusOfDayBlocked != 0)
        return;
    switchButton->setSelected(true);
    markDayAvailable(*day);
    QPointer<EditScheduleController> self(this);
    kit::animate(1.0, 0, [self] {
        if (self)
            self->updateAvailableStatusLabel();
    });
}

// Builds the mark on the first call; a later call while it stands only changes which hints show,
// and neither resizes it nor brings up the save bar.
void EditScheduleController::showUnavailableMark(bool hideTopMessage, bool hideBottomMessage)
{
    if (!unavailableView) {
        unavailableView = kit::Nib::loadOrMake<UnavailableMarkView>(QStringLiteral("UnavailableMarkView"));
        unavailableView->delegate = this;
        const int top = headerView->geometry().y();
        int height = view()->height() - top;
        if (!hideBottomMessage) {
            // raiseBottomBars lifts the mark above the bars, so it is made shorter by the save
            // bar's height to leave room for the buttons.
            height -= int(saveBarHeight);
            showSaveCancelButton();
        }
        unavailableView->setParent(view());
        unavailableView->setGeometry(0, top, view()->width(), std::max(0, height));
        kit::View::setAlpha(unavailableView, 0);
        unavailableView->show();
        unavailableView->raise();
    }
    QPointer<UnavailableMarkView> mark = unavailableView;
    kit::animate(0.5, [mark, hideTopMessage, hideBottomMessage] {
        if (!mark)
            return;
        kit::View::setAlpha(mark, 1);
        mark->topLabel->setHidden(hideTopMessage);
        mark->topArrow->setHidden(hideTopMessage);
        mark->bottomLabel->setHidden(hideBottomMessage);
    });
}

// ---- bottom bars ----

void EditScheduleController::addArrowBottomView()
{
    if (arrowBottomView)
        return;
    arrowBottomView = kit::Nib::loadOrMake<ArrowBottomView>(QStringLiteral("ArrowBottomView"));
    arrowBottomView->delegate = this;
    arrowBottomView->setParent(view());
    arrowBottomView->show();
    // Reserves the arrow bar's 50 below the columns and, through layoutContent, gives the new bar
    // its frame.
    moveBottomBars(0, 50);
}

void EditScheduleController::showSaveCancelButton()
{
    if (!saveCancelButton) {
        saveCancelButton = kit::Nib::loadOrMake<SaveCancelButton>(QStringLiteral("SaveCancelButton"));
        saveCancelButton->delegate = this;
        saveCancelButton->setParent(view());
        saveCancelButton->show();
        // The frame must be set before the rise, because the translation is relative to it.
        placeBottomBars();
    }
    raiseBottomBars();
}

// Records the new constraints at once and animates only the layout, so a later call that comes
// before the animation ends starts from the newest values.
void EditScheduleController::moveBottomBars(double top, double aboveInset)
{
    topconstraintOfBottomView = top;
    bottomConstraint = bottomInset() + aboveInset;
    QPointer<EditScheduleController> self(this);
    kit::animate(0.4, [self] {
        if (self)
            self->layoutContent();
    });
}

void EditScheduleController::raiseBottomBars()
{
    // 133 is 50 for the arrow bar plus 83 for the save bar, so the columns end where the raised
    // arrow bar begins.
    moveBottomBars(100, 133);
    QPointer<EditScheduleController> self(this);
    // The bars take their raised place as the animation starts; it only completes a second later.
    kit::animate(1.0, [self] {
        if (!self)
            return;
        for (QWidget *bar : {static_cast<QWidget *>(self->arrowBottomView.data()),
                             static_cast<QWidget *>(self->saveCancelButton.data())})
            if (bar) {
                // The translation is an absolute offset from the resting frame, so calling this
                // with the bars already up doesn't lift them further.
                kit::View::setTranslation(bar, QPointF(0, -saveBarHeight));
                bar->raise();
            }
        if (self->unavailableView)
            self->unavailableView->raise();
    });
}

void EditScheduleController::hideSaveCancelButton()
{
    moveBottomBars(0, 50);
    QPointer<EditScheduleController> self(this);
    QPointer<SaveCancelButton> bar = saveCancelButton;
    // Letting go of the bar first makes didSelectItem and showSaveCancelButton treat it as gone at
    // once; a change made during the slide gets a new bar instead of the one about to be deleted.
    saveCancelButton = nullptr;
    kit::animate(
        0.2,
        [self, bar] {
            if (self && self->arrowBottomView)
                kit::View::setTranslation(self->arrowBottomView, QPointF());
            if (bar)
                kit::View::setTranslation(bar, QPointF());
        },
        [bar](bool) {
            if (bar)
                bar->deleteLater();
        });
}

// ---- copy sheet ----

void EditScheduleController::addCopyRepeatView()
{
    if (copyRepeatView)
        return;
    copyRepeatView = kit::Nib::loadOrMake<CopyRepeatView>(QStringLiteral("CopyRepeatView"));
    copyRepeatView->setParent(view());
    copyRepeatView->setGeometry(0, 0, view()->width(), view()->height());
    copyRepeatView->copyCollectionView->setDataSource(this);
    copyRepeatView->copyCollectionView->setDelegate(this);
    copyRepeatView->delegate = this;
    copyRepeatView->hide();
    // Comes after the data source, the delegate and this controller are attached, so that whatever
    // it triggers finds them in place.
    copyRepeatView->restoreSelection();
}

// Opens the sheet by moving the popup down to the arrow bar, transparent, and animating it back to
// its own place. With the bar at y 700 and the popup at 400 it starts 300 lower. The sheet must
// exist, which viewDidAppear sees to.
void EditScheduleController::arrowButtonTapped()
{
    copyRepeatView->restoreSelection();
    copyRepeatView->show();
    copyRepeatView->raise();
    QWidget *popup = copyRepeatView->popupView;
    kit::View::setAlpha(popup, 0);
    const int drop = arrowBottomView ? arrowBottomView->geometry().y() - popup->geometry().y() : 0;
    kit::View::setTranslation(popup, QPointF(0, drop));
    QPointer<QWidget> guard(popup);
    kit::animate(1.0, [guard] {
        if (!guard)
            return;
        kit::View::setAlpha(guard, 1);
        kit::View::setTranslation(guard, QPointF());
    });
}

void EditScheduleController::checkAction(CellButton *sender)
{
    if (!sender || !copyRepeatView)
        return;
    sender->setSelected(!sender->isSelected());
    const int day = sender->tag;
    // Reverses the numbering in cellForItem: with weekday 2, day 9 gives k = 6, so section 1 and
    // row 6 % 4 = 2. The second modulo keeps the row from going negative if k ever is.
    const int k = day - weekday.value_or(0) - 1;
    const kit::IndexPath path{k <= 3 ? 0 : 1, ((k % 4) + 4) % 4};
    if (auto *cell = qobject_cast<CopyRepeatCell *>(copyRepeatView->copyCollectionView->cellForItem(path))) {
        if (sender->isSelected()) {
            cell->setLook(CopyRepeatCell::selectedColor());
            copyRepeatView->selectedWeekdays.append(day);
        } else {
            cell->setLook(CopyRepeatCell::normalColor());
            copyRepeatView->selectedWeekdays.removeOne(day);
        }
    }
    // The summary needs the days in order, while selectedWeekdays keeps the order of the taps, so
    // a copy is sorted.
    QList<int> sorted = copyRepeatView->selectedWeekdays;
    std::sort(sorted.begin(), sorted.end());
    const QString summary = model.repeatSummaryText(sorted, copyRepeatView->forever->isSelected(), weekday.value_or(0) + 1);
    copyRepeatView->descriptionLabel->setText(summary);
    adjustPopupHeight(summary);
    copyRepeatView->updateFrequencyButtons();
}

// Brings the sheet up to date after its selection changed as a whole. It reloads the cells, so
// their ticks follow selectedWeekdays, where checkAction touches a single cell.
void EditScheduleController::copyRepeatSelectionChanged()
{
    if (!copyRepeatView)
        return;
    QList<int> sorted = copyRepeatView->selectedWeekdays;
    std::sort(sorted.begin(), sorted.end());
    const QString summary = model.repeatSummaryText(sorted, copyRepeatView->forever->isSelected(), weekday.value_or(0) + 1);
    copyRepeatView->descriptionLabel->setText(summary);
    adjustPopupHeight(summary);
    copyRepeatView->copyCollectionView->reloadData();
}

// Fits the popup to the summary by measuring the wrapped text at the label's present width. A text
// 36 high gives the base height + 36 + 10, and an empty one the base height alone. The width is
// kept at 1 or more, because a label not yet laid out could have none.
void EditScheduleController::adjustPopupHeight(const QString &text)
{
    if (text.isEmpty()) {
        copyRepeatView->popupHeightConstraint = copyRepeatPopupHeight;
    } else {
        const QFontMetrics metrics(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), 15));
        const int width = std::max(1, copyRepeatView->descriptionLabel->width());
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
        copyRepeatView->popupHeightConstraint = bounds.height() + copyRepeatPopupHeight + 10;
    }
    QPointer<CopyRepeatView> sheet = copyRepeatView;
    kit::animate(0.2, [sheet] {
        if (sheet)
            sheet->layoutPopup();
    });
}

// The repeat popup slides down to the bar; then runs once it is there, while the screen and the
// popup's sheet are.
void EditScheduleController::dropCopyRepeatPopup(const std::function<void(EditScheduleController &, QWidget *)> &then)
{
    QPointer<EditScheduleController> self(this);
    QPointer<QWidget> popup = copyRepeatView->popupView;
    const int drop = arrowBottomView ? arrowBottomView->geometry().y() - popup->geometry().y() : 0;
    kit::animate(
        0.35, [popup, drop] { if (popup) kit::View::setTranslation(popup, QPointF(0, drop)); },
        [self, popup, then](bool) {
            // The animation may outlive the screen or the sheet, so both are checked before then
            // runs; popup may still be null, which the callers test themselves.
            if (!self || !self->copyRepeatView)
                return;
            then(*self, popup);
        });
}

void EditScheduleController::copyRepeatDoneTapped()
{
    // This is where ticks become pending work: nothingPending and saveDaySchedule read
    // finalSelectedDays. It is set before the slide, so it already counts while the popup moves.
    copyRepeatView->finalSelectedDays = copyRepeatView->selectedWeekdays;
    kit::Analytics::logEvent(QStringLiteral("schedule_repeat_done"), {});
    dropCopyRepeatPopup([](EditScheduleController &self, QWidget *popup) {
        self.copyRepeatView->hide();
        if (popup)
            kit::View::setTranslation(popup, QPointF());
        if (!self.copyRepeatView->selectedWeekdays.isEmpty()) {
            self.showSaveCancelButton();
            if (self.arrowBottomView)
                self.arrowBottomView->arrowButton->setText(self.copyRepeatView->descriptionLabel->text());
        } else {
            // Done with no days ticked withdraws an earlier choice: the bar's text goes back to
            // the default, and the save bar goes too unless slot edits remain.
            self.copyRepeatView->clearSelection();
            if (self.arrowBottomView)
                self.arrowBottomView->arrowButton->setText(repeatThisDayOnText());
            if (self.nothingPending())
                self.hideSaveCancelButton();
        }
    });
}

// Drops the ticks made in the sheet but leaves finalSelectedDays, so days accepted with an earlier
// Done remain pending and keep the save bar up.
void EditScheduleController::copyRepeatCloseTapped()
{
    kit::Analytics::logEvent(QStringLiteral("schedule_repeat_cancel"), {});
    dropCopyRepeatPopup([](EditScheduleController &self, QWidget *popup) {
        self.copyRepeatView->selectedWeekdays.clear();
        self.copyRepeatView->hide();
        if (popup)
            kit::View::setTranslation(popup, QPointF());
        if (self.nothingPending()) {
            self.copyRepeatView->clearSelection();
            self.hideSaveCancelButton();
        }
    });
}

// ---- save, block, unblock ----

void EditScheduleController::saveTapped()
{
    kit::Analytics::logEvent(QStringLiteral("schedule_save_button"), {});
    // Only the save shows the overlay; the switch's own block and unblock go without it.
    if (availabilityStatus)
        saveDaySchedule();
    else
        postDayBlocked(1, true);
}

void EditScheduleController::sendDayRequest(int blocked, const QJsonArray &copyDates, int everyWeek,
                                            void (EditScheduleController::*handler)(bool, const QJsonObject &),
                                            bool showingOverlay)
{
    // A missing day gives an empty date here and no slots to confirm. saveDaySchedule rules that
    // out beforehand; postDayBlocked makes no such check.
    const std::shared_ptr<AvailabilityDay> day = editedDay();
    const QJsonObject parameters{
        {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
        {QStringLiteral("local_date_time"), day ? day->dateTime : QString()},
        {QStringLiteral("calendar_information_json"),
         jsonStringFromArray(model.calendarInformation(updatedAvailabilityStatusIndex, weekday.value_or(0)))},
        {QStringLiteral("is_day_blocked"), blocked},
        {QStringLiteral("copy_to_date_json"), jsonStringFromArray(copyDates)},
        {QStringLiteral("every_week_status"), everyWeek},
    };
    // Taken now, so the answer confirms the statuses as they were sent and not as later taps leave
    // them. Pending statuses are first turned into the form the platform is sent.
    SentDay sent{day, blocked, {}};
    if (day)
        for (const int index : std::as_const(updatedAvailabilityStatusIndex))
            if (const AvailabilitySlotPtr slot = day->slots.value(index))
                sent.slots.append({index, AvailabilityModel::wireStatus(slot->availabilityStatus.value_or(0))});
    // The week data, the rights and the session the answer changes outlive the editor; only the
    // drawing is the editor's.
    NetworkingHelper::shared().sendRequest(
        api::setDayAvailablilty, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this, [sent](bool, const QJsonObject &reply) { settleDayAnswer(sent, reply); },
            [handler](EditScheduleController &editor, bool success, const QJsonObject &reply) {
                // A popped editor may wait for its deferred delete: off the stack is closed.
                if (editor.navigationController())
                    (editor.*handler)(success, reply);
            }),
        showingOverlay ? Ask().showingOverlay() : Ask());
}

void EditScheduleController::saveDaySchedule()
{
    if (!editsLoadedDay()) {
        Singleton::shared().showErrorMessage(noDataFoundText(), ERROR_TYPE::error);
        return;
    }
    const QList<int> days = copyRepeatView ? copyRepeatView->finalSelectedDays : QList<int>();
    const bool everyWeek = copyRepeatView && copyRepeatView->forever->isSelected();
    // 2 marks this as a change of slots and copy days, not of the blocked state, and
    // settleDayAnswer relies on that to confirm just the listed slots.
    sendDayRequest(2, model.copyToDates(days), everyWeek ? 1 : 0, &EditScheduleController::handleSetDayAvailabilityReply,
                   true);
}

void EditScheduleController::blockDay() { postDayBlocked(1); }
void EditScheduleController::unblockDay() { postDayBlocked(0); }

// Sends no copy days and no weekly repeat. Values other than 1 get the unblock handler, so blocked
// should be 0 or 1.
void EditScheduleController::postDayBlocked(int blocked, bool showingOverlay)
{
    sendDayRequest(blocked, QJsonArray(), 0,
                   blocked == 1 ? &EditScheduleController::handleBlockDayReply
                                : &EditScheduleController::handleUnblockDayReply,
                   showingOverlay);
}

// 210 and 101 end the same way for every request; true when the reply was one of them.
bool EditScheduleController::handleCommonStatus(bool, const QJsonObject &reply)
{
    // Refusals come here too: the status alone judges.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    // A 210 counts as handled even when the message or the rights are missing and no alert
    // appears. The caller then stops, and its own success steps don't run.
    if (answer.status == 210) {
        const QJsonValue data = reply.value(replyKey::data);
        const std::optional<QString> message = json::text(reply, replyKey::message);
        if (data.isObject() && message)
            showRightsChangedAlert(*message, data.toObject());
        return true;
    }
    if (answer.sessionExpired()) {
        showSessionExpiredAlert(answer.message);
        return true;
    }
    return false;
}

// The day's own answer, confirmed state and message included, has settled before these run.
void EditScheduleController::handleSetDayAvailabilityReply(bool success, const QJsonObject &reply)
{
    if (handleCommonStatus(success, reply) || !ActionAnswer::read(true, reply).accepted())
        return;
    availabilityCollectionView->reloadData();
    // The list is cleared without restoring old statuses, because settleDayAnswer has already
    // confirmed the new ones. With it empty, nothing is left to revert when the screen closes.
    updatedAvailabilityStatusIndex.clear();
    if (copyRepeatView) {
        copyRepeatView->selectedWeekdays.clear();
        copyRepeatView->finalSelectedDays.clear();
    }
    if (arrowBottomView)
        arrowBottomView->arrowButton->setText(repeatThisDayOnText());
    hideSaveCancelButton();
    releaseAndPop();
}

// Confirm in the busy-day alert and Save on a blocked day both end here. An accepted block closes
// the editor.
void EditScheduleController::handleBlockDayReply(bool success, const QJsonObject &reply)
{
    if (NetworkingHelper::failedBeforePlatform(reply)) {
        // The message has been shown while settling, so only the screen is undone: the switch goes
        // back on, the mark fades and the record returns to its confirmed state.
        restoreSwitchAfterBusyAlert();
        fadeOutMark();
        revertUnsavedChanges();
        hideSaveCancelButton();
        return;
    }
    if (handleCommonStatus(success, reply) || !ActionAnswer::read(true, reply).accepted())
        return;
    fadeOutMark();
    // Drops slot edits and copy days that weren't part of the block. The day stays blocked because
    // its confirmed state was already set to 1.
    revertUnsavedChanges();
    releaseAndPop();
}

// Unlike the other two handlers, this one keeps the editor open. The reload shows the non-busy
// slots with the 0 they were given while settling.
void EditScheduleController::handleUnblockDayReply(bool success, const QJsonObject &reply)
{
    if (handleCommonStatus(success, reply) || !ActionAnswer::read(true, reply).accepted())
        return;
    availabilityCollectionView->reloadData();
    if (copyRepeatView) {
        copyRepeatView->selectedWeekdays.clear();
        copyRepeatView->finalSelectedDays.clear();
    }
    if (arrowBottomView)
        arrowBottomView->arrowButton->setText(repeatThisDayOnText());
}

// The callback runs before the pop, while the editor is still on the stack, and the pop is skipped
// if there is no navigation controller.
void EditScheduleController::releaseAndPop()
{
    if (callback)
        callback(release);
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

// The screen follows the lost right after OK is tapped. The data is copied into the closure, since
// the reply is gone by then.
void EditScheduleController::showRightsChangedAlert(const QString &message, const QJsonObject &data)
{
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<EditScheduleController> self(this);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self, data](const kit::AlertAction &) {
        kit::Dispatch::main([self, data] {
            if (self)
                self->applyChangedRights(data);
        });
    }));
    present(alert, true);
}

// The session took the rights away as the reply landed; here the editor follows.
void EditScheduleController::applyChangedRights(const QJsonObject &data)
{
    if (json::wholeNumber(data, QStringLiteral("fleet_calendar__view_status")) == 0) {
        kit::NavigationController *nav = navigationController();
        if (!nav)
            return;
        // Back past the week screen under this one; a shorter stack stops at its root.
        const QList<kit::ViewController *> stack = nav->viewControllers();
        const qsizetype at = stack.indexOf(this);
        // The editor may have left the stack while the alert was open; then there is nothing to go
        // back from.
        if (at < 0)
            return;
        // In a stack of four with the editor at index 3, the first two screens remain. With the
        // editor at index 1 the sum gives 0, and the maximum keeps the root.
        nav->setViewControllers(stack.mid(0, std::max<qsizetype>(1, at - 1)), true);
        return;
    }
    if (json::wholeNumber(data, QStringLiteral("fleet_calendar__edit_status")) == 0)
        releaseAndPop();
}

void EditScheduleController::showSessionExpiredAlert(const QString &message)
{
    presentSignOutAlert(this, message);
}

// ---- reset and back ----

void EditScheduleController::cancelTapped()
{
    kit::Analytics::logEvent(QStringLiteral("schedule_reset_button"), {});
    hideSaveCancelButton();
    // An unsaved block is taken back here without a request: the switch, the flag and the mark
    // return to the open day, and the revert below handles slots and copy days.
    if (!availabilityStatus) {
        if (const std::shared_ptr<AvailabilityDay> day = editedDay())
            day->isDayBlocked = 0;
        switchButton->setSelected(!switchButton->isSelected());
        availabilityStatus = true;
        fadeOutMark();
        QPointer<EditScheduleController> self(this);
        kit::animate(1.0, 0, [self] {
            if (self)
                self->updateAvailableStatusLabel();
        });
    }
    revertUnsavedChanges();
}

// Puts the day's record back to its last confirmed values and drops the copy choice. Since
// accepted answers update those values first, calling this after an acceptance loses nothing that
// was confirmed. Without a loaded day it changes nothing.
void EditScheduleController::revertUnsavedChanges()
{
    const std::shared_ptr<AvailabilityDay> day = editedDay();
    if (!day)
        return;
    day->isDayBlocked = day->lastStatusOfDayBlocked;
    // The reload comes after the statuses are restored and is skipped when no slot was touched.
    // The list is emptied last, because the loop runs over it.
    if (!updatedAvailabilityStatusIndex.isEmpty()) {
        for (int slot : updatedAvailabilityStatusIndex)
            if (slot >= 0 && slot < day->slots.size() && day->slots[slot])
                day->slots[slot]->availabilityStatus = day->slots[slot]->lastAvailabilityStatus;
        availabilityCollectionView->reloadData();
        updatedAvailabilityStatusIndex.clear();
    }
    if (arrowBottomView)
        arrowBottomView->arrowButton->setText(repeatThisDayOnText());
    if (copyRepeatView)
        copyRepeatView->clearSelection();
}

void EditScheduleController::goBack()
{
    // The record is shared with the week data, so unsaved edits must be undone before leaving or
    // they would stay there.
    revertUnsavedChanges();
    releaseAndPop();
}

// ---- scrolling ----

void EditScheduleController::scrollViewWillBeginDragging(QAbstractScrollArea *scrollView)
{
    // Remembers which column the user drags. Other scroll areas leave the last value in place.
    if (const int tag = scrollView->property("tag").toInt(); tag == timeColumnTag || tag == slotColumnTag)
        currentScrollingView = tag;
}

void EditScheduleController::scrollViewWillBeginDecelerating(QAbstractScrollArea *scrollView)
{
    // A flung column goes on leading after the finger has left it, so the other keeps following.
    scrollViewWillBeginDragging(scrollView);
}

// Slides the header away with the scrolling and then brings the other column to the same offset. y
// is the present offset, p the one before and c the header's shift between -h and 0.
void EditScheduleController::handleScroll(QAbstractScrollArea *scrollView)
{
    if (!scrollView)
        return;
    const double y = scrollView->verticalScrollBar()->value();
    const double h = headerHeight;
    double &c = topConstraint;
    double &p = previousContentOffset;
    QPointer<EditScheduleController> self(this);
    const auto animated = [self] {
        kit::animate(0.2, [self] {
            if (self)
                self->layoutContent();
        });
    };
    if (c <= 0 && c >= -h) {
        if (y < 0) {
            // Pulled past the top, the header comes back in full; the test for 0 avoids starting
            // the animation again on each scroll step.
            if (c != 0) {
                c = 0;
                animated();
            }
        } else if (y <= h) {
            if (!(p > y && c == 0))
                c = -y;
            p = y;
            layoutContent();
        } else {
            // Beyond h the header is either fully shown or fully hidden, by direction: an offset
            // falling from 300 to 280 shows it, one rising from 280 to 300 hides it.
            c = p > y ? 0 : -h;
            animated();
            p = y;
        }
    }
    const int offset = scrollView->verticalScrollBar()->value();
    // Only the leading column passes on its offset. When the follower reports its own scrolling,
    // neither branch matches, so the two can't drive each other in a loop.
    if (currentScrollingView == slotColumnTag && scrollView != timeCollectionView)
        timeCollectionView->verticalScrollBar()->setValue(offset);
    else if (currentScrollingView == timeColumnTag && scrollView != availabilityCollectionView)
        availabilityCollectionView->verticalScrollBar()->setValue(offset);
}

} // namespace drovel
