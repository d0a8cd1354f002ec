/*
 * Runs a titled text row whose right to be edited depends on its mode, its section and the task. A
 * tap makes the text view ask textViewShouldBeginEditing, which answers for the forms directly and
 * otherwise goes through agentMayEdit. Each edit then refreshes the placeholder and button and
 * reports the text, a moment later, to the owner. Return ends editing, and the end is reported
 * through didEndEditing. The owner has to set `sectionTag` and the text view's tag beforehand, as
 * both the rules and the reports rest on them.
 */
#include "fields/NotesCell.h"

#include "fields/FieldTextView.h"
#include "fields/NotesDelegate.h"
#include "state/Constants.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "widgets/CellButton.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPointer>

namespace drovel {
namespace {
QFont lightFont(double size)
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(size));
}
} // namespace

NotesCell::NotesCell(QWidget *parent)
    : QWidget(parent), headerLabel(new QLabel(this)), descriptionView(new FieldTextView(this)),
      placeholderLabel(new QLabel(descriptionView)), actionButton(new CellButton(this)), line(new QWidget(this)),
      activityIndicator(new kit::ActivityIndicatorView(this)), currentTask(Singleton::shared().selectedTaskDetails)
{
    setMinimumHeight(72);
    kit::View::setBackgroundColor(this, Qt::white);
    headerLabel->setFont(lightFont(12));
    headerLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.3);"));
    placeholderLabel->setFont(lightFont(16));
    placeholderLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.5);"));
    placeholderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholderLabel->move(4, 2);
    placeholderLabel->resize(260, 24);
    descriptionView->setFont(lightFont(16));
    descriptionView->setTextColor(Qt::black);
    QPalette palette = descriptionView->palette();
    palette.setColor(QPalette::Highlight, colors::themeColor());
    descriptionView->setPalette(palette);
    // The shouldEndEditing hook is left unset here, which counts as a yes, so resignFirstResponder
    // isn't refused in textViewShouldChangeText.
    descriptionView->shouldBeginEditing = [this] { return textViewShouldBeginEditing(); };
    descriptionView->shouldChangeText = [this](const QString &replacement) { return textViewShouldChangeText(replacement); };
    connect(descriptionView, &FieldTextView::textEdited, this, [this] { textViewDidChange(); });
    connect(descriptionView, &FieldTextView::didEndEditing, this, [this] { textViewDidEndEditing(); });
    kit::View::setBackgroundColor(line, QColor(0, 0, 0, 13));
    actionButton->setNormalImage(QStringLiteral("doneSmall"));
    actionButton->setTint(colors::themeColor());
    activityIndicator->setFixedSize(20, 20);
    activityIndicator->stopAnimating();
}

void NotesCell::textViewDidChange()
{
    // After the current event, as the keyboard's own work on the text comes first.
    kit::Dispatch::main([self = QPointer<NotesCell>(this)] {
        // The cell may be deleted before the queued work runs; the QPointer is null by then.
        if (!self)
            return;
        // The text is read when the work runs, not when the edit happened, so two quick edits may
        // both report the later text.
        const QString text = self->descriptionView->toPlainText();
        self->updateLookForText(text);
        if (auto *owner = self->delegate.get())
            owner->notesTextChanged(text, self->sectionTag.value_or(-1), self->descriptionView->tag);
    });
}

// With text, the button shows the done image. Without text, a notes row shows the selected
// "remove" image and other rows show the barcode camera. An unset `sectionTag` equals neither
// constant, so such a row, when empty, gets the camera too.
void NotesCell::updateLookForText(const QString &text)
{
    placeholderLabel->setVisible(text.isEmpty());
    const bool barcodes = sectionTag == barcodesSection;
    if (!text.isEmpty()) {
        actionButton->setNormalImage(QStringLiteral("doneSmall"));
        // In the scanned barcodes section the selected state is not touched here, so whatever was
        // set elsewhere stays.
        if (!barcodes)
            actionButton->setSelected(false);
    } else if (sectionTag == notesSection) {
        actionButton->setSelectedImage(QStringLiteral("remove"));
        actionButton->setSelected(true);
    } else {
        actionButton->setNormalImage(QStringLiteral("barcodeCamera"));
        if (!barcodes)
            actionButton->setSelected(false);
    }
}

