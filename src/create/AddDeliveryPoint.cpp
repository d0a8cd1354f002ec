// The point form's head: set-up, filling, the template list, the address from the agent's position,
// the checks, saving a point or sending a task edit, and closing.
#include "create/AddDeliveryPoint.h"
#include "create/FormCommon.h"

#include "attachments/ImageTableCell.h"
#include "attachments/SavedAudioTableViewCell.h"
#include "attachments/ScanView.h"
#include "fields/ChecklistCell.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "location/LocationTracker.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/FleetActions.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/CopyableLabel.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QRegularExpression>

namespace drovel {

namespace {
constexpr qint64 kTaskActions = 1;

// The form's own time texts: device time, always in Western digits and the Gregorian calendar.
const kit::DateFormatter &formTimes()
{
    // Built on the first call and shared from then on, so writing a time and parsing it back in
    // validateFields use the same format.
    static const kit::DateFormatter formatter(serverDateFormat);
    return formatter;
}

// The answer is no while the agent's details are not loaded, and also when they hold no entry
// under kTaskActions.
bool mayUpdateCustomFields()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    const auto actions = agent ? agent->fleetActions.value(kTaskActions) : nullptr;
    return actions && actions->updateCustomField;
}

} // namespace

AddDeliveryPoint::AddDeliveryPoint(QObject *parent) : kit::ViewController(parent)
{
    // -1 stands for a new point. Whoever opens the form for a task edit must set another value
    // too, because fillTaskDetails returns at -1 before it looks at editTask.
    selectedTaskIndex = -1;
    taskData = TasksAssignedToDate::initWithJSON(QJsonObject());
    dateInDateFormat = endDateInDateFormat = kit::Clock::now();
}

AddDeliveryPoint::~AddDeliveryPoint() { kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this)); }

// Read from the stored defaults on each call. The form treats 0 as pickup and delivery, 1 as
// appointments and other values as field workforce.
qint64 AddDeliveryPoint::layout()
{
    return CreateTaskModel::defaultsInteger(keys::layoutType);
}

// Decides whether validateFields demands an end time. For an edited task only types 2 and 3 do;
// for a new or listed point the layout decides.
bool AddDeliveryPoint::hasEndTime() const
{
    if (editTask)
        return taskData && (taskData->jobType == 2 || taskData->jobType == 3);
    return layout() != 0;
}

bool AddDeliveryPoint::showsEndTimeRow() const
{
    // jobType is optional, and an empty optional is unequal to both 0 and 1. An edited task
    // without a type therefore shows the end time row, although hasEndTime does not require it to
    // be filled.
    if (editTask)
        return !taskData || (taskData->jobType != 0 && taskData->jobType != 1);
    return layout() != 0;
}

// ---- Set-up ----

QWidget *AddDeliveryPoint::loadView()
{
    // The root gets the screen's size at once because setUpNavigationBar reads the view's width
    // before any layout pass has run.
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addFormBackdrop(root);
    tableViewToCreateNewOrder = new kit::TableView(root);
    kit::View::setBackgroundColor(tableViewToCreateNewOrder, Qt::white);
    saveDataOutlet = new QPushButton(root);
    return root;
}

// The order matters. The bar must exist before fillTaskDetails changes its title and shows its
// delete button, and the default times must be set before it so that a stored point's times
// replace them. The table is reloaded last, once values, sections and field list are ready.
void AddDeliveryPoint::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpNavigationBar();
    adjustForDevice();
    styleFormButton(saveDataOutlet, colors::themeColor(), Qt::white);
    saveDataOutlet->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    // The button starts pushed down by the height of the bar; viewDidAppear animates it back to
    // its laid-out place.
    kit::View::setTranslation(saveDataOutlet, QPointF(0, constants::safeAreaTopInset() + 70));
    connect(saveDataOutlet, &QPushButton::clicked, this, &AddDeliveryPoint::saveDeliveryPoint);
    setUpTableView();
    const QDateTime now = kit::Clock::now();
    // Defaults are 15 and 45 minutes ahead: a form opened at 10:00 proposes 10:15 to 10:45. That
    // keeps the start in the future and the end well past the one-minute gap validateFields asks
    // for.
    dateInDateFormat = now.addSecs(900);
    dateOfDatePicker = date = formTimes().string(dateInDateFormat);
    endDateInDateFormat = now.addSecs(2700);
    endDateOfDatePicker = endDate = formTimes().string(endDateInDateFormat);
    fillTaskDetails();
    // The fixed section goes in first, and countBeforeCustomFields must match the number of
    // sections added here. Custom fields are classified only for a task edit by an agent allowed
    // to update them.
    customFieldsArray.append(DETAIL_SECTION::jobDetails);
    countBeforeCustomFields = 1;
    chooseFieldsAndTitle();
    if (editTask && mayUpdateCustomFields())
        classifyCustomFields();
    tableViewToCreateNewOrder->reloadData();
}

