/*
 * Configures a section header by kind: a configurator writes the title and may pick the button's
 * picture and tag, then updateAddButtonState decides from the task's status, its rules and the
 * section's kind whether the button is shown, shown but untouchable, or collapsed. Task data is
 * read through currentTask, taken from the singleton at construction, and field() turns an index
 * into a custom field or null. Showing and collapsing move nothing by themselves: layoutParts
 * turns the width they set into geometry and has to run afterwards.
 */
#include "widgets/DetailHeaderView.h"

#include "model/TaskDataModel.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>

namespace drovel {

namespace {
// The comparison is exact, so any other text, such as "1" or "true", counts as ticked.
bool isUnticked(const QString &data) { return data.isEmpty() || data == QLatin1String("0") || data == QLatin1String("false"); }
} // namespace

DetailHeaderView::DetailHeaderView(QWidget *parent)
    : QWidget(parent), headerLabel(new QLabel(this)), addButton(new QPushButton(this)), requiredLabel(new QLabel(this)),
      imgViewGreenTick(new QLabel(this)), topLine(new QWidget(this)), bottomLine(new QWidget(this))
{
    setFixedHeight(44);
    kit::View::setBackgroundColor(this, QColor(250, 250, 250));
    addButton->setFlat(true);
    addButton->setFocusPolicy(Qt::NoFocus);
    requiredLabel->hide();
    imgViewGreenTick->hide();
    for (QWidget *line : {topLine, bottomLine})
        kit::View::setBackgroundColor(line, QColor(0, 0, 0, 13));
    // The task is picked up once, here. A later change of the singleton's selection does not reach
    // this header unless currentTask is assigned again.
    currentTask = Singleton::shared().selectedTaskDetails;
    kit::View::setTextColor(headerLabel, Qt::black);
    headerLabel->setFont(titleFont());
    headerLabel->setWordWrap(true); // up to three lines
    kit::View::setTextColor(requiredLabel, QColor(255, 0, 0));
    requiredLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(20)));
    addCharacterSpacing(requiredLabel, 1.8);
    requiredLabel->setText(QStringLiteral("*"));
}

// The 1.8 letter spacing is part of the font, so text measured with it comes out as wide as the
// title that setTitle spaces by the same amount.
QFont DetailHeaderView::titleFont()
{
    QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    return font;
}

// Must agree with layoutParts at its default constraints. A header 320 wide leaves 320 - 71 = 249
// for the title, and one narrower than 71 gives 0 rather than a negative width.
double DetailHeaderView::titleWidth(double headerWidth)
{
    // leading 16, trailing 12, 8 before the button of 35
    return std::max(0.0, headerWidth - 16 - 12 - 8 - 35);
}

DetailHeaderView *DetailHeaderView::instanceFromNib()
{
    auto *header = kit::Nib::loadFirst<DetailHeaderView>(QStringLiteral("DetailHeaderView"));
    // A nib that yields nothing is replaced by a plainly constructed header, which has no parent
    // until the caller gives it one.
    if (!header)
        header = new DetailHeaderView;
    kit::View::setBackgroundColor(header, QColor(250, 250, 250));
    kit::View::setTranslation(header->addButton, QPointF(0, 0));
    header->addButton->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return header;
}

void DetailHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Places the parts from the right edge inwards and gives the title what remains. With a width of
// 320 and the defaults, the button starts at 320 - 12 - 35 = 273 and the title spans 16 to 265.
// The trailing margin and the 8 gap stay reserved when the button is collapsed, so the title then
// grows by 35, to 284.
void DetailHeaderView::layoutParts()
{
    const int w = width();
    const int h = height();
    const int button = int(buttonWidthConstraint);
    const int trailing = int(addButtonTrailing);
    addButton->setGeometry(w - trailing - button, (h - 35) / 2, button, 35);
    // The tick is placed at the same right edge as the button and would overlap it. The pointer
    // turns null if the label is deleted elsewhere, hence the test.
    if (imgViewGreenTick)
        imgViewGreenTick->setGeometry(w - trailing - 24, (h - 24) / 2, 24, 24);
    // isHidden reports an explicit hide, unlike isVisible, which is also false while the header
    // itself is not on screen yet. The mark is therefore measured correctly before the first show.
    const int requiredWidth = requiredLabel->isHidden() ? 0 : requiredLabel->sizeHint().width() + 8;
    requiredLabel->setGeometry(w - trailing - 8 - button - requiredWidth, 0, requiredWidth, h);
    const int leading = int(headerLabelLeading);
    headerLabel->setGeometry(leading, 0, std::max(0, w - leading - trailing - 8 - button - requiredWidth), h);
    topLine->setGeometry(0, 0, w, 1);
    bottomLine->setGeometry(0, h - 1, w, 1);
}

