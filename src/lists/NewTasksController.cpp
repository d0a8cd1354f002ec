/*
 * Shows offers of new tasks in a full-screen pop-up and sends the agent's accept or decline for
 * them. A reply to the new-tasks request is parsed into groups, stored in the session's list and
 * copied into m_offers, where one group is a table section and one task a card. forDeliveryShow
 * runs parallel to m_offers, so code that removes or replaces offers updates both before it
 * reloads the table. newListTable doubles as the sign that the pop-up is open: once dismissAction
 * has cleared it, list replies, status replies and countdown ends return early.
 */
#include "lists/NewTasksController.h"

#include "lists/Logging.h"
#include "lists/NewTaskCellLikeJD.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/MainThreadRequests.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "store/TakenStatus.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/JobModel.h"
#include "widgets/SignOutAlert.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

#include <QTimeZone>
#include <algorithm>

namespace drovel {
namespace {

// Serves both as the table's reuse identifier and as the nib name, so the two have to stay equal.
const QString cardIdentifier = QStringLiteral("NewTaskCell");
const QString plainCellIdentifier = QStringLiteral("NewTaskCellLikeJD");
constexpr double countdownEndDelay = 0.1;

// Picks the date-time text by job type: the delivery time for type 1, the pickup time for 0, 2 and
// 3. A missing type is read as -1 and, like an unknown one, gives nullopt.
std::optional<QString> plannedDate(const TasksAssignedToDate &task)
{
    switch (task.jobType.value_or(-1)) {
    case 0:
    case 2:
    case 3: return task.jobPickupDatetime;
    case 1: return task.jobDeliveryDatetime;
    default: return std::nullopt;
    }
}

// The date-time the offer is planned by, when its kind has one; a kind without one needs none.
bool hasPlannedDate(const TasksAssignedToDate &task)
{
    // Only the presence of the text is checked here, not its format; isOtherDate deals with a text
    // that does not parse.
    const qint64 type = task.jobType.value_or(-1);
    if (type < 0 || type > 3)
        return true;
    const auto text = plannedDate(task);
    return text && !text->isEmpty();
}

// Gives the forDeliveryShow flag of one offer. Types {1, 1} give false and {0, 1} give true. A
// task with no type counts as other than a delivery, because an empty optional differs from 1;
// null tasks are passed over, and an empty group gives false.
bool holdsOtherThanDeliveries(const QList<TaskPtr> &group)
{
    for (const TaskPtr &task : group)
        if (task && task->jobType != 1)
            return true;
    return false;
}

// What a reply to the pop-up's ask left in the session: the offers it put there.
struct OffersAnswer {
    // Stays empty when the request failed or the session had expired, so the drawing step has to
    // look at the reply before it uses this list.
    QList<QList<TaskPtr>> offers;
};

// Removes every group in which some task has this id, not only groups that start with it. It edits
// the caller's list in place, which is how changeJobStatus updates the session's copy.
void dropOffer(QList<QList<TaskPtr>> &offers, qint64 jobId)
{
    offers.removeIf([jobId](const QList<TaskPtr> &group) {
        return std::any_of(group.cbegin(), group.cend(), [jobId](const TaskPtr &t) { return t && t->jobId == jobId; });
    });
}

// A reply without a message gives an empty string, so callers can pass the result on without a
// check.
QString messageOf(const QJsonObject &reply)
{
    return json::text(reply, replyKey::message).value_or(QString());
}

} // namespace

NewTasksController::NewTasksController(QObject *parent) : kit::ViewController(parent)
{
    setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
}

NewTasksController::~NewTasksController()
{
    // Pairs with the addObserver call in viewDidLoad, so the notification centre keeps no entry
    // for a controller that is gone.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

QWidget *NewTasksController::loadView()
{
    auto *root = new QWidget;
    root->resize(int(constants::screenWidth()), int(constants::screenBounds().height()));
    auto *blur = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, root);
    // layoutContent finds the blur by this object name, as no member holds it; renaming it in one
    // place only would leave the blur unsized.
    blur->setObjectName(QStringLiteral("blur"));
    blur->lower();
    titleLabel = new QLabel(root);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    closeButton = new QToolButton(root);
    closeButton->setAutoRaise(true);
    kit::View::setTemplateImage(closeButton, bundleImage(QStringLiteral("close")), Qt::white);
    QObject::connect(closeButton, &QToolButton::clicked, this, [this] { dismissAction(); });
    newListTable = new kit::TableView(root);
    newListTable->setFrameShape(QFrame::NoFrame);
    kit::View::setBackgroundColor(newListTable, Qt::transparent);
    // The viewport and content view would otherwise fill themselves with their own background and
    // hide the blur behind the cards.
    newListTable->viewport()->setAutoFillBackground(false);
    newListTable->contentView()->setAutoFillBackground(false);
    return root;
}

void NewTasksController::viewDidLoad()
{
    // The observer holds a guarded pointer, so a notification that arrives after the controller's
    // destruction does nothing.
    QPointer<NewTasksController> self(this);
    kit::NotificationCenter::defaultCenter().addObserver(this, notificationName::getNewTasks, [self](const auto &...) {
        if (self)
            self->getNewTasksList();
    });
    setupTable();
    setTableConstraints();
    setTitleLabel();
}

// Makes this controller the table's data source and delegate and registers how cells are made. The
// card's taps are connected here with the tag they carry, and showCard sets that tag to the
// section on every fill, so a reused card reports the offer it currently shows.
void NewTasksController::setupTable()
{
    newListTable->setDataSource(this);
    newListTable->setDelegate(this);
    newListTable->setAllowsSelection(false);
    QPointer<NewTasksController> self(this);
    newListTable->registerCell(cardIdentifier, [self]() -> QWidget * {
        NewTaskCell *cell = kit::Nib::loadFirst<NewTaskCell>(cardIdentifier);
        // Falls back to a card built in code when the nib yields none, because cellForRow uses the
        // dequeued card without a null check.
        if (!cell)
            cell = new NewTaskCell;
        // Connected once, when the card is made; a refilled card keeps its one connection.
        QObject::connect(cell, &NewTaskCell::acceptTapped, cell, [self](int tag) {
            if (self)
                self->acceptAction(tag);
        });
        QObject::connect(cell, &NewTaskCell::declineTapped, cell, [self](int tag) {
            if (self)
                self->declineAction(tag);
        });
        return cell;
    });
    newListTable->registerCell(plainCellIdentifier,
                               [] { return kit::Nib::loadFirst<NewTaskCellLikeJD>(plainCellIdentifier); });
}

void NewTasksController::setTableConstraints()
{
    if (kit::Device::isPad()) {
        // Adds to the current insets rather than setting them, so this must run once per
        // controller; a second call would narrow the table by another 45 on each side.
        tableLeading += 45;
        tableTrailing += 45;
    }
}

void NewTasksController::setTitleLabel()
{
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-ExtraLight"), constants::scaledToScreenWidth(32)));
    QPalette pal = titleLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    titleLabel->setPalette(pal);
    updateTitle();
}

// Builds the heading from the number of offers, not of tasks. In English the fleet's own word for
// a task is inserted: one offer reads "1", the word for new, then the task word, while three read
// "3", the task word and "(s)". Other languages use whole translated phrases, without the fleet's
// word. Call it after each change to m_offers.
void NewTasksController::updateTitle()
{
    if (!titleLabel)
        return;
    const qsizetype count = m_offers.size();
    const QString n = QString::number(count);
    QString title;
    if (Singleton::shared().getLanguageCode() == QStringLiteral("en"))
        title = count == 1 ? n + QLatin1Char(' ') + newText() + QLatin1Char(' ') + fleetTaskWord()
                           : n + QLatin1Char(' ') + fleetTaskWord() + QStringLiteral("(s)");
    else
        title = n + QLatin1Char(' ') + (count == 1 ? newTaskText() : newTasksText());
    titleLabel->setText(title);
}

void NewTasksController::viewWillAppear(bool)
{
    isTimerOn = true;
    // With fromPush set, the offers already in m_offers are shown without a request, so the ones
    // whose time has run out are dropped first.
    if (fromPush) {
        removeExpiredTasks();
        return;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        showOffline();
        return;
    }
    askForOffers(true);
}

void NewTasksController::layoutContent()
{
    kit::ViewController::layoutContent();
    QWidget *root = view();
    if (auto *blur = root->findChild<QWidget *>(QStringLiteral("blur")))
        blur->setGeometry(root->rect());
    const int w = root->width();
    titleLabel->setGeometry(20, 30, w - 80, 50);
    closeButton->setGeometry(w - 54, 36, 38, 38);
    // The table reaches 13 beyond the insets on both sides: it starts at tableLeading - 13 and
    // ends at w - tableTrailing + 13, which is why 26 is added to the width.
    if (newListTable)
        newListTable->setGeometry(tableLeading - 13, 90, w - tableLeading - tableTrailing + 26, root->height() - 100);
}

void NewTasksController::showOffline()
{
    Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
}

void NewTasksController::showInsufficientData()
{
    const QString message = Singleton::shared().getLanguageCode() == QStringLiteral("en")
                                ? QStringLiteral("This ") + fleetTaskWord() + QLatin1Char(' ') + hasInsufficientDataText()
                                : insufficientDataText();
    Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
}

// Turns a reply into offers, one group of tasks per entry of the new-tasks array. Missing data or
// a missing array gives an empty list. An entry is taken whole or skipped whole: one item that is
// not an object, or one task lacking the date its type needs, drops the entire offer, while the
// other offers are kept.
QList<QList<TaskPtr>> NewTasksController::offersFromReply(const QJsonObject &reply)
{
    QList<QList<TaskPtr>> offers;
    const QJsonObject data = json::object(reply, replyKey::data).value_or(QJsonObject());
    const QJsonArray list = json::array(data, replyKey::newTasks).value_or(QJsonArray());
    for (const QJsonValue &entry : list) {
        if (!entry.isArray() || entry.toArray().isEmpty()) {
            qCWarning(lcLists) << "skipped an offer without tasks";
            continue;
        }
        QList<TaskPtr> group;
        // The record fills a missing id with 0, so the id is looked for in the offer itself.
        bool sound = json::numberOrTextKept(entry.toArray().first().toObject(), QStringLiteral("job_id")).has_value();
        for (const QJsonValue &item : entry.toArray()) {
            if (!item.isObject()) {
                // Stops at once, since there is no object to build a task from; the group gathered
                // so far is discarded by the check below.
                sound = false;
                break;
            }
            group << TasksAssignedToDate::initWithJSON(item.toObject());
            if (!hasPlannedDate(*group.last()))
                sound = false;
        }
        if (!sound) {
            qCWarning(lcLists) << "skipped a malformed offer";
            continue;
        }
        offers << group;
    }
    return offers;
}

// Recomputes all flags in the order of m_offers. cardContent reads them by section, so this has to
// run before the table reloads.
void NewTasksController::rebuildDeliveryFlags()
{
    forDeliveryShow.clear();
    for (const auto &group : m_offers)
        forDeliveryShow << holdsOtherThanDeliveries(group);
}

// Runs when the getNewTasks notification arrives. It refreshes without the overlay, unlike the
// first load from viewWillAppear.
void NewTasksController::getNewTasksList()
{
    askForOffers(false);
}

// Requests the offers and handles the reply in two steps. The first updates the session and
// captures nothing of this screen; the second redraws the pop-up from what the first returned.
// Without a network connection it shows the offline message and leaves the current offers as they
// are.
void NewTasksController::askForOffers(bool showingOverlay)
{
    if (!IJReachability::isConnectedToNetwork()) {
        showOffline();
        return;
    }
    NetworkingHelper &net = NetworkingHelper::shared();
    net.sendRequest(
        api::getNewTasks, {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}}, http::post,
        settleThenDraw(
            this,
            // The offers are the session's: the latest ask's reply replaces them, pop-up or not.
            [](bool success, const QJsonObject &reply) {
                OffersAnswer answer;
                // A failed reply or an expired session leaves the session's list untouched instead
                // of replacing it with an empty one.
                if (success && !ActionAnswer::read(success, reply).sessionExpired()) {
                    answer.offers = offersFromReply(reply);
                    NetworkingHelper::shared().newTaskListArray = answer.offers;
                }
                return answer;
            },
            [](NewTasksController &screen, const OffersAnswer &answer, bool success, const QJsonObject &reply) {
                // The pop-up has already been closed, so there is nothing to draw.
                if (!screen.newListTable) {
                    screen.m_offers.clear();
                    return;
                }
                // Failure is handled before the expired session: it shows the message and closes
                // the pop-up, whereas an expired session on a successful reply shows the sign-out
                // alert and keeps the cards on screen.
                if (!success) {
                    Singleton::shared().showErrorMessage(messageOf(reply), ERROR_TYPE::error);
                    screen.m_offers.clear();
                    screen.dismissAction();
                    return;
                }
                if (ActionAnswer::read(success, reply).sessionExpired()) {
                    screen.showAlert(messageOf(reply));
                    return;
                }
                screen.m_offers = answer.offers;
                screen.rebuildDeliveryFlags();
                screen.newListTable->reloadData();
                screen.updateTitle();
                if (screen.m_offers.isEmpty())
                    screen.dismissAction();
            }),
        showingOverlay ? Ask().forList(net.newTaskRequests.askAnew()).showingOverlay()
                       : Ask().forList(net.newTaskRequests.askAnew()));
}

