/*
 * Lets the agent collect pickup, delivery or plain points and send them to the server as one
 * order. The points sit in Singleton::createTaskArray, shared with the point form, so the screen
 * reads that list anew whenever it draws, counts rows or takes a tap. Opening the form slides this
 * screen's content away; the form's callback then either leaves the screen, when no point exists,
 * or shows the list. Sending locks the create button until the reply, and an accepted reply
 * empties the list and closes the screen. The saved layout number, read through layout(), picks
 * between the choice card (0) and going straight to the form (1 or 2).
 */
#include "create/CreateNewOrder.h"

#include "create/AddAnotherPickupAndDelivery.h"
#include "create/FormCommon.h"

#include "fields/ChecklistCell.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/PointFormScreen.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/CopyableLabel.h"
#include "widgets/JobListCell.h"
#include "widgets/JobModel.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Nib.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

namespace drovel {

namespace {
// Key of the fleetActions entry whose createUnassignedTask flag decides whether the assignment
// section is offered.
constexpr qint64 kTaskActions = 1;


// A stored time in the list's display form; as stored when it does not read.
QString displayTime(const QString &stored)
{
    // The agent's details can be null, in which case a 12-hour pattern stands in for the agent's
    // own time format.
    const auto agent = Singleton::shared().fleetDetails.load();
    const QString pattern = displayDateFormat(true) + QLatin1Char(' ') + (agent ? agent->timeFormat : QStringLiteral("hh:mm a"));
    const QString shown = changeDateFormatWithLocale(stored, serverDateFormat, pattern);
    return shown.isEmpty() ? stored : shown;
}
} // namespace

CreateNewOrder::CreateNewOrder(QObject *parent) : kit::ViewController(parent) {}

// Read from the stored defaults at each call, not cached. Values 1 and 2 are treated alike
// throughout: no navigation bar, no choice card, and a neutral label on the add row.
qint64 CreateNewOrder::layout()
{
    return CreateTaskModel::defaultsInteger(keys::layoutType);
}

int CreateNewOrder::pointRows(const QList<std::shared_ptr<CreateTaskModel>> &points, int &addRows)
{
    // No points means no add rows either, because the choice card takes the list's place then.
    const int n = int(points.size());
    if (n == 0) {
        addRows = 0;
        return 0;
    }
    // The last point decides what may follow. One pickup gives 1 + 2 = 3 rows, the extra two
    // offering another pickup or a delivery. Pickup then delivery gives 2 + 1 = 3. Two pickups and
    // a delivery give 3 + 0 = 3, and the order is complete.
    const CreateTaskModel &last = *points.last();
    if (last.has_delivery == 1) {
        int pickups = 0;
        for (const auto &point : points)
            pickups += point && point->jobType == qint64(CreatedPointType::pickup);
        // Several pickups take one delivery: nothing more can be added after it.
        addRows = pickups > 1 ? 0 : 1;
    } else {
        // A last point that is neither pickup nor delivery gets a single add row, for one more
        // point of the same neutral kind.
        addRows = last.has_pickup == 1 ? 2 : 1;
    }
    return n + addRows;
}

QString CreateNewOrder::pointTitleText(const CreateTaskModel &point)
{
    // Pickups and deliveries show one time and their kind; other job types have a span, so they
    // show start and end.
    const QString start = displayTime(point.startTime);
    switch (point.jobType) {
    case qint64(CreatedPointType::pickup):
        return start + QStringLiteral(" - ") + pickupText();
    case qint64(CreatedPointType::delivery):
        return start + QStringLiteral(" - ") + deliveryText();
    default:
        return start + QStringLiteral(" - ") + displayTime(point.endTime);
    }
}

QString CreateNewOrder::pointDetailText(const CreateTaskModel &point)
{
    // The comma belongs to the name: a point without a name shows its bare address, with no
    // leading separator.
    return point.name + (point.name.isEmpty() ? QString() : QStringLiteral(", ")) + point.address;
}

int CreateNewOrder::addAnotherRowType(int row) const
{
    // Must agree with the row order that pointRows and cellForRow use. With one pickup listed, row
    // 1 equals the list size and gives 0 (pickup), while row 2 gives 1 (delivery). After a
    // delivery the single add row sits at that same index but has to give 1, hence the earlier
    // check.
    const auto &points = Singleton::shared().createTaskArray;
    if (!points.isEmpty() && points.last() && points.last()->has_delivery == 1)
        return 1;
    return row == points.size() ? 0 : 1;
}

// ---- Set-up ----

QWidget *CreateNewOrder::loadView()
{
    // The widgets are children of the root and are deleted with it; the members are QPointers, so
    // they turn null at that point instead of dangling.
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addFormBackdrop(root);
    newTaskView = new QWidget(root);
    pickupBtn = new QPushButton(newTaskView);
    deliveryBtn = new QPushButton(newTaskView);
    taskListTableView = new kit::TableView(root);
    createOrderButtonOutlet = new QPushButton(root);
    return root;
}

void CreateNewOrder::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpNavigationBar();
    setUpTableView();
    updateEmptyState();
    adjustForDevice();
    // Takes back what updateEmptyState just showed. The card waits for viewDidAppear, which shows
    // it for layout 0 alone; with layout 1 or 2 and no points it stays hidden behind the form that
    // opens at once.
    newTaskView->hide();
    sectionsOfNewTask = {CreateNewOrderCases::regularTasks};
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without agent details or a task entry the assignment section is left out, and the selection
    // keeps its default of self assignment.
    const auto actions = agent ? agent->fleetActions.value(kTaskActions) : nullptr;
    if (actions && actions->createUnassignedTask) {
        sectionsOfNewTask.append(CreateNewOrderCases::assignmentType);
        rowsForAssignment = {RowsForAssignment::selfAssignment, RowsForAssignment::autoAssignment};
    }
    kit::View::setCornerRadius(newTaskView, 0.04 * constants::screenWidth());
    kit::View::setBackgroundColor(newTaskView, Qt::white);
    createOrderButtonOutlet->hide();
    styleFormButton(createOrderButtonOutlet, colors::themeColor(), Qt::white);
    kit::View::setBackgroundColor(taskListTableView, Qt::white);
    for (QPushButton *button : {pickupBtn.data(), deliveryBtn.data()}) {
        styleFormButton(button, Qt::white, Qt::black);
        button->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    }
    createOrderButtonOutlet->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    // English builds the caption from a verb and the fleet's own task word; other languages use
    // one ready phrase, since joining two words may not give correct grammar.
    createOrderButtonOutlet->setText(Singleton::shared().getLanguageCode() == QLatin1String("en")
                                         ? createText() + QLatin1Char(' ') + fleetTaskWord()
                                         : createOrderText());
    connect(pickupBtn, &QPushButton::clicked, this, &CreateNewOrder::pickupAction);
    connect(deliveryBtn, &QPushButton::clicked, this, &CreateNewOrder::deliveryAction);
    connect(createOrderButtonOutlet, &QPushButton::clicked, this, &CreateNewOrder::createTaskAction);
    QPointer<CreateNewOrder> self(this);
    new kit::TapGestureRecognizer(view(), [self](kit::GestureRecognizer &gesture) {
        if (!self || gesture.state() != kit::GestureRecognizer::State::ended)
            return;
        // Taps on the list or a button are theirs.
        const QWidget *hit = self->view()->childAt(gesture.location().toPoint());
        for (const QWidget *w = hit; w; w = w->parentWidget())
            if (w == self->taskListTableView || qobject_cast<const QAbstractButton *>(w))
                return;
        // Listed points are not thrown away without asking.
        if (Singleton::shared().createTaskArray.isEmpty())
            self->tapped();
        else
            self->backAction();
    });
    // These layouts have no pickup or delivery choice to make, so the form for a new point opens
    // straight away.
    if (layout() == 1 || layout() == 2)
        openAddDeliveryPoint(0, -1);
}

