/*
 * Builds the cells of a task's detail table. A request enters through cellForRow, which checks the
 * section and the selected task, then hands the row to a builder chosen by section type. The
 * builder dequeues a reusable cell by an identifier set up in registerCells, fills it, and adjusts
 * it to the task's state: finished, open for editing, or locked by the status rule. Two task
 * references are in play: finished checks read the session's selected task, while the status rule
 * and most custom-field lookups read currentTask. Because cells are reused, later steps
 * deliberately overwrite earlier ones, so the order inside a builder matters.
 */
#include "attachments/AudioTableViewCell.h"
#include "attachments/BarcodeList.h"
#include "attachments/ImageTableCell.h"
#include "attachments/ImageTableDelegate.h"
#include "attachments/SaveAudioDelegate.h"
#include "attachments/SavedAudioTableViewCell.h"
#include "detail/DetailModel.h"
#include "detail/DetailModelSupport.h"
#include "detail/JobDescriptionCell.h"
#include "detail/JobDescriptionDelegate.h"
#include "widgets/JobDetailCell.h"
#include "widgets/CopyableLabel.h"
#include "widgets/UserDetailCell.h"
#include "fields/ChecklistCell.h"
#include "fields/CustomFieldDelegate.h"
#include "fields/CustomFieldsCell.h"
#include "fields/NotesCell.h"
#include "fields/NotesDelegate.h"
#include "widgets/JobListRow.h"
#include "state/FieldEditing.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/CustomFieldTypes.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/core/Reachability.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include "fields/FieldTextView.h"

