/*
 * Draws the sheet under the ride map: a table whose rows come from the taxi model and the selected
 * task, with a button above it that opens and closes the sheet. The model has to be set before
 * setUpTable, which prepares the rows, registers the cells and loads the table. Cells are shared
 * between kinds of row and used again, so each row method first strips the old button actions and
 * then sets the parts it depends on. Taps are passed to the delegate; a video call first asks for
 * a session and reaches the delegate once there is one. Unread chat counts arrive from the chat
 * kit and go through a stored function to the badge of the cell linked last.
 */
#include "taxi/TaxiDetailView.h"

#include "taxi/TaxiModel.h"
#include "taxi/TaxiViewDelegate.h"

#include "model/TaskDataModel.h"
#include "widgets/DetailHeaderView.h"
#include "widgets/JobDetailCell.h"
#include "widgets/JobListRow.h"
#include "widgets/UserDetailCell.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/CopyableLabel.h"
#include "notify/OutgoingVideoCall.h"

#include "kit/chat/ChatKit.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace drovel {

namespace {
const QColor callButtonColor(15, 189, 52);
const QColor directionButtonColor(70, 149, 246);
// Marks a destination still to be entered: pin, text and line all take this colour in
// destinationRow.
const QColor destinationRed(Qt::red);


QFont detailFont(const QString &face)
{
    return kit::Fonts::font(face, constants::scaledToScreenWidth(16));
}

// Gives null when the table has no such cell or it is of another type. The row methods answer that
// with a blank widget, so the table still gets a row.
template <typename Cell>
Cell *dequeue(kit::TableView &table, const QString &identifier, const kit::IndexPath &path)
{
    return qobject_cast<Cell *>(table.dequeueReusableCell(identifier, path));
}

void roundButton(CellButton *button, const QColor &fill)
{
    button->setRoundFill(fill);
    // Half the height as radius gives fully rounded ends: a button 40 high gets 20. The height is
    // read now, so a later resize needs another call.
    kit::View::setCornerRadius(button, button->height() / 2.0);
}

// Must run before a row connects its buttons. A reused cell keeps its earlier connections, so one
// tap would run a handler twice, or run the wrong one: the video button starts a call in the user
// row but opens directions in the location row.
void resetButtons(UserDetailCell *cell)
{
    cell->actionButton->removeActions();
    cell->messageButton->removeActions();
    cell->videoCallButton->removeActions();
}
} // namespace

TaxiDetailView::TaxiDetailView(QWidget *parent)
    : QWidget(parent), detailsTable(new kit::TableView(this)), slideButton(new QPushButton(this))
{
    kit::View::setBackgroundColor(this, Qt::white);
    slideButton->setFlat(true);
    kit::View::setTemplateImage(slideButton, Singleton::shared().imageFromBundle(QStringLiteral("downArrow")), Qt::gray);
    connect(slideButton, &QPushButton::clicked, this, &TaxiDetailView::slideAction);
}

TaxiDetailView::~TaxiDetailView()
{
    // The sheet registered itself with the chat kit in setUpTable; leaving it there would let the
    // kit call a destroyed object.
    kit::ChatKit::shared().unregisterDelegate(this);
}

void TaxiDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres a button of 44 by 24 at the top: a sheet 400 wide puts it at 178. The table starts
    // right under it at 24, and a sheet lower than that gives the table height 0, not a negative
    // one.
    slideButton->setGeometry((width() - 44) / 2, 0, 44, 24);
    detailsTable->setGeometry(0, 24, width(), std::max(0, height() - 24));
}

// The rows are prepared and the cells registered before the reload, since loading asks for both.
// Without a model the table loads empty.
void TaxiDetailView::setUpTable()
{
    if (model)
        model->prepareRows();
    detailsTable->setDataSource(this);
    detailsTable->setDelegate(this);
    detailsTable->registerCell(QStringLiteral("JobDetailCell"), [] { return new JobDetailCell; });
    detailsTable->registerCell(QStringLiteral("UserDetailCell"), [] { return new UserDetailCell; });
    registerJobListCellRow(*detailsTable);
    detailsTable->automaticRowHeights = true;
    kit::ChatKit::shared().registerDelegate(this);
    detailsTable->reloadData();
}

// ---- Table ----

int TaxiDetailView::numberOfSections(kit::TableView &)
{
    return model ? int(model->sections.size()) : 0;
}

int TaxiDetailView::numberOfRows(kit::TableView &, int)
{
    // Every section reports the same number of rows. cellForRow fills them for the job details
    // section and returns blank widgets for the others.
    return model ? int(model->detailRows.size()) : 0;
}

