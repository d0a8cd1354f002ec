/*
 * Shows one task's earning in a two-section table: section 0 holds the task's own row, section 1
 * one row for each entry in formulaFields. For a task of the week, each appearance sends a
 * request; the reply goes through onFleetJobReportResponse to handleJobReportReply, which replaces
 * formulaFields and reloads the table. For a completed task nothing is requested here, and the
 * table draws the formulaFields it was handed. The background view behind the rows carries the
 * loading placeholder first, then the no-data label or nothing. forCompletedTask and taskJob have
 * to be set before the view loads, because viewDidLoad builds the title from them.
 */
#include "earnings/EarningDetailController.h"

#include "earnings/EarningCell.h"
#include "earnings/EarningsAlerts.h"
#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/LoadingTaskView.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

namespace drovel {

EarningDetailController::EarningDetailController(QObject *parent) : kit::ViewController(parent) {}

QWidget *EarningDetailController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    addDarkBackdrop(root);
    earningDetailTable = new kit::TableView(root);
    return root;
}

// The order matters: adjustForDevice changes the insets that layoutContent reads, and the
// navigation bar has to exist before layoutContent can size it.
void EarningDetailController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    setUpTable();
    setUpNavigationBar();
    adjustForDevice();
    layoutContent();
}

void EarningDetailController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    if (!forCompletedTask)
        fetchJobReport();
}

// Places the table below the top safe area and tableTop, and ends it 10 above the view's bottom
// edge. With the default insets of 5, a view 400 wide gives a table 390 wide. Both sizes are held
// at 0 or more, so a view smaller than its insets never yields a negative size.
void EarningDetailController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!earningDetailTable)
        return;
    const QRect bounds = view()->rect();
    const int top = int(constants::safeAreaTopInset() + tableTop);
    earningDetailTable->setGeometry(int(tableLeading), top, std::max(0, bounds.width() - int(tableLeading + tableTrailing)),
                                    std::max(0, bounds.height() - top - 10));
    if (navigation)
        navigation->setGeometry(0, 0, bounds.width(), int(constants::navigationBarHeight()));
}

// Adds to the insets rather than setting them: on a pad tableTop goes from 80 to 130 and the side
// insets from 5 to 55. A second call would widen them again, so it belongs in one-time setup.
void EarningDetailController::adjustForDevice()
{
    if (!kit::Device::isPad())
        return;
    tableTop += increasedConraintForIpad;
    tableLeading += increasedConraintForIpad;
    tableTrailing += increasedConraintForIpad;
}

void EarningDetailController::setUpTable()
{
    earningDetailTable->setDataSource(this);
    earningDetailTable->setDelegate(this);
    // These identifiers have to match the ones configureCell dequeues with.
    earningDetailTable->registerCell(QStringLiteral("EarningCell"), [] { return new EarningCell; });
    earningDetailTable->registerCell(QStringLiteral("EarningDetailCell"), [] { return new EarningDetailCell; });
    earningDetailTable->automaticRowHeights = true;
    earningDetailTable->rowHeight = 44;
    kit::View::setCornerRadius(earningDetailTable, 15);
    kit::View::setBackgroundColor(earningDetailTable, Qt::white);
    earningDetailTable->setTableFooterView(nullptr);
}

QString EarningDetailController::titleText() const
{
    if (!forCompletedTask)
        return taskJob ? QString::number(taskJob->job_id) : QString();
    const QString word = localFleetTaskWord();
    return word + QStringLiteral(" ") + completedText();
}

void EarningDetailController::setUpNavigationBar()
{
    navigation = addTitledNavigationBar(view(), this, titleText(),
                                        kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)),
                                        int(constants::navigationBarHeight()));
}

// Leaves the way the screen was opened: the completed-task form is dismissed, the task form is
// popped from its navigation stack.
void EarningDetailController::backAction()
{
    if (forCompletedTask) {
        dismissItself(true);
        return;
    }
    if (kit::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void EarningDetailController::fetchJobReport()
{
    // Returning here leaves the lines and background as they were, since no reply will come to
    // clear a loading placeholder.
    if (!IJReachability::isConnectedToNetwork()) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    // The task's row stays in view above the placeholder.
    auto *placeholder = new QWidget;
    kit::View::setBackgroundColor(placeholder, Qt::white);
    const QRect row = earningDetailTable->rectFor({0, 0});
    if (auto *loading = kit::Nib::loadFirst<LoadingTaskView>(QStringLiteral("LoadingTaskView"))) {
        loading->setParent(placeholder);
        // The loading view starts 70 below the task's row, so a row 44 high puts it at 114. The
        // table's width stands in when the row has none yet.
        loading->setGeometry(0, row.height() + 70, row.width() > 0 ? row.width() : earningDetailTable->width(),
                             earningDetailTable->height());
    }
    earningDetailTable->setBackgroundView(placeholder);
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    if (taskJob)
        parameters.insert(QStringLiteral("job_id"), taskJob->job_id);
    NetworkingHelper::shared().sendRequest(
        api::fetchFleetJobReport, parameters, QStringLiteral("POST"),
        [this](bool success, const QJsonObject &reply) { onFleetJobReportResponse(success, reply); }, this);
}

void EarningDetailController::onFleetJobReportResponse(bool success, const QJsonObject &reply)
{
    handleJobReportReply(success, reply);
}

// Checks run from the outside in: a failed request, then an expired session, then an accepted
// answer. Any other answer changes no lines and shows no message.
void EarningDetailController::handleJobReportReply(bool success, const QJsonObject &reply)
{
    const QString message = json::stringFromAny(reply.value(replyKey::message));
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!success) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
    } else if (answer.sessionExpired()) {
        showSessionExpiredAlert(message);
    } else if (answer.accepted()) {
        const QJsonValue data = reply.value(replyKey::data);
        // When data is not an object, the lines from the previous reply stay in place.
        if (data.isObject()) {
            // Each appearance asks again: the reply's lines replace those shown, never pile up.
            formulaFields = FORMULA_FIELDS::listFromJson(data.toObject().value(QStringLiteral("formula_fields")));
            earningDetailTable->reloadData();
        }
    }
    // Runs on every outcome, failures included, because this is what takes the loading placeholder
    // away.
    updateEmptyState();
}