void CreateNewOrder::setUpNavigationBar()
{
    // The bar covers the safe area inset plus 70, so an inset of 47 gives a height of 117.
    // viewDidAppear falls back on the same sum when there is no bar.
    navigation = loadNavigationBar(view(), this, QRect(0, 0, view()->width(), int(constants::safeAreaTopInset() + 70)));
    if (!navigation)
        return;
    if (navigation->titleLabel) {
        navigation->titleLabel->setText(Singleton::shared().getLanguageCode() == QLatin1String("en")
                                            ? newText() + QLatin1Char(' ') + fleetTaskWord()
                                            : newTaskText());
        QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(18));
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
        navigation->titleLabel->setFont(font);
        kit::View::setTextColor(navigation->titleLabel, Qt::white);
        // Parked one screen width to the right; the title stays out of sight until viewDidAppear
        // animates it back to zero.
        kit::View::setTranslation(navigation->titleLabel, QPointF(constants::screenWidth(), 0));
    }
    if (navigation->backButton) {
        kit::View::setTemplateImage(navigation->backButton, Singleton::shared().imageFromBundle(QStringLiteral("close_profile")),
                                    Qt::white);
        navigation->backButton->show();
    }
    navigation->setVisible(layout() != 1 && layout() != 2);
}

void CreateNewOrder::setUpTableView()
{
    taskListTableView->hide();
    taskListTableView->setDataSource(this);
    taskListTableView->setDelegate(this);
    taskListTableView->automaticRowHeights = true;
    kit::View::setCornerRadius(taskListTableView, 0.04 * constants::screenWidth());
    // The identifiers must match those cellForRow dequeues and the factories must build the types
    // it casts to; otherwise the cast fails and the row becomes a blank widget.
    taskListTableView->registerCell(QStringLiteral("JobListCell"), [] { return new JobListCell; });
    taskListTableView->registerCell(QStringLiteral("ChecklistCell"), [] { return new ChecklistCell; });
    taskListTableView->registerCell(AddAnotherPickupAndDelivery::identifier, [] { return new AddAnotherPickupAndDelivery; });
}