void AddDeliveryPoint::setUpNavigationBar()
{
    navigation = loadNavigationBar(view(), this, QRect(0, 0, view()->width(), int(constants::safeAreaTopInset() + 70)));
    // Without a bar the form still works: formTitle then gives an empty text and setFormTitle does
    // nothing.
    if (!navigation)
        return;
    if (navigation->backButton) {
        kit::View::setTemplateImage(navigation->backButton, Singleton::shared().imageFromBundle(QStringLiteral("close_profile")),
                                    Qt::white);
        navigation->backButton->show();
    }
    if (navigation->titleLabel) {
        kit::View::setTextColor(navigation->titleLabel, Qt::white);
        navigation->titleLabel->setFont(
            kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(18)));
        // The title waits one screen width to the right until slideFormIn brings it back.
        kit::View::setTranslation(navigation->titleLabel, QPointF(constants::screenWidth(), 0));
    }
    if (navigation->editButton) {
        // Hidden by default; fillTaskDetails shows it once it has found a listed point, since a
        // new point has nothing to delete.
        navigation->editButton->hide();
        navigation->setEditButtonTrailingConstraint(15);
        navigation->editButton->setText(QString());
        kit::View::setTemplateImage(navigation->editButton, Singleton::shared().imageFromBundle(QStringLiteral("delete")),
                                    Qt::white);
        connect(navigation->editButton, &QPushButton::clicked, this, &AddDeliveryPoint::navEditAction);
    }
    // Titles for adding. fillTaskDetails runs later and replaces them when a point or task is
    // being edited. An unset indicationOfType is not 1, so it gives the pickup title.
    switch (layout()) {
    case 0:
        setFormTitle(indicationOfType == 1 ? addDeliveryPointText() : addPickupPointText());
        break;
    case 1:
        setFormTitle(appointmentText());
        break;
    default:
        setFormTitle(fieldWorkforceText());
        break;
    }
    navigation->show();
    navigation->raise();
}

QString AddDeliveryPoint::formTitle() const
{
    return navigation && navigation->titleLabel ? navigation->titleLabel->text() : QString();
}

void AddDeliveryPoint::setFormTitle(const QString &title)
{
    if (navigation && navigation->titleLabel)
        navigation->titleLabel->setText(title);
}

// The top margin is added to, not assigned, so a second call on a tablet would push the table down
// by another 50.
void AddDeliveryPoint::adjustForDevice()
{
    const bool pad = kit::Device::isPad();
    tableLeading = tableTrailing = pad ? 50 : 5;
    if (pad)
        tableTop += 50;
}

void AddDeliveryPoint::setUpTableView()
{
    kit::TableView &table = *tableViewToCreateNewOrder;
    kit::View::setCornerRadius(&table, constants::screenWidth() * 0.04);
    table.setDataSource(this);
    table.setDelegate(this);
    // Rows take their height from their content. CreateTaskCell is the one cell loaded from a nib;
    // the others are built in code.
    table.automaticRowHeights = true;
    table.registerCell(CreateTaskCell::identifier, [] { return kit::Nib::loadFirst<CreateTaskCell>(CreateTaskCell::identifier); });
    table.registerCell(QStringLiteral("ImageTableCell"), [] { return new ImageTableCell; });
    table.registerCell(QStringLiteral("NotesCell"), [] { return new NotesCell; });
    table.registerCell(QStringLiteral("CustomFieldsCell"), [] { return new CustomFieldsCell; });
    table.registerCell(QStringLiteral("SavedAudioTableViewCell"), [] { return new SavedAudioTableViewCell; });
    table.registerCell(QStringLiteral("ChecklistCell"), [] { return new ChecklistCell; });
    // Moves the table down by the screen height less the bar. As layoutContent puts its top 10
    // plus tableTop below the bar, it starts that far under the screen's lower edge, out of sight
    // until slideFormIn.
    kit::View::setTranslation(&table, QPointF(0, constants::screenBounds().height() - (constants::safeAreaTopInset() + 70)));
}

