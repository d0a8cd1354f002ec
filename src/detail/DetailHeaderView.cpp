/*
 * Draws the header above a section of the detail table and adapts its button to the section and
 * the task. currentTask has to be set first, since the setters taking a field index look the field
 * up there and leave the header unchanged when it is not found. A setter for the section's kind
 * comes next, then updateAddButtonState, which has the last word on visibility and enabling and
 * lays the parts out again. In the other order a setter could show a button that had just been
 * hidden for a finished task.
 */
#include "detail/DetailHeaderView.h"

#include "detail/DetailModelSupport.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>

namespace drovel {

using namespace detailSupport;

// The child widgets belong to this view through their parent. The required marker and the green
// tick start hidden and are left to others to show.
DetailHeaderView::DetailHeaderView(QWidget *parent)
    : QWidget(parent), headerLabel(new QLabel(this)), addButton(new QPushButton(this)), requiredLabel(new QLabel(this)),
      imgViewGreenTick(new QLabel(this))
{
    setFixedHeight(44);
    kit::View::setBackgroundColor(this, Qt::white);
    addButton->setFlat(true);
    addButton->setFocusPolicy(Qt::NoFocus);
    requiredLabel->hide();
    imgViewGreenTick->hide();
    QFont font = headerLabel->font();
    font.setBold(true);
    headerLabel->setFont(font);
}

void DetailHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Places the parts from the right edge inwards. At 375 by 44 with a button 35 wide, the button
// starts at x 328 and y 4, and the title runs from 16 to 320.
void DetailHeaderView::layoutParts()
{
    const int w = width();
    const int h = height();
    const int button = int(buttonWidthConstraint);
    addButton->setGeometry(w - 12 - button, (h - 35) / 2, button, 35);
    if (imgViewGreenTick)
        imgViewGreenTick->setGeometry(w - 12 - 24, (h - 24) / 2, 24, 24);
    // isHidden tells whether the marker itself was hidden, and stays false for a shown marker
    // whose header is not on screen yet; isVisible would then lose its space. A marker 60 wide
    // takes 68, so in the 375 example it runs from 252 to 320 and the title ends at 252.
    const int requiredWidth = requiredLabel->isHidden() ? 0 : requiredLabel->sizeHint().width() + 8;
    requiredLabel->setGeometry(w - 20 - button - requiredWidth, 0, requiredWidth, h);
    // The width is held at 0 or more, since a narrow header could otherwise give the title a
    // negative one.
    headerLabel->setGeometry(16, 0, std::max(0, w - 36 - button - requiredWidth), h);
}

void DetailHeaderView::setTitle(const QString &title)
{
    headerLabel->setText(title);
    // Starts from the label's present font so that the bold set in the constructor survives.
    QFont font = headerLabel->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    headerLabel->setFont(font);
}

void DetailHeaderView::setButtonImage(const QString &name, const QColor &tint)
{
    // The name is kept beside the drawn image because the button itself holds just the picture.
    addButtonImage = name;
    kit::View::setTemplateImage(addButton, Singleton::shared().imageFromBundle(name), tint);
}

// Shared lookup of the indexed setters; null stands for no task, no custom fields or an index out
// of range.
CustomFieldsPtr DetailHeaderView::field(int index) const
{
    if (!currentTask || !currentTask->customFieldArray || index < 0 || index >= currentTask->customFieldArray->size())
        return nullptr;
    return currentTask->customFieldArray->at(index);
}

void DetailHeaderView::setNotesHeader()
{
    setTitle(notesText());
    setButtonImage(QStringLiteral("add"), colors::themeColor());
}

void DetailHeaderView::setBarcodeHeader()
{
    setTitle(barcodeText().toUpper());
    setButtonImage(QStringLiteral("add"), colors::themeColor());
}

void DetailHeaderView::setImagesHeader()
{
    setTitle(imagesText());
    setButtonImage(QStringLiteral("add"), colors::themeColor());
    addButton->setProperty("tag", 2000);
}

void DetailHeaderView::setSignatureHeader()
{
    setTitle(signatureText());
    setButtonImage(QStringLiteral("add"), colors::themeColor());
    // The task takes one signature here, so adding is offered until the list has an entry. An
    // absent list counts as empty and keeps the button shown.
    addButton->setHidden(currentTask && !listOrEmpty(currentTask->addedSignatureArray).isEmpty());
}

void DetailHeaderView::setCustomSignatureHeader(int index)
{
    const CustomFieldsPtr f = field(index);
    if (!f)
        return;
    setTitle(f->displayLabelName);
    setButtonImage(QStringLiteral("add"), colors::themeColor());
    // Same rule as the task's own signature, but read from the field's list.
    addButton->setHidden(!f->addedSignatureArray.isEmpty());
}

void DetailHeaderView::setInvoiceHeader(int number)
{
    setTitle(invoiceText());
    setButtonImage(QStringLiteral("largeRigthArrow"), colors::themeColor());
    addButton->setProperty("tag", number);
}

void DetailHeaderView::setEarningsHeader(int number)
{
    setTitle(moreText() + QLatin1Char(' ') + detailsText());
    setButtonImage(QStringLiteral("largeRigthArrow"), colors::themeColor());
    addButton->setProperty("tag", number);
}

void DetailHeaderView::setCustomFieldHeader(int index)
{
    const CustomFieldsPtr f = field(index);
    if (!f)
        return;
    setTitle(f->displayLabelName);
    addButton->hide();
}

void DetailHeaderView::setCustomImageHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        setButtonImage(QStringLiteral("add"), colors::themeColor());
        // The tag holds the index in the custom field list, which tells the fields' buttons apart.
        addButton->setProperty("tag", index);
    }
}

