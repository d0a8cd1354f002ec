/*
 * Runs one text row for two forms, with forCreateTask choosing the rules and the owner's
 * callbacks. The text view's hooks lead here: one decides whether editing starts, one filters each
 * replacement, and the others follow the text as it changes and ends. The row's place is worked
 * out from the text view's tag at each use, so the owner must set the tag before events arrive.
 * Placeholder movement changes a single offset, and the layout turns that offset into a position.
 */
#include "fields/CreateTaskCell.h"

#include "fields/FieldTextView.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QRegularExpression>
#include <QResizeEvent>

namespace drovel {

namespace {
const QColor arrowTint(70, 149, 246);
// The placeholder is 16 high, so at its floating place it covers 6 to 22 and ends just where the
// text view begins.
constexpr int placeholderUpY = 6;
constexpr int textTop = 22;
} // namespace

CreateTaskCell::CreateTaskCell(QWidget *parent) : QWidget(parent)
{
    imageHolder = new kit::ImageView(this);
    imageHolder->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    placeHolderLabel = new QLabel(this);
    // The label lies over the text view, so taps must pass through it to reach the text.
    placeHolderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    textViewCell = new FieldTextView(this);
    textViewCell->setFrameShape(QFrame::NoFrame);
    textViewCell->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textViewCell->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    downArrowImage = new kit::ImageView(this);
    downArrowImage->hide();
    placeHolderLabel->raise();

    // As the nib is loaded.
    textViewCell->shouldBeginEditing = [this] { return textViewShouldBeginEditing(); };
    // The hook passes only the new text; the range it replaces is the cursor's selection, with
    // length 0 for a plain insertion.
    textViewCell->shouldChangeText = [this](const QString &replacement) {
        const QTextCursor cursor = textViewCell->textCursor();
        return shouldChangeText(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), replacement);
    };
    connect(textViewCell, &FieldTextView::textEdited, this, &CreateTaskCell::textViewDidChange);
    connect(textViewCell, &FieldTextView::didBeginEditing, this, &CreateTaskCell::textViewDidBeginEditing);
    connect(textViewCell, &FieldTextView::didEndEditing, this, &CreateTaskCell::textViewDidEndEditing);
    QPalette faint = placeHolderLabel->palette();
    faint.setColor(QPalette::WindowText, QColor(0, 0, 0, int(0.5 * 255)));
    placeHolderLabel->setPalette(faint);
    setPlaceholderFont(16);
    textViewCell->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16)));
    downArrowImage->setImage(Singleton::shared().imageFromBundle(QStringLiteral("dropdownDown")));
    downArrowImage->setTemplateTint(arrowTint);
    kit::View::setBackgroundColor(this, Qt::white);
    resize(int(constants::screenWidth()), 70);
    // Room for the floating placeholder above one line of text.
    setMinimumHeight(62);
}

// With divisor 10, tag 23 is section 2, row 3; with 20 it is section 1, row 3. Owner and cell must
// agree on isRowCountGreaterThanNine, or callbacks name the wrong row.
int CreateTaskCell::section() const { return textViewCell ? textViewCell->tag / divisor() : 0; }
int CreateTaskCell::row() const { return textViewCell ? textViewCell->tag % divisor() : 0; }
// The key is the last digit whatever the divisor. Tags ending in 8 or 9 match no named field and
// take the default branches.
CREATE_TASK_FIELDS CreateTaskCell::key() const { return CREATE_TASK_FIELDS(textViewCell ? textViewCell->tag % 10 : 0); }

int CreateTaskCell::visibleLength(const QString &text) { return textLength(text); }

void CreateTaskCell::setPlaceholderFont(double size)
{
    placeHolderLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(size)));
}

void CreateTaskCell::animatePlaceholder(bool up)
{
    QPointer<CreateTaskCell> self(this);
    if (up) {
        setPlaceholderFont(12);
        // An offset of 0 means the label already floats, so typing on does not start a new
        // animation with each character.
        if (m_placeholderOffset == 0)
            return;
        // The guarded pointer lets the step end quietly if the cell is deleted before it runs.
        kit::animate(0.3, [self] {
            if (!self)
                return;
            self->m_placeholderOffset = 0;
            self->setPlaceholderFont(12);
            self->layOut();
        });
        return;
    }
    setPlaceholderFont(16);
    // A label already resting in the row keeps its offset and is not measured again.
    if (m_placeholderOffset != 0)
        return;
    // Measured against the row as it is now, laid out or not yet shown.
    layOut();
    kit::animate(0.3, [self] {
        if (!self || !self->textViewCell)
            return;
        // In a row 70 high the text view spans 22 to 65, its centre is 43 and the offset 22, which
        // puts the label's top at 28. The lower bound keeps a very low row from pushing the label
        // above its floating place.
        self->m_placeholderOffset = std::max(0.0, self->textViewCell->geometry().center().y() - 21.0);
        self->setPlaceholderFont(16);
        self->layOut();
    });
}

void CreateTaskCell::textViewDidChange()
{
    const QString text = textViewCell->toPlainText();
    CreateTaskCellDelegate *owner = delegate.get();
    if (forCreateTask) {
        // The description row asks for input while empty and shows its plain name once there is
        // text.
        if (key() == CREATE_TASK_FIELDS::description)
            placeHolderLabel->setText(text.isEmpty() ? enterDescriptionText() : descriptionText());
        if (owner)
            owner->createTaskTextChanged(textViewCell, textViewCell->tag);
    } else if (owner) {
        owner->textChangedAtIndex(textViewCell, section(), row());
    }
    animatePlaceholder(!text.isEmpty());
    // The delegate is fetched anew because the owner's callback above may have replaced or ended
    // it.
    if (CreateTaskCellDelegate *again = delegate.get())
        again->refreshRowHeight(text);
}