void AddDeliveryPoint::chooseFieldsAndTitle()
{
    using F = CREATE_TASK_FIELDS;
    // The two lists differ only in endDate; showsEndTimeRow picks between them below.
    const QList<F> full{F::description, F::phoneNO, F::email, F::name, F::date, F::endDate, F::address, F::template_};
    const QList<F> shortList{F::description, F::phoneNO, F::email, F::name, F::date, F::address, F::template_};
    QString save;
    if (editTask) {
        // An empty type matches none of the comparisons and ends in the last branch, with the
        // field workforce text, just as type 2 does.
        const std::optional<qint64> type = taskData ? taskData->jobType : std::nullopt;
        if (type == 0)
            save = savePickupPointText();
        else if (type == 1)
            save = saveDeliveryPointText();
        else if (type == 3)
            save = saveAppointmentText();
        else
            save = saveFosText();
    } else {
        switch (layout()) {
        case 0:
            save = indicationOfType == 1 ? saveDeliveryPointText() : savePickupPointText();
            break;
        case 1:
            save = saveAppointmentText();
            break;
        default:
            save = saveFosText();
            break;
        }
    }
    createTaskFieldArray = showsEndTimeRow() ? full : shortList;
    saveDataOutlet->setText(save);
}

// Copies a stored point or task into the form's own values, which the rows and saveDeliveryPoint
// work on. The source stays unchanged until saving, so leaving the form drops the edits. A new
// point keeps the defaults from viewDidLoad.
void AddDeliveryPoint::fillTaskDetails()
{
    if (selectedTaskIndex == -1)
        return;
    if (editTask) {
        if (!taskData)
            return;
        const TasksAssignedToDate &task = *taskData;
        descriptionOfTask = task.jobDescription.value_or(QString());
        phone = task.customerPhone.value_or(QString());
        email = task.customerEmail.value_or(QString());
        name = task.customerUsername.value_or(QString());
        address = task.jobAddress.value_or(QString());
        latitude = task.jobLatitude.value_or(QString());
        longitude = task.jobLongitude.value_or(QString());
        // The template's name is taken from the first custom field; a task without custom fields
        // has none.
        template_ = task.customFieldArray && !task.customFieldArray->isEmpty() ? task.customFieldArray->first()->templateName
                                                                                : QString();
        date = task.jobTime.value_or(QString());
        // A task without a delivery time empties the default end as well, so for types 2 and 3
        // validateFields then asks the agent to enter one.
        endDateOfDatePicker = endDate = task.jobDeliveryDatetime.value_or(QString());
        // A missing type becomes -1, which matches no case, and the title from setUpNavigationBar
        // stays.
        switch (task.jobType.value_or(-1)) {
        case 0:
            setFormTitle(editPickupPointText());
            // A pickup task keeps its address, position, time and name in separate fields, so the
            // general values read above are replaced. Phone, email and description are shared by
            // all types.
            address = task.jobPickupAddress.value_or(QString());
            latitude = task.jobPickupLatitude.value_or(QString());
            longitude = task.jobPickupLongitude.value_or(QString());
            date = task.jobPickupDatetime.value_or(QString());
            name = task.jobPickupName.value_or(QString());
            break;
        case 1:
            setFormTitle(editDeliveryPointText());
            break;
        case 2:
            setFormTitle(editFosText());
            break;
        case 3:
            setFormTitle(editAppointmentText());
            break;
        default:
            break;
        }
        // Runs after the switch so that a pickup's own name is tried before the task's general
        // one.
        if (name.isEmpty())
            name = task.name;
        return;
    }
    // An index outside the list, or an empty entry, leaves the form at its defaults with the
    // delete button hidden.
    const auto &points = Singleton::shared().createTaskArray;
    if (selectedTaskIndex < 0 || selectedTaskIndex >= points.size() || !points.at(selectedTaskIndex))
        return;
    const CreateTaskModel &point = *points.at(selectedTaskIndex);
    if (navigation && navigation->editButton)
        navigation->editButton->show();
    descriptionOfTask = point.taskDescription;
    phone = point.phone;
    email = point.email;
    name = point.name;
    address = point.address;
    template_ = point.template_;
    latitude = point.latitude;
    longitude = point.longitude;
    date = point.startTime;
    endDate = endDateOfDatePicker = point.endTime;
    switch (layout()) {
    case 2:
        setFormTitle(editFosText());
        break;
    case 1:
        setFormTitle(editAppointmentText());
        break;
    case 0:
        // In layout 0 the flag stored with the point tells pickup from delivery; indicationOfType
        // plays no part for a listed point.
        setFormTitle(point.has_pickup == 1 ? editPickupPointText() : editDeliveryPointText());
        break;
    default:
        break;
    }
}