bool NotesCell::textViewShouldChangeText(const QString &replacement)
{
    if (replacement != QLatin1String("\n"))
        return true;
    // This ends editing before the hook returns, so notesDidEndEditing has already reached the
    // owner by the time the view is told to leave the break out.
    descriptionView->resignFirstResponder();
    return false;
}

bool NotesCell::textViewShouldBeginEditing()
{
    NotesDelegate *owner = delegate.get();
    const int section = sectionTag.value_or(-1);
    if (forEditTask || forBankDetails) {
        // The owner is told in both form modes, even where the answer is no: in payout-account
        // mode this call is how it learns of the tap. If both flags are set, `forEditTask` wins
        // and the text can be typed into.
        if (owner)
            owner->notesWillBeginEditing(*descriptionView, section);
        return forEditTask;
    }
    if (!agentMayEdit())
        return false;
    if (owner) {
        if (descriptionView->toPlainText().isEmpty())
            owner->notesWillBeginEditingEmpty(*descriptionView, section);
        else
            owner->notesWillBeginEditing(*descriptionView, section);
    }
    return true;
}

// Notes can be edited without a task; the other sections need a task with a known status. A row
// without a section is refused.
bool NotesCell::agentMayEdit() const
{
    if (!sectionTag)
        return false;
    if (*sectionTag == notesSection)
        return true;
    const TasksAssignedToDate *task = currentTask.get();
    if (!task || !task->jobStatus)
        return false;
    const qint64 status = *task->jobStatus;
    // Barcodes are open once the task has arrived, or while it is started if
    // `arrivedOptionalField` is present with value 0. A missing field counts as a no.
    if (*sectionTag == barcodesSection)
        return status == qint64(JOB_STATUS::arrived)
            || (status == qint64(JOB_STATUS::started) && task->arrivedOptionalField && task->arrivedOptionalField->value == 0);
    // The last three digits of the tag are the field's place in the array: 2003 gives 3. A
    // negative tag leaves a negative remainder, which the range check below refuses.
    const int index = descriptionView->tag % 1000;
    if (!task->customFieldArray || index < 0 || index >= task->customFieldArray->size())
        return false;
    return isCustomFieldEditable(*task, task->customFieldArray->at(index)->before_start);
}

void NotesCell::textViewDidEndEditing()
{
    // This runs however editing ended, by Return, by resignFirstResponder or by loss of focus.
    if (auto *owner = delegate.get())
        owner->notesDidEndEditing(descriptionView->tag, sectionTag.value_or(-1));
}

bool NotesCell::descriptionTakesTouches() const
{
    return !descriptionView->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void NotesCell::setDescriptionTakesTouches(bool takes)
{
    // With touches off, a tap doesn't reach the view, so the owner isn't asked about editing. Code
    // can still call becomeFirstResponder.
    descriptionView->setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
}

void NotesCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void NotesCell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // `labelLeading` may have changed since the last resize, and setting it moves nothing by
    // itself, so the layout is done again here.
    layoutContent();
}

void NotesCell::layoutContent()
{
    const int leading = int(labelLeading);
    const int w = width();
    const int h = height();
    const int buttonSize = 36;
    // The button goes first, as the spinner and text are placed from its x. In a 320 x 72 cell it
    // lands at (272, 27) and the spinner at (248, 35).
    actionButton->setGeometry(w - 12 - buttonSize, 24 + (h - 30 - buttonSize) / 2, buttonSize, buttonSize);
    activityIndicator->move(actionButton->x() - 24, actionButton->y() + (buttonSize - 20) / 2);
    headerLabel->setGeometry(leading, 6, std::max(0, w - leading - 12), 16);
    // The text view starts 4 left of the header because its document has a margin of 4, which
    // lines the two texts up. At width 320 and leading 16 it runs from 12 to 240, 8 short of the
    // spinner; a larger leading moves only its left edge.
    descriptionView->setGeometry(leading - 4, 24, std::max(0, actionButton->x() - 28 - leading), std::max(24, h - 30));
    line->setGeometry(leading, h - 1, std::max(0, w - leading), 1);
}

} // namespace drovel
