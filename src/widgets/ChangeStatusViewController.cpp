/*
 * Runs a pop-up card that asks for a job status or for a reason. The first entry of statusType
 * picks the kind, loadStatuses fills the rows to match, and each entry is one table section.
 * Choosing a row sets selectedStatus; for reasons it also sets selectedReason, which decides
 * whether Submit is enabled. Choosing the last reason adds a section with a text box, whose text
 * comes back through updateReason. Submit, Cancel or a tap outside closes the card through
 * statusViewClear, which then hears the outcome where there is one to report.
 */
#include "widgets/ChangeStatusViewController.h"

#include "widgets/AddAnotherReasonCell.h"
#include "widgets/StatusListTableViewCell.h"
#include "state/StatusViewClear.h"

#include "state/Constants.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/NotificationCenter.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

namespace drovel {
namespace {

const QString kStatusCell = QStringLiteral("StatusListTableViewCell");
const QString kReasonCell = QStringLiteral("AddAnotherReasonCell");
const QColor kTheme(70, 149, 246);
const QColor kGrey(169, 169, 169);

QFont rowFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14));
}

// HexArgb keeps the background's alpha, which the disabled look needs: its 51 of 255 is a fifth of
// full strength, and a plain name() would make it solid.
QString buttonStyle(const QColor &title, const QColor &background)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; }")
        .arg(title.name(), background.name(QColor::HexArgb));
}

QString trimmedOfBlanks(const QString &text)
{
    // Spaces and tabs only: a line feed is text.
    qsizetype start = 0, end = text.size();
    // A text of blanks alone comes out empty, as start runs up to end; a lone line feed stays and
    // so counts as a reason.
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}

} // namespace

ChangeStatusViewController::ChangeStatusViewController(QObject *parent)
    : kit::ViewController(parent), headingLabelText(changeText() + QLatin1Char(' ') + statusText())
{
}

ChangeStatusViewController::~ChangeStatusViewController()
{
    // The keyboard callbacks capture this, so they must not outlive the controller, even if it
    // goes without viewWillDisappear.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

double ChangeStatusViewController::reasonRowHeight(const QString &reason) const
{
    const QRect bounds = QFontMetrics(rowFont()).boundingRect(QRect(0, 0, int(widthForStatusLabel), INT_MAX),
                                                              Qt::TextWordWrap, reason);
    // There are just two heights: text that wraps past one row gets one and a half, however long
    // it is.
    return bounds.height() > kRowHeight ? kRowHeight * 1.5 : kRowHeight;
}

double ChangeStatusViewController::tableContentHeight() const
{
    double height = 0;
    for (const QString &reason : cancelReasons)
        height += reasonRowHeight(reason);
    return height;
}

void ChangeStatusViewController::loadStatuses()
{
    // Only the first entry counts. The rows' variant type must match it, JobStatus or QString,
    // because cellForRow reads them with std::get, which throws on the other type.
    if (statusType.isEmpty())
        return;
    if (statusType.first() == StatusType::jobStatusType) {
        statuses.clear();
        for (JobStatus s : jobStatus)
            statuses << s;
    } else if (statusType.first() == StatusType::reasonType) {
        statuses.clear();
        for (const QString &reason : cancelReasons)
            statuses << reason;
    }
}

QWidget *ChangeStatusViewController::loadView()
{
    auto *root = new QWidget;
    root->setAutoFillBackground(true);
    root->setPalette(QPalette(QColor(0, 0, 0, 120)));
    mainView = new QWidget(root);
    mainView->setAutoFillBackground(true);
    mainView->setPalette(QPalette(Qt::white));
    containerView = new QWidget(mainView);
    containerView->setAutoFillBackground(true);
    containerView->setPalette(QPalette(Qt::black));
    headingLabel = new QLabel(containerView);
    statusListTableView = new kit::TableView(mainView);
    statusListTableBottomLine = new QWidget(mainView);
    statusListTableBottomLine->setAutoFillBackground(true);
    statusListTableBottomLine->setPalette(QPalette(QColor(220, 220, 220)));
    cancelButton = new QPushButton(mainView);
    submitButton = new QPushButton(mainView);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelAction(); });
    connect(submitButton, &QPushButton::clicked, this, [this] { submitButtonAction(); });
    return root;
}

void ChangeStatusViewController::viewDidLoad()
{
    tableHeight = tableContentHeight();
    loadStatuses();
    setUpViews();
    setUpTableView();
}

void ChangeStatusViewController::viewWillAppear(bool)
{
    // Each appearance registers once and viewWillDisappear takes it back, so a card shown again
    // does not answer the keyboard twice.
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(kit::Keyboard::endFrame(n).height()); },
                           [this](const kit::Notification &) { keyboardWillHide(); });
}