void CreateNewOrder::updateEmptyState()
{
    const bool points = !Singleton::shared().createTaskArray.isEmpty();
    taskListTableView->setVisible(points);
    createOrderButtonOutlet->setVisible(points);
    newTaskView->setVisible(!points);
}

void CreateNewOrder::adjustForDevice()
{
    const bool pad = kit::Device::isPad();
    tableLeading = tableTrailing = pad ? 50 : 5;
    // Adds to the current value, so this has to run once per screen: a second call on a pad would
    // push the list down by another 50.
    if (pad)
        tableTop += 50;
}

void CreateNewOrder::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!isViewLoaded())
        return;
    const QRect bounds = view()->rect();
    layoutFormBackdrop(view());
    // The list starts 10 below the bar, or below the safe area when the bar is hidden. With a
    // 70-high bar that is 80 on a phone and 130 on a pad, where tableTop is 50.
    const int top = int((navigation && !navigation->isHidden() ? navigation->height() : constants::safeAreaTopInset()) + 10 + tableTop);
    const int buttonHeight = 56;
    // Leaves room for the button and a gap of 20. A view 800 high with top at 80 gives 800 - 80 -
    // 56 - 20 = 644; the clamp to zero keeps very small views from producing a negative size.
    taskListTableView->setGeometry(int(tableLeading), top, std::max(0, bounds.width() - int(tableLeading + tableTrailing)),
                                   std::max(0, bounds.height() - top - buttonHeight - 20));
    createOrderButtonOutlet->setGeometry(0, bounds.height() - buttonHeight, bounds.width(), buttonHeight);
    const int cardWidth = bounds.width() - 40;
    newTaskView->setGeometry(20, top + 40, cardWidth, 160);
    // Two equal halves with 20 on either side and between them. In a 390-wide view the card is
    // 350, each button 145 wide, at 20 and at 185, so the right one ends at 330.
    pickupBtn->setGeometry(20, 50, cardWidth / 2 - 30, 50);
    deliveryBtn->setGeometry(cardWidth / 2 + 10, 50, cardWidth / 2 - 30, 50);
}

// ---- Appearance ----