void AddDeliveryPoint::layoutContent()
{
    kit::ViewController::layoutContent();
    // The table and the save button exist only after loadView, and the code below uses them
    // unchecked.
    if (!isViewLoaded())
        return;
    const QRect bounds = view()->rect();
    layoutFormBackdrop(view());
    if (navigation)
        kit::View::setFrame(navigation, QRect(0, 0, bounds.width(), int(constants::safeAreaTopInset() + 70)));
    const int buttonHeight = 56;
    const int top = int(constants::safeAreaTopInset() + 70 + 10 + tableTop);
    // The keyboard shortens the table only; the save button stays at the bottom edge. With an
    // inset of 20, tableTop 0 and a view 800 high, the table starts at 100 and is 634 high, or 334
    // above a keyboard of 300.
    const int keyboard = bottomConstraintOfTable > 0 ? int(bottomConstraintOfTable) : 0;
    kit::View::setFrame(tableViewToCreateNewOrder,
                        QRect(int(tableLeading), top, std::max(0, bounds.width() - int(tableLeading + tableTrailing)),
                              std::max(0, bounds.height() - top - buttonHeight - 10 - keyboard)));
    kit::View::setFrame(saveDataOutlet, QRect(0, bounds.height() - buttonHeight, bounds.width(), buttonHeight));
    if (navigation)
        navigation->raise();
}

// ---- Appearing ----

void AddDeliveryPoint::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Asked for at each appearance, so coming back to the form refreshes the template list.
    getTemplates();
    observeKeyboard();
}

void AddDeliveryPoint::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    stopObservingKeyboard();
}

void AddDeliveryPoint::observeKeyboard()
{
    // Keeps a repeated viewWillAppear from registering the handlers twice; stopObservingKeyboard
    // clears the flag so that the next appearance registers again.
    if (m_observingKeyboard)
        return;
    m_observingKeyboard = true;
    kit::Keyboard::observe(
        this, [this](const kit::Notification &) { keyboardWillShow(QSizeF(constants::screenWidth(), kit::Keyboard::height())); },
        [this](const kit::Notification &) { keyboardWillHide(); });
}

void AddDeliveryPoint::stopObservingKeyboard()
{
    m_observingKeyboard = false;
    kit::Keyboard::stopObserving(this);
}

void AddDeliveryPoint::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    const std::optional<kit::Location> here = LocationTracker::shared().myLocation;
    // A task edit keeps the task's own address. A listed point is looked up too, but
    // fillCurrentAddress then leaves its existing address alone.
    if (!editTask && here && here->isValid()) {
        // The shortest form that still reads back as the same double, so no precision is lost in
        // the text.
        const QString url = NetworkingHelper::buildReverseGeocodeURL(QString::number(here->coordinate.latitude(), 'g', QLocale::FloatingPointShortest),
                                                                     QString::number(here->coordinate.longitude(), 'g', QLocale::FloatingPointShortest));
        if (!url.isEmpty())
            NetworkingHelper::shared().reverseGeocode(
                url, [this](bool success, const QString &found) { onCurrentAddressResponse(success, found); }, this);
    }
    // The animations can outlive the form; the guarded pointer turns null then, and the steps do
    // nothing. The button arrives in 0.3 seconds, ahead of the table and title, which take 1.
    QPointer<AddDeliveryPoint> self(this);
    kit::animate(1.0, 0, [self] {
        if (self)
            self->slideFormIn();
    });
    kit::animate(0.3, 0, [self] {
        if (self && self->saveDataOutlet)
            kit::View::setTranslation(self->saveDataOutlet, QPointF());
    });
}

