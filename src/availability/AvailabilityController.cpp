/*
 * Loads the agent's week from the platform and shows it as a grid under a colour legend. A reply
 * is first kept in the session by keepAvailabilityWeek and then handed to handleWeekReply, which
 * draws the grid, puts up the reload panel or shows an alert. The grid takes its slot states from
 * the session, so the week has to be stored before the grid reloads. A chosen day pushes the
 * schedule editor, whose callback asks for the week again, as does a tap on the reload panel.
 */
#include "availability/AvailabilityController.h"

#include "availability/AvailabilityCells.h"
#include "availability/EditScheduleController.h"
#include "model/AvailabilityDay.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "widgets/SignOutAlert.h"
#include "util/AuxillaryDates.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"

namespace drovel {
namespace {

// Height of the legend row alone; layoutContent adds the safe area's top inset to it.
constexpr int legendHeight = 44;

QLabel *legendLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    kit::View::setTextColor(label, Qt::white);
    return label;
}

// The week and whether it may be edited are the session's, kept whether or not the screen is still
// there. Refusals come here too: the status alone judges.
std::optional<AvailabilityWeekReply> keepAvailabilityWeek(bool, const QJsonObject &reply)
{
    // A failed or refused request returns here before anything is written, so the session keeps
    // the week it had.
    if (NetworkingHelper::failedBeforePlatform(reply) || !ActionAnswer::read(true, reply).accepted())
        return std::nullopt;
    std::optional<AvailabilityWeekReply> week = AvailabilityWeekReply::read(reply);
    if (!week)
        return std::nullopt;
    Singleton &session = Singleton::shared();
    // Replaces the whole list, so slot marks not yet saved in the old week go with it.
    session.availabilityData = week->days;
    // A reply without an edit status leaves the session's earlier one in force.
    if (week->editStatus)
        session.availabilityEditStatus = int(*week->editStatus);
    return week;
}

} // namespace

AvailabilityController::AvailabilityController(QObject *parent) : kit::ViewController(parent) {}

// Only builds the views; their places come from layoutContent and their colours and texts from
// styleLegend. The dots and legend labels are children of the header and therefore move with it.
QWidget *AvailabilityController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    // A plain colour, not a backdrop view: the grid's container goes behind every other view.
    kit::View::setBackgroundColor(root, QColor(24, 24, 24));
    availableView = new QWidget(root);
    headerView = new QWidget(root);
    availableColorView = new QWidget(headerView);
    unavailableColorView = new QWidget(headerView);
    busyColorView = new QWidget(headerView);
    availableLabel = legendLabel(headerView);
    unavailableLabel = legendLabel(headerView);
    busyLabel = legendLabel(headerView);
    activityIndicator = new kit::ActivityIndicatorView(root, Qt::white);
    return root;
}

// The legend and layout come before the request, so the screen is complete while it waits for the
// reply.
void AvailabilityController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    activityIndicator->startAnimating();
    styleLegend();
    layoutContent();
    getAvailabilityDataFromServer();
}

void AvailabilityController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    if (activityIndicator)
        activityIndicator->raise();
}

void AvailabilityController::layoutContent()
{
    kit::ViewController::layoutContent();
    // The base class may lay out when the views do not exist, and everything below relies on them.
    if (!headerView)
        return;
    const int width = view()->width();
    // The header's colour reaches up under the safe area while the legend stays below it. With an
    // inset of 47 the header is 91 high and the grid starts at 91.
    const int top = int(constants::safeAreaTopInset());
    headerView->setGeometry(0, 0, width, top + legendHeight);
    const int dot = int(availableColorViewHeight);
    const int column = width / 3;
    const std::pair<QWidget *, QLabel *> legend[] = {{availableColorView, availableLabel},
                                                     {unavailableColorView, unavailableLabel},
                                                     {busyColorView, busyLabel}};
    // At width 390 a column is 130. The first dot sits at 20, its label starts at 35 and is 95
    // wide, which ends exactly at the column's edge; the next dots sit at 150 and 280.
    for (int i = 0; i < 3; ++i) {
        const int left = i * column + 20;
        legend[i].first->setGeometry(left, top + (legendHeight - dot) / 2, dot, dot);
        legend[i].second->setGeometry(left + dot + 8, top, std::max(0, column - dot - 28), legendHeight);
    }
    const QRect grid(0, headerView->height(), width, std::max(0, view()->height() - headerView->height()));
    availableView->setGeometry(grid);
    // The grid is a child of availableView and so starts at its origin. The reload panel is a
    // child of the screen's root and needs the offset below the header.
    if (availabilityView)
        availabilityView->setGeometry(QRect(QPoint(0, 0), grid.size()));
    if (reloadView)
        reloadView->setGeometry(grid);
    activityIndicator->move((width - activityIndicator->width()) / 2, (view()->height() - activityIndicator->height()) / 2);
}

