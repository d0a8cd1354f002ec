/*
 * Shows the offers open on one day as a table of cards, with a section for an offer and a row for
 * a task in it. A fetch replaces the unsorted list, applySorting derives the shown list from it,
 * and the table reads the shown list. Accept and decline taps carry a section index, which is
 * resolved to an offer before the request goes out; the reply takes that offer out of the unsorted
 * list and the shown one is derived again. A day picked in the calendar comes back through
 * didSelectCalendarDate, which empties both lists and fetches anew.
 */
#include "lists/AvailableTasksVC.h"

#include "lists/FilterViewController.h"
#include "widgets/JobModel.h"

#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/IJReachability.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskPoint.h"
#include "state/TaskWord.h"
#include "store/TakenStatus.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/AttributedText.h"
#include "widgets/CopyableLabel.h"
#include "widgets/LoadingTaskView.h"
#include "widgets/ScreenChrome.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QDate>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

namespace drovel {
namespace {
const QString cardIdentifier = QStringLiteral("NewTaskCell");
constexpr int loadingViewTag = 1;

bool isSessionExpired(bool success, const QJsonObject &reply)
{
    return ActionAnswer::read(success, reply).sessionExpired();
}

void showSessionExpired(const QJsonObject &reply)
{
    // toString gives an empty string for a missing or non-string message, so both cases fall back
    // to the app's own wording.
    const QString message = reply.value(replyKey::message).toString();
    Singleton::shared().showLogoutAlert(message.isEmpty() ? sessionExpiredReloginText() : message);
}

void showReplyMessage(const QJsonObject &reply, ERROR_TYPE type)
{
    // A reply without a string message shows nothing at all, while an empty string is still passed
    // on.
    const QJsonValue message = reply.value(replyKey::message);
    if (message.isString())
        Singleton::shared().showErrorMessage(message.toString(), type);
}
} // namespace

AvailableTasksVC::AvailableTasksVC(QObject *parent) : kit::ViewController(parent), callTaskAs(taskText())
{
    // The day is kept as yyyy-MM-dd text, the form setDateTitle parses and the job_date parameter
    // carries. Today stands in when the shared helper holds no day.
    currentDate = NetworkingHelper::shared().currentDate.value_or(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Made before the view, because loadView hands it to the table and the fetch code ends its
    // refreshing without a null check.
    refreshControl = new kit::RefreshControl([this] { reloadTheData(); }, this);
}

QWidget *AvailableTasksVC::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    outerViewOfTable = new QWidget(view);
    kit::View::setBackgroundColor(outerViewOfTable, QColor(240, 241, 243));
    allAvailabaleTasksTable = new kit::TableView(outerViewOfTable);
    kit::View::setBackgroundColor(allAvailabaleTasksTable, QColor(240, 241, 243));
    // The image and the label are created after the table under the same parent, so they stack
    // above it and can be seen over an empty list.
    noTaskImage = new kit::ImageView(outerViewOfTable);
    noTaskImage->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    noTaskLabel = new QLabel(outerViewOfTable);
    noTaskLabel->setAlignment(Qt::AlignCenter);
    noTaskLabel->setWordWrap(true);
    allAvailabaleTasksTable->setRefreshControl(refreshControl);
    return view;
}

void AvailableTasksVC::viewDidLoad()
{
    Singleton &session = Singleton::shared();
    // English alone takes the fleet's own word; other languages keep the one set in the
    // constructor. This has to come before setupNavigationBar, which puts the word in the title.
    if (session.getLanguageCode() == QLatin1String("en")) {
        callTaskAs = fleetTaskWord();
    }
    kit::View::setBackgroundColor(view(), Qt::black);
    setupNavigationBar();
    setupTable();
    // Runs after the bar exists, since the bar's height decides where the table begins.
    layoutContent();
    getFreelancerJobs(true);
}

// Builds the bar from nothing on every call, and so runs again when another day is picked. The
// button connection and the title's tap recogniser are made anew for the new bar.
void AvailableTasksVC::setupNavigationBar()
{
    if (navigation)
        navigation->deleteLater();
    navigation = addNavigationBar(this, this);
    // The screen goes on without a bar: layoutContent then uses the standard bar height and
    // updateFilterIcon returns early.
    if (!navigation)
        return;
    navigation->editButton->setText(QString());
    navigation->editButton->show();
    connect(navigation->editButton, &QPushButton::clicked, this, &AvailableTasksVC::filterAction);
    navigation->setEditButtonTrailingConstraint(15);
    kit::View::setTemplateImage(navigation->backButton, Singleton::shared().imageFromBundle(QStringLiteral("back_btn")),
                                Qt::white);
    setDateTitle();
    navigation->show();
    updateFilterIcon();
    // Other states of the gesture are ignored, so the calendar opens when the tap has ended.
    new kit::TapGestureRecognizer(navigation->titleLabel, [this](kit::GestureRecognizer &g) {
        if (g.state() == kit::GestureRecognizer::State::ended)
            gotoCalendar();
    });
}

// Uses navigation without a check, so it may be called only once a bar is known to exist.
void AvailableTasksVC::setDateTitle()
{
    const QLocale locale = Singleton::shared().currentLocale();
    const QDate day = QDate::fromString(currentDate, QStringLiteral("yyyy-MM-dd"));
    // The text "2024-03-05" reads "March 5" in an English locale. Text that does not parse shows
    // today in the title, while currentDate itself stays as it was.
    const QString dateText = locale.toString(day.isValid() ? day : QDate::currentDate(), QStringLiteral("MMMM d"));
    if (navigation->blurEffectView) {
        navigation->blurEffectView->setGeometry(0, 0, navigation->width(), navigation->height());
        // Sends the blur behind the bar's other children, which it would otherwise cover now that
        // it fills the bar.
        navigation->blurEffectView->lower();
    }
    navigation->titleLabel->setTextFormat(Qt::RichText);
    const int big = int(constants::scaledToScreenWidth(16));
    const int small = int(constants::scaledToScreenWidth(12));
    navigation->titleLabel->setAlignment(Qt::AlignCenter);
    // Each arg call fills the lowest markers left: big goes to %1, the two texts to %2 and %3,
    // small to %4 and the date to %5. The texts are escaped because the label renders HTML, where
    // a "<" or "&" in the fleet's word would be read as markup.
    navigation->titleLabel->setText(
        QStringLiteral("<div style=\"color:white; font-family:'Montserrat'; font-weight:600;\">"
                       "<span style=\"font-size:%1px; letter-spacing:1.8px;\">%2 %3</span><br/>"
                       "<span style=\"font-size:%4px;\">%5&nbsp;&nbsp;&#9662;</span></div>")
            .arg(big)
            .arg(availableText().toHtmlEscaped(), callTaskAs.toHtmlEscaped())
            .arg(small)
            .arg(dateText.toHtmlEscaped()));
}

// Reads the sort flags at the moment of the call, so it has to run again after they change for the
// icon to follow.
void AvailableTasksVC::updateFilterIcon()
{
    if (!navigation)
        return;
    const QString image = anySortFlag() ? QStringLiteral("filterdApplied") : QStringLiteral("combinedShape");
    kit::View::setTemplateImage(navigation->editButton, Singleton::shared().imageFromBundle(image),
                                anySortFlag() ? QColor() : QColor(Qt::white));
}

// Looks at the whole flag list, where applySorting acts on the first two entries. An empty list
// counts as no sort.
bool AvailableTasksVC::anySortFlag() const
{
    const auto &flags = Singleton::shared().sortingTypeValuesAfterApplied;
    return std::any_of(flags.cbegin(), flags.cend(), [](bool f) { return f; });
}

void AvailableTasksVC::setupTable()
{
    allAvailabaleTasksTable->setDataSource(this);
    allAvailabaleTasksTable->setDelegate(this);
    allAvailabaleTasksTable->setAllowsSelection(false);
    const double radius = constants::screenWidth() * 0.04;
    kit::View::setCornerRadius(allAvailabaleTasksTable, radius);
    kit::View::setCornerRadius(outerViewOfTable, radius);
    kit::View::setShadow(outerViewOfTable, {QColor(0, 0, 0, 128), {0, -5}, 0.5, 3});
    // The connections below have the card as their context, not this controller, so they do not
    // end with it. The guarded pointer turns null when the controller is destroyed, and a later
    // tap then does nothing.
    QPointer<AvailableTasksVC> self(this);
    allAvailabaleTasksTable->registerCell(cardIdentifier, [self]() -> QWidget * {
        NewTaskCell *cell = kit::Nib::loadFirst<NewTaskCell>(cardIdentifier);
        // A plain widget stands in when the card cannot be loaded; cellForRow finds that it is no
        // NewTaskCell and does not try to fill it.
        if (!cell)
            return new QWidget;
        // Connected once, when the card is made; a reused card keeps its one connection.
        QObject::connect(cell, &NewTaskCell::acceptTapped, cell, [self](int tag) {
            if (self)
                self->acceptActionWithTap(tag);
        });
        QObject::connect(cell, &NewTaskCell::declineTapped, cell, [self](int tag) {
            if (self)
                self->declineActionWithSender(tag);
        });
        return cell;
    });
    // Hidden until a reply has been handled, so the screen does not claim an empty day while the
    // first fetch is still out.
    noTaskLabel->hide();
    noTaskImage->hide();
}

void AvailableTasksVC::layoutContent()
{
    // Calling view() on an unloaded controller would load it as a side effect, hence the check
    // comes first.
    if (!isViewLoaded())
        return;
    QWidget *v = view();
    const int top = navigation ? navigation->height() : int(constants::navigationBarHeight());
    if (navigation)
        navigation->setGeometry(0, 0, v->width(), navigation->height());
    outerViewOfTable->setGeometry(0, top, v->width(), std::max(0, v->height() - top));
    // Placed in the outer view's own coordinates, which already begin below the bar, so the offset
    // is not added twice.
    allAvailabaleTasksTable->setGeometry(0, 0, outerViewOfTable->width(), outerViewOfTable->height());
    if (m_loadingView)
        m_loadingView->setGeometry(allAvailabaleTasksTable->geometry());
    const int image = int(constants::scaledToScreenWidth(96));
    // The picture and text hang around the line one third down. In an area 600 high with an image
    // side of 96, the line is at 200, the image spans 104 to 200 and the label starts at 210.
    const int middle = outerViewOfTable->height() / 3;
    noTaskImage->setGeometry((v->width() - image) / 2, middle - image, image, image);
    noTaskLabel->setGeometry(20, middle + 10, v->width() - 40, int(constants::scaledToScreenWidth(110)));
}

// ---- the pool ----

void AvailableTasksVC::reloadTheData()
{
    getFreelancerJobs(false);
}

void AvailableTasksVC::getFreelancerJobs(bool showLoader)
{
    Singleton &session = Singleton::shared();
    const QJsonObject parameters{{QStringLiteral("job_date"), currentDate},
                                 {QStringLiteral("access_token"), session.getAccessToken()}};
    // No request goes out here, so no reply will end the pull-to-refresh; it has to be ended on
    // the spot. The offers already listed stay.
    if (!IJReachability::isConnectedToNetwork()) {
        session.showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        refreshControl->endRefreshing();
        return;
    }
    // A pull to refresh passes false, as the refresh control is already showing progress.
    if (showLoader)
        showLoadingView();
    NetworkingHelper::shared().sendRequest(
        api::getFreelancerJobs, parameters, http::post,
        [this](bool success, const QJsonObject &reply) { handleFreelancerJobsReply(success, reply); },
        Ask(this).forList(m_pool.askAnew()));
}

void AvailableTasksVC::showLoadingView()
{
    // One loading view at a time: a second fetch keeps the one that is up, and the first reply
    // handled takes it down.
    if (!isViewLoaded() || m_loadingView)
        return;
    m_loadingView = kit::Nib::loadFirst<LoadingTaskView>(QStringLiteral("LoadingTaskView"));
    if (!m_loadingView)
        return;
    m_loadingView->setProperty("tag", loadingViewTag);
    m_loadingView->setParent(outerViewOfTable);
    m_loadingView->setGeometry(allAvailabaleTasksTable->geometry());
    // setParent leaves a widget hidden, so it has to be shown explicitly.
    m_loadingView->show();
}

void AvailableTasksVC::hideLoadingView()
{
    if (m_loadingView)
        m_loadingView->deleteLater();
    // deleteLater keeps the object alive until the event loop runs. Clearing the pointer now lets
    // showLoadingView put up a new one in the meantime.
    m_loadingView = nullptr;
}

void AvailableTasksVC::handleFreelancerJobsReply(bool success, const QJsonObject &reply)
{
    hideLoadingView();
    refreshControl->endRefreshing();
    // Both lists are emptied before the reply is examined, so a failed, expired or malformed one
    // ends in an empty table rather than in old offers.
    allAvailableTasksBeforeSorting.clear();
    allAvailableTasksAfterSorting.clear();
    if (isSessionExpired(success, reply)) {
        // Reloads the table from the emptied lists before the logout alert comes up.
        applySorting();
        showSessionExpired(reply);
        return;
    }
    if (success) {
        const QJsonValue entries = reply.value(replyKey::data).toObject().value(QStringLiteral("freelancer_tasks"));
        QList<Offer> offers;
        // It is all or nothing: a single entry that is not an object discards the whole reply,
        // even if nine others were good. An empty array is well formed and simply means no offers.
        bool wellFormed = entries.isArray();
        for (const QJsonValue &value : entries.toArray()) {
            if (!value.isObject()) {
                wellFormed = false;
                break;
            }
            const QJsonObject entry = value.toObject();
            Offer offer;
            // Only the first pickup and the first delivery of an entry are shown.
            for (const char *list : {"pickups", "deliveries"}) {
                // Pickups are read first, so row 0 is the pickup when an entry has both. An entry
                // with two pickups and one delivery gives two rows.
                const QJsonArray tasks = entry.value(QLatin1String(list)).toArray();
                if (!tasks.isEmpty() && tasks.first().isObject())
                    offer << std::make_shared<TasksAssignedToDate>(tasks.first().toObject());
            }
            offers << offer;
        }
        if (wellFormed)
            allAvailableTasksBeforeSorting = offers;
    } else {
        showReplyMessage(reply, ERROR_TYPE::error);
    }
    applySorting();
}

void AvailableTasksVC::applySorting()
{
    // Time wins when both flags are set, and a flag list that is too short reads as false. The
    // unsorted list is left untouched, so running this again after a change to it or to the flags
    // rebuilds the shown order in full.
    const auto &flags = Singleton::shared().sortingTypeValuesAfterApplied;
    if (flags.value(0, false))
        allAvailableTasksAfterSorting = Singleton::sortTasksByTime(allAvailableTasksBeforeSorting);
    else if (flags.value(1, false))
        allAvailableTasksAfterSorting = Singleton::sortTasksByDistance(allAvailableTasksBeforeSorting);
    else
        allAvailableTasksAfterSorting = allAvailableTasksBeforeSorting;
    // The lists may change before the view has loaded; the table then has nothing to reload yet.
    if (allAvailabaleTasksTable)
        allAvailabaleTasksTable->reloadData();
    updateEmptyState();
}

void AvailableTasksVC::updateEmptyState()
{
    if (!noTaskLabel || !noTaskImage)
        return;
    if (!allAvailableTasksAfterSorting.isEmpty()) {
        noTaskImage->hide();
        noTaskLabel->hide();
        return;
    }
    // Texts are set on each showing because they depend on the sort flags and the language.
    setEmptyStateTexts();
    noTaskImage->show();
    noTaskLabel->show();
}

void AvailableTasksVC::setEmptyStateTexts()
{
    Singleton &session = Singleton::shared();
    QString title, second;
    // With a sort applied the wording speaks of no results instead of a clear day, and the second
    // line stays empty.
    if (anySortFlag()) {
        m_emptyImage = QStringLiteral("sadFace");
        title = noResultFoundText();
    } else {
        m_emptyImage = QStringLiteral("sun");
        title = allClearText();
        if (session.getLanguageCode() == QLatin1String("en")) {
            // For the word "Task" the middle of the sentence becomes "task(s)", set between the
            // two translated halves.
            const QString word = fleetTaskWord();
            second = looksLikeYouHaveNoText() + QLatin1Char(' ') + word.toLower() + QStringLiteral("(s)") +
                     QLatin1Char(' ') + forTodayText();
        } else {
            second = noTasksTodayText();
        }
    }
    noTaskImage->setImage(session.imageFromBundle(m_emptyImage));
    noTaskLabel->setTextFormat(Qt::RichText);
    noTaskLabel->setText(QStringLiteral("<div style=\"color:white; letter-spacing:0.4px;\">"
                                        "<span style=\"font-family:'Montserrat'; font-weight:600; font-size:%1px;\">%2</span><br/>"
                                        "<span style=\"font-family:'Montserrat'; font-weight:300; font-size:%3px;\">%4</span></div>")
                             .arg(int(constants::scaledToScreenWidth(32)))
                             .arg(title.toHtmlEscaped())
                             .arg(int(constants::scaledToScreenWidth(16)))
                             .arg(second.toHtmlEscaped()));
    // Keeps the words free of markup next to the rich text, joined by a newline. With a sort
    // applied the second part is empty and the text ends in that newline.
    noTaskLabel->setProperty("plainText", title + QLatin1Char('\n') + second);
}

// ---- cards ----

int AvailableTasksVC::numberOfSections(kit::TableView &)
{
    return int(allAvailableTasksAfterSorting.size());
}

int AvailableTasksVC::numberOfRows(kit::TableView &, int section)
{
    // value gives an empty offer for a section past the end, which counts as no rows.
    return int(allAvailableTasksAfterSorting.value(section).size());
}

// Measures with one card that is kept and refilled for row after row. It goes through the same
// fillCard as the shown card, so a text added there is counted in the height too.
double AvailableTasksVC::heightForRow(kit::TableView &table, const kit::IndexPath &path)
{
    if (!m_sizingCell)
        m_sizingCell = std::make_unique<NewTaskCell>();
    // The width is set before filling, so that the card is measured as wide as the table will show
    // it.
    m_sizingCell->resize(table.width(), m_sizingCell->height());
    fillCard(*m_sizingCell, path, false);
    return m_sizingCell->heightForWidth(table.width());
}

QWidget *AvailableTasksVC::viewForFooter(kit::TableView &, int section)
{
    auto *footer = new QWidget;
    footer->setAttribute(Qt::WA_TranslucentBackground);
    // Must agree with heightForFooter. With three offers, section 2 gets 30 and sections 0 and 1
    // get 0, the nearest whole size to 0.01.
    footer->resize(view()->width(), section + 1 == allAvailableTasksAfterSorting.size() ? 30 : 0);
    return footer;
}

// Only the last offer has the 30-point footer; the rest sit close (0.01 points).
double AvailableTasksVC::heightForFooter(kit::TableView &, int section)
{
    return section + 1 == allAvailableTasksAfterSorting.size() ? 30 : 0.01;
}

QString AvailableTasksVC::distanceText(const TasksAssignedToDate &task, const FleetInfoDetails *fleet,
                                       const std::optional<QGeoCoordinate> &position)
{
    // Other job types have no point chosen for them, so they show no distance.
    if (task.jobType != 0 && task.jobType != 1)
        return {};
    // Missing or unreadable text becomes 0, which the check on the point below relies on.
    const auto number = [](const std::optional<QString> &text) {
        return text ? leadingNumber(*text).value_or(0) : 0.0;
    };
    const bool delivery = task.jobType == 1;
    const QGeoCoordinate point(number(delivery ? task.jobLatitude : task.jobPickupLatitude),
                               number(delivery ? task.jobLongitude : task.jobPickupLongitude));
    // Both coordinates at 0 count as no location, whereas a single 0, such as a place on the
    // equator, is still measured. Without a position of the agent there is nothing to measure
    // from.
    if ((point.latitude() == 0 && point.longitude() == 0) || !position)
        return {};
    const bool inKm = fleet && fleet->distanceIn && *fleet->distanceIn == QLatin1String("KM");
    // distanceTo gives metres. The unit is kilometres only if the fleet details say exactly "KM";
    // absent details or an absent unit mean the other one.
    return NewTaskCell::distanceText(point.distanceTo(*position), inKm);
}

QString AvailableTasksVC::moreJobsText(const TasksAssignedToDate &task)
{
    // The count includes the task on the card: a jobCount of 3 gives "2" and the word for more,
    // and a count of 1 or 0 gives no text.
    const qint64 more = task.jobCount - 1;
    if (more < 1)
        return {};
    const QString kind = task.jobType == 0 ? pickupText() : task.jobType == 1 ? deliveryText() : QString();
    return QString::number(more) + QLatin1Char(' ') + moreText().toLower() + QLatin1Char(' ') + kind.toLower();
}

QWidget *AvailableTasksVC::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<NewTaskCell *>(table.dequeueReusableCell(cardIdentifier, path));
    if (!cell)
        return new QWidget;
    fillCard(*cell, path, true);
    return cell;
}