namespace drovel {

using namespace detailSupport;

namespace {
const QColor contactGreen(15, 189, 52);
const QColor navigationBlue(70, 149, 246);
// Black at alpha 128, about half opacity, which reads as grey on a light background.
const QColor lockedGrey(0, 0, 0, 128);
const QColor linkBlue(70, 149, 246);

template <typename Cell>
Cell *dequeue(kit::TableView &table, const QString &identifier, const kit::IndexPath &path)
{
    // The cast gives null when the table hands back nothing or a widget of another class, so
    // callers test the result before touching it.
    return qobject_cast<Cell *>(table.dequeueReusableCell(identifier, path));
}

QWidget *emptyCell()
{
    // Stands in wherever there is nothing to draw, so that cellForRow returns a widget and not
    // null. It is created without a parent, so ownership goes to the receiver.
    return new QWidget;
}

bool reachable()
{
    return kit::Reachability::shared().isReachable();
}

QFont bodyFont(const QString &face)
{
    return kit::Fonts::font(face, constants::scaledToScreenWidth(16));
}

// The unread-chat badge of a contact row; a negative count is "unknown" for the second form.
std::function<void(int)> badgeUpdater(UserDetailCell *cell, bool ignoreUnknown)
{
    // The returned function is stored in the session and in the model and can outlive the cell.
    // The QPointer turns null when the cell is destroyed, which makes a late count harmless. A
    // hidden message button also means there is no badge to update.
    return [cell = QPointer<UserDetailCell>(cell), ignoreUnknown](int count) {
        if (!cell || cell->messageButton->isHidden())
            return;
        // With ignoreUnknown a count of -1 leaves the badge as it was. Without it, -1 falls
        // through to the test below and clears the badge just as 0 does.
        if (ignoreUnknown && count < 0)
            return;
        // The text is cleared along with hiding because userRowCell looks at it when it redraws
        // the row: leftover text there brings the badge back.
        if (count < 1) {
            cell->unreadCount->hide();
            cell->unreadCount->setText(QString());
        } else {
            cell->unreadCount->setText(QString::number(count));
            cell->unreadCount->show();
        }
    };
}

// Used while the status rule holds but the field is not the agent's to fill (appSide other than
// "1"). The caller has to deal with the placeholder and the dash for an empty value.
void lockedLook(CustomFieldsCell &cell)
{
    cell.actionButton->show();
    cell.actionButton->setEnabled(false);
    cell.actionButton->setSelected(false);
    cell.actionButton->setNormalImage(QStringLiteral("customLock"));
    cell.setValueColor(lockedGrey);
    // setIcon takes name and tint together, so passing the cell's current name changes the tint
    // alone. The icon must therefore be set before this runs.
    cell.setIcon(cell.iconName(), lockedGrey);
    cell.setEditable(false);
    cell.setTakesTouches(false);
}

void editableLook(CustomFieldsCell &cell)
{
    cell.actionButton->show();
    cell.actionButton->setEnabled(true);
    // Selected makes the button use its selected image, which valueCell has set to "edit". The
    // dropdown types undo this afterwards to show their arrow.
    cell.actionButton->setSelected(true);
    cell.setEditable(true);
    cell.setValueColor(Qt::black);
    cell.setIcon(cell.iconName(), Qt::black);
    cell.setTakesTouches(true);
}

// Leaves editing and touch handling alone, so a caller that cares about them sets them after this
// call, as valueCell does.
void finishedLook(CustomFieldsCell &cell)
{
    cell.actionButton->hide();
    cell.actionButton->setEnabled(false);
    cell.placeholderLabel->hide();
    cell.setValueColor(Qt::black);
    cell.setIcon(cell.iconName(), Qt::black);
}

void showValueOrDash(CustomFieldsCell &cell, const QString &value)
{
    // A non-empty value needs nothing here, because the caller has already put its text in the
    // view.
    if (value.isEmpty())
        cell.detailView->setPlainText(QStringLiteral("-"));
}

// The status rule keeps the field shut for now: locked, showing what the agent may fill later or the
// platform's value. A value cell tints its icon by its type afterwards; a date cell greys it here.
void ruleLockedLook(CustomFieldsCell &cell, const CustomFields &field, const QString &value, bool greyIcon)
{
    cell.actionButton->show();
    cell.actionButton->setEnabled(false);
    cell.actionButton->setSelected(false);
    cell.actionButton->setNormalImage(QStringLiteral("customLock"));
    cell.setValueColor(lockedGrey);
    // dateCell asks for the grey icon here since it sets no icon afterwards. valueCell passes
    // false and names the icon again in its type branches.
    if (greyIcon)
        cell.setIcon(cell.iconName(), lockedGrey);
    cell.setTakesTouches(false);
    // For an empty value, appSide "1" shows the prompt text, while any other side shows "-" with
    // the prompt hidden.
    if (field.appSide == QLatin1String("1")) {
        cell.placeholderLabel->setVisible(value.isEmpty());
    } else {
        cell.placeholderLabel->hide();
        showValueOrDash(cell, value);
    }
}

// Several parts mean no choice yet: shown empty, the field itself left as it is.
void noChoiceYet(CustomFieldsCell &cell)
{
    cell.detailView->clear();
    cell.placeholderLabel->setText(selectText());
    cell.placeholderLabel->show();
}

// A conditional dropdown opens from its row, never from its button.
void conditionalDropdownLook(CustomFieldsCell &cell, bool multiple)
{
    cell.actionButton->setSelected(false);
    // Mouse events pass through the button to the widget beneath it, which is how a tap on the
    // arrow reaches the row. The attribute survives reuse of the cell, so valueCell switches it
    // off again for the editable text types.
    cell.actionButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    cell.actionButton->setNormalImage(QStringLiteral("down_arrow"));
    if (multiple)
        noChoiceYet(cell);
    else
        cell.placeholderLabel->hide();
}

// The field a custom-field cell draws, noting its section; none once the task no longer has it.
const CustomFields *drawnField(DetailModel &model, const kit::IndexPath &path, int fieldIndex)
{
    const TaskPtr &task = model.currentTask;
    // The index comes from the table and can be out of step with the task, so a negative or too
    // large one yields null and the callers stop filling the cell.
    if (!task || !task->customFieldArray || fieldIndex < 0 || fieldIndex >= task->customFieldArray->size())
        return nullptr;
    model.currentSection = path.section;
    // The pointer is borrowed from the task's array. It is good only while the task keeps that
    // entry, so it should not be stored beyond the building of the cell.
    return task->customFieldArray->at(fieldIndex).get();
}

template <typename Interface>
Interface *hostAs(QWidget *host)
{
    // The delegate interfaces are reached by a dynamic_cast from the host widget. A host that is
    // null or does not implement the interface leaves the cell with a null delegate.
    return dynamic_cast<Interface *>(host);
}
} // namespace

// Ties each reuse identifier to a factory. The identifier must match the string a builder passes
// to dequeue, and the created class must match the type it casts to; otherwise the cast gives null
// and the row comes out blank.
void DetailModel::registerCells(kit::TableView &table)
{
    table.registerCell(QStringLiteral("UserDetailCell"), [] { return new UserDetailCell; });
    table.registerCell(QStringLiteral("JobDetailCell"), [] { return new JobDetailCell; });
    table.registerCell(QStringLiteral("JobDescriptionCell"), [] { return new JobDescriptionCell; });
    table.registerCell(QStringLiteral("NotesCell"), [] { return new NotesCell; });
    table.registerCell(QStringLiteral("ImageTableCell"), [] { return new ImageTableCell; });
    table.registerCell(QStringLiteral("CustomFieldsCell"), [] { return new CustomFieldsCell; });
    table.registerCell(QStringLiteral("ChecklistCell"), [] { return new ChecklistCell; });
    table.registerCell(QStringLiteral("BarcodeList"), [] { return new BarcodeList; });
    table.registerCell(QStringLiteral("AudioTableViewCell"), [] { return new AudioTableViewCell; });
    table.registerCell(QStringLiteral("SavedAudioTableViewCell"), [] { return new SavedAudioTableViewCell; });
    registerJobListCellRow(table);
}

// Without a current task the rule counts as not holding, so rows fall back to their locked look.
// Field rows pass their own before_start flag; the task's barcode rows pass false.
bool DetailModel::statusRuleHolds(bool beforeStart) const
{
    const TaskPtr task = currentTask;
    return task && isCustomFieldEditable(*task, beforeStart);
}

// Entry point for the table. The checks here also protect the builders, several of which
// dereference the session's selected task without testing it again, so they should not be called
// by another route without the same checks.
QWidget *DetailModel::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    // A section index that no longer fits the sections list gets a blank row instead of an
    // out-of-range read.
    if (path.section < 0 || path.section >= sections.size())
        return emptyCell();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!task)
        return emptyCell();
    // Custom fields follow the fixed sections, so the index is the section minus their number:
    // with 3 sections before them, section 5 is field 2 and section 1 gives -2. A count that is
    // not set is read as 0.
    const int fieldIndex = path.section - countBeforeCustomFields.value_or(0);
    const qsizetype fieldCount = task->customFieldArray ? task->customFieldArray->size() : 0;
    // Only the upper end is tested here, since a negative index is normal for a fixed section.
    // Builders that read a field from the array test for negatives themselves. A section past the
    // last field is blank whatever its type.
    if (fieldIndex >= fieldCount)
        return emptyCell();

    switch (sections[path.section]) {
    case DETAIL_SECTION::jobDetails:
        return taskRowCell(table, path);
    case DETAIL_SECTION::notes:
        return notesCell(table, path);
    case DETAIL_SECTION::barcode:
        return barcodeCell(table, path);
    case DETAIL_SECTION::customBarcode:
        return customBarcodeCell(table, path, fieldIndex);
    case DETAIL_SECTION::text:
    case DETAIL_SECTION::number:
    case DETAIL_SECTION::telephone:
    case DETAIL_SECTION::email:
    case DETAIL_SECTION::url:
    case DETAIL_SECTION::dropdown:
    case DETAIL_SECTION::conditionalDropdown:
        return valueCell(table, path, fieldIndex);
    case DETAIL_SECTION::date:
    case DETAIL_SECTION::dateFuture:
    case DETAIL_SECTION::datePast:
    case DETAIL_SECTION::dateTime:
    case DETAIL_SECTION::dateTimeFuture:
    case DETAIL_SECTION::dateTimePast:
        return dateCell(table, path, fieldIndex);
    case DETAIL_SECTION::checklist:
        return checklistCell(table, path, fieldIndex);
    case DETAIL_SECTION::image:
    case DETAIL_SECTION::customImage:
    case DETAIL_SECTION::document:
    case DETAIL_SECTION::signature:
    case DETAIL_SECTION::Signature:
        // One builder serves these five types, so the type is passed along to choose the image
        // type and tag. Note that signature and Signature are separate values and are treated
        // differently there.
        return imageListCell(table, path, sections[path.section], fieldIndex);
    case DETAIL_SECTION::audio:
        return audioCell(table, path, fieldIndex);
    case DETAIL_SECTION::barcodeVerification:
        return barcodeVerificationCell(table, path, fieldIndex);
    default:
        return emptyCell();
    }
}

