/*
 * Loads the session's notifications, shows them in a table and clears them on request. Each
 * request is answered in two steps: the first updates the shared state in NetworkingHelper, and
 * the second redraws this screen from it. The table reads the shared list directly, so new content
 * shows only after reloadData, while reloadList settles the spinner, the "Clear" button and the
 * background. Loading starts when the screen appears, on pull-to-refresh and when
 * notificationName::getAllNotification is posted.
 */
#include "notify/AllNotificationsController.h"

#include "net/ActionAnswer.h"
#include "notify/Logging.h"
#include "notify/NotificationDataObject.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/CopyableLabel.h"
#include "widgets/JobListCell.h"
#include "widgets/LoaderView.h"
#include "widgets/SignOutAlert.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

#include <QJsonArray>
#include <QLabel>

namespace drovel {

namespace {

// The list, its badge count and the platform's clock are the session's: a 200 keeps what it carries
// whether or not the screen is still there. Answers whether it carried a list.
bool keepNotificationList(bool success, const QJsonObject &reply)
{
    // Data is read only from an accepted answer, so a refused or failed one leaves the list, the
    // badge count and the clock as they were.
    const auto data = ActionAnswer::read(success, reply).accepted() ? json::object(reply, QStringLiteral("data"))
                                                                    : std::nullopt;
    if (!data)
        return false;
    auto &net = NetworkingHelper::shared();
    // The clock and the count are each taken on their own, so a reply without a usable list can
    // still update them although the function then answers false.
    if (const auto serverTime = json::text(*data, QStringLiteral("server_time")))
        net.serverTime = serverTime;
    if (const auto count = json::wholeNumber(*data, QStringLiteral("count")))
        net.notificationCount = *count;
    const auto entries = json::array(*data, QStringLiteral("data"));
    if (!entries)
        return false;
    // Emptied only once a new array is in hand. An empty array is a valid list: it removes the old
    // entries and still answers true.
    net.allNotificationDataArray.clear();
    // Entries that are not objects are skipped, so the list can be shorter than the array: five
    // entries with one string among them give four rows.
    for (const QJsonValue &entry : *entries)
        if (entry.isObject())
            net.allNotificationDataArray.append(std::make_shared<NotificationDataObject>(entry.toObject()));
    return true;
}

} // namespace

AllNotificationsController::AllNotificationsController(QObject *parent) : kit::ViewController(parent) {}

AllNotificationsController::~AllNotificationsController()
{
    // The block registered in viewWillAppear holds a bare this, so no registration may outlive the
    // screen, even if viewWillDisappear never ran.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

QWidget *AllNotificationsController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    notificationTable = new kit::TableView(view);
    kit::View::setBackgroundColor(notificationTable, Qt::white);
    kit::View::setBackgroundColor(notificationTable->contentView(), Qt::white);
    return view;
}

void AllNotificationsController::viewDidLoad()
{
    // The margins come first because layoutContent, at the end, places the table by them. The
    // refresh control also has to exist before viewWillAppear and reloadList, which use it without
    // a null check.
    adjustLayoutForDevice();
    m_blur = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, view());
    m_blur->setGeometry(view()->rect());
    // The table was created earlier, so the blur would cover it if it were not lowered.
    m_blur->lower();
    refreshControl = new kit::RefreshControl([this] { HandleRefresh(); }, this);
    notificationTable->setRefreshControl(refreshControl);
    setUpTable();
    setUpNavigationBar();
    layoutContent();
}

void AllNotificationsController::adjustLayoutForDevice()
{
    const bool pad = kit::Device::isPad();
    notificationTableLEading = pad ? 70 : defaultLeadingAndTrailingForNotificationTable;
    notificationTableTrailing = pad ? 70 : defaultLeadingAndTrailingForNotificationTable;
    // layoutContent uses only the difference from the default top: 80 - 70 moves the table down by
    // 10, while 70 moves it by nothing.
    notificationTableTop = pad ? 80 : defaultTopForNotificationTable;
}

void AllNotificationsController::setUpTable()
{
    notificationTable->setDataSource(this);
    notificationTable->setDelegate(this);
    notificationTable->setAllowsSelection(false);
    // The name has to match the one cellForRow dequeues with.
    notificationTable->registerCell(QStringLiteral("JobListCell"), [] {
        return kit::Nib::loadFirst<JobListCell>(QStringLiteral("JobListCell"));
    });
    kit::View::setCornerRadius(notificationTable, 15);
}