double TaxiDetailView::heightForHeader(kit::TableView &, int section)
{
    const bool job = model && section < model->sections.size() && model->sections[section] == DETAIL_SECTION::jobDetails;
    // The job details section gets a header of almost no height, so its rows begin at the top; the
    // other sections get the full one.
    return job ? 0.01 : headerHeight;
}

double TaxiDetailView::heightForFooter(kit::TableView &, int)
{
    return footerHeight;
}

QWidget *TaxiDetailView::viewForHeader(kit::TableView &, int)
{
    DetailHeaderView *header = DetailHeaderView::instanceFromNib();
    if (!header)
        return nullptr;
    kit::View::setBackgroundColor(header, QColor(250, 250, 250));
    kit::View::setTranslation(header->addButton, {0, 0});
    header->addButton->setEnabled(true);
    return header;
}

QWidget *TaxiDetailView::viewForFooter(kit::TableView &table, int)
{
    auto *footer = new QWidget;
    footer->resize(table.width(), int(footerHeight));
    kit::View::setBackgroundColor(footer, Qt::white);
    return footer;
}

QWidget *TaxiDetailView::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // The model's lists may have changed since the table counted its rows, so the path is checked
    // against them before either is indexed. A path out of range gets a blank widget.
    if (!model || !task || path.section >= model->sections.size()
        || model->sections[path.section] != DETAIL_SECTION::jobDetails || path.row >= model->detailRows.size())
        return new QWidget;
    switch (model->detailRows[path.row]) {
    case DETAIL_ROWS::job:
        return jobRow(table, path, *task);
    case DETAIL_ROWS::user:
        return userRow(table, path, *task);
    case DETAIL_ROWS::location:
        return locationRow(table, path, *task);
    case DETAIL_ROWS::destinationLocation:
        return destinationRow(table, path);
    default:
        return new QWidget;
    }
}

QWidget *TaxiDetailView::jobRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task)
{
    // The list's own cell is preferred when asked for; if it yields nothing, the plain detail cell
    // below takes its place.
    if (showListCell)
        if (QWidget *row = jobListCellRow(table, path, task))
            return row;
    auto *cell = dequeue<JobDetailCell>(table, QStringLiteral("JobDetailCell"), path);
    if (!cell)
        return new QWidget;
    cell->detailLabel->setText(TaxiModel::jobTimeText(task));
    // A task without a status is passed as -1, since the call needs a number.
    const StyledText status = Singleton::attributedStatusTitle(
        task.jobStatus.value_or(-1), task.acceptOptionalField ? task.acceptOptionalField->value : std::nullopt);
    cell->jobStatus->setText(status.text);
    // The colour is written with its alpha part, so a translucent status colour stays translucent
    // in the style sheet.
    cell->jobStatus->setStyleSheet(
        QStringLiteral("color: %1;").arg(status.format.foreground().color().name(QColor::HexArgb)));
    cell->jobStatus->show();
    cell->setIcon(QStringLiteral("time_detail"));
    return cell;
}