// Drops offers whose limit has passed, judged by the first task of each group. With a limit of 60
// seconds, an offer created 59 seconds ago stays and one created 60 seconds ago goes. A missing or
// zero limit means the offer does not expire here, and an invalid creation time counts as zero
// seconds elapsed.
void NewTasksController::removeExpiredTasks()
{
    const QDateTime now = kit::Clock::now();
    for (qsizetype i = 0; i < m_offers.size();) {
        const TaskPtr first = m_offers[i].value(0);
        const qint64 limit = first ? first->time_left_in_seconds.value_or(0) : 0;
        const qint64 elapsed = first && first->jobCreationTime.isValid() ? first->jobCreationTime.secsTo(now) : 0;
        if (limit >= 1 && elapsed >= limit)
            m_offers.removeAt(i);
        else
            ++i;
    }
    rebuildDeliveryFlags();
    if (newListTable) {
        newListTable->reloadData();
        updateTitle();
    }
}

// Labels runs of offers rather than each one. The first section gets the "just now" or "earlier"
// text; a later one gets "earlier" only where just_now changes from 1 to 0. Flags 1, 1, 0, 0
// therefore give "just now", nothing, "earlier", nothing. An empty title means the section has no
// header.
QString NewTasksController::headerTitle(int section) const
{
    const auto &group = m_offers.value(section);
    if (group.isEmpty() || !group.first())
        return {};
    const auto justNow = group.first()->just_now;
    if (section == 0)
        return justNow == 1 ? justNowText() : earlierText();
    const auto &previous = m_offers.value(section - 1);
    const bool previousJustNow = !previous.isEmpty() && previous.first() && previous.first()->just_now == 1;
    return previousJustNow && justNow == 0 ? earlierText() : QString();
}