// The sizing card is filled without its countdown: only the controls' room counts.
void AvailableTasksVC::fillCard(NewTaskCell &cell, const kit::IndexPath &path, bool live)
{
    // Both lookups yield an empty value for a path past the end, and the card is then left as it
    // was.
    const Offer offer = allAvailableTasksAfterSorting.value(path.section);
    const auto task = offer.value(path.row);
    if (!task)
        return;
    // Loaded once for the whole card, so the layout choice and the distance unit come from the
    // same details.
    const auto fleet = Singleton::shared().fleetDetails.load();
    JobModel::titleAndTimeText(*task, true).showIn(cell.firstLine);
    AttributedText second = JobModel::addressText(*task);
    const QString metadata = task->metaData.value_or(QString());
    // Splitting an empty string still yields one empty item, so the tests below ask whether the
    // whole text is empty, not the list.
    const QStringList items = metadata.split(QLatin1Char('|'));
    // This layout has labels of its own for distance, further jobs and metadata; the other one
    // appends the metadata to the address.
    if (fleet && fleet->taskView == 1) {
        cell.distanceFromCurrentLoc->setText(distanceText(*task, fleet.get(), AgentPosition::currentFix()));
        if (task->jobType == 0 || task->jobType == 1)
            cell.moreJobLabel->setText(moreJobsText(*task));
        const bool hasMetadata = !metadata.isEmpty();
        if (hasMetadata)
            JobModel::metadataText(items).showIn(cell.metadataLabel);
        else
            cell.metadataLabel->clear();
        // Set in both directions, because a reused card may come from a task that had metadata
        // when this one has none, or the reverse.
        cell.metadataLabel->setVisible(hasMetadata);
        cell.metaDataBottomLine->setVisible(hasMetadata);
    } else {
        // A reused card could otherwise keep the distance of the task it showed before.
        cell.distanceFromCurrentLoc->clear();
        if (!metadata.isEmpty())
            second.append(JobModel::metadataLinesText(items));
    }
    second.showIn(cell.secondLine);
    // Pool cards keep their dot and connector in either layout, and square corners.
    cell.configureDot(path, allAvailableTasksAfterSorting);
    if (live)
        cell.configureActions(path, allAvailableTasksAfterSorting, true);
    else
        cell.showActionControls(offer.size() > 1 && path.row != offer.size() - 1, true);
    // The section, not the row, identifies the offer, since accepting and declining act on all its
    // tasks together.
    cell.tag = path.section;
}