void AddDeliveryPoint::onCurrentAddressResponse(bool success, const QString &found)
{
    const std::optional<kit::Location> here = LocationTracker::shared().myLocation;
    if (!success || !here)
        return;
    QPointer<AddDeliveryPoint> self(this);
    // Copied before the hop to the main queue, so fillCurrentAddress works with this position even
    // if the tracker moves on meanwhile.
    const QGeoCoordinate at = here->coordinate;
    kit::Dispatch::main([self, found, at] {
        if (self)
            self->fillCurrentAddress(found, at);
    });
}

void AddDeliveryPoint::fillCurrentAddress(const QString &found, const QGeoCoordinate &location)
{
    CreateTaskCell *cell = fixedRowCell(rowOf(CREATE_TASK_FIELDS::address));
    // A typed or listed address is the agent's; a row not made yet is filled from the values.
    if (!address.isEmpty() || (cell && !cell->textViewCell->toPlainText().isEmpty()))
        return;
    // Text and coordinates are set together because saveDeliveryPoint copies all of them into the
    // point; changing one alone would save an address with another place's position.
    address = found;
    pickupLocation = location;
    latitude = QString::number(location.latitude(), 'g', QLocale::FloatingPointShortest);
    longitude = QString::number(location.longitude(), 'g', QLocale::FloatingPointShortest);
    if (cell) {
        cell->textViewCell->setPlainText(found);
        cell->animatePlaceholder(true);
    }
}

// A zero translation returns each part to the place layoutContent gave it. Called inside an
// animation, which makes the jump a slide.
void AddDeliveryPoint::slideFormIn()
{
    if (tableViewToCreateNewOrder)
        kit::View::setTranslation(tableViewToCreateNewOrder, QPointF());
    if (navigation && navigation->titleLabel)
        kit::View::setTranslation(navigation->titleLabel, QPointF());
}

// Only moves the parts out of sight. Callers run it inside an animation and leave the screen in
// the completion step.
void AddDeliveryPoint::slideFormOut()
{
    if (tableViewToCreateNewOrder)
        kit::View::setTranslation(tableViewToCreateNewOrder, QPointF(0, tableViewToCreateNewOrder->height()));
    if (saveDataOutlet)
        kit::View::setTranslation(saveDataOutlet, QPointF(0, saveDataOutlet->height()));
    if (navigation && navigation->titleLabel)
        kit::View::setTranslation(navigation->titleLabel, QPointF(constants::screenWidth(), 0));
}

// ---- Templates ----

void AddDeliveryPoint::getTemplates()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent)
        return;
    // A missing agent id is sent as 0 here, whereas updateTask leaves the key out.
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("fleet_id"), agent->fleetId.value_or(0)},
                                 {QStringLiteral("layout_type"), layout()}};
    NetworkingHelper::shared().sendRequest(
        api::getTemplates, parameters, http::post,
        [this](bool success, const QJsonObject &reply) { onTemplatesResponse(success, reply); }, this);
}