int NewTasksController::numberOfSections(kit::TableView &)
{
    return int(m_offers.size());
}

// An out-of-range section yields an empty list and so zero rows.
int NewTasksController::numberOfRows(kit::TableView &, int section)
{
    return int(m_offers.value(section).size());
}

QWidget *NewTasksController::viewForHeader(kit::TableView &table, int section)
{
    const QString title = headerTitle(section);
    if (title.isEmpty())
        return nullptr;
    auto *header = new QWidget;
    header->resize(table.width(), sectionHeaderHeight);
    auto *label = new QLabel(title, header);
    label->setGeometry(20, 25, table.width(), sectionHeaderHeight - 25);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return header;
}

// Must agree with viewForHeader, which returns no view in the same case; both ask headerTitle, so
// a section without a title takes up no space.
double NewTasksController::heightForHeader(kit::TableView &, int section)
{
    return headerTitle(section).isEmpty() ? 0 : sectionHeaderHeight;
}

// An empty widget that only keeps a gap between one offer's cards and the next.
QWidget *NewTasksController::viewForFooter(kit::TableView &table, int)
{
    auto *footer = new QWidget;
    footer->resize(table.width(), sectionFooterHeight);
    return footer;
}

double NewTasksController::heightForRow(kit::TableView &table, const kit::IndexPath &path)
{
    const TaskPtr task = m_offers.value(path.section).value(path.row);
    const int width = table.width();
    if (!task)
        return measureCard(width, path, std::nullopt);
    // A reply rebuilds the whole pop-up, mostly with the cards it already had: a card keeps its
    // measured height while everything that shapes it (texts, controls, width) stays the same.
    const CardContent content = cardContent(*task, path);
    // The separator keeps neighbouring parts apart, so that two different splits of the same
    // characters do not end up as one key. The card's position is left out on purpose: equal cards
    // in different offers share one height, and position matters only through whether the controls
    // are hidden.
    const QChar sep(0x1f);
    QString key = QString::number(width) + sep + content.first.toHtml() + sep + content.second.toHtml() + sep
                  + content.distance + sep + QString::number(int(content.taskView)) + QString::number(int(content.hasMeta))
                  + QString::number(int(sizingControlsHidden(path)));
    if (content.metadata)
        key += sep + content.metadata->toHtml();
    if (const auto found = m_cardHeights.constFind(key); found != m_cardHeights.constEnd())
        return *found;
    const double height = measureCard(width, path, content);
    // Bounded: offers come and go for as long as the pop-up is open.
    if (m_cardHeights.size() >= 512)
        m_cardHeights.clear();
    m_cardHeights.insert(key, height);
    return height;
}