// ---- accepting and declining ----

void AvailableTasksVC::acceptActionWithTap(int index)
{
    // The offer is copied out now because the list may be sorted or replaced before the reply
    // comes. An index past the end gives an empty offer and nothing is sent.
    const Offer offer = allAvailableTasksAfterSorting.value(index);
    if (offer.isEmpty() || !offer.first() || !offer.first()->jobId)
        return;
    // The first task's id speaks for the whole offer; that is the pickup when there is one.
    acceptTask(offer, *offer.first()->jobId, 7);
}

void AvailableTasksVC::acceptTask(const Offer &offer, qint64 jobId, int status)
{
    // Both stay empty strings unless the battery setting is 3 and a position is at hand. The
    // request carries lat and lng either way.
    QString lat, lng;
    if (kit::UserDefaults::standard().integer(keys::batteryUsage) == 3) {
        if (const auto position = AgentPosition::now()) {
            lat = NetworkingHelper::coordinateText(position->latitude());
            lng = NetworkingHelper::coordinateText(position->longitude());
        }
    }
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("job_id"), jobId},
                                 {QStringLiteral("job_status"), status},
                                 {QStringLiteral("reason"), QString()},
                                 {QStringLiteral("lat"), lat},
                                 {QStringLiteral("lng"), lng},
                                 {QStringLiteral("freelancer_task"), 1}};
    // The pair goes along so that an accepted reply can be written to the store under this job and
    // status.
    NetworkingHelper::shared().sendRequest(api::changeJobStatus, parameters, http::post,
                                           taskActionAnswer(offer, std::pair<qint64, qint64>(jobId, status)),
                                           Ask().showingOverlay());
}