void ChangeStatusViewController::viewWillDisappear(bool)
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

void ChangeStatusViewController::setUpViews()
{
    headingLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    headingLabel->setStyleSheet(QStringLiteral("color: white;"));
    headingLabel->setText(headingLabelText);
    for (QPushButton *button : {cancelButton.data(), submitButton.data()}) {
        button->setFont(rowFont());
        button->setStyleSheet(buttonStyle(kTheme, Qt::white));
    }
    cancelButton->setText(cancelText().toUpper());
    submitButton->setText(submitText().toUpper());
    if (!showSubmitCancelButton) {
        view()->installEventFilter(this);
        // Deleting the buttons clears their pointers; from here on a null submitButton tells
        // layoutContent, updateSubmitButton and isSubmitEnabled that there is no button row. The
        // event filter takes over, closing on a tap outside.
        delete cancelButton;
        delete submitButton;
        layoutWidthForWorkField = widthForStatusListTable;
        statusListTableViewBottomSpace = 5;
        statusListTableBottomLine->hide();
    }
    if (!statusType.isEmpty() && statusType.first() == StatusType::reasonType) {
        layoutWidthForWorkField = widthForStatusListTable;
        if (cancelButton)
            cancelButton->setText(discardText().toUpper());
        updateSubmitButton();
    }
}

void ChangeStatusViewController::setUpTableView()
{
    kit::TableView *table = statusListTableView;
    table->setDataSource(this);
    table->setDelegate(this);
    table->registerCell(kStatusCell, [] { return new StatusListTableViewCell; });
    table->registerCell(kReasonCell, [] { return new AddAnotherReasonCell; });
    const qsizetype n = statuses.size();
    const bool reasons = !statusType.isEmpty() && statusType.first() == StatusType::reasonType;
    // Up to nine rows are shown in full, job statuses at kRowHeight each and reasons at their
    // measured heights; from ten on the table stays nine rows high and scrolls. So 4 statuses take
    // 4 rows, and 12 take 9.
    if (n < 10) {
        setTableHeight(reasons ? tableHeight : double(n) * kRowHeight);
    } else {
        tableHeight = 9 * kRowHeight;
        setTableHeight(tableHeight);
    }
    table->reloadData();
    // Rows must be loaded before one can be selected. Only a job status is selected in the table
    // here; a chosen reason is a row number, which cellForRow marks itself.
    if (selectedStatus && std::holds_alternative<JobStatus>(*selectedStatus)) {
        const JobStatus wanted = std::get<JobStatus>(*selectedStatus);
        for (qsizetype row = 0; row < statuses.size(); ++row) {
            if (const JobStatus *s = std::get_if<JobStatus>(&statuses[row]); s && *s == wanted) {
                table->selectRow({0, int(row)}, kit::ItemListView::ScrollPosition::middle);
                break;
            }
        }
    }
}

// Sets the height now laid out. tableHeight is kept apart as the height to return to, since the
// keyboard may shrink the table for a while.
void ChangeStatusViewController::setTableHeight(double height)
{
    statusListTableViewHeight = height;
    layoutContent();
}

void ChangeStatusViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!mainView)
        return;
    const QRect bounds = view()->rect();
    const int width = int(layoutWidthForWorkField);
    const int heading = 48;
    const int buttons = submitButton ? 44 : 0;
    const int bottom = int(submitButton ? 1 : statusListTableViewBottomSpace);
    // A table 200 high with buttons gives 48 + 200 + 1 + 44 = 293; without them the bottom space
    // stands in for the line and the button row, so a space of 5 gives 48 + 200 + 5 = 253.
    const int height = heading + int(statusListTableViewHeight) + bottom + buttons;
    mainView->setGeometry((bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height);
    containerView->setGeometry(0, 0, width, heading);
    headingLabel->setGeometry(16, 0, width - 32, heading);
    statusListTableView->setGeometry(0, heading, width, int(statusListTableViewHeight));
    statusListTableBottomLine->setGeometry(0, heading + int(statusListTableViewHeight), width, 1);
    if (submitButton) {
        const int top = heading + int(statusListTableViewHeight) + 1;
        cancelButton->setGeometry(0, top, width / 2, buttons);
        submitButton->setGeometry(width / 2, top, width - width / 2, buttons);
    }
}

// ---- Table ----

int ChangeStatusViewController::numberOfSections(kit::TableView &)
{
    return int(statusType.size());
}

int ChangeStatusViewController::numberOfRows(kit::TableView &, int section)
{
    if (section < 0 || section >= statusType.size())
        return 0;
    return statusType[section] == StatusType::otherReason ? 1 : int(statuses.size());
}