// Fills one off-screen card, kept for reuse, and asks it for its height. The card is shown with
// live set to false, so measuring goes through showActionControls and not through
// configureActions, which is kept for cards on screen.
double NewTasksController::measureCard(int width, const kit::IndexPath &path, const std::optional<CardContent> &content)
{
    if (!m_sizingCell)
        m_sizingCell = std::make_unique<NewTaskCell>();
    m_sizingCell->resize(width, m_sizingCell->height());
    if (content)
        showCard(*m_sizingCell, path, *content, false);
    return m_sizingCell->heightForWidth(width);
}

// Only the last card of an offer carries the controls: with three tasks, rows 0 and 1 hide them
// and row 2 shows them, and a single card shows them. The section must exist; callers look up the
// task first.
bool NewTasksController::sizingControlsHidden(const kit::IndexPath &path) const
{
    const auto &group = m_offers[path.section];
    return group.size() > 1 && path.row != group.size() - 1;
}

QWidget *NewTasksController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = static_cast<NewTaskCell *>(table.dequeueReusableCell(cardIdentifier, path));
    // Lets the card report the end of its countdown to onOfferCountdownFinished.
    cell->delegate = this;
    fillCard(*cell, path, true);
    return cell;
}

// Gathers what a card shows without touching a widget, so that heightForRow can build its cache
// key from the same content that showCard later draws. The agent's taskView setting decides the
// form: with it, metadata gets its own label and a distance may appear; without it, metadata lines
// are appended to the address text.
NewTasksController::CardContent NewTasksController::cardContent(const TasksAssignedToDate &task,
                                                                const kit::IndexPath &path) const
{
    CardContent content;
    content.first = JobModel::titleAndTimeText(task, true);
    content.second = JobModel::addressText(task);
    const auto &agent = Singleton::shared().fleetDetails;
    const QString metaData = task.metaData.value_or(QString());
    const QStringList items = metaData.split(QLatin1Char('|'));
    content.taskView = agent && agent->taskView == 1;
    content.hasMeta = !metaData.isEmpty();
    if (content.taskView) {
        std::optional<QGeoCoordinate> point;
        // True only when the whole offer consists of deliveries. A delivery shows its distance
        // just in that case, while a task of type 0 shows it in any offer; in a mixed offer of
        // types 0 and 1, only the type 0 card has one.
        const bool deliveryAlone = path.section < forDeliveryShow.size() && !forDeliveryShow[path.section];
        if (task.jobType == 0 || (task.jobType == 1 && deliveryAlone)) {
            const auto at = JobModel::taskCoordinate(task);
            point = at;
        }
        // Without a known position for the agent or the task, the distance stays empty. Any unit
        // setting other than "KM" gives miles.
        const auto agentAt = AgentPosition::now();
        if (point && agentAt)
            content.distance =
                NewTaskCell::distanceText(point->distanceTo(*agentAt), agent->distanceIn == QStringLiteral("KM"));
        if (content.hasMeta)
            content.metadata = JobModel::metadataText(items);
    } else if (content.hasMeta) {
        content.second.append(JobModel::metadataLinesText(items));
    }
    return content;
}