void CreateNewOrder::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    // Everything comes in from below while the title slides in from the right.
    const double bar = navigation ? navigation->height() : constants::safeAreaTopInset() + 70;
    const double below = constants::screenBounds().height() - bar;
    // The start positions are set without animation; the blocks below then animate back to no
    // offset. This also undoes the offsets slideOut left when the point form was opened.
    kit::View::setTranslation(newTaskView, QPointF(0, below));
    kit::View::setTranslation(taskListTableView, QPointF(0, below));
    kit::View::setTranslation(createOrderButtonOutlet, QPointF(0, bar));
    QPointer<CreateNewOrder> self(this);
    kit::animate(1.0, 0, [self] {
        if (!self)
            return;
        kit::View::setTranslation(self->newTaskView, QPointF());
        kit::View::setTranslation(self->taskListTableView, QPointF());
        if (self->navigation && self->navigation->titleLabel)
            kit::View::setTranslation(self->navigation->titleLabel, QPointF());
    });
    kit::animate(0.35, 0, [self] {
        if (self)
            kit::View::setTranslation(self->createOrderButtonOutlet, QPointF());
    });
    for (QPushButton *button : {pickupBtn.data(), deliveryBtn.data()}) {
        // Done here and not at load because it depends on the button height, which layoutContent
        // sets. At a height of 50 the radius is 25 before scaling.
        kit::View::setCornerRadius(button, constants::scaledToScreenWidth(button->height() / 2.0));
        kit::View::setBorder(button, 1, QColor(36, 36, 36, int(0.1 * 255)));
    }
    pickupBtn->setText(pickupText());
    deliveryBtn->setText(deliveryText());
    const qint64 kind = layout();
    const bool points = !Singleton::shared().createTaskArray.isEmpty();
    // The list may have changed while the form was open, so visibility is decided again. With
    // layout 1 or 2 and no points neither branch runs and the card stays hidden.
    if (points && kind >= 0 && kind <= 2) {
        newTaskView->hide();
        taskListTableView->show();
        createOrderButtonOutlet->show();
    } else if (kind == 0) {
        newTaskView->show();
        taskListTableView->hide();
        createOrderButtonOutlet->hide();
    }
    taskListTableView->reloadData();
}

// ---- Rows ----

int CreateNewOrder::numberOfSections(kit::TableView &) { return int(sectionsOfNewTask.size()); }

int CreateNewOrder::numberOfRows(kit::TableView &, int section)
{
    // QList::value gives the first enumerator, regularTasks, for an index out of range, so an
    // unknown section is treated as the point section.
    if (sectionsOfNewTask.value(section) == CreateNewOrderCases::assignmentType)
        return int(rowsForAssignment.size());
    // Also stores the number of add rows in numberOfCells, which cellForRow uses to label them.
    // The table has to ask for the row count before it asks for cells, or the labels follow an old
    // count.
    return pointRows(Singleton::shared().createTaskArray, numberOfCells);
}

QWidget *CreateNewOrder::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    const auto &points = Singleton::shared().createTaskArray;
    if (sectionsOfNewTask.value(path.section) == CreateNewOrderCases::assignmentType) {
        auto *cell = qobject_cast<ChecklistCell *>(table.dequeueReusableCell(QStringLiteral("ChecklistCell"), path));
        if (!cell)
            return new QWidget;
        const RowsForAssignment row = rowsForAssignment.value(path.row);
        cell->checklistTitle->setText(row == RowsForAssignment::selfAssignment ? assignToSelfText() : sendToOthersText());
        cell->setTakesTouches(true);
        // The two rows act as a radio pair: the tick is derived from selectedAssignmentType, so
        // exactly one of them shows it.
        cell->checklistButton->setChecked(row == selectedAssignmentType);
        return cell;
    }
    if (path.row < points.size()) {
        auto *cell = qobject_cast<JobListCell *>(table.dequeueReusableCell(QStringLiteral("JobListCell"), path));
        if (!cell)
            return new QWidget;
        const CreateTaskModel &point = *points.at(path.row);
        cell->firstLine->setText(pointTitleText(point));
        cell->secondLine->setText(pointDetailText(point));
        if (cell->dot) {
            kit::View::setCornerRadius(cell->dot, 4.5);
            // A black dot marks a pickup, a white one any other point.
            kit::View::setBackgroundColor(cell->dot, point.has_pickup == 1 ? Qt::black : Qt::white);
        }
        // The line links a point to the one above it, and the first row has none above.
        if (cell->topPatternLine)
            cell->topPatternLine->setVisible(path.row != 0);
        return cell;
    }
    // The add-another rows.
    auto *cell = qobject_cast<AddAnotherPickupAndDelivery *>(
        table.dequeueReusableCell(AddAnotherPickupAndDelivery::identifier, path));
    if (!cell)
        return new QWidget;
    const int n = int(points.size());
    // Two add rows appear only after a pickup: the row at index n offers another pickup, the next
    // one a delivery. With one pickup listed these are rows 1 and 2. addAnotherRowType maps the
    // same rows to form types, so a change of order must be made in both places.
    if (numberOfCells == 2) {
        cell->addAnotherTaskLabel->setText(path.row == n ? addAnotherPickupPointText() : addDeliveryPointText());
        cell->bottomView->setVisible(path.row == n);
    } else {
        // A single add row is neutral in layouts 1 and 2; in other layouts it follows a delivery
        // or a point that is not a pickup.
        cell->addAnotherTaskLabel->setText(layout() == 1 || layout() == 2 ? addAnotherPointText() : addDeliveryPointText());
        cell->bottomView->hide();
    }
    return cell;
}