// False keeps the text view from being edited. Picker rows answer false after asking the owner to
// open the picker, so their value comes from the owner and not from typing.
bool CreateTaskCell::textViewShouldBeginEditing()
{
    CreateTaskCellDelegate *owner = delegate.get();
    if (!forCreateTask) {
        if (owner)
            owner->didBeginEditingAtIndex(section(), row());
        // The owner has been told of the tap even when the row refuses typing: every row of the
        // document purpose form, and the third row of the bank details.
        return !(typeForBankDetails == BankDetailsType::documentPurpose
                 || (typeForBankDetails == BankDetailsType::bankDetails && row() == 2));
    }
    switch (key()) {
    case CREATE_TASK_FIELDS::date:
    case CREATE_TASK_FIELDS::endDate:
        if (owner)
            owner->openDatePicker(textViewCell->tag);
        return false;
    case CREATE_TASK_FIELDS::address:
        if (owner)
            owner->openAddressPicker(textViewCell);
        return false;
    case CREATE_TASK_FIELDS::template_:
        // When editing an existing task the template row does nothing: no list opens and no typing
        // starts.
        if (!forEditTask && owner)
            owner->openTemplateList(textViewCell);
        return false;
    default:
        if (owner)
            owner->didBeginEditingField(textViewCell->tag);
        return true;
    }
}

// Works as a pair with the end of editing, which puts the masked number back if nothing was typed
// in its place.
void CreateTaskCell::textViewDidBeginEditing()
{
    // A masked stored account number gives way to a new one.
    if (!forCreateTask && typeForBankDetails == BankDetailsType::bankDetails && row() == 0
        && textViewCell->toPlainText().startsWith(QLatin1Char('x')))
        textViewCell->clear();
}

void CreateTaskCell::textViewDidEndEditing()
{
    if (!textViewCell->toPlainText().isEmpty())
        return;
    if (!forCreateTask) {
        if (oldBankAccountNo.startsWith(QLatin1Char('x'))) {
            textViewCell->setPlainText(oldBankAccountNo);
            // The owner hears of the restored text so that it can replace the emptied value it may
            // have been given.
            if (CreateTaskCellDelegate *owner = delegate.get())
                owner->restoredOldText(oldBankAccountNo, section(), row());
            animatePlaceholder(true);
        } else {
            animatePlaceholder(false);
        }
        return;
    }
    if (key() == CREATE_TASK_FIELDS::description)
        placeHolderLabel->setText(enterDescriptionText());
    animatePlaceholder(false);
}

bool CreateTaskCell::shouldChangeText(int position, int replacedLength, const QString &replacement)
{
    // Only a lone zero at the very start is refused; the zero in 10 arrives at position 1 and
    // passes.
    if (isRestrictNumnber && position == 0 && replacement == QLatin1String("0"))
        return false;
    // A typed line break never enters the text but asks the owner to move on, naming the current
    // key plus one.
    if (replacement == QLatin1String("\n")) {
        if (CreateTaskCellDelegate *owner = delegate.get())
            owner->moveToNextField(textViewCell, int(key()) + 1);
        return false;
    }
    if (forCreateTask && key() == CREATE_TASK_FIELDS::description) {
        // One angle bracket anywhere refuses the whole replacement. The dot must match line breaks
        // too, or pasted text of several lines would slip past the anchored pattern.
        static const QRegularExpression angle(QRegularExpression::anchoredPattern(QStringLiteral(".*[<>]+.*")),
                                              QRegularExpression::DotMatchesEverythingOption);
        return !angle.match(replacement).hasMatch();
    }
    if (forCreateTask && key() == CREATE_TASK_FIELDS::phoneNO) {
        const QString current = textViewCell->toPlainText();
        const QString replaced = current.mid(position, replacedLength);
        // The replaced characters are taken off first: with 16 present and 3 selected, pasting 3
        // gives 16 and passes, while pasting 4 gives 17 and is refused.
        return visibleLength(current) + visibleLength(replacement) - visibleLength(replaced) <= maxPhoneLength;
    }
    if (!forCreateTask && typeForBankDetails == BankDetailsType::ssn)
        return visibleLength(textViewCell->toPlainText() + replacement) <= 4;
    return true;
}

void CreateTaskCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Places the children by hand from the current size and offset, so it must run after either
// changes; resizing and both placeholder animations call it.
void CreateTaskCell::layOut()
{
    const int w = width(), h = height();
    imageHolder->setGeometry(16, textTop + 4, 20, 20);
    // With the default gap of 10 the text starts at 46.
    const int left = 16 + 20 + int(leadingFromImageTOTextView);
    // The wider margin ends the text at w - 40, 8 short of the arrow, which starts at w - 32.
    const int right = downArrowImage->isVisible() ? 40 : 16;
    textViewCell->setGeometry(left, textTop, std::max(0, w - left - right), std::max(0, h - textTop - 4));
    placeHolderLabel->setGeometry(left + 4, placeholderUpY + int(m_placeholderOffset), std::max(0, w - left - right), 16);
    downArrowImage->setGeometry(w - 32, textTop + 6, 16, 16);
}

} // namespace drovel