void AvailabilityController::styleLegend()
{
    styleAvailabilityLegend(headerView, {availableColorView, unavailableColorView, busyColorView},
                            {availableLabel, unavailableLabel, busyLabel}, availableColorViewHeight);
}

void AvailabilityController::getAvailabilityDataFromServer()
{
    // The tap that asks for the reload can come from this very panel, so it is deleted later and
    // only hidden now. Clearing the pointer matters too: applyWeek shows the grid only when there
    // is no panel, and showReloadView builds a new one when it is null.
    if (reloadView) {
        reloadView->deleteLater();
        reloadView->hide();
        reloadView = nullptr;
    }
    activityIndicator->startAnimating();
    activityIndicator->raise();
    // keepAvailabilityWeek does the session's part without the screen; its result reaches
    // handleWeekReply as the week, empty when nothing was kept.
    NetworkingHelper::shared().sendRequest(
        api::getWeekAvailablilty,
        {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
         {QStringLiteral("local_date_time"), Auxillary::currentLocalDateString()},
         {QStringLiteral("blank_array_check"), 1}},
        QStringLiteral("POST"),
        settleThenDraw(this, keepAvailabilityWeek,
                       [](AvailabilityController &screen, const std::optional<AvailabilityWeekReply> &week, bool,
                          const QJsonObject &reply) { screen.handleWeekReply(reply, week); }),
        Ask().forList(Singleton::shared().availabilityWeekRequests.askAnew()));
}

void AvailabilityController::handleWeekReply(const QJsonObject &reply, const std::optional<AvailabilityWeekReply> &week)
{
    // Stopped before the outcome is looked at, so every path below ends the spinner.
    activityIndicator->stopAnimating();
    // The request layer fails every status but 200, 210 and 101; only a reply the platform never
    // judged offers the reload.
    if (NetworkingHelper::failedBeforePlatform(reply)) {
        // The message is optional, but the reload panel is shown with or without one.
        if (const std::optional<QString> message = json::text(reply, replyKey::message))
            Singleton::shared().showErrorMessage(*message, ERROR_TYPE::error);
        showReloadView();
        return;
    }
    // Refusals come here too: the status alone judges.
    const ActionAnswer answer = ActionAnswer::read(true, reply);
    // An accepted reply whose week could not be read changes nothing on the screen.
    if (answer.accepted()) {
        if (week)
            applyWeek(*week);
    } else if (answer.status == 210) {
        // Status 210 raises the alert only when both a message and a data object came, since the
        // OK action reads that object.
        const QJsonValue data = reply.value(replyKey::data);
        const std::optional<QString> message = json::text(reply, replyKey::message);
        if (data.isObject() && message)
            showOkAlert(*message, data.toObject());
    } else if (answer.sessionExpired()) {
        showAlert(answer.message);
    }
}

// The first usable week builds the grid and later ones refresh it in place. A reply without a day
// limit builds no grid, but an existing one keeps its number of days and still reloads.
void AvailabilityController::applyWeek(const AvailabilityWeekReply &week)
{
    if (!availabilityView) {
        // The clamp comes before the narrowing to int: a limit of -5 gives 0 days and 5000 gives
        // 3660.
        if (week.dayLimit)
            addAvailabilityView(int(std::clamp<qint64>(*week.dayLimit, 0, 3660)));
    } else {
        if (week.dayLimit)
            availabilityView->maximumDays = int(std::clamp<qint64>(*week.dayLimit, 0, 3660));
        // Brings back a grid that showReloadView hid after an earlier failure.
        availabilityView->setVisible(!reloadView);
        // The width follows the number of days, so it is worked out after maximumDays is set: 14
        // days at a cell width of 50 make 700. The header row, time column and slots then reload
        // together to stay in step.
        availabilityView->availabilityWidthConstraint =
            availabilityView->availabilityCellWidth * availabilityView->maximumDays;
        availabilityView->applyWidthConstraint();
        availabilityView->dayCollectionView->reloadData();
        availabilityView->timeCollectionView->reloadData();
        availabilityView->availabilityCollectionView->reloadData();
    }
}