void CreateNewOrder::didSelectRow(kit::TableView &table, const kit::IndexPath &path)
{
    const auto &points = Singleton::shared().createTaskArray;
    if (sectionsOfNewTask.value(path.section) == CreateNewOrderCases::assignmentType) {
        selectedAssignmentType = rowsForAssignment.value(path.row);
        // Redraws both rows, so the tick leaves the old choice as it reaches the new one.
        table.reloadData();
        return;
    }
    if (path.row < points.size()) {
        // Passing the row index opens the form on that listed point; the add rows below pass -1
        // for a new one.
        openAddDeliveryPoint(points.at(path.row)->has_pickup == 1 ? 0 : 1, path.row);
        return;
    }
    openAddDeliveryPoint(addAnotherRowType(path.row), -1);
}

// About 20 on a screen 375 wide, which matches the height given to the header view.
double CreateNewOrder::heightForHeader(kit::TableView &, int) { return 0.053333 * constants::screenWidth(); }

QWidget *CreateNewOrder::viewForHeader(kit::TableView &table, int)
{
    auto *header = new QWidget;
    header->resize(table.width(), 20);
    kit::View::setBackgroundColor(header, Qt::white);
    return header;
}

double CreateNewOrder::heightForFooter(kit::TableView &, int section)
{
    return sectionsOfNewTask.value(section) == CreateNewOrderCases::assignmentType ? 119 : 0.01;
}

// ---- Actions ----

bool CreateNewOrder::locationAllowsPoints()
{
    const Singleton &session = Singleton::shared();
    // Both settings must be on. A caller that gets false has nothing left to tell the user, as the
    // warning has already been raised here.
    if (session.isLocationEnabled && session.isBackgroundRefreshEnabled)
        return true;
    Singleton::shared().showLocationWarningAlert();
    return false;
}

void CreateNewOrder::pickupAction()
{
    if (!locationAllowsPoints())
        return;
    openAddDeliveryPoint(0, -1);
}

void CreateNewOrder::deliveryAction()
{
    if (!locationAllowsPoints())
        return;
    openAddDeliveryPoint(1, -1);
}

void CreateNewOrder::openAddDeliveryPoint(int type, int index)
{
    const kit::Storyboard home(QStringLiteral("Home"));
    if (!home.hasScene(PointFormScreen::identifier))
        return;
    kit::ViewController *scene = home.instantiateViewController(PointFormScreen::identifier);
    auto *form = dynamic_cast<PointFormScreen *>(scene);
    if (!form) {
        // A scene of another class cannot take the index or the callback, and nothing owns it yet,
        // so it is deleted here.
        delete scene;
        return;
    }
    // Type and index are handed over before the form is pushed or presented, so they are in place
    // by the time it appears.
    scene->setProperty("indicationOfType", type);
    form->selectedTaskIndex = index;
    QPointer<CreateNewOrder> self(this);
    form->callBack = [self](const QString &) {
        if (self)
            self->pointFormDidClose();
    };
    scene->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    // Nobody owns the form while the slide runs, and either object may be gone by its end. If this
    // screen has died the form is deleted, as no one else would do it; if the form has died there
    // is nothing to show.
    QPointer<kit::ViewController> pending(scene);
    kit::animate(0.35, 0, [self] {
        if (self)
            self->slideOut(true);
    }, [self, pending](bool) {
        if (!pending)
            return;
        if (!self) {
            delete pending.data();
            return;
        }
        if (auto *stack = self->navigationController())
            stack->pushViewController(pending, false);
        else
            self->present(pending, false);
    });
}

void CreateNewOrder::slideOut(bool title)
{
    // Called inside kit::animate, which turns these offsets into motion. They remain in force
    // until viewDidAppear resets them.
    kit::View::setTranslation(newTaskView, QPointF(0, newTaskView->height() - 60));
    kit::View::setTranslation(taskListTableView, QPointF(0, taskListTableView->height() + 60));
    kit::View::setTranslation(createOrderButtonOutlet, QPointF(0, createOrderButtonOutlet->height()));
    if (title && navigation && navigation->titleLabel)
        kit::View::setTranslation(navigation->titleLabel, QPointF(constants::screenWidth(), 0));
}