double ChangeStatusViewController::heightForRow(kit::TableView &, const kit::IndexPath &path)
{
    switch (statusType.value(path.section)) {
    // Must equal the height didSelectRow adds and removes with this section.
    case StatusType::otherReason: return 2 * kRowHeight;
    case StatusType::reasonType:
        if (const QString *reason = std::get_if<QString>(&statuses[path.row]))
            return reasonRowHeight(*reason);
        return kRowHeight;
    case StatusType::jobStatusType: return kRowHeight;
    }
    return kRowHeight;
}

QWidget *ChangeStatusViewController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    const StatusType kind = statusType.value(path.section);
    if (kind == StatusType::otherReason) {
        auto *cell = qobject_cast<AddAnotherReasonCell *>(table.dequeueReusableCell(kReasonCell, path));
        if (!cell)
            return new QWidget;
        cell->reasonUpdation = this;
        // Reloading may hand back a cell with other text, so the box is filled again from
        // anotherReason; text not yet handed over by Done is replaced.
        cell->anotherReasonTextView->setPlainText(anotherReason);
        return cell;
    }
    auto *cell = qobject_cast<StatusListTableViewCell *>(table.dequeueReusableCell(kStatusCell, path));
    if (!cell || path.row >= statuses.size())
        return cell ? static_cast<QWidget *>(cell) : new QWidget;
    if (kind == StatusType::jobStatusType) {
        const JobStatus status = std::get<JobStatus>(statuses[path.row]);
        cell->statusLabel->setText(displayText(status));
        cell->statusLabel->setWordWrap(false);
        const bool selected = selectedStatus && std::holds_alternative<JobStatus>(*selectedStatus)
            && std::get<JobStatus>(*selectedStatus) == status;
        cell->setRadioVisible(selected);
    } else {
        cell->statusLabel->setText(std::get<QString>(statuses[path.row]));
        cell->statusLabel->setWordWrap(true);
        cell->isImageSelected = selectedStatus && std::holds_alternative<int>(*selectedStatus)
            && std::get<int>(*selectedStatus) == path.row;
        cell->configureRadio();
    }
    return cell;
}

void ChangeStatusViewController::didSelectRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<StatusListTableViewCell *>(table.cellForRow(path));
    if (!cell || path.row >= statuses.size())
        return;
    if (statusType.value(path.section) == StatusType::jobStatusType) {
        // didDeselectRow clears the mark of the row chosen before, so no reload is needed here;
        // the reasons below are redrawn as a whole instead.
        selectedStatus = std::get<JobStatus>(statuses[path.row]);
        cell->setRadioVisible(true);
        return;
    }
    if (statusType.value(path.section) != StatusType::reasonType)
        return;
    selectedStatus = path.row;
    cell->isImageSelected = true;
    cell->configureRadio();
    // Matches the limit in setUpTableView: only a table shown in full grows or shrinks with the
    // text box, a longer one keeps its nine rows.
    const bool small = statuses.size() <= 9;
    if (path.row == statuses.size() - 1) {
        // The check keeps a second tap on the last reason from adding the section and its height
        // again: five single rows grow to seven once, and go back to five when another reason is
        // chosen.
        if (!statusType.contains(StatusType::otherReason)) {
            statusType << StatusType::otherReason;
            if (small) {
                tableHeight += 2 * kRowHeight;
                setTableHeight(tableHeight);
            }
        }
        // Text entered earlier comes back; while there is none, Submit stays disabled until Done
        // hands some over.
        selectedReason = anotherReason;
    } else {
        if (statusType.removeAll(StatusType::otherReason) > 0 && small) {
            tableHeight -= 2 * kRowHeight;
            setTableHeight(tableHeight);
        }
        selectedReason = std::get<QString>(statuses[path.row]);
    }
    updateSubmitButton();
    table.reloadData();
    if (statusType.contains(StatusType::otherReason)) {
        QPointer<ChangeStatusViewController> self = this;
        // Queued so that it runs after this handler has returned; the controller may be gone by
        // then, hence the guard.
        kit::Dispatch::main([self] {
            if (self)
                self->scrollToLastSection();
        });
    }
}

void ChangeStatusViewController::didDeselectRow(kit::TableView &table, const kit::IndexPath &path)
{
    if (statusType.value(path.section) != StatusType::jobStatusType)
        return;
    if (auto *cell = qobject_cast<StatusListTableViewCell *>(table.cellForRow(path)))
        cell->setRadioVisible(false);
}

void ChangeStatusViewController::scrollToLastSection()
{
    // Row 0 of the last section is the text box when that section is there, otherwise the first
    // row of the list.
    if (statusListTableView && !statusType.isEmpty())
        statusListTableView->scrollToRow({int(statusType.size()) - 1, 0}, kit::ItemListView::ScrollPosition::bottom);
}

// ---- Submit, cancel, reasons ----