// ---- The task section ----

QString DetailModel::timeWindowText(const TasksAssignedToDate &task)
{
    // A task without a job type has no window to show, and returning here also makes the
    // dereference in the switch valid.
    if (!task.jobType)
        return QStringLiteral("-");
    // A missing time becomes an empty string, so its side of the dash stays blank: with no pickup
    // time, type 2 gives " - " followed by the delivery time.
    const QString pickup = task.jobPickupDateTimeInTwelveHoursFormat.value_or(QString());
    const QString delivery = task.jobDeliveryDateTimeInTwelveFormat.value_or(QString());
    // Types 2 and 3 show both times, as in "09:00 AM - 05:00 PM". Type 1 pairs the delivery time
    // with the delivery word, and type 0 pairs the pickup time with the taxi word when vertical is
    // 1 or the pickup word otherwise.
    switch (*task.jobType) {
    case 2:
    case 3:
        return pickup + QStringLiteral(" - ") + delivery;
    case 1:
        return delivery + QStringLiteral(" - ") + deliveryText();
    case 0:
        return pickup + QStringLiteral(" - ") + (task.vertical == 1 ? taxiText() : pickupText());
    default:
        return QStringLiteral("-");
    }
}

// Returns the text to show and, through isHtml, whether it holds markup. The pointer may be null
// when the caller does not need the flag. It is reset first, so the early return for an empty
// description also leaves it false.
QString DetailModel::descriptionText(const TasksAssignedToDate &task, bool *isHtml)
{
    if (isHtml)
        *isHtml = false;
    QString text = task.jobDescription.value_or(QString());
    if (text.isEmpty())
        return QStringLiteral(" - ");
    // Decoding works in place and comes before the markup test, so the pattern judges the text as
    // it will be shown.
    decodeHTMLEntities(text);
    // Matches when a tag-like run from "<" to ">" occurs anywhere, with quoted attribute values
    // allowed to contain ">". "<b>Ring</b> twice" matches, "5 < 6" does not. The dot option lets
    // the text around the tag span several lines, and the static object is compiled once.
    static const QRegularExpression markup(QStringLiteral(R"(\A(?:.*((<("[^"]*"|'[^']*'|[^'">])*>).*).*)\z)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    if (isHtml)
        *isHtml = markup.match(text).hasMatch();
    return text;
}

// The row number is looked up in detailRows, which decides what the task section shows and in
// which order.
QWidget *DetailModel::taskRowCell(kit::TableView &table, const kit::IndexPath &path)
{
    if (path.row < 0 || path.row >= detailRows.size())
        return emptyCell();
    // Used below without a null test, because cellForRow has already turned away the case of no
    // selected task.
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    switch (detailRows[path.row]) {
    case DETAIL_ROWS::job: {
        // The list-style row is tried first when it is switched on. If it yields no widget, the
        // ordinary time and status cell is built instead.
        if (showListCell)
            if (QWidget *row = jobListCellRow(table, path, *task))
                return row;
        auto *cell = dequeue<JobDetailCell>(table, QStringLiteral("JobDetailCell"), path);
        if (!cell)
            return emptyCell();
        cell->detailLabel->setText(timeWindowText(*task));
        const StyledText status =
            Singleton::attributedStatusTitle(task->jobStatus.value_or(0), optionalValue(task->acceptOptionalField));
        cell->jobStatus->setText(status.text);
        // The status colour arrives as a text format, while the label is coloured by style sheet.
        // HexArgb writes it as #AARRGGBB, which keeps the alpha part.
        cell->jobStatus->setStyleSheet(
            QStringLiteral("color: %1;").arg(status.format.foreground().color().name(QColor::HexArgb)));
        // Needed on reuse: the order and capacity rows use the same cell class and hide this
        // label.
        cell->jobStatus->show();
        cell->setIcon(QStringLiteral("time_detail"));
        return cell;
    }
    case DETAIL_ROWS::user:
        return userRowCell(table, path);
    case DETAIL_ROWS::location:
        return locationRowCell(table, path);
    case DETAIL_ROWS::description: {
        auto *cell = dequeue<JobDescriptionCell>(table, QStringLiteral("JobDescriptionCell"), path);
        if (!cell)
            return emptyCell();
        cell->delegate = hostAs<JobDescriptionDelegate>(hostView);
        // descriptionText sets the flag, which decides whether the cell interprets the text as
        // markup or shows it literally.
        bool html = false;
        const QString text = descriptionText(*task, &html);
        if (html)
            cell->setRichText(text);
        else
            cell->setPlainText(text);
        cell->setShowsImages(!task->referenceImageArray.isEmpty());
        return cell;
    }
    case DETAIL_ROWS::orderId:
    case DETAIL_ROWS::jobLoad: {
        auto *cell = dequeue<JobDetailCell>(table, QStringLiteral("JobDetailCell"), path);
        if (!cell)
            return emptyCell();
        // Both rows share the cell, icon and hidden status label and differ in text alone. A task
        // without a capacity shows "CAPACITY 0".
        if (detailRows[path.row] == DETAIL_ROWS::orderId)
            cell->detailLabel->setText(orderIdText() + QStringLiteral(" #") + task->orderId);
        else
            cell->detailLabel->setText(QStringLiteral("CAPACITY ") + QString::number(task->job_capacity.value_or(0)));
        cell->jobStatus->hide();
        cell->setIcon(QStringLiteral("OrderID"));
        return cell;
    }
    case DETAIL_ROWS::destinationLocation:
        return emptyCell();
    }
    return emptyCell();
}

// Fills the contact row in layers: buttons are shown and their old handlers removed, then phone,
// chat and video rules decide what stays, and at the end the task status and the agent's chat
// setting can hide buttons regardless of what came before. New rules belong before those last two
// checks if the checks are to keep priority.
QWidget *DetailModel::userRowCell(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = dequeue<UserDetailCell>(table, QStringLiteral("UserDetailCell"), path);
    if (!cell)
        return emptyCell();
    Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    const auto agent = session.fleetDetails.load();
    cell->setIcon(QStringLiteral("user"));
    cell->detailLabel->setFont(bodyFont(QStringLiteral("Montserrat-SemiBold")));
    cell->actionButton->show();
    cell->messageButton->show();
    cell->videoCallButton->show();
    // Packs section and row into one number: section 2, row 1 becomes 21. The pair can be told
    // apart only while rows stay below 10.
    cell->actionButton->tag = path.section * 10 + path.row;
    // Type 0 uses the pickup name. Any other type, including one that is not set, uses the
    // customer's name.
    const QString name = task->jobType == 0 ? task->jobPickupName.value_or(QString()) : task->customerUsername.value_or(QString());
    cell->detailLabel->setText(name.isEmpty() ? noRecipientText() : name);
    cell->actionButton->setNormalImage(QStringLiteral("call_detail"));
    // The cell may come back from an earlier row with its click handlers still attached. Without
    // this step the connects further down would add to them and one tap could act more than once.
    cell->actionButton->removeActions();
    cell->messageButton->removeActions();
    cell->videoCallButton->removeActions();

    // Without an agent record this is empty and cannot equal a user id that is present on the
    // task.
    const std::optional<qint64> agentUser = agent ? agent->userId : std::nullopt;
    const bool sameAccount = agentUser == task->userId;
    const bool chat = session.isCustomerChatEnabled();
    std::function<void(int)> updater;
    // No phone number means no call button, and messaging remains only if customer chat is on and
    // the task belongs to the agent's account. The badge updater then ignores negative counts.
    if (task->customerPhone.value_or(QString()).isEmpty()) {
        cell->actionButton->hide();
        if (chat && sameAccount) {
            cell->messageButton->show();
            updater = badgeUpdater(cell, true);
        } else {
            cell->messageButton->hide();
            cell->unreadCount->hide();
        }
    } else {
        // With a phone number the message button stays in all but one case: chat is not on, the
        // account is the same, and masking is on. When it stays, a negative count clears the
        // badge.
        if (chat && sameAccount) {
            cell->messageButton->show();
            updater = badgeUpdater(cell, false);
        } else if (sameAccount && isOne(task->maskingOptionalField)) {
            cell->messageButton->hide();
            cell->unreadCount->hide();
        } else {
            cell->messageButton->show();
            updater = badgeUpdater(cell, false);
        }
        cell->actionButton->setRoundFill(contactGreen);
        // The model is the context object, so Qt drops the connection when the model is destroyed.
        connect(cell->actionButton, &QAbstractButton::clicked, this,
                [this, button = QPointer<CellButton>(cell->actionButton)] { openPhone(button); });
        cell->trainlingConstraint = UserDetailCell::trailingConstraintWithBothButtons;
    }
    if (updater) {
        // The badge starts hidden and returns at once if the label still holds a count, without
        // waiting for the next update.
        cell->unreadCount->hide();
        if (!cell->unreadCount->text().isEmpty())
            cell->unreadCount->show();
        // The same updater goes to the session and to the model, replacing the previous one in
        // both, so new counts go to the cell bound last.
        session.countOfUnreadP2PChats = updater;
        getPeerToPeerChatUnreadCount = updater;
    }
    if (session.isVideoCallEnabled() && task->createdBy == 4) {
        cell->videoCallButton->show();
        cell->trailingVideoConstraints = UserDetailCell::trailingConstraintWithVideoButton;
    } else {
        cell->videoCallButton->hide();
        cell->trailingVideoConstraints = UserDetailCell::trailingConstraintWithoutVideoButton;
    }
    // The call button is not in this list because it gets its fill in the phone branch, the one
    // case in which it stays visible.
    for (CellButton *button : {cell->messageButton, cell->videoCallButton}) {
        button->setRoundFill(contactGreen);
        button->setTint(Qt::white);
    }
    cell->messageButton->setNormalImage(QStringLiteral("message"));
    cell->videoCallButton->setNormalImage(QStringLiteral("iconvideo"));
    connect(cell->messageButton, &QAbstractButton::clicked, this,
            [this, button = QPointer<CellButton>(cell->messageButton)] { showMessageControllerWithSender(button); });
    connect(cell->videoCallButton, &QAbstractButton::clicked, this, [this] { showVideoController(); });
    const qint64 status = task->jobStatus.value_or(0);
    // A missing status is read as 0, so a task without one loses its contact buttons just as a
    // finished task does. This must follow the rules above, which may have shown them.
    if (isFinishedStatus(status) || status == 0) {
        cell->actionButton->hide();
        cell->messageButton->hide();
        cell->unreadCount->hide();
        cell->videoCallButton->hide();
    }
    // Removes chat alone; calling and video keep whatever state they have reached by now.
    if (agent && agent->peer2peer_chat_disabled == 1) {
        cell->messageButton->hide();
        cell->unreadCount->hide();
    }
    return cell;
}

// Draws the address in the same cell class as the contact row, so whatever one of the two changes
// on the cell the other has to set again.
QWidget *DetailModel::locationRowCell(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = dequeue<UserDetailCell>(table, QStringLiteral("UserDetailCell"), path);
    if (!cell)
        return emptyCell();
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    cell->setIcon(QStringLiteral("blackPin"));
    cell->actionButton->hide();
    cell->messageButton->hide();
    cell->unreadCount->hide();
    // The video button serves as the directions button in this row. Its image, fill and handler
    // are all replaced below, and userRowCell sets them back when the cell returns to a contact
    // row.
    cell->videoCallButton->show();
    cell->actionButton->setNormalImage(QStringLiteral("call_detail"));
    cell->messageButton->setNormalImage(QStringLiteral("call_detail"));
    cell->trainlingConstraint = UserDetailCell::trailingConstraintWithSingleButton;
    cell->detailLabel->setFont(bodyFont(QStringLiteral("Montserrat-Light")));
    // Type 0 shows the pickup address; other types and an unset type show the job address. An
    // empty result becomes " - ".
    const QString address = task->jobType == 0 ? task->jobPickupAddress.value_or(QString()) : task->jobAddress.value_or(QString());
    cell->detailLabel->setText(address.isEmpty() ? QStringLiteral(" - ") : address);
    cell->actionButton->removeActions();
    cell->messageButton->removeActions();
    cell->videoCallButton->removeActions();
    cell->videoCallButton->setRoundFill(navigationBlue);
    cell->videoCallButton->setTint(Qt::white);
    cell->videoCallButton->setNormalImage(QStringLiteral("getDirectionsSmall"));
    cell->videoCallButton->setEnabled(true);
    connect(cell->videoCallButton, &QAbstractButton::clicked, this, [this] { tappedOnMapNavigation(); });
    // Placed last so that a finished task loses the directions button shown above.
    if (isFinishedStatus(task->jobStatus.value_or(0))) {
        cell->actionButton->hide();
        cell->messageButton->hide();
        cell->videoCallButton->hide();
    }
    return cell;
}

// ---- Custom-field values ----

QWidget *DetailModel::valueCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex)
{
    // The cell is built in three passes: neutral defaults, then a look chosen by task state and
    // field owner, then icon, keyboard and exceptions by data type. Later passes override earlier
    // ones.
    auto *cell = dequeue<CustomFieldsCell>(table, QStringLiteral("CustomFieldsCell"), path);
    const CustomFields *drawn = cell ? drawnField(*this, path, fieldIndex) : nullptr;
    // If the field is gone but a cell was dequeued, that cell is returned as it is; a blank widget
    // is used only when there is no cell either.
    if (!drawn)
        return cell ? cell : emptyCell();
    const CustomFields &field = *drawn;
    cell->delegate = hostAs<CustomFieldDelegate>(hostView);
    cell->placeholderLabel->setText(addText() + QLatin1Char(' ') + field.displayLabelName + QLatin1Char(' ') + hereText());
    // From here to the touch setting the cell gets neutral values, because a reused one still
    // carries the look of another field.
    cell->actionButton->hide();
    // The button and the text view both carry the field index, which is what links an event from
    // either back to its field.
    cell->actionButton->tag = fieldIndex;
    cell->actionButton->setSelectedImage(QStringLiteral("edit"));
    cell->actionButton->setNormalImage(QStringLiteral("doneSmall"));
    cell->detailView->tag = fieldIndex;
    const QString value = Singleton::customFieldValue(field);
    cell->detailView->setPlainText(value);
    cell->actionButton->setEnabled(false);
    cell->setEditable(false);
    cell->placeholderLabel->show();
    cell->setTakesTouches(true);
    // Any comma counts: "Red,Blue" splits into two parts and is treated as several options, while
    // "Red" and an empty value give one part.
    const bool multiple = value.split(QLatin1Char(',')).size() >= 2;
    const bool ruleHolds = statusRuleHolds(field.before_start);
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;

    // Finished is tested before the rule, so it wins even where the rule would allow editing. A
    // missing status is read as -1 here, not as 0 as in the contact row.
    if (selected && isFinishedStatus(selected->jobStatus.value_or(-1))) {
        finishedLook(*cell);
        cell->setEditable(true);
        cell->setTakesTouches(false);
        showValueOrDash(*cell, value);
    } else if (ruleHolds) {
        if (field.appSide == QLatin1String("1")) {
            editableLook(*cell);
            cell->placeholderLabel->setVisible(value.isEmpty());
            if (field.dataType == QLatin1String("Dropdown")) {
                // Undoes the selected state from editableLook, so that the arrow, set as the
                // normal image, is the one shown.
                cell->actionButton->setSelected(false);
                cell->actionButton->setNormalImage(QStringLiteral("down_arrow"));
                if (multiple)
                    noChoiceYet(*cell);
            } else if (field.dataType == QLatin1String("Conditional-Dropdown")) {
                conditionalDropdownLook(*cell, multiple);
            } else {
                // Clears what conditionalDropdownLook may have left on a reused cell; otherwise
                // the edit button would ignore taps.
                cell->actionButton->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            }
        } else {
            lockedLook(*cell);
            cell->placeholderLabel->hide();
            showValueOrDash(*cell, value);
        }
    } else {
        ruleLockedLook(*cell, field, value, false);
    }

    // The state look has already set the icon's tint. The branches below pass iconTint() back in,
    // so they change the picture and keep that colour.
    const QString &type = field.dataType;
    const bool valueShown = !value.isEmpty();
    if (type == QLatin1String("Text")) {
        cell->keyboardType = CustomFieldsCell::Keyboard::standard;
        cell->capitalizesWords = true;
        cell->setIcon(QStringLiteral("input"), cell->iconTint());
    } else if (type == QLatin1String("Number")) {
        cell->keyboardType = CustomFieldsCell::Keyboard::decimalPad;
        cell->setIcon(QStringLiteral("numericInPut"), cell->iconTint());
    } else if (type == QLatin1String("Telephone")) {
        // Turned on again whatever the state look decided, so a telephone row takes touches on a
        // locked or finished task too. The email and URL branches do the same.
        cell->setTakesTouches(true);
        cell->keyboardType = CustomFieldsCell::Keyboard::numberPad;
        cell->setIcon(QStringLiteral("telephone"), cell->iconTint());
        // A present value is drawn in black even if the locked look made it grey; an empty one
        // keeps the colour chosen above.
        if (valueShown)
            cell->setValueColor(Qt::black);
    } else if (type == QLatin1String("Email")) {
        cell->setTakesTouches(true);
        cell->capitalizesWords = false;
        cell->keyboardType = CustomFieldsCell::Keyboard::email;
        cell->setIcon(QStringLiteral("customEmail"), cell->iconTint());
        if (valueShown)
            cell->setValueColor(Qt::black);
    } else if (type == QLatin1String("URL")) {
        cell->setTakesTouches(true);
        cell->setEditable(true);
        cell->capitalizesWords = false;
        cell->keyboardType = CustomFieldsCell::Keyboard::url;
        cell->setIcon(QStringLiteral("web"), cell->iconTint());
        if (valueShown)
            cell->setValueColor(linkBlue);
    } else if (type == QLatin1String("Dropdown")) {
        cell->setIcon(QStringLiteral("dropdownIcon"), cell->iconTint());
        // Repeated here so that several parts are shown as no choice in every state, not just in
        // the editable branch above.
        if (multiple)
            noChoiceYet(*cell);
    } else if (type == QLatin1String("Conditional-Dropdown")) {
        cell->setIcon(QStringLiteral("dropdownIcon"), cell->iconTint());
        conditionalDropdownLook(*cell, multiple);
        // conditionalDropdownLook has just put the arrow on the button, so a field the rule keeps
        // shut gets its lock image and grey colours back.
        if (!ruleHolds) {
            cell->actionButton->setNormalImage(QStringLiteral("customLock"));
            cell->setValueColor(lockedGrey);
            cell->setIcon(cell->iconName(), lockedGrey);
        }
    }
    return cell;
}

// Shows a stored date in the display format and then applies the state look. Unlike valueCell it
// has no type pass at the end, so the look chosen last is final.
QWidget *DetailModel::dateCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex)
{
    auto *cell = dequeue<CustomFieldsCell>(table, QStringLiteral("CustomFieldsCell"), path);
    const CustomFields *drawn = cell ? drawnField(*this, path, fieldIndex) : nullptr;
    if (!drawn)
        return cell ? cell : emptyCell();
    const CustomFields &field = *drawn;
    cell->delegate = nullptr;
    cell->delegate = hostAs<CustomFieldDelegate>(hostView);
    cell->setIcon(QStringLiteral("customCalendar"), Qt::black);
    cell->placeholderLabel->setText(selectText() + QLatin1Char(' ') + field.displayLabelName);
    cell->actionButton->setEnabled(false);
    cell->actionButton->setSelectedImage(QString());
    QString value = Singleton::customFieldValue(field);
    // The parse patterns below use dashes, so "2024/03/05" has to become "2024-03-05" before it
    // can be read.
    value.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString shown;
    const QString &type = field.dataType;
    if (fieldType::dateOnlyTypes().contains(type)) {
        shown = changeDateFormat(value, QStringLiteral("yyyy-MM-dd"), displayDateFormat(true));
    } else {
        const auto agent = Singleton::shared().fleetDetails.load();
        // The agent's own time format shapes the displayed time; without an agent record it falls
        // back to a twelve-hour clock.
        const QString timeFormat = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
        // Expects input such as "2024-03-05 04:30 PM" and puts the display date and the chosen
        // time format together with a space.
        shown = changeDateFormatWithLocale(value, QStringLiteral("yyyy-MM-dd hh:mm a"),
                                           displayDateFormat(true) + QLatin1Char(' ') + timeFormat,
                                           dateConversionLocaleDefault());
    }
    // If the conversion yields nothing, the stored value itself is shown, so a date in an
    // unexpected form stays visible.
    cell->detailView->setPlainText(shown.isEmpty() ? value : shown);
    cell->detailView->tag = fieldIndex;
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    if (selected && isFinishedStatus(selected->jobStatus.value_or(-1))) {
        finishedLook(*cell);
        showValueOrDash(*cell, value);
    } else if (statusRuleHolds(field.before_start)) {
        if (field.appSide == QLatin1String("1")) {
            cell->placeholderLabel->setVisible(value.isEmpty());
            cell->setTakesTouches(true);
            // An editable date has no button of its own; the row takes the touches instead.
            cell->actionButton->hide();
            cell->setEditable(true);
            cell->setValueColor(Qt::black);
            cell->setIcon(cell->iconName(), Qt::black);
        } else {
            cell->placeholderLabel->hide();
            lockedLook(*cell);
            showValueOrDash(*cell, value);
        }
    } else {
        // True makes the helper grey the calendar icon, which was set to black at the top.
        ruleLockedLook(*cell, field, value, true);
    }
    return cell;
}