void DetailHeaderView::setTitle(const QString &title)
{
    headerLabel->setText(title);
    addCharacterSpacing(headerLabel, 1.8);
}

void DetailHeaderView::setButtonImage(const QString &name, const QColor &tint)
{
    // Clearing the selected picture and the checkable state undoes setCheckboxHeader, so
    // isAddButtonSelected answers false from here on. The button's visibility is left as it was.
    addButtonImage = name;
    addButtonSelectedImage.clear();
    addButton->setCheckable(false);
    kit::View::setTemplateImage(addButton, Singleton::shared().imageFromBundle(name), tint);
}

bool DetailHeaderView::isAddButtonSelected() const { return addButton->isCheckable() && addButton->isChecked(); }

// Qt ignores setChecked on a button that is not checkable, so setCheckboxHeader has to come first.
// Without a selected picture the normal one is used for both states.
void DetailHeaderView::setAddButtonSelected(bool selected)
{
    addButton->setChecked(selected);
    // The box's pictures are shown as drawn.
    const QString name = selected && !addButtonSelectedImage.isEmpty() ? addButtonSelectedImage : addButtonImage;
    addButton->setIcon(QIcon(QPixmap::fromImage(Singleton::shared().imageFromBundle(name))));
}

// Null covers a missing task, a missing field list and an index outside it. Negative indexes are
// expected: callers pass section - countBeforeCustomFields, so section 2 with 5 sections before
// the custom fields asks for -3.
CustomFieldsPtr DetailHeaderView::field(int index) const
{
    if (!currentTask || !currentTask->customFieldArray || index < 0 || index >= currentTask->customFieldArray->size())
        return nullptr;
    return currentTask->customFieldArray->at(index);
}

void DetailHeaderView::setNotesHeader()
{
    setTitle(notesCapText());
    setButtonImage(QStringLiteral("add"), colors::themeColor());
}

void DetailHeaderView::setBarcodeHeader()
{
    setTitle(barcodeCapText());
    setButtonImage(QStringLiteral("add"), colors::themeColor());
}

void DetailHeaderView::setImagesHeader()
{
    setTitle(imagesCapText());
    setButtonImage(QStringLiteral("add"), colors::themeColor());
    addButton->setProperty("tag", 2000);
}

void DetailHeaderView::setSignatureHeader()
{
    setTitle(signatureCapText());
    // The button may still be hidden from an earlier call, so it is shown first. It is hidden
    // again when a signature is already there.
    addButton->show();
    if (currentTask && currentTask->addedSignatureArray) {
        if (currentTask->addedSignatureArray->isEmpty())
            setButtonImage(QStringLiteral("add"), colors::themeColor());
        else
            addButton->hide();
    }
}

void DetailHeaderView::setCustomSignatureHeader(int index)
{
    const CustomFieldsPtr f = field(index);
    // An index without a field leaves the whole header as it was.
    if (!f)
        return;
    setTitle(f->displayLabelName);
    addButton->show();
    if (f->addedSignatureArray.isEmpty())
        setButtonImage(QStringLiteral("add"), colors::themeColor());
    else
        addButton->hide();
}

void DetailHeaderView::setInvoiceHeader(int number)
{
    setTitle(invoiceCapText());
    setButtonImage(QStringLiteral("largeRigthArrow"), colors::themeColor());
    addButton->setProperty("tag", number);
}