void DetailHeaderView::setTableHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        setButtonImage(QStringLiteral("largeRigthArrow"), colors::themeColor());
        addButton->setProperty("tag", index);
    }
}

void DetailHeaderView::setChecklistHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        setButtonImage(QStringLiteral("dropdownDown"), colors::themeColor());
        addButton->setProperty("tag", index);
    }
}

void DetailHeaderView::setDocumentHeader(int index)
{
    // Documents use the same title, add button and tag as custom images.
    setCustomImageHeader(index);
}

void DetailHeaderView::setAudioHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        addButton->setProperty("tag", index);
        // Audio keeps its tag although the button is hidden, and no image is set for it.
        addButton->hide();
    }
}

void DetailHeaderView::setCustomBarcodeHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        setButtonImage(QStringLiteral("add"), colors::themeColor());
        // A scanned or preset value closes the field to further scans from the header; clearing
        // the value brings the button back on the next call.
        addButton->setHidden(!Singleton::customFieldValue(*f).isEmpty());
    }
}

void DetailHeaderView::setBarcodeVerificationHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        setButtonImage(QStringLiteral("barcodeCamera"), colors::themeColor());
        // Shown explicitly, whatever the codes' state, unlike the other barcode header, whose
        // button depends on the value.
        addButton->show();
    }
}

void DetailHeaderView::setCheckboxHeader(int index)
{
    const CustomFieldsPtr f = field(index);
    if (!f)
        return;
    setTitle(f->displayLabelName);
    const QString value = Singleton::customFieldValue(*f);
    // Everything but an empty text, "0" and "false" counts as ticked, so "1" and "true" both show
    // the ticked image.
    const bool ticked = !(value.isEmpty() || value == QLatin1String("0") || value == QLatin1String("false"));
    // Must come before setChecked, which Qt ignores on a button that is not checkable.
    addButton->setCheckable(true);
    addButton->setChecked(ticked);
    setButtonImage(ticked ? QStringLiteral("checkboxTicked") : QStringLiteral("checkboxEmpty"), colors::themeColor());
}

// Settles the button for the section's kind and the task's status, then lays out again because the
// width may have been reset. beforeStart is passed on to the rule for editing custom fields.
void DetailHeaderView::updateAddButtonState(const QList<DETAIL_SECTION> &sections, int section,
                                            int countBeforeCustomFields, bool beforeStart)
{
    buttonWidthConstraint = defaultButtonWidth;
    const qint64 status = currentTask ? currentTask->jobStatus.value_or(-1) : -1;
    // A section out of range keeps the button's state and skips the layout.
    if (section < 0 || section >= sections.size())
        return;
    const DETAIL_SECTION kind = sections[section];
    // Tested before the finished status, because the model adds these two sections just for
    // finished tasks and their arrows must keep working there.
    if (kind == DETAIL_SECTION::invoice || kind == DETAIL_SECTION::earnings) {
        addButton->setEnabled(true);
    } else if (isFinishedStatus(status)) {
        // A finished task takes no more entries; the arrows of tables and checklists still open them.
        if (kind != DETAIL_SECTION::table && kind != DETAIL_SECTION::checklist)
            addButton->hide();
    } else if (section >= countBeforeCustomFields && currentTask) {
        addButton->setEnabled(Singleton::isCustomFieldEditableAtStatus(
            status, optionalValue(currentTask->arrivedOptionalField).value_or(-1),
            optionalValue(currentTask->acceptOptionalField).value_or(-1), beforeStart));
    }
    layoutParts();
}

} // namespace drovel