void AllNotificationsController::setUpNavigationBar()
{
    navigation = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    // If the nib does not load, navigation stays null and the screen works without its bar;
    // layoutContent, handleListReply and reloadList check for that.
    if (!navigation)
        return;
    navigation->setParent(view());
    navigation->delegate = this;
    navigation->setGeometry(0, 0, view()->width(), int(constants::navigationBarHeight()));
    navigation->titleLabel->setText(notificationsText());
    addCharacterSpacing(navigation->titleLabel, 1.8);
    navigation->titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    navigation->titleLabel->setFont(
        kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    kit::View::setTemplateImage(navigation->backButton, bundleImage(QStringLiteral("close")), Qt::white);
    // This covers a list that is already held when the screen opens; reloadList later shows or
    // hides the button to match the list.
    if (!NetworkingHelper::shared().allNotificationDataArray.isEmpty())
        navigation->editButton->show();
    navigation->editButton->setText(clearText());
    navigation->editButton->setStyleSheet(QStringLiteral("color: white;"));
    connect(navigation->editButton, &QPushButton::clicked, this, &AllNotificationsController::editAction);
    navigation->setEditButtonTrailingConstraint(15);
    navigation->show();
    navigation->raise();
}

void AllNotificationsController::layoutContent()
{
    QWidget *v = view();
    if (m_blur)
        m_blur->setGeometry(v->rect());
    const double barHeight = constants::navigationBarHeight();
    if (navigation)
        navigation->setGeometry(0, 0, v->width(), int(barHeight));
    // The top inset counts from the status area, as the bar's own height does.
    const int top = int(barHeight + notificationTableTop - defaultTopForNotificationTable + 20);
    // With a bar height of 64 and a notificationTableTop of 70, top is 64 + 70 - 70 + 20 = 84, and
    // a view 600 high leaves 600 - 84 - 20 = 496 for the table. The clamps keep a very small view
    // from giving a negative size.
    notificationTable->setGeometry(int(notificationTableLEading), top,
                                   std::max(0, int(v->width() - notificationTableLEading - notificationTableTrailing)),
                                   std::max(0, v->height() - top - 20));
    // The background is sized by hand, not by a layout, so it has to be given the table's new size
    // here.
    if (m_background)
        m_background->setGeometry(notificationTable->rect());
}

void AllNotificationsController::viewWillAppear(bool)
{
    auto &center = kit::NotificationCenter::defaultCenter();
    // Removing first keeps a single registration if the screen appears twice without disappearing
    // in between; two would send the request twice for one post.
    center.removeObserver(this, notificationName::getAllNotification);
    center.addObserver(this, notificationName::getAllNotification, [this](const kit::Notification &) {
        getAllNotification();
    });
    // The loader is only for a load with nothing to show. Over existing rows it would hide them,
    // and during a pull-to-refresh the spinner already shows the progress.
    if (!NetworkingHelper::shared().allNotificationDataArray.isEmpty() || refreshControl->isRefreshing()) {
        getAllNotification();
        return;
    }
    auto *loader = kit::Nib::loadFirst<LoaderView>(QStringLiteral("LoaderView"));
    if (loader) {
        loader->loaderText->setText(pleaseWaitText() + QStringLiteral("..."));
        loader->activityIndicator->startAnimating();
        // reloadList takes the loader down again, which is why each branch of handleListReply and
        // the offline branch of getAllNotification lead there.
        setTableBackgroundView(loader);
    }
    getAllNotification();
}

void AllNotificationsController::viewWillDisappear(bool)
{
    // Posts no longer cause a load while the screen is off; viewWillAppear registers again and
    // loads anew.
    kit::NotificationCenter::defaultCenter().removeObserver(this, notificationName::getAllNotification);
}

void AllNotificationsController::setTableBackgroundView(QWidget *background)
{
    // Without this check, passing the present background again would delete the very widget that
    // is then shown.
    if (m_background == background)
        return;
    // There is one background at a time. The guarded pointer reads as null if the old one has
    // already gone, and deleting null does nothing.
    delete m_background.data();
    m_background = background;
    if (!background)
        return;
    background->setParent(notificationTable);
    background->setGeometry(notificationTable->rect());
    background->show();
    // Raised above the table's other children, so it covers the rows and has to be removed once
    // there are some.
    background->raise();
}

void AllNotificationsController::HandleRefresh()
{
    // The refresh control keeps spinning until reloadList ends it.
    getAllNotification();
}

void AllNotificationsController::getAllNotification()
{
    // Offline, nothing is sent and the rows already held stay; reloadList still has to run to end
    // the spinner or remove the loader.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        reloadList();
        return;
    }
    const Singleton &session = Singleton::shared();
    QJsonObject parameters{{QStringLiteral("access_token"), session.getAccessToken()},
                           {QStringLiteral("flag"), QStringLiteral("all")}};
    // The key is left out when the session has no fleet details or they carry no id.
    if (session.fleetDetails && session.fleetDetails->fleetId)
        parameters.insert(QStringLiteral("fleet_id"), *session.fleetDetails->fleetId);
    // The list is the session's: a reply asked before a later request or a clear is not its content.
    NetworkingHelper::shared().sendRequest(
        api::viewAllPushNotifications, parameters, http::post,
        settleThenDraw(
            this, [](bool success, const QJsonObject &reply) { return keepNotificationList(success, reply); },
            [](AllNotificationsController &screen, bool kept, bool success, const QJsonObject &reply) {
                screen.handleListReply(success, reply, kept);
            }),
        Ask().forList(NetworkingHelper::shared().allNotificationRequests.askAnew()));
}