void DetailHeaderView::setEarningsHeader(int number)
{
    setTitle(moreCapText() + QLatin1Char(' ') + detailsText());
    setButtonImage(QStringLiteral("largeRigthArrow"), colors::themeColor());
    addButton->setProperty("tag", number);
}

void DetailHeaderView::setCustomFieldHeader(int index)
{
    const CustomFieldsPtr f = field(index);
    if (!f)
        return;
    setTitle(f->displayLabelName);
    // hide() alone keeps the button's width reserved; collapseButton is what gives the room to the
    // title.
    addButton->hide();
}

void DetailHeaderView::setCustomImageHeader(int index)
{
    setFieldHeader(index, QStringLiteral("add"));
}

void DetailHeaderView::setTableHeader(int index)
{
    setFieldHeader(index, QStringLiteral("largeRigthArrow"));
}

void DetailHeaderView::setChecklistHeader(int index)
{
    setFieldHeader(index, QStringLiteral("dropdownDown"));
}

void DetailHeaderView::setDocumentHeader(int index)
{
    setFieldHeader(index, QStringLiteral("add"));
}

// A custom field's header: its name, and the button that opens it, tagged with the field.
void DetailHeaderView::setFieldHeader(int index, const QString &buttonImage)
{
    // Without a field the title, picture and tag all keep their previous values.
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        setButtonImage(buttonImage, colors::themeColor());
        addButton->setProperty("tag", index);
    }
}

void DetailHeaderView::setAudioHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        addButton->setProperty("tag", index);
        addButton->hide();
    }
}

void DetailHeaderView::setCustomBarcodeHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        // fleetData wins over data. With fleetData empty and data "123" the value is "123", so the
        // field counts as filled and the add button goes.
        const QString value = !f->fleetData.isEmpty() ? f->fleetData : f->data;
        if (value.isEmpty())
            setButtonImage(QStringLiteral("add"), colors::themeColor());
        else
            addButton->hide();
    }
}

void DetailHeaderView::setBarcodeVerificationHeader(int index)
{
    if (const CustomFieldsPtr f = field(index)) {
        setTitle(f->displayLabelName);
        // updateAddButtonState collapses this button again while the field's barcodeArray is
        // empty.
        addButton->show();
        setButtonImage(QStringLiteral("barcodeCamera"), colors::themeColor());
    }
}

void DetailHeaderView::setCheckboxHeader(int index)
{
    const CustomFieldsPtr f = field(index);
    if (!f)
        return;
    setTitle(f->displayLabelName);
    // The picture names are set directly because setButtonImage would clear the selected one and
    // make the button uncheckable. Names and checkable state must both be in place before
    // setAddButtonSelected reads them.
    addButtonImage = QStringLiteral("checkboxEmpty");
    addButtonSelectedImage = QStringLiteral("checkboxTicked");
    addButton->setCheckable(true);
    kit::View::setTextColor(addButton, colors::themeColor());
    setAddButtonSelected(!isUnticked(f->data));
}

void DetailHeaderView::updateCheckboxSelection(int section, int countBeforeCustomFields)
{
    // Sections count the built-in ones too: section 7 with 5 before the custom fields is field 2.
    // A section without a field keeps its tick.
    if (const CustomFieldsPtr f = field(section - countBeforeCustomFields))
        setAddButtonSelected(!isUnticked(f->data));
}