// Draws one item of a checklist field: the section picks the field and the row picks the item.
QWidget *DetailModel::checklistCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex)
{
    auto *cell = dequeue<ChecklistCell>(table, QStringLiteral("ChecklistCell"), path);
    const CustomFields *drawn = cell ? drawnField(*this, path, fieldIndex) : nullptr;
    if (!drawn)
        return cell ? cell : emptyCell();
    const CustomFields &field = *drawn;
    // The list may be shorter than the table expects; the cell is then returned without being
    // filled.
    if (path.row < 0 || path.row >= field.checklistArray.size())
        return cell;
    const ChecklistData &item = *field.checklistArray.at(path.row);
    cell->checklistTitle->setText(item.value.value_or(QString()).trimmed());
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    if (selected && isFinishedStatus(selected->jobStatus.value_or(-1))) {
        cell->setTakesTouches(false);
    } else if (statusRuleHolds(field.before_start)) {
        // The spinner needs both an upload in progress and a network connection. Offline, an item
        // still marked as uploading stops spinning and can be tapped again.
        if (item.uploading.value_or(false) && reachable()) {
            cell->activityIndicator->startAnimating();
            cell->setTakesTouches(false);
        } else {
            cell->activityIndicator->stopAnimating();
            cell->setTakesTouches(true);
        }
    } else {
        cell->setTakesTouches(false);
    }
    // Set outside the state branches, so the tick is right on finished and locked tasks as well.
    cell->checklistButton->setSelected(item.check.value_or(false));
    return cell;
}