QWidget *TaxiDetailView::userRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task)
{
    auto *cell = dequeue<UserDetailCell>(table, QStringLiteral("UserDetailCell"), path);
    if (!cell)
        return new QWidget;
    Singleton &session = Singleton::shared();
    resetButtons(cell);
    cell->dot->hide();
    cell->topPattern->hide();
    cell->bottomPattern->hide();
    cell->setIcon(QStringLiteral("user"));
    cell->icon->show();
    cell->detailLabel->setFont(detailFont(QStringLiteral("Montserrat-SemiBold")));
    kit::View::setTextColor(cell->detailLabel, Qt::black);
    kit::View::setBackgroundColor(cell->line, colors::lineColor());
    // Packs the path into one number for callAction: section 1, row 2 becomes 12. Tags stay
    // distinct as long as a section has no more than ten rows.
    cell->actionButton->tag = path.section * 10 + path.row;
    const QString name = task.jobType == 0 ? task.jobPickupName.value_or(QString()) : task.customerUsername.value_or(QString());
    cell->detailLabel->setText(name.isEmpty() ? noRecipientText() : name);
    cell->unreadCount->hide();

    const bool chat = session.isCustomerChatEnabled();
    // Without a phone number there is no call button, and messages depend on chat alone. With a
    // number the call button shows, and messages are offered when chat is on or the number is not
    // masked; so masking without chat leaves calling only.
    if (task.customerPhone.value_or(QString()).isEmpty()) {
        cell->actionButton->hide();
        cell->messageButton->setVisible(chat);
        if (chat)
            linkUnreadBadge(cell);
    } else {
        const bool masking = task.maskingOptionalField && task.maskingOptionalField->value == 1;
        const bool message = chat || !masking;
        cell->messageButton->setVisible(message);
        if (message)
            linkUnreadBadge(cell);
        cell->actionButton->show();
        roundButton(cell->actionButton, callButtonColor);
        cell->actionButton->setNormalImage(QStringLiteral("call_detail"));
        // The tag is read at the moment of the tap, not when connecting, and the button is held
        // weakly in case the cell has gone by then.
        connect(cell->actionButton, &QAbstractButton::clicked, this,
                [this, button = QPointer<CellButton>(cell->actionButton)] {
                    if (button)
                        callAction(button->tag);
                });
        cell->trainlingConstraint = UserDetailCell::trailingConstraintWithBothButtons;
    }
    const bool video = session.isVideoCallEnabled() && task.createdBy == 4;
    cell->videoCallButton->setVisible(video);
    cell->trailingVideoConstraints =
        video ? UserDetailCell::trailingConstraintWithVideoButton : UserDetailCell::trailingConstraintWithoutVideoButton;
    roundButton(cell->messageButton, callButtonColor);
    cell->messageButton->setNormalImage(QStringLiteral("message"));
    cell->messageButton->setTint(Qt::white);
    connect(cell->messageButton, &QAbstractButton::clicked, this, &TaxiDetailView::showMessageController);
    roundButton(cell->videoCallButton, callButtonColor);
    cell->videoCallButton->setNormalImage(QStringLiteral("iconvideo"));
    connect(cell->videoCallButton, &QAbstractButton::clicked, this, &TaxiDetailView::showVideoController);
    // Has to come after the visibility choices above, because it overrides them: a finished ride
    // offers no contact at all.
    if (TaskDataModel::isFinishedStatus(task.jobStatus)) {
        cell->actionButton->hide();
        cell->messageButton->hide();
        cell->videoCallButton->hide();
    }
    return cell;
}

// Both the session's and the sheet's handler now update this cell's badge, held weakly: a count
// that arrives after the cell went changes nothing.
void TaxiDetailView::linkUnreadBadge(UserDetailCell *cell)
{
    const bool shownBefore = !cell->unreadCount->text().isEmpty() || cell->unreadCount->text().isNull();
    cell->unreadCount->hide();
    if (shownBefore)
        cell->unreadCount->show();
    const std::function<void(int)> update = [cell = QPointer<UserDetailCell>(cell)](int count) {
        if (!cell)
            return;
        // A count of 0 hides the badge and empties its text; a count of 3 shows "3".
        if (count < 1) {
            cell->unreadCount->hide();
            cell->unreadCount->setText(QStringLiteral(""));
        } else {
            cell->unreadCount->setText(QString::number(count));
            cell->unreadCount->show();
        }
    };
    // Replaces the function of the cell linked before, so counts go to the latest cell and no
    // longer to an older one.
    Singleton::shared().countOfUnreadP2PChats = update;
    getPeerToPeerChatUnreadCount = update;
}

QWidget *TaxiDetailView::locationRow(kit::TableView &table, const kit::IndexPath &path, const TasksAssignedToDate &task)
{
    auto *cell = dequeue<UserDetailCell>(table, QStringLiteral("UserDetailCell"), path);
    if (!cell)
        return new QWidget;
    resetButtons(cell);
    kit::View::setBackgroundColor(cell->line, colors::lineColor());
    cell->setIcon(QStringLiteral("blackPin"));
    cell->detailLabel->setFont(detailFont(QStringLiteral("Montserrat-Light")));
    kit::View::setTextColor(cell->detailLabel, Qt::black);
    cell->trainlingConstraint = UserDetailCell::trailingConstraintWithSingleButton;
    cell->actionButton->hide();
    cell->messageButton->hide();
    cell->unreadCount->hide();
    // The video button serves as the directions button in this row, so its image, colour and
    // action are all set anew here.
    cell->videoCallButton->show();
    cell->videoCallButton->setRoundFill(directionButtonColor);
    kit::View::setCornerRadius(cell->videoCallButton, cell->actionButton->height() / 2.0);
    cell->videoCallButton->setTint(Qt::white);
    cell->videoCallButton->setNormalImage(QStringLiteral("getDirectionsSmall"));
    connect(cell->videoCallButton, &QAbstractButton::clicked, this, &TaxiDetailView::tappedOnMapNavigation);
    const QString address = TaxiModel::rideAddress(task);
    // A ride without an address shows a dash, so the row does not look blank.
    cell->detailLabel->setText(address.isEmpty() ? QStringLiteral(" - ") : address);
    cell->dot->hide();
    cell->topPattern->hide();
    cell->bottomPattern->hide();
    cell->icon->show();
    // Placed last, so it overrides the show above: a finished ride needs no directions.
    if (TaskDataModel::isFinishedStatus(task.jobStatus))
        cell->videoCallButton->hide();
    return cell;
}