// Undoes both collapseButton and the untouchable state of a read-only checkbox. Like
// collapseButton it only records the width, so layoutParts must follow.
void DetailHeaderView::showButton()
{
    addButton->show();
    buttonWidthConstraint = defaultButtonWidth;
    addButton->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void DetailHeaderView::collapseButton()
{
    addButton->hide();
    buttonWidthConstraint = 0;
}

// Works in two steps: the status and rules first show or collapse the button, then the switch on
// the section's kind may collapse it but never shows it. Without a task, a status or a valid
// section the button stays as it is.
void DetailHeaderView::updateAddButtonState(const QList<DETAIL_SECTION> &sections, int section,
                                            int countBeforeCustomFields, bool beforeStart)
{
    if (!currentTask || !currentTask->jobStatus || section < 0 || section >= sections.size())
        return;
    const int index = section - countBeforeCustomFields;
    // A negative index means a built-in section and passes; only an index past the custom fields
    // stops here.
    if (index >= 0 && !field(index))
        return; // a field outside the list: left as it is
    const qint64 status = *currentTask->jobStatus;
    // A missing rule and a rule without a value both become nullopt, which equals no number.
    // Status 0 without an accept rule therefore stays closed, and so does status 1 without an
    // arrived rule.
    const auto ruleValue = [](const AppOptionalFieldsPtr &rule) -> std::optional<qint64> { return rule ? rule->value : std::nullopt; };
    const auto accept = ruleValue(currentTask->acceptOptionalField);
    const auto arrived = ruleValue(currentTask->arrivedOptionalField);
    bool open = false;
    // A finished status leaves open false whatever the rules say. Otherwise status 1, for example,
    // opens only when the arrived rule is 0 and beforeStart is false.
    if (!TaskDataModel::isFinishedStatus(status)) {
        switch (status) {
        case 0:
            open = accept == 2 && beforeStart;
            break;
        case 7:
            open = beforeStart;
            break;
        case 1:
            open = arrived == 0 && !beforeStart;
            break;
        case 4:
            open = !beforeStart;
            break;
        default:
            break;
        }
    }
    const DETAIL_SECTION kind = sections[section];
    const bool checkbox = kind == DETAIL_SECTION::checkbox || kind == DETAIL_SECTION::conditionalCheckbox;
    if (open) {
        // A list that is absent is treated as an empty one, so the first entry can be added.
        if (kind == DETAIL_SECTION::notes || kind == DETAIL_SECTION::barcode) {
            const QList<TaskHistoryPtr> list =
                (kind == DETAIL_SECTION::notes ? currentTask->addedNotesArray : currentTask->addedScannerArray)
                    .value_or(QList<TaskHistoryPtr>());
            // A note being written (the last one still empty) takes no second one.
            if (list.isEmpty() || !list.last()->taskDescription.value_or(QString()).isEmpty())
                showButton();
            else
                collapseButton();
        } else {
            showButton();
            if (checkbox)
                updateCheckboxSelection(section, countBeforeCustomFields);
        }
    } else if (kind == DETAIL_SECTION::invoice || kind == DETAIL_SECTION::checklist || kind == DETAIL_SECTION::table
               || kind == DETAIL_SECTION::earnings) {
        // These sections keep their button on a closed task too.
        showButton();
    } else if (checkbox) {
        // showButton makes the button take touches again, so the attribute has to be set after it.
        showButton();
        // Shown, not toggled.
        addButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        updateCheckboxSelection(section, countBeforeCustomFields);
    } else {
        collapseButton();
    }

    const CustomFieldsPtr f = field(index);
    switch (kind) {
    case DETAIL_SECTION::jobDetails:
    case DETAIL_SECTION::notes:
    case DETAIL_SECTION::signature:
    case DETAIL_SECTION::image:
    case DETAIL_SECTION::barcode:
    case DETAIL_SECTION::invoice:
    case DETAIL_SECTION::checkbox:
    case DETAIL_SECTION::checklist:
    case DETAIL_SECTION::table:
    case DETAIL_SECTION::earnings:
    case DETAIL_SECTION::conditionalCheckbox:
        break;
    case DETAIL_SECTION::customImage:
    case DETAIL_SECTION::Signature:
        // Only an appSide of "0" takes the button away here, while a document needs exactly "1" to
        // keep it. With "2" an image keeps its button and a document loses it.
        if (f && f->appSide == QLatin1String("0"))
            collapseButton();
        break;
    case DETAIL_SECTION::document:
        if (!f || f->appSide != QLatin1String("1"))
            collapseButton();
        break;
    case DETAIL_SECTION::barcodeVerification:
        if (!f || f->barcodeArray.isEmpty())
            collapseButton();
        break;
    // A kind not listed above loses its button even if the first step showed it, so a new kind
    // that needs one must be added to this switch.
    default:
        collapseButton();
        break;
    }
    // The steps above changed only visibility and width; this moves the button and resizes the
    // title to match.
    layoutParts();
}

} // namespace drovel