// ---- Notes, barcodes and attachments ----

QWidget *DetailModel::notesCell(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = dequeue<NotesCell>(table, QStringLiteral("NotesCell"), path);
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    if (!cell)
        return emptyCell();
    // Tells the note rows apart from the other users of NotesCell: the task's barcodes use 3000
    // and custom barcodes use their own section number.
    cell->sectionTag = 1000;
    cell->headerLabel->setText(notesCapText());
    cell->delegate = hostAs<NotesDelegate>(hostView);
    cell->placeholderLabel->setText(typeNoteText());
    const QList<TaskHistoryPtr> notes = listOrEmpty(task->addedNotesArray);
    // A row past the stored notes has no entry and is drawn as an empty note to type into.
    const TaskHistoryPtr entry = path.row < notes.size() ? notes[path.row] : nullptr;
    const QString text = entry ? entry->taskDescription.value_or(QString()) : QString();
    cell->descriptionView->setPlainText(text);
    cell->actionButton->removeActions();
    connect(cell->actionButton, &QAbstractButton::clicked, this,
            [this, button = QPointer<CellButton>(cell->actionButton)] { addNewNotesWithSender(button); });
    cell->actionButton->tag = path.row;
    cell->actionButton->setNormalImage(QStringLiteral("doneSmall"));
    cell->actionButton->setSelectedImage(QStringLiteral("remove"));
    // Packs section and row: section 2, row 3 becomes 2003, which stays unambiguous for rows below
    // 1000.
    cell->descriptionView->tag = path.section * 1000 + path.row;
    cell->actionButton->show();
    cell->activityIndicator->stopAnimating();
    cell->placeholderLabel->setVisible(text.isEmpty());
    // An entry with a non-zero IDs value offers "remove" when it has text and the tick image when
    // its text is empty.
    if (entry && entry->IDs.value_or(0) != 0) {
        cell->actionButton->setSelected(!text.isEmpty());
        cell->setDescriptionTakesTouches(true);
    } else if (!text.isEmpty() && isSending(entry)) {
        // Text still being sent is frozen: no editing, no button, and the spinner runs until a
        // later redraw finds it no longer sending.
        cell->setDescriptionTakesTouches(false);
        cell->activityIndicator->startAnimating();
        cell->actionButton->hide();
    } else {
        // Covers rows without an entry and text without an id that is not being sent. Both stay
        // editable and show the "remove" image.
        cell->activityIndicator->stopAnimating();
        cell->actionButton->setSelected(true);
        cell->setDescriptionTakesTouches(true);
    }
    // Must come after the branches above, which leave the button visible in most cases.
    if (isFinishedStatus(task->jobStatus.value_or(-1)))
        cell->actionButton->hide();
    return cell;
}