void AllNotificationsController::handleListReply(bool success, const QJsonObject &reply, bool kept)
{
    const QString message = json::text(reply, QStringLiteral("message")).value_or(QString());
    // A failed request keeps the earlier rows, and an error is shown only when the reply carries a
    // message.
    if (!success) {
        reloadList();
        if (!message.isEmpty())
            Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return;
    }
    // An ended session can arrive as a successful request, so it gets past the check above and has
    // to be caught before the list is treated as loaded.
    if (ActionAnswer::read(success, reply).sessionExpired()) {
        showAlert(message);
        reloadList();
        return;
    }
    // Whatever came, the loader stops and the list shows what it holds.
    if (!kept) {
        reloadList();
        return;
    }
    auto &net = NetworkingHelper::shared();
    if (net.allNotificationDataArray.isEmpty())
        reloadList();
    if (navigation)
        navigation->editButton->setVisible(!net.allNotificationDataArray.isEmpty());
    // The block is handed on to run on the main queue, so it holds a guarded pointer and does
    // nothing if the screen has gone by then.
    QPointer<AllNotificationsController> self(this);
    kit::Dispatch::main([self] {
        if (!self)
            return;
        // The rows are rebuilt before reloadList removes the loader, so what it uncovers is the
        // new list and not the old one.
        self->notificationTable->reloadData();
        self->reloadList();
    });
}

// Brings the spinner, the "Clear" button and the background in line with the shared list. It does
// not rebuild the rows; that takes a separate reloadData.
void AllNotificationsController::reloadList()
{
    refreshControl->endRefreshing();
    const bool empty = NetworkingHelper::shared().allNotificationDataArray.isEmpty();
    if (navigation)
        navigation->editButton->setVisible(!empty);
    if (empty)
        showEmptyView();
    else
        setTableBackgroundView(nullptr);
}

void AllNotificationsController::showEmptyView()
{
    // A new widget is built on each call; setTableBackgroundView deletes the one before it and
    // makes this one the table's child.
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("noNotificationsView"));
    const QRect frame = notificationTable->rect();
    auto *label = new QLabel(noNotificationsForNowText(), empty);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 17));
    label->setStyleSheet(QStringLiteral("color: rgb(85, 85, 85);"));
    // The label sits above the middle by the bar's height: a table 496 high and a bar of 64 put
    // its top at 248 - 64 = 184.
    label->setGeometry(0, int(frame.height() / 2 - constants::navigationBarHeight()), frame.width(), 60);
    setTableBackgroundView(empty);
}

void AllNotificationsController::editAction()
{
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    // The action holds a guarded pointer, so choosing it after the screen has gone does nothing.
    QPointer<AllNotificationsController> self(this);
    sheet->addAction(kit::AlertAction(clearAllNotificationText(), kit::AlertAction::Style::destructive,
                                      [self](const kit::AlertAction &) {
                                          if (self)
                                              self->clearNotification(0);
                                      }));
    sheet->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::cancel));
    present(sheet, true);
}