void AvailableTasksVC::declineActionWithSender(int index)
{
    const Offer offer = allAvailableTasksAfterSorting.value(index);
    // Declining also needs the relationship that ties pickup and delivery together; without it no
    // request is made.
    if (offer.isEmpty() || !offer.first() || !offer.first()->jobId || !offer.first()->pickupDeliveryRelationship)
        return;
    declineTask(offer, *offer.first()->jobId, *offer.first()->pickupDeliveryRelationship);
}

void AvailableTasksVC::declineTask(const Offer &offer, qint64 jobId, const QString &relationship)
{
    const QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("job_id"), jobId},
                                 {QStringLiteral("pickup_delivery_relationship"), relationship}};
    // No pair is passed, so a decline writes no taken status.
    NetworkingHelper::shared().sendRequest(api::declineFreelancerJob, parameters, http::post,
                                           taskActionAnswer(offer, std::nullopt), Ask().showingOverlay());
}

// A status the platform took is the store's whatever the screen does; the list is the screen's.
ReplyCompletion AvailableTasksVC::taskActionAnswer(const Offer &offer, std::optional<std::pair<qint64, qint64>> taken)
{
    // The first step holds plain values and needs no screen; the second is given the screen and
    // holds its own copy of the offer.
    return settleThenDraw(
        this,
        [taken](bool success, const QJsonObject &reply) {
            if (taken && ActionAnswer::read(success, reply).accepted())
                keepTakenStatus(taken->first, taken->second);
        },
        [offer](AvailableTasksVC &screen, bool success, const QJsonObject &reply) {
            screen.handleTaskActionReply(success, offer, reply);
        });
}