void NewTasksController::fillCard(NewTaskCell &cell, const kit::IndexPath &path, bool live)
{
    const TaskPtr task = m_offers.value(path.section).value(path.row);
    if (!task)
        return;
    showCard(cell, path, cardContent(*task, path), live);
}

// Puts prepared content on a card, for the table as well as for measuring. Cards are reused, so
// parts that depend on the content, such as the distance, are cleared or hidden when absent rather
// than left from the previous task.
void NewTasksController::showCard(NewTaskCell &cell, const kit::IndexPath &path, const CardContent &content, bool live)
{
    content.first.showIn(cell.firstLine);
    if (content.taskView) {
        cell.distanceFromCurrentLoc->setText(content.distance);
        cell.applyTaskViewStyle();
        if (content.metadata)
            content.metadata->showIn(cell.metadataLabel);
        cell.metadataLabel->setVisible(content.hasMeta);
        cell.metaDataBottomLine->setVisible(content.hasMeta);
    } else {
        cell.distanceFromCurrentLoc->clear();
    }
    content.second.showIn(cell.secondLine);
    cell.configureDot(path, m_offers);
    cell.roundCardCorners(path, m_offers);
    if (live)
        cell.configureActions(path, m_offers, false);
    else
        cell.showActionControls(sizingControlsHidden(path), false);
    // The tag is the offer's index in m_offers, which acceptAction and declineAction receive back
    // on a tap.
    cell.tag = path.section;
    // Comes last so that it overrides whatever the configuring calls above did to the connector
    // line.
    if (content.taskView)
        cell.patternLine->hide();
}