void EarningDetailController::updateEmptyState()
{
    if (!formulaFields.isEmpty())
        earningDetailTable->setBackgroundView(nullptr);
    else
        earningDetailTable->setBackgroundView(makeNoDataView(earningDetailTable->rect()));
}

QWidget *EarningDetailController::makeNoDataView(const QRect &frame)
{
    auto *holder = new QWidget;
    holder->resize(frame.size());
    QLabel *label = makeNoDataLabel(holder);
    // Sits one navigation bar height above the middle: a frame 600 high with a bar of 64 puts the
    // label's top at 236.
    label->setGeometry(0, int(frame.height() / 2 - constants::navigationBarHeight()), frame.width(), 60);
    return holder;
}

void EarningDetailController::showSessionExpiredAlert(const QString &message)
{
    presentSignOutAlert(this, message);
}

// Section 0 is empty for a completed task or when no task is set, which leaves just the formula
// lines.
int EarningDetailController::numberOfRows(kit::TableView &, int section)
{
    if (section == 0)
        return !forCompletedTask && taskJob ? 1 : 0;
    return int(formulaFields.size());
}

// Always hands the table a widget: a blank one if the dequeued cell has another type, or the cell
// unfilled if there is nothing to show in it.
QWidget *EarningDetailController::configureCell(kit::TableView &table, const kit::IndexPath &path)
{
    if (path.section == 0) {
        auto *cell = qobject_cast<EarningCell *>(table.dequeueReusableCell(QStringLiteral("EarningCell"), path));
        if (!cell || !taskJob)
            return cell ? static_cast<QWidget *>(cell) : new QWidget;
        // The row stands alone here and opens nothing, so its connecting marks and arrow are
        // hidden.
        cell->dot->hide();
        cell->topLine->hide();
        cell->bottomLine->hide();
        cell->rightArrow->hide();
        cell->firstLine->setText(taskJob->date);
        cell->amountLabel->setText(taskJob->total);
        model.taskEarningText(*taskJob).showIn(cell->secondLine);
        cell->setLeadingConstraint(20);
        cell->setSeparatorInset(table.width());
        return cell;
    }
    auto *cell = qobject_cast<EarningDetailCell *>(table.dequeueReusableCell(QStringLiteral("EarningDetailCell"), path));
    // Entries are pointers that may be null, so both the index and the entry are checked before
    // use.
    if (!cell || path.row >= formulaFields.size() || !formulaFields[path.row])
        return cell ? static_cast<QWidget *>(cell) : new QWidget;
    model.formulaFieldText(*formulaFields[path.row]).showIn(cell->detailLabel);
    cell->detailLabel->setWordWrap(true);
    return cell;
}

// Has to agree with viewForHeader, which makes a view for section 1 alone.
double EarningDetailController::heightForHeader(kit::TableView &, int section)
{
    return section == 1 ? sectionHeaderHeight : 0;
}

QWidget *EarningDetailController::viewForHeader(kit::TableView &, int section)
{
    return section == 1 ? makeSectionHeader(section) : nullptr;
}

QWidget *EarningDetailController::makeSectionHeader(int)
{
    const int width = int(constants::screenWidth() - 10);
    auto *header = new QWidget;
    header->resize(width, int(sectionHeaderHeight));
    kit::View::setBackgroundColor(header, QColor(250, 250, 250));
    auto *label = new QLabel(header);
    label->setObjectName(QStringLiteral("sectionTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(15, 0, int(constants::screenWidth() - 25), int(sectionHeaderHeight));
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    kit::View::setTextColor(label, QColor(0, 0, 0, 128));
    // forEarningDetails picks the first word, earnings or pricing; the second word is shared.
    label->setText((forEarningDetails ? earningsCapsText() : pricingCapText()) + QStringLiteral(" ") + detailsText());
    addCharacterSpacing(label, 1.8);
    // Hairlines along the top and bottom edges: at a height of 36 they lie at 0 and 35.
    for (const int y : {0, int(sectionHeaderHeight - 1)}) {
        auto *line = new QWidget(header);
        line->setGeometry(0, y, width, 1);
        kit::View::setBackgroundColor(line, QColor(204, 204, 204));
    }
    return header;
}

// Both sections get this white strip; its height of 10 matches heightForFooter.
QWidget *EarningDetailController::viewForFooter(kit::TableView &, int)
{
    auto *footer = new QWidget;
    footer->resize(int(constants::screenWidth() - 10), 10);
    kit::View::setBackgroundColor(footer, Qt::white);
    return footer;
}

} // namespace drovel