void ChangeStatusViewController::updateSubmitButton()
{
    m_submitEnabled = !trimmedOfBlanks(selectedReason).isEmpty();
    if (!submitButton)
        return;
    if (m_submitEnabled)
        submitButton->setStyleSheet(buttonStyle(kTheme, Qt::white));
    else
        submitButton->setStyleSheet(buttonStyle(kGrey, QColor(169, 169, 169, 51)));
    submitButton->setEnabled(m_submitEnabled);
}

bool ChangeStatusViewController::isSubmitEnabled() const
{
    // setUpViews does not call updateSubmitButton for job statuses, so their button keeps Qt's
    // default, enabled; that is why the button is asked before the flag.
    return submitButton ? submitButton->isEnabled() : m_submitEnabled;
}

void ChangeStatusViewController::updateReason(const QString &reason)
{
    // Stored twice: selectedReason is what Submit sends and changes with the chosen row, while
    // anotherReason keeps the typed text for a return to the last reason.
    anotherReason = reason;
    selectedReason = reason;
    updateSubmitButton();
}

void ChangeStatusViewController::submitButtonAction()
{
    StatusViewClear *presenter = statusViewClear;
    if (!presenter)
        return;
    // Members are read after this call, so answered must leave the controller alive.
    if (answered)
        answered();
    // What the report needs is copied before clearStatusView, so nothing after that call relies on
    // this controller still being alive.
    const qint64 status = selectedJobStatus;
    const QString reason = selectedReason;
    if (isFromSlider) {
        presenter->clearStatusView();
        presenter->didSubmitSliderReason(status, reason);
        return;
    }
    // An empty statusType reads as otherReason, which matches neither branch: the card closes and
    // nothing is reported, as with a job status list where none was chosen.
    const StatusType kind = statusType.value(0, StatusType::otherReason);
    const auto chosen = selectedStatus;
    presenter->clearStatusView();
    if (kind == StatusType::reasonType) {
        presenter->didSubmitReason(status, reason);
    } else if (kind == StatusType::jobStatusType && chosen && std::holds_alternative<JobStatus>(*chosen)) {
        presenter->didSelectJobStatus(qint64(std::get<JobStatus>(*chosen)), addReasonText());
    }
}

void ChangeStatusViewController::cancelAction()
{
    StatusViewClear *presenter = statusViewClear;
    if (!presenter)
        return;
    if (answered)
        answered();
    const bool fromSlider = isFromSlider;
    const qint64 status = selectedJobStatus;
    presenter->clearStatusView();
    if (fromSlider)
        presenter->didCancelSliderReason(status);
}

void ChangeStatusViewController::tapped()
{
    // Unlike Cancel, this calls neither answered nor didCancelSliderReason.
    if (statusViewClear)
        statusViewClear->clearStatusView();
}

bool ChangeStatusViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A tap outside the card closes the pop-up (only without the buttons).
    if (watched == view() && event->type() == QEvent::MouseButtonRelease && mainView) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The card is a child of the watched view, so the release point and its geometry share
        // coordinates. Returning true ends the event here, as tapped may have taken the view down.
        if (!mainView->geometry().contains(mouse->position().toPoint())) {
            tapped();
            return true;
        }
    }
    return kit::ViewController::eventFilter(watched, event);
}

// ---- Keyboard ----

void ChangeStatusViewController::keyboardWillShow(double keyboardHeight)
{
    if (!mainView)
        return;
    const double screenHeight = constants::screenBounds().height();
    // free is the height under the card plus keyboardGap; bottom() is the last pixel inside, hence
    // the + 1. With a screen of 800, a card ending at 600 and a gap of 10, free is 210, so a
    // keyboard of 300 takes 90 from the table. The sum counts on the view filling the screen.
    const double free = screenHeight - (mainView->geometry().bottom() + 1 - keyboardGap);
    if (keyboardHeight > free) {
        const double d = keyboardHeight - free;
        statusListTableViewBottomSpace += d;
        statusListTableViewHeight -= d;
        layoutContent();
    } else {
        statusListTableViewBottomSpace = keyboardGap;
    }
    QPointer<ChangeStatusViewController> self = this;
    kit::Dispatch::mainAfter(0.1, [self] {
        if (self)
            self->scrollToLastSection();
    });
}

void ChangeStatusViewController::keyboardWillHide()
{
    // Set before setTableHeight, which lays the card out with it; where the text box made the
    // table grow, tableHeight already includes its two rows.
    statusListTableViewBottomSpace = keyboardGap;
    setTableHeight(tableHeight);
    QPointer<ChangeStatusViewController> self = this;
    kit::Dispatch::mainAfter(0.1, [self] {
        if (self)
            self->scrollToLastSection();
    });
}

} // namespace drovel