// Runs the checks shared by accept and decline and returns true only if the request may be sent.
// After true, index is in range and its group is not empty, which both callers rely on when they
// take the first task.
bool NewTasksController::startAction(int index)
{
    Singleton &session = Singleton::shared();
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        session.showLocationWarningAlert();
        return false;
    }
    // Set after the location check, so a tap stopped by that warning does not count as an action.
    // dismissAction passes the flag on in its notification.
    hasAcceptOrDecline = true;
    if (index < 0 || index >= m_offers.size() || m_offers[index].isEmpty()) {
        showInsufficientData();
        dismissAction();
        return false;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        showOffline();
        return false;
    }
    // The controls and countdown sit on the offer's last card, so that is the one to stop. This
    // happens after the offline check, which leaves the countdown running when no request can be
    // sent.
    const int lastRow = int(m_offers[index].size()) - 1;
    if (newListTable)
        if (auto *last = qobject_cast<NewTaskCell *>(newListTable->cellForRow({index, lastRow})))
            last->stopCountdown();
    return true;
}

// Tells whether the task is planned for a calendar day other than today in the device's time zone.
// Only the day counts: late in the evening, a task ten minutes past midnight is already another
// date. Types without a planned date give false, and a text that cannot be parsed gives true.
bool NewTasksController::isOtherDate(const TasksAssignedToDate &task)
{
    const qint64 type = task.jobType.value_or(-1);
    if (type < 0 || type > 3)
        return false;
    const QDateTime planned =
        QDateTime::fromString(plannedDate(task).value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!planned.isValid())
        return true;
    const QTimeZone device(kit::TimeZones::current().toUtf8());
    const QDate today = device.isValid() ? kit::Clock::now().toTimeZone(device).date() : kit::Clock::now().toLocalTime().date();
    return planned.date() != today;
}

void NewTasksController::acceptAction(int index)
{
    if (!startAction(index))
        return;
    const TaskPtr &first = m_offers[index].first();
    // An accept_button of 2 sends status 12 and anything else, including a missing value, sends 7.
    // Only 7 can lead on to the ride screen in changeJobStatus.
    const int status = first->accept_button == 2 ? 12 : 7;
    changeJobStatus(first->jobId, status, index, first->vertical, isOtherDate(*first));
}