// The offer tapped leaves the list by identity, wherever a sort has put it; one that has gone
// meanwhile (a push, a refresh) removes nothing.
void AvailableTasksVC::handleTaskActionReply(bool success, const Offer &offer, const QJsonObject &reply)
{
    // Checked before success, so an expired session leads to the logout alert and the offer stays
    // listed.
    if (isSessionExpired(success, reply)) {
        showSessionExpired(reply);
        return;
    }
    if (!success) {
        showReplyMessage(reply, ERROR_TYPE::error);
        return;
    }
    // An offer is a list of shared pointers, so two are equal when they hold the same task
    // objects. A refresh builds new objects, and an offer from before it then matches nothing,
    // even for the same job.
    allAvailableTasksBeforeSorting.removeOne(offer);
    applySorting();
    showReplyMessage(reply, ERROR_TYPE::success);
}

void AvailableTasksVC::removeTaskFromList(const QList<qint64> &jobIds)
{
    // One matching task removes its whole offer. If ids 11 and 12 are the pickup and delivery of
    // one offer, 11 removes it and 12 finds nothing.
    for (qint64 jobId : jobIds) {
        bool found = false;
        for (qsizetype i = 0; i < allAvailableTasksBeforeSorting.size() && !found; ++i) {
            for (const auto &task : allAvailableTasksBeforeSorting[i]) {
                if (task && task->jobId == jobId) {
                    allAvailableTasksBeforeSorting.removeAt(i);
                    // The removal ends the life of the offer being looped over, so both loops have
                    // to stop here before touching it again.
                    found = true;
                    break;
                }
            }
        }
    }
    // A difference in size is the sign that something was removed; when no id matched, the table
    // is not reloaded.
    if (allAvailableTasksAfterSorting.size() != allAvailableTasksBeforeSorting.size())
        applySorting();
}