void AddDeliveryPoint::onTemplatesResponse(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // A failed request stays silent: the form is usable without templates, and templateArray keeps
    // what it had.
    if (!success || !answer.status)
        return;
    if (answer.accepted()) {
        const QJsonValue data = reply.value(replyKey::data);
        if (!data.isArray())
            return;
        // Collected aside and assigned at the end, so one entry that is not a string rejects the
        // whole reply and leaves the old list untouched.
        QStringList names;
        for (const QJsonValue &entry : data.toArray()) {
            if (!entry.isString())
                return;
            names << entry.toString();
        }
        templateArray = names;
        return;
    }
    // Of the refusals only an ended session is shown to the agent; the others are ignored.
    if (!answer.sessionExpired())
        return;
    auto *alert = new kit::AlertController(QString(), answer.message);
    QPointer<AddDeliveryPoint> self(this);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (!self)
                return;
            // The session ended as the reply landed: the form only stops listening.
            const auto signOut = [self] {
                if (self)
                    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(self.data()));
            };
            // A pushed form is popped and stops listening straight afterwards; a presented one
            // hands signOut to the dismissal. signOut checks the form again because it may be gone
            // by then.
            if (kit::NavigationController *stack = self->navigationController()) {
                stack->popViewController(true);
                signOut();
            } else {
                self->dismissItself(true, signOut);
            }
        });
    }));
    present(alert, true);
}

// ---- Saving ----

void AddDeliveryPoint::enableSaveButton()
{
    if (saveDataOutlet)
        saveDataOutlet->setEnabled(true);
}

void AddDeliveryPoint::saveDeliveryPoint()
{
    const Singleton &session = Singleton::shared();
    // Saving needs both location and background refresh switched on. This comes before the button
    // is disabled, so it stays usable after the warning.
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        Singleton::shared().showLocationWarningAlert();
        return;
    }
    // Blocks a double tap for half a second, which could otherwise add the same point twice. The
    // timer enables the button again whatever the outcome, so a failed check needs no clean-up.
    saveDataOutlet->setEnabled(false);
    QPointer<AddDeliveryPoint> self(this);
    kit::Dispatch::mainAfter(0.5, [self] {
        if (self)
            self->enableSaveButton();
    });
    // True means a check failed and its message is already on screen.
    if (validateFields())
        return;
    // The values each branch needs. End time, job type and the pickup and delivery flags are left
    // out because they depend on the branch.
    auto fillCommon = [this](CreateTaskModel &point) {
        point.taskDescription = descriptionOfTask;
        point.phone = phone;
        point.email = email;
        point.name = name;
        point.address = address;
        point.template_ = template_;
        point.latitude = latitude;
        point.longitude = longitude;
        point.startTime = date;
    };
    auto &points = Singleton::shared().createTaskArray;
    if (editTask) {
        // A task edit fills a temporary model just to build the request; the list of points being
        // created is not touched.
        CreateTaskModel point;
        fillCommon(point);
        point.endTime = endDate;
        point.jobType = taskData ? taskData->jobType.value_or(-1) : -1;
        updateTask(point);
        return;
    }
    if (selectedTaskIndex == -1) {
        auto point = std::make_shared<CreateTaskModel>();
        fillCommon(*point);
        switch (layout()) {
        case 1:
            point->jobType = qint64(CreatedPointType::appointment);
            point->endTime = endDate;
            break;
        case 0:
            // An unset indicationOfType counts as 0, a pickup. Points of this layout get no end
            // time when they are new.
            if (indicationOfType.value_or(0) == 0) {
                point->jobType = qint64(CreatedPointType::pickup);
                point->has_pickup = 1;
            } else {
                point->jobType = qint64(CreatedPointType::delivery);
                point->has_delivery = 1;
            }
            break;
        default:
            point->jobType = qint64(CreatedPointType::fieldWorkforce);
            point->endTime = endDate;
            break;
        }
        points.append(point);
        closeForm(QStringLiteral("Dismiss"));
        return;
    }
    if (selectedTaskIndex < 0 || selectedTaskIndex >= points.size() || !points.at(selectedTaskIndex))
        return;
    // Changes the listed point in place, so its position in the list stays the same.
    CreateTaskModel &point = *points[selectedTaskIndex];
    fillCommon(point);
    point.endTime = endDate;
    if (layout() == 0) {
        // An edited point keeps its kind: one marked as pickup stays a pickup, and the rest become
        // deliveries. In the other layouts both flags are cleared and jobType is left as it was.
        if (point.has_pickup == 1) {
            point.jobType = qint64(CreatedPointType::pickup);
        } else {
            point.has_delivery = 1;
            point.jobType = qint64(CreatedPointType::delivery);
        }
    } else {
        point.has_pickup = 0;
        point.has_delivery = 0;
    }
    kit::animate(0.35, 0, [self] {
        if (self)
            self->slideFormOut();
    }, [self](bool) {
        if (self && self->navigationController())
            self->navigationController()->popViewController(false);
    });
}