void CreateNewOrder::pointFormDidClose()
{
    if (navigation && layout() != 1 && layout() != 2)
        navigation->show();
    // The form was closed with no point in the list, so there is nothing to show here and the
    // agent goes back one screen more, without a second animation.
    if (Singleton::shared().createTaskArray.isEmpty()) {
        if (auto *stack = navigationController())
            stack->popViewController(false);
        return;
    }
    newTaskView->hide();
    taskListTableView->show();
    createOrderButtonOutlet->show();
}

void CreateNewOrder::tapped()
{
    // Drops the points at once, before the slide, and asks nothing. Callers that may still hold
    // unsent points have to confirm first, as backAction does.
    Singleton::shared().createTaskArray.clear();
    QPointer<CreateNewOrder> self(this);
    kit::animate(0.35, 0, [self] {
        if (self)
            self->slideOut(false);
    }, [self](bool) {
        // Written ahead of the check on the screen, so the flag is reset even if the screen was
        // destroyed during the slide.
        kit::UserDefaults::standard().setString(keys::hasArrived, QStringLiteral("0"));
        if (!self)
            return;
        if (auto *stack = self->navigationController())
            stack->popViewController(true);
    });
}

void CreateNewOrder::backAction()
{
    auto *alert = new kit::AlertController(QString(), areYouSureText());
    QPointer<CreateNewOrder> self(this);
    // Only Yes discards the points; No carries no handler, so the list and the screen stay as they
    // are.
    alert->addAction(kit::AlertAction(yesText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                self->tapped();
        });
    }));
    alert->addAction(kit::AlertAction(noText(), kit::AlertAction::Style::cancel));
    present(alert, true);
}

void CreateNewOrder::createTaskAction()
{
    if (!locationAllowsPoints())
        return;
    // One request at a time: the button takes no touches until the answer.
    if (m_sending)
        return;
    // Set before the request goes out. The flag stops a second call from code and the attribute
    // stops further touches; handleCreateTasksResponse must release both.
    m_sending = true;
    createOrderButtonOutlet->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QJsonObject parameters = CreateTaskModel::createTasksParameters();
    // The choice counts only if its section was offered. Self assignment adds no key at all, so
    // auto_assign is either 1 or absent.
    if (sectionsOfNewTask.contains(CreateNewOrderCases::assignmentType)
        && selectedAssignmentType == RowsForAssignment::autoAssignment)
        parameters.insert(QStringLiteral("auto_assign"), 1);
    NetworkingHelper::shared().sendRequest(
        api::fleetCreateMultipleTasks, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [](bool success, const QJsonObject &reply) {
                // Created points are the platform's now: listed again they would be sent twice.
                if (ActionAnswer::read(success, reply).accepted())
                    Singleton::shared().createTaskArray.clear();
            },
            [](CreateNewOrder &screen, bool success, const QJsonObject &reply) {
                screen.onCreateTasksResponse(success, reply);
            }),
        Ask().showingOverlay());
}

void CreateNewOrder::onCreateTasksResponse(bool success, const QJsonObject &reply)
{
    handleCreateTasksResponse(success, reply);
}

void CreateNewOrder::handleCreateTasksResponse(bool success, const QJsonObject &reply)
{
    // Released ahead of every branch, so whichever way the reply is handled the button works again
    // and a failed order can be sent once more with its points still listed.
    m_sending = false;
    createOrderButtonOutlet->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!success) {
        // The server's own message wins; the general text stands in when the reply has none.
        Singleton::shared().showErrorMessage(message.isEmpty() ? somethingWrongTryAgainText() : message, ERROR_TYPE::error);
        return;
    }
    if (answer.accepted()) {
        Singleton::shared().showErrorMessage(successfulText(), ERROR_TYPE::success);
        // The points are already cleared by the settling step, so this serves to slide the content
        // out and leave the screen without the question backAction would ask.
        tapped();
        return;
    }
    if (answer.sessionExpired())
        showAlert(message);
}

void CreateNewOrder::showAlert(const QString &message)
{
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<CreateNewOrder> self(this);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        // The session ended as the reply landed: the screen only stops listening.
        kit::Dispatch::main([self] {
            if (self)
                kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(self.data()));
        });
    }));
    present(alert, true);
}

} // namespace drovel