// Works like notesCell for the task's scanned codes, but takes the list from currentTask and ends
// in the step shared with customBarcodeCell.
QWidget *DetailModel::barcodeCell(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = dequeue<NotesCell>(table, QStringLiteral("NotesCell"), path);
    const TaskPtr task = currentTask;
    if (!cell || !task)
        return cell ? cell : emptyCell();
    cell->actionButton->show();
    cell->sectionTag = 3000;
    const QList<TaskHistoryPtr> codes = listOrEmpty(task->addedScannerArray);
    const TaskHistoryPtr entry = path.row < codes.size() ? codes[path.row] : nullptr;
    QString text = entry ? entry->taskDescription.value_or(QString()) : QString();
    cell->descriptionView->setPlainText(text);
    cell->placeholderLabel->setText(enterManuallyHereText());
    cell->actionButton->removeActions();
    connect(cell->actionButton, &QAbstractButton::clicked, this,
            [this, button = QPointer<CellButton>(cell->actionButton)] { addNewBarcodeWithSender(button); });
    cell->actionButton->tag = path.row;
    cell->activityIndicator->stopAnimating();
    cell->actionButton->setSelectedImage(QStringLiteral("remove"));
    // An empty row offers the camera and manual entry; a filled one switches the button to its
    // selected image, "remove".
    if (text.isEmpty()) {
        cell->placeholderLabel->show();
        cell->actionButton->setSelected(false);
        cell->actionButton->setNormalImage(QStringLiteral("barcodeCamera"));
        cell->setDescriptionTakesTouches(true);
    } else {
        cell->placeholderLabel->hide();
        cell->actionButton->setSelected(true);
        // Reading the entry is valid here because non-empty text can only have come from one. The
        // row freezes only if it has no id and is still being sent.
        if (entry->IDs.value_or(0) != 0 || !isSending(entry)) {
            cell->activityIndicator->stopAnimating();
            cell->setDescriptionTakesTouches(true);
        } else {
            cell->setDescriptionTakesTouches(false);
            cell->activityIndicator->startAnimating();
            cell->actionButton->hide();
        }
    }
    // These codes belong to the task and not to a custom field, so there is no before_start flag
    // to pass and the rule is asked with false.
    if (!statusRuleHolds(false))
        cell->actionButton->setNormalImage(QStringLiteral("customLock"));
    // Kept last because it hides the button and placeholder of a finished task, which the code
    // above may have shown.
    finishBarcodeRow(cell, path, text);
    return cell;
}