// The delegate, day count, size and width are all set before setUpCollectionViews runs.
void AvailabilityController::addAvailabilityView(int dayCount)
{
    AvailabilityView *grid = kit::Nib::loadOrMake<AvailabilityView>(QStringLiteral("AvailabilityView"));
    availabilityView = grid;
    grid->setDelegate(this);
    grid->maximumDays = dayCount;
    grid->setParent(availableView);
    grid->setGeometry(QRect(QPoint(0, 0), availableView->size()));
    grid->show();
    grid->availabilityWidthConstraint = grid->availabilityCellWidth * dayCount;
    grid->setUpCollectionViews();
    if (reloadView)
        grid->hide();
    availableView->lower();
}

// The grid is hidden rather than destroyed, so the next good reply can show it again. A panel
// already there is reused.
void AvailabilityController::showReloadView()
{
    if (availabilityView)
        availabilityView->hide();
    if (!reloadView) {
        reloadView = kit::Nib::loadOrMake<ReloadView>(QStringLiteral("ReloadView"));
        reloadView->setParent(view());
        // One recogniser for the panel's life: one tap, one reload.
        QPointer<AvailabilityController> self(this);
        new kit::TapGestureRecognizer(reloadView, [self](kit::GestureRecognizer &tap) {
            if (self && tap.state() == kit::GestureRecognizer::State::ended)
                self->getAvailabilityDataFromServer();
        });
    }
    reloadView->setDelegate(this);
    // Both are placed in the root's coordinates, so the panel covers exactly the grid's container.
    reloadView->setGeometry(availableView->geometry());
    reloadView->textLabel->setText(tapToReloadAgainText());
    // Changing a widget's parent hides it, so it has to be shown explicitly.
    reloadView->show();
    reloadView->raise();
}

// Opens one editor at a time. The guarded pointer becomes null when the editor is destroyed, which
// lets another day open even if the callback never ran.
void AvailabilityController::openEditSchedule(const QString &selectedDate, bool available, int dayIndex)
{
    // The editor is pushed on the screen's stack, which owns it: with no stack none would show it
    // or let it go, and it would hold the next day's tap back.
    if (editScheduleController || !navigationController())
        return;
    kit::ViewController *made =
        kit::Storyboard(QStringLiteral("Home")).instantiateViewController(EditScheduleController::identifier);
    auto *editor = qobject_cast<EditScheduleController *>(made);
    // A controller of another type has no owner yet and is deleted here.
    if (!editor) {
        delete made;
        return;
    }
    editScheduleController = editor;
    // The day's values are handed over before the push, so the editor has them by the time it
    // appears.
    editor->selectedDate = selectedDate;
    editor->availabilityStatus = available;
    editor->weekday = dayIndex;
    pushEditSchedule();
}

void AvailabilityController::pushEditSchedule()
{
    kit::Analytics::logEvent(QStringLiteral("calendar_edit_schedule"));
    QPointer<AvailabilityController> self(this);
    // Installed before the push. The editor may call back after this screen is gone, hence the
    // guarded pointer. Clearing editScheduleController first frees openEditSchedule for the next
    // day, then the week is loaded anew.
    editScheduleController->callback = [self](const QString &) {
        if (!self)
            return;
        self->editScheduleController = nullptr;
        self->getAvailabilityDataFromServer();
    };
    if (kit::NavigationController *nav = navigationController())
        nav->pushViewController(editScheduleController, true);
}

void AvailabilityController::showOkAlert(const QString &message, const QJsonObject &data)
{
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<AvailabilityController> self(this);
    alert->addAction(kit::AlertAction(QStringLiteral("OK"), kit::AlertAction::Style::normal,
                                      [self, data](const kit::AlertAction &) {
                                          // The screen can disappear before the queued block runs,
                                          // so it is checked inside the block. Only a view status
                                          // of 0 in the data closes the screen; with another
                                          // number OK just dismisses the alert.
                                          kit::Dispatch::main([self, data] {
                                              if (!self || json::wholeNumber(data, QStringLiteral("fleet_calendar__view_status")) != 0)
                                                  return;
                                              // The session learns the new view status before the
                                              // screen is popped.
                                              Singleton::shared().availabilityViewStatus = 0;
                                              if (kit::NavigationController *nav = self->navigationController())
                                                  nav->popViewController(true);
                                          });
                                      }));
    present(alert, true);
}

void AvailabilityController::showAlert(const QString &message)
{
    // The sign-out empties the loaded week with the rest of the session.
    presentSignOutAlert(this, message);
}

} // namespace drovel