void NewTasksController::declineAction(int index)
{
    if (!startAction(index))
        return;
    const TaskPtr &first = m_offers[index].first();
    changeJobStatus(first->jobId, 8, index, first->vertical, false);
}

// Sends the new status and applies the reply first to the session, then to the screen. Coordinates
// are sent only if the battery setting is 3 and a position is known; otherwise both are empty
// strings. A missing job id goes out as JSON null and leaves the session's records alone.
void NewTasksController::changeJobStatus(std::optional<qint64> jobId, int status, int index,
                                         std::optional<qint64> vertical, bool otherDate)
{
    QString latitude;
    QString longitude;
    if (kit::UserDefaults::standard().integer(keys::batteryUsage) == 3) {
        if (const auto at = AgentPosition::now()) {
            latitude = json::numberText(at->latitude());
            longitude = json::numberText(at->longitude());
        }
    }
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("job_id"), jobId ? QJsonValue(*jobId) : QJsonValue()},
                                 {QStringLiteral("job_status"), status},
                                 {QStringLiteral("reason"), QString()},
                                 {QStringLiteral("lat"), latitude},
                                 {QStringLiteral("lng"), longitude}};
    NetworkingHelper::shared().sendRequest(
        api::changeJobStatus, parameters, http::post,
        settleThenDraw(
            this,
            // An offer the platform took, or one gone (501), is no longer the session's to offer.
            [jobId, status](bool success, const QJsonObject &reply) {
                const ActionAnswer answer = ActionAnswer::read(success, reply);
                if (jobId && (answer.accepted() || (!success && answer.status == 501)))
                    dropOffer(NetworkingHelper::shared().newTaskListArray, *jobId);
                if (jobId && answer.accepted())
                    keepTakenStatus(*jobId, status);
            },
            [status, otherDate, vertical, jobId, index](NewTasksController &screen, bool success,
                                                        const QJsonObject &reply) {
                if (!screen.newListTable)
                    return;
                const ActionAnswer answer = ActionAnswer::read(success, reply);
                if (answer.accepted()) {
                    // Opens the ride only for vertical 1, status 7 and a task planned for today or
                    // of a type without a date. The offer is not taken out here, because the ride
                    // screen replaces the pop-up.
                    if (vertical == 1 && status == 7 && !otherDate) {
                        screen.viewTaskViaId(jobId);
                        return;
                    }
                    screen.takeOfferOut(index);
                } else if (answer.sessionExpired()) {
                    screen.showAlert(messageOf(reply));
                } else if (success) {
                    // Reached when the request succeeded but the action was not accepted: the
                    // message is shown and the offer stays in the list.
                    Singleton::shared().showErrorMessage(messageOf(reply), ERROR_TYPE::error);
                } else if (answer.status == 501) {
                    Singleton::shared().showErrorMessage(messageOf(reply), ERROR_TYPE::error);
                    screen.takeOfferOut(index);
                } else {
                    // startAction has stopped this offer's countdown, so the cards are refilled,
                    // which runs configureActions on them again.
                    screen.newListTable->reloadData();
                    Singleton::shared().showErrorMessage(messageOf(reply), ERROR_TYPE::error);
                }
            }),
        Ask().showingOverlay());
}

// Removes one offer together with its delivery flag and closes the pop-up when none is left. An
// index out of range removes nothing, but the check for an empty list still runs.
void NewTasksController::takeOfferOut(int index)
{
    if (index >= 0 && index < m_offers.size()) {
        m_offers.removeAt(index);
        if (index < forDeliveryShow.size())
            forDeliveryShow.removeAt(index);
        updateTitle();
        if (newListTable)
            newListTable->reloadData();
    }
    if (m_offers.isEmpty())
        dismissAction();
}