// Checks the values in turn and stops at the first failure, so the agent sees one message at a
// time. Returns true on failure, not on success.
bool AddDeliveryPoint::validateFields()
{
    const auto fail = [](const QString &message) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return true;
    };
    // The phone is optional. If given, its visible length must be 8 to 16, both included: 7 fails
    // and 8 passes.
    const int phoneLength = CreateTaskCell::visibleLength(phone);
    if (!phone.isEmpty() && (phoneLength < 8 || phoneLength > 16))
        return fail(enterAValidText() + QLatin1Char(' ') + phoneNumberText());
    static const QRegularExpression mail(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}")));
    if (!email.isEmpty() && !mail.match(email.trimmed()).hasMatch())
        return fail(enterAValidText() + QLatin1Char(' ') + emailText());
    if (address.isEmpty())
        return fail(enterAValidText() + QLatin1Char(' ') + addressText());
    // The start is kept as text and parsed here; an empty or unreadable one is refused.
    const std::optional<QDateTime> start = formTimes().date(date);
    if (!start)
        return fail(enterValidTimeText());
    if (hasEndTime()) {
        if (endDate.isEmpty())
            return fail(pleaseEnterText() + QLatin1Char(' ') + endTimeText());
        const std::optional<QDateTime> end = formTimes().date(endDate);
        // The end must be at least one minute later: with a start of 10:15:00, 10:15:30 is refused
        // and 10:16:00 is accepted.
        if (end && start->secsTo(*end) < 60)
            return fail(endTimeGreaterThanStartText());
    }
    // Only pickups and deliveries being created must lie in the future; task edits and the other
    // layouts may start in the past.
    if (!editTask && layout() == 0 && *start < kit::Clock::now())
        return fail(indicationOfType.value_or(0) == 0 ? pickupTimeGreaterThanCurrentTimeText()
                                                      : deliveryTimeGreaterThanCurrentTimeText());
    return false;
}

void AddDeliveryPoint::updateTask(const CreateTaskModel &point)
{
    if (!taskData)
        return;
    const TasksAssignedToDate &task = *taskData;
    // Starts from the point's own parameters. insert replaces a key that is already there, so the
    // task's values below win over those, and absent ones add no key.
    QJsonObject body = point.editTaskParameters();
    if (task.pickupDeliveryRelationship)
        body.insert(QStringLiteral("pickup_delivery_relationship"), *task.pickupDeliveryRelationship);
    if (task.jobId)
        body.insert(QStringLiteral("job_id"), *task.jobId);
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && agent->fleetId)
        body.insert(QStringLiteral("fleet_id"), *agent->fleetId);
    if (task.jobStatus)
        body.insert(QStringLiteral("job_status"), *task.jobStatus);
    body.insert(QStringLiteral("access_token"), Singleton::shared().getAccessToken());
    if (task.jobType)
        body.insert(QStringLiteral("job_type"), *task.jobType);
    // Custom field data goes along only if the agent may update it, the same condition under which
    // viewDidLoad classifies those fields.
    if (mayUpdateCustomFields())
        body.insert(QStringLiteral("meta_data"), task.customFieldsMetaData());
    NetworkingHelper::shared().sendRequest(
        api::editTask, body, http::post,
        [this](bool success, const QJsonObject &reply) { onEditTaskResponse(success, reply); },
        Ask(this).showingOverlay());
}

void AddDeliveryPoint::onEditTaskResponse(bool success, const QJsonObject &reply)
{
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // The platform's status decides, not only that a reply came.
    if (answer.accepted() && !message.isEmpty()) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::success);
        closeForm(QStringLiteral("Pop"));
        return;
    }
    // After an ended session or an error the form stays open with its values, so nothing typed is
    // lost.
    if (answer.sessionExpired()) {
        Singleton::shared().showLogoutAlert(message);
        return;
    }
    Singleton::shared().showErrorMessage(message.isEmpty() ? somethingWrongTryAgainText() : message, ERROR_TYPE::error);
}

// ---- Closing ----