void AllNotificationsController::clearNotification(qint64 jobId)
{
    // Holds off input on the table while the clear is out. handleClearReply enables it again
    // before any of its early returns, so a failure does not leave it locked.
    notificationTable->setEnabled(false);
    const Singleton &session = Singleton::shared();
    // The id travels as text, and 0 becomes an empty one: 42 is sent as "42", 0 as "".
    QJsonObject parameters{{QStringLiteral("access_token"), session.getAccessToken()},
                           {QStringLiteral("job_id"), jobId == 0 ? QString() : QString::number(jobId)}};
    if (session.fleetDetails && session.fleetDetails->fleetId)
        parameters.insert(QStringLiteral("fleet_id"), *session.fleetDetails->fleetId);
    // The list and the badge are the session's: a clear the platform took empties them even when
    // this screen has gone meanwhile; only the drawing is the screen's.
    NetworkingHelper::shared().sendRequest(
        api::clearNotifications, parameters, http::post,
        settleThenDraw(
            this,
            [jobId, poster = QPointer<QObject>(this)](bool success, const QJsonObject &reply) {
                // Only an accepted clear of everything empties the shared state; after a refused
                // clear, or one for a single job, the list and the badge count stay as they are.
                if (jobId != 0 || !ActionAnswer::read(success, reply).accepted())
                    return;
                auto &net = NetworkingHelper::shared();
                net.allNotificationDataArray.clear();
                // Without this, a list asked before the clear could refill what was just emptied.
                net.allNotificationRequests.reset();
                net.notificationCount = 0;
                // Posted after the count is set to 0, so that an observer reading it gets the new
                // value. The poster is guarded because this step also runs once the screen has
                // gone; it is then null.
                kit::NotificationCenter::defaultCenter().post(notificationName::pushNotificationCount, {}, poster.data());
            },
            [jobId](AllNotificationsController &screen, bool success, const QJsonObject &reply) {
                screen.handleClearReply(jobId, success, reply);
            }),
        Ask().showingOverlay());
}

void AllNotificationsController::handleClearReply(qint64 jobId, bool success, const QJsonObject &reply)
{
    notificationTable->setEnabled(true);
    const QString message = json::text(reply, QStringLiteral("message")).value_or(QString());
    // Neither a failure nor the two cases below it redraw anything, since the shared list was not
    // emptied for them.
    if (!success) {
        if (!message.isEmpty())
            Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return;
    }
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.sessionExpired()) {
        showAlert(message);
        return;
    }
    if (!answer.accepted())
        return;
    // The first step of clearNotification has already emptied the shared list, so reloadData draws
    // no rows and reloadList puts up the empty view.
    if (jobId == 0) {
        notificationTable->reloadData();
        reloadList();
    }
    if (NetworkingHelper::shared().allNotificationDataArray.isEmpty())
        reloadList();
}

void AllNotificationsController::showAlert(const QString &message)
{
    presentSignOutAlert(this, message);
}

// The block given to dismissItself touches only the shared list and no member, so it does not need
// the screen to be alive. With the list emptied, the next opening starts with the loader.
void AllNotificationsController::backAction()
{
    // The desktop has no status bar to restyle; the shared list goes with the screen.
    dismissItself(true, [] { NetworkingHelper::shared().allNotificationDataArray.clear(); });
}

int AllNotificationsController::numberOfRows(kit::TableView &, int)
{
    // This is the live size of the shared list, which a reply can change before the table is
    // reloaded; cellForRow therefore checks its index again.
    return int(NetworkingHelper::shared().allNotificationDataArray.size());
}

QWidget *AllNotificationsController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<JobListCell *>(table.dequeueReusableCell(QStringLiteral("JobListCell"), path));
    const auto &list = NetworkingHelper::shared().allNotificationDataArray;
    // A row past the end returns its cell unfilled instead of reading outside the list: with 3
    // entries, row 3 is already out. A cell of another type comes back as null.
    if (!cell || path.row < 0 || path.row >= list.size())
        return cell;
    // These parts of the cell have no content here; a row is its two text lines.
    cell->rightArrow->hide();
    cell->dot->hide();
    cell->patternLine->hide();
    cell->setFirstLine(firstLine(*list.at(path.row)));
    cell->setSecondLine(secondLine(*list.at(path.row)));
    return cell;
}

double AllNotificationsController::heightForRow(kit::TableView &, const kit::IndexPath &)
{
    return JobListCell::rowHeight(false);
}

QWidget *AllNotificationsController::viewForHeader(kit::TableView &table, int)
{
    auto *header = new QWidget;
    // The height has to agree with heightForHeader, which gives the table the same 20.
    header->resize(table.width(), 20);
    kit::View::setBackgroundColor(header, Qt::white);
    return header;
}

double AllNotificationsController::heightForHeader(kit::TableView &, int)
{
    return 20;
}

} // namespace drovel