// Its buttons stay hidden and get no actions; a tap on the row itself is handled by didSelectRow,
// which opens the address screen.
QWidget *TaxiDetailView::destinationRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = dequeue<UserDetailCell>(table, QStringLiteral("UserDetailCell"), path);
    if (!cell)
        return new QWidget;
    resetButtons(cell);
    cell->actionButton->hide();
    cell->videoCallButton->hide();
    cell->messageButton->hide();
    cell->unreadCount->hide();
    cell->trainlingConstraint = UserDetailCell::trailingConstraintWithSingleButton;
    cell->detailLabel->setFont(detailFont(QStringLiteral("Montserrat-Light")));
    // A missing address and an empty one are treated alike: both show the prompt in red. The model
    // is known to exist, as cellForRow has checked it.
    const QString address = model->destinationAddress.value_or(QString());
    const QColor colour = address.isEmpty() ? destinationRed : QColor(Qt::black);
    // The tinted pin is put on the icon directly and not through setIcon, so the name is recorded
    // by hand to match the picture.
    cell->iconName = QStringLiteral("blackPin");
    cell->icon->setPixmap(QPixmap::fromImage(
        kit::View::tinted(Singleton::shared().imageFromBundle(QStringLiteral("blackPin")), colour)));
    cell->detailLabel->setText(address.isEmpty() ? enterDestinationText() : address);
    kit::View::setTextColor(cell->detailLabel, colour);
    kit::View::setBackgroundColor(cell->line, address.isEmpty() ? destinationRed : colors::lineColor());
    cell->dot->hide();
    cell->bottomPattern->hide();
    // Shown in this row while the user and location rows hide it; since they share the same cells,
    // each of them has to set it one way or the other.
    cell->topPattern->show();
    cell->icon->show();
    return cell;
}

void TaxiDetailView::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    if (!model || path.section >= model->sections.size() || path.row >= model->detailRows.size())
        return;
    // Rows other than the destination ignore taps, as does the destination row when no delegate is
    // set.
    if (model->sections[path.section] == DETAIL_SECTION::jobDetails
        && model->detailRows[path.row] == DETAIL_ROWS::destinationLocation && delegate)
        delegate->gotoAddressController();
}

// ---- Actions ----

void TaxiDetailView::slideAction()
{
    if (delegate)
        delegate->toggleDetailView();
}

void TaxiDetailView::tappedOnMapNavigation()
{
    if (delegate)
        delegate->directionAction();
}

void TaxiDetailView::callAction(int tag)
{
    // The tag is the one userRow packed from section and row; it is passed on unchanged.
    if (delegate)
        delegate->callCustomer(tag);
}

void TaxiDetailView::showMessageController()
{
    if (delegate)
        delegate->messageCustomer();
}

void TaxiDetailView::showVideoController()
{
    // Starts no call yet. The call waits for the reply, which onOpentokSessionResponse turns into
    // a session.
    askOutgoingVideoSession(this, [this](bool succeeded, const QJsonObject &reply) { onOpentokSessionResponse(succeeded, reply); });
}

void TaxiDetailView::onOpentokSessionResponse(bool succeeded, const QJsonObject &reply)
{
    const OpenTokModelPtr session = outgoingVideoSession(succeeded, reply);
    if (!session)
        return;
    // Stored here and in the model before the delegate is told, so that both already hold the
    // session when startVideoCall runs.
    openTokModel = session;
    if (model)
        model->openTokModel = session;
    if (delegate)
        delegate->startVideoCall();
}

void TaxiDetailView::peerChatUnreadCountChanged(const QString &, int count)
{
    // A count of -1 leaves the badge as it is. Until a cell has been linked by linkUnreadBadge
    // there is no function to call, and the count is dropped.
    if (count != -1 && getPeerToPeerChatUnreadCount)
        getPeerToPeerChatUnreadCount(count);
}

} // namespace drovel