// What both barcode rows end with: the header, the delegate, and a finished task's read-only look.
void DetailModel::finishBarcodeRow(NotesCell *cell, const kit::IndexPath &path, const QString &text)
{
    cell->headerLabel->setText(barcodeText());
    cell->delegate = hostAs<NotesDelegate>(hostView);
    cell->descriptionView->tag = path.section * 1000 + path.row;
    // Reads the selected task without a null test and relies on the check in cellForRow.
    if (isFinishedStatus(Singleton::shared().selectedTaskDetails->jobStatus.value_or(-1))) {
        cell->actionButton->hide();
        cell->placeholderLabel->hide();
        // Trimming makes a value of blanks alone count as empty, so it too is shown as "-".
        if (text.trimmed().isEmpty())
            cell->descriptionView->setPlainText(QStringLiteral("-"));
    }
}

// Draws a barcode held as the value of a custom field. There is one value per section, so section
// numbers identify the row where barcodeCell uses row numbers.
QWidget *DetailModel::customBarcodeCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex)
{
    auto *cell = dequeue<NotesCell>(table, QStringLiteral("NotesCell"), path);
    const CustomFields *drawn = cell ? drawnField(*this, path, fieldIndex) : nullptr;
    if (!drawn)
        return cell ? cell : emptyCell();
    const CustomFields &field = *drawn;
    cell->actionButton->show();
    cell->sectionTag = path.section;
    const QString value = Singleton::customFieldValue(field);
    cell->descriptionView->setPlainText(value);
    cell->placeholderLabel->setText(addText() + QLatin1Char(' ') + field.displayLabelName + QLatin1Char(' ') + hereText());
    cell->actionButton->tag = path.section;
    cell->actionButton->removeActions();
    connect(cell->actionButton, &QAbstractButton::clicked, this,
            [this, button = QPointer<CellButton>(cell->actionButton)] { scanCustomBarcodeWithSender(button); });
    cell->activityIndicator->stopAnimating();
    cell->setDescriptionTakesTouches(true);
    if (value.isEmpty()) {
        cell->actionButton->setSelected(false);
        cell->placeholderLabel->show();
        cell->actionButton->setNormalImage(QStringLiteral("barcodeCamera"));
    } else {
        cell->placeholderLabel->hide();
        cell->actionButton->setSelected(true);
        // A filled field keeps the camera image in its selected state, where the task's own
        // barcodes show "remove".
        cell->actionButton->setSelectedImage(QStringLiteral("barcodeCamera"));
    }
    if (!statusRuleHolds(field.before_start)) {
        // The lock is set as the normal image, so the button has to leave the selected state for
        // it to appear.
        cell->actionButton->setSelected(false);
        cell->actionButton->setNormalImage(QStringLiteral("customLock"));
    }
    finishBarcodeRow(cell, path, value);
    return cell;
}