void AddDeliveryPoint::closeForm(const QString &message)
{
    // Slides the form out first and leaves the screen in the completion step. The message is
    // captured by value because the caller's text may be gone when the animation ends.
    QPointer<AddDeliveryPoint> self(this);
    kit::animate(0.35, 0, [self] {
        if (self)
            self->slideFormOut();
    }, [self, message](bool) {
        if (self)
            self->finishCloseForm(message);
    });
}

void AddDeliveryPoint::finishCloseForm(const QString &message)
{
    // The opener hears of it even when the form goes away while closing.
    const auto told = callBack;
    // Left without animation, since slideFormOut has already moved the content away. The opener is
    // told last, when the form is off the stack.
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(false);
    else
        dismissItself(false);
    if (told)
        told(message);
}

// Yes closes with the same "Dismiss" that follows adding a point, so the opener cannot tell the
// two apart by the message. Nothing is stored on this way out.
void AddDeliveryPoint::confirmLeaveForm()
{
    auto *alert = new kit::AlertController(QString(), areYouSureText());
    QPointer<AddDeliveryPoint> self(this);
    alert->addAction(kit::AlertAction(yesText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                self->closeForm(QStringLiteral("Dismiss"));
        });
    }));
    alert->addAction(kit::AlertAction(noText(), kit::AlertAction::Style::cancel));
    present(alert, true);
}

QString AddDeliveryPoint::deleteQuestion()
{
    // English joins the question from a prefix and the fleet's own word for a task; other
    // languages use one complete text.
    if (Singleton::shared().getLanguageCode() == QLatin1String("en"))
        return deleteCurrentText() + QLatin1Char(' ') + fleetTaskWord() + QLatin1Char('?');
    return deleteCurrentTaskText();
}

void AddDeliveryPoint::navEditAction()
{
    // A point not yet in the list has nothing to delete.
    if (selectedTaskIndex == -1)
        return;
    auto *alert = new kit::AlertController(formTitle(), deleteQuestion());
    QPointer<AddDeliveryPoint> self(this);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                self->deletePoint();
        });
    }));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    present(alert, true);
}

void AddDeliveryPoint::deletePoint()
{
    auto &points = Singleton::shared().createTaskArray;
    // Removing shifts the later points down: with A, B and C, deleting index 1 puts C there.
    // selectedTaskIndex must not be used for this point afterwards. An index out of range removes
    // nothing, but the form still closes.
    if (selectedTaskIndex >= 0 && selectedTaskIndex < points.size())
        points.removeAt(selectedTaskIndex);
    QPointer<AddDeliveryPoint> self(this);
    kit::animate(0.35, 0, [self] {
        if (self)
            self->slideFormOut();
    }, [self](bool) {
        if (!self)
            return;
        // Copied before the pop, which may destroy the form; the opener can then still be told.
        const auto told = self->callBack;
        if (kit::NavigationController *stack = self->navigationController())
            stack->popViewController(false);
        if (told)
            told(QStringLiteral("Dismiss"));
    });
}

// ---- The time rows' picker ----

void AddDeliveryPoint::showDatePicker(int tag)
{
    // Ends text entry before the sheet opens.
    endEditing();
    // Null means a sheet is already open, and its mode and limit are left alone.
    if (CustomDatePicker *picker = openDatePickerSheet(tag)) {
        picker->datePicker->setDatePickerMode(kit::DatePicker::Mode::dateAndTime);
        // The earliest time offered is dateInDateFormat, which viewDidLoad sets to 15 minutes
        // after opening.
        picker->datePicker->setMinimumDate(dateInDateFormat);
    }
}

CustomDatePicker *AddDeliveryPoint::openDatePickerSheet(int tag)
{
    // One sheet at a time.
    if (customPicker)
        return nullptr;
    customPicker = CustomDatePicker::present(view(), this, tag);
    return customPicker;
}

void AddDeliveryPoint::endEditing()
{
    // Only a focused FieldTextView gives up its focus; the cast yields null for other widgets,
    // which keep theirs.
    if (QWidget *focused = view()->focusWidget())
        if (auto *text = qobject_cast<FieldTextView *>(focused))
            text->resignFirstResponder();
}

} // namespace drovel