// ---- other screens ----

void AvailableTasksVC::didSelectCalendarDate(const QString &day)
{
    // The old day's offers go at once, before the reply, so they do not stand under the new date.
    // The empty-state image and label are hidden too, as nothing is known about the new day yet.
    currentDate = day;
    allAvailableTasksBeforeSorting.clear();
    allAvailableTasksAfterSorting.clear();
    if (allAvailabaleTasksTable)
        allAvailabaleTasksTable->reloadData();
    if (noTaskLabel)
        noTaskLabel->hide();
    if (noTaskImage)
        noTaskImage->hide();
    // Rebuilding the bar is what puts the new date in the title. Before the view has loaded this
    // is left to viewDidLoad, which reads the same currentDate.
    if (isViewLoaded())
        setupNavigationBar();
    getFreelancerJobs(true);
}

void AvailableTasksVC::filterAction()
{
    auto *sheet = qobject_cast<FilterViewController *>(
        kit::Storyboard(storyboardName).instantiateViewController(FilterViewController::identifier));
    if (!sheet)
        return;
    // The sheet learns whom it filters for before it is presented.
    sheet->isFromAvailableTask = true;
    sheet->filterForAvailableTask = this;
    sheet->sortingSelected = true;
    present(sheet, false);
}

// The calendar is a later screen, reached by identifier; it reads what it needs from these
// properties and tells the chosen day back through AvailableTaskUpdation.
void AvailableTasksVC::gotoCalendar()
{
    kit::ViewController *calendar = kit::Storyboard(storyboardName).instantiateViewController(calendarIdentifier);
    if (!calendar)
        return;
    calendar->setProperty("screenType", 3);
    calendar->setProperty("isApiHitRequired", false);
    calendar->setProperty("dateForAvailableTasks", currentDate);
    // Wrapped as a plain QObject pointer, so the calendar can take it out without knowing this
    // class.
    calendar->setProperty("availableTaskUpdation", QVariant::fromValue<QObject *>(this));
    present(calendar, false);
}

void AvailableTasksVC::backAction()
{
    // Does nothing outside a navigation stack. The popped controller is released once control
    // returns to the event loop, so this object outlives the call.
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(true);
}

} // namespace drovel