// Fetches the accepted job's tasks, selects the last one for the session and opens the ride
// screen. A failure or an expired session shows its message and leaves the pop-up open.
void NewTasksController::viewTaskViaId(std::optional<qint64> jobId)
{
    sendTasksRequest(
        api::viewTaskViaId,
        {{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
         {QStringLiteral("job_id"), jobId ? QJsonValue(*jobId) : QJsonValue()}},
        http::post,
        // The ride it would open is the pop-up's.
        [this](bool success, const QJsonObject &reply, const std::optional<QList<TaskPtr>> &tasks) {
            if (!success) {
                Singleton::shared().showErrorMessage(messageOf(reply), ERROR_TYPE::error);
                return;
            }
            const ActionAnswer answer = ActionAnswer::read(success, reply);
            if (answer.sessionExpired()) {
                showAlert(messageOf(reply));
                return;
            }
            // Only a list of tasks, every item one: an empty list leaves no task selected.
            if (!answer.accepted() || !tasks || tasks->contains(TaskPtr()))
                return;
            // The selection is stored before the ride screen is created.
            Singleton::shared().selectedTaskDetails = tasks->isEmpty() ? TaskPtr() : tasks->last();
            openTaxiController();
        },
        Ask(this).showingOverlay());
}

// Replaces the pop-up with the ride screen. This needs a navigation controller as presenter and a
// registered TaxiController; lacking either, it just closes through dismissAction. On the ride
// path dismissItself is called directly, so dismissAction's notification and callback are not
// triggered from here.
void NewTasksController::openTaxiController()
{
    auto *navigation = qobject_cast<kit::NavigationController *>(presentingViewController());
    kit::ViewController *ride =
        navigation ? kit::Storyboard(QStringLiteral("Home")).instantiateViewController(QStringLiteral("TaxiController")) : nullptr;
    if (!ride) {
        if (navigation)
            qCWarning(lcLists) << "no ride screen registered as TaxiController";
        dismissAction();
        return;
    }
    QPointer<kit::NavigationController> nav(navigation);
    // The push waits until the pop-up is gone. Until then the closure is responsible for the ride
    // screen, so it deletes it if the navigation controller no longer exists.
    dismissItself(true, [nav, ride] {
        if (nav)
            nav->pushViewController(ride, true);
        else
            delete ride;
    });
}

// Removes the offer shortly after its countdown ends, once the card's own call has returned. The
// offer is looked up by job id at that moment, not by index, since other offers may have gone in
// between.
void NewTasksController::onOfferCountdownFinished(const QString &jobId)
{
    QPointer<NewTasksController> self(this);
    kit::Timer::scheduled(countdownEndDelay, false, [self, jobId] {
        if (!self || !self->newListTable)
            return;
        for (qsizetype i = 0; i < self->m_offers.size(); ++i) {
            const TaskPtr first = self->m_offers[i].value(0);
            if (first && first->jobId && QString::number(*first->jobId) == jobId) {
                self->m_offers.removeAt(i);
                if (i < self->forDeliveryShow.size())
                    self->forDeliveryShow.removeAt(i);
                self->updateTitle();
                self->newListTable->reloadData();
                break;
            }
        }
        if (self->m_offers.isEmpty()) {
            // Reported by dismissAction, so its listeners can tell a pop-up that closed because
            // the last countdown ran out.
            self->isTimerOn = false;
            self->dismissAction();
        }
    });
}

// Closes the pop-up once: the first call clears newListTable and later calls return at the check.
// The jobResponse notification goes out before the dismissal starts, and the callback runs when it
// has finished.
void NewTasksController::dismissAction()
{
    if (!newListTable)
        return;
    if (closeButton)
        closeButton->setEnabled(false);
    // Closing starts here: replies and countdown ends from now on find no table.
    newListTable->hide();
    // Deferred deletion is needed because a tap on a card can lead here through startAction, and
    // the card that is still emitting its signal belongs to the table.
    newListTable->deleteLater();
    newListTable = nullptr;
    kit::NotificationCenter::defaultCenter().post(notificationName::jobResponse,
                                                  {{gradientShowKey, hasAcceptOrDecline},
                                                   {hasAcceptOrDeclineKey, hasAcceptOrDecline},
                                                   {isTimerOnKey, isTimerOn}},
                                                  this);
    // Copied so that the closure does not depend on the controller still existing when the
    // dismissal ends.
    const auto done = callback;
    dismissItself(true, [done] {
        if (done)
            done(QStringLiteral("Hi"));
    });
}

void NewTasksController::showAlert(const QString &message)
{
    presentSignOutAlert(this, message);
}

} // namespace drovel