QWidget *DetailModel::barcodeVerificationCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    // This lookup uses the selected task and not currentTask, so it makes its own range checks
    // instead of going through drawnField. They run before a cell is dequeued.
    if (!task->customFieldArray || fieldIndex < 0 || fieldIndex >= task->customFieldArray->size())
        return emptyCell();
    const CustomFields &field = *task->customFieldArray->at(fieldIndex);
    if (path.row < 0 || path.row >= field.barcodeArray.size())
        return emptyCell();
    auto *cell = dequeue<BarcodeList>(table, QStringLiteral("BarcodeList"), path);
    if (!cell)
        return emptyCell();
    const BarcodeVerification &code = *field.barcodeArray.at(path.row);
    currentSection = path.section;
    // Three cases: no name leaves the label blank, an empty name falls back to the field's label,
    // and any other name is shown as it is.
    if (!code.display_name)
        cell->barcodeName->setText(QString());
    else
        cell->barcodeName->setText(code.display_name->isEmpty() ? field.displayLabelName : *code.display_name);
    // Assigned first so that the new status is in place when setUpCell runs.
    cell->status = code.is_verified;
    cell->setUpCell();
    return cell;
}

// Sets up one cell class for photos, documents and signatures. The section type decides the image
// type, the tag of the collection and whether it may be mirrored.
QWidget *DetailModel::imageListCell(kit::TableView &table, const kit::IndexPath &path, DETAIL_SECTION kind, int fieldIndex)
{
    auto *cell = dequeue<ImageTableCell>(table, QStringLiteral("ImageTableCell"), path);
    if (!cell)
        return emptyCell();
    cell->taskData = Singleton::shared().selectedTaskDetails;
    cell->isFromSignUp = false;
    bool mirrors = true;
    switch (kind) {
    case DETAIL_SECTION::image:
        cell->imageType = ImageType::image;
        // Task images use a fixed tag, while field-based lists use the field index, so the tag
        // separates the two.
        cell->setCollectionTag(2000);
        break;
    case DETAIL_SECTION::customImage:
        cell->imageType = ImageType::customFieldImage;
        cell->setCollectionTag(fieldIndex);
        break;
    case DETAIL_SECTION::document:
        cell->imageType = ImageType::document;
        cell->setCollectionTag(fieldIndex);
        break;
    case DETAIL_SECTION::signature:
        cell->imageType = ImageType::signatureImage;
        mirrors = false;
        break;
    // Of the types cellForRow sends here, this is reached by Signature, which is tagged with its
    // field index.
    default:
        cell->imageType = ImageType::SignatureImage;
        cell->setCollectionTag(fieldIndex);
        mirrors = false;
        break;
    }
    // Photo and document lists flip in a right-to-left layout; signatures keep their direction.
    cell->mirrored = mirrors && QApplication::layoutDirection() == Qt::RightToLeft;
    cell->delegate = hostAs<ImageTableDelegate>(hostView);
    // Reloading comes last so that the collection is rebuilt with the type, tag, direction and
    // delegate set above.
    cell->reloadCollection();
    return cell;
}

// Chooses between two cell classes: a field with recordings gets the saved-audio cell, and one
// without gets the cell for adding audio.
QWidget *DetailModel::audioCell(kit::TableView &table, const kit::IndexPath &path, int fieldIndex)
{
    const TaskPtr task = currentTask;
    if (!task || !task->customFieldArray || fieldIndex < 0 || fieldIndex >= task->customFieldArray->size())
        return emptyCell();
    const CustomFields &field = *task->customFieldArray->at(fieldIndex);
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    // Finished is judged by the selected task, while the rule below asks currentTask. Both have to
    // allow a change before audio can be added or deleted.
    const bool finished = selected && isFinishedStatus(selected->jobStatus.value_or(-1));
    const bool ruleHolds = statusRuleHolds(field.before_start);
    if (!field.addedAudioArray.isEmpty()) {
        auto *cell = dequeue<SavedAudioTableViewCell>(table, QStringLiteral("SavedAudioTableViewCell"), path);
        if (!cell)
            return emptyCell();
        cell->sectionNo = fieldIndex;
        cell->delegate = hostAs<ImageTableDelegate>(hostView);
        // Saved audio keeps its row in every state; what goes away on a finished or locked task is
        // the delete button.
        cell->deleteButton->setHidden(finished || !ruleHolds);
        return cell;
    }
    auto *cell = dequeue<AudioTableViewCell>(table, QStringLiteral("AudioTableViewCell"), path);
    if (!cell)
        return emptyCell();
    currentSection = path.section;
    cell->setUpCell();
    cell->sectionIndex = fieldIndex;
    cell->saveAudioDelegate = hostAs<SaveAudioDelegate>(hostView);
    // The same condition as for deleting: on a finished or locked task the row is still drawn but
    // takes no touches.
    cell->setTakesTouches(!finished && ruleHolds);
    return cell;
}

} // namespace drovel
