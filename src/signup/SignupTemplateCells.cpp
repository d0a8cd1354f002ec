/*
 * Builds the template form's text, barcode and image rows. The constructors wire each row's text
 * view or photo strip, and what the agent does is passed on to a delegate, which may be null. The
 * heights in sizeHint and the positions set on resize rest on the same title and button sizes, so
 * they have to be changed together. The image row keeps no photos: it reads them from the template
 * field at collectionTag whenever the strip asks.
 */
#include "signup/SignupTemplateCells.h"

#include "attachments/ImageCollectionCell.h"
#include "model/CustomFields.h"
#include "net/ImageLoader.h"
#include "signup/SignupModel.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/LocalFiles.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QFileInfo>

namespace drovel {
namespace {
const QColor blue(70, 149, 246);
QFont lightFont() { return kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16)); }
constexpr int titleHeight = 22;
constexpr int buttonSize = 35;
} // namespace

// ---- text row ----

SignupTemplateCell::SignupTemplateCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    placeholderLabel = new QLabel(this);
    placeholderLabel->setFont(lightFont());
    kit::View::setTextColor(placeholderLabel, QColor(0, 0, 0, 128));
    detailTextView = new FieldTextView(this);
    detailTextView->setFont(lightFont());
    detailTextView->setTextColor(Qt::black);
    detailTextView->setFrameShape(QFrame::NoFrame);
    detailTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailTextView->setStyleSheet(QStringLiteral("background: transparent;"));
    actionButton = new CellButton(this);
    bottomLine = new QWidget(this);
    kit::View::setBackgroundColor(bottomLine, QColor(0, 0, 0, 128));
    // Without a delegate the field may be edited.
    detailTextView->shouldBeginEditing = [this] { return !delegate || delegate->shouldBeginEditingField(detailTextView); };
    // The return key is reported to the delegate, but the answer stays true, so this row itself
    // does not refuse the line break.
    detailTextView->shouldChangeText = [this](const QString &replacement) {
        if (replacement == QLatin1String("\n") && delegate)
            delegate->returnPressed(detailTextView);
        return true;
    };
    connect(detailTextView, &FieldTextView::textEdited, this, [this] { textChanged(); });
    connect(detailTextView, &FieldTextView::didEndEditing, this, [this] { editingEnded(); });
    layOut();
}

void SignupTemplateCell::textChanged()
{
    const bool hasText = !detailTextView->toPlainText().isEmpty();
    // The title moves when the text turns from empty to filled or back, not on each key press.
    if (hasText != m_raised)
        placeTitle(hasText);
    // Emptied text is not reported here; it reaches the delegate through storeFieldText when
    // editing ends.
    if (delegate && hasText)
        delegate->fieldTextChanged(detailTextView);
    // The text may have gained or lost a line, so the layout has to ask for the size again.
    updateGeometry();
}

void SignupTemplateCell::editingEnded()
{
    if (detailTextView->toPlainText().isEmpty())
        placeTitle(false);
    if (delegate)
        delegate->storeFieldText(detailTextView);
}

// Slides the title between its place above the text and the text's own line. Raising a raised
// title is skipped, but lowering always runs, so a title that has not been moved yet still gets
// its offset: from y = 8 down to 31, where the text view starts at 30.
void SignupTemplateCell::placeTitle(bool hasText)
{
    if (hasText && m_raised)
        return;
    m_raised = hasText;
    // The animation can outlast the row, so it holds the label weakly and checks it.
    QPointer<QLabel> title = placeholderLabel.data();
    kit::animate(0.2, [title, hasText] {
        if (title)
            kit::View::setTranslation(title, QPointF(0, hasText ? 0 : 23));
    });
}

// The height follows the wrapped text: one 20 high gives 8 + 22 + 30 + 10 = 70, one 60 high gives
// 8 + 22 + 64 + 10 = 104. The live document is wrapped to the row's width less 67 before it is
// measured, as its height depends on that width.
QSize SignupTemplateCell::sizeHint() const
{
    const int width = std::max(200, this->width());
    QTextDocument *doc = detailTextView->document();
    doc->setTextWidth(width - 32 - buttonSize);
    return {width, 8 + titleHeight + std::max(30, int(std::ceil(doc->size().height())) + 4) + 10};
}

void SignupTemplateCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void SignupTemplateCell::layOut()
{
    const int w = width();
    kit::View::setFrame(placeholderLabel, QRect(16, 8, w - 32 - buttonSize, titleHeight));
    // The view starts at 30 and gets the row's height less 40, which leaves 10 below it. At the
    // hinted height of 104 that is the 64 counted in sizeHint.
    detailTextView->setGeometry(12, 8 + titleHeight, w - 28 - buttonSize, std::max(30, height() - titleHeight - 18));
    actionButton->setGeometry(w - buttonSize - 10, (height() - buttonSize) / 2 + 6, buttonSize, buttonSize);
    bottomLine->setGeometry(16, height() - 1, w - 32, 1);
}

// ---- barcode row ----

CustomBarCodeCell::CustomBarCodeCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    headerLabel = new QLabel(this);
    headerLabel->setFont(lightFont());
    kit::View::setTextColor(headerLabel, QColor(0, 0, 0, 128));
    placeholderLabel = new QLabel(this);
    placeholderLabel->setFont(lightFont());
    kit::View::setTextColor(placeholderLabel, QColor(0, 0, 0, 77));
    // The placeholder shares the text view's area and must not catch the taps meant for it.
    placeholderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    descriptionView = new FieldTextView(this);
    descriptionView->setFont(lightFont());
    descriptionView->setTextColor(Qt::black);
    descriptionView->setFrameShape(QFrame::NoFrame);
    descriptionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    descriptionView->setStyleSheet(QStringLiteral("background: transparent;"));
    actionButton = new CellButton(this);
    actionButton->setSelectedImage(QStringLiteral("barcodeCamera"));
    line = new QWidget(this);
    kit::View::setBackgroundColor(line, QColor(0, 0, 0, 128));
    // The tag is read when editing begins, so a row given a new tag reports the new one.
    connect(descriptionView, &FieldTextView::didBeginEditing, this, [this] {
        if (delegate)
            delegate->barcodeEditingBegan(actionButton->tag);
    });
    descriptionView->shouldChangeText = [this](const QString &replacement) {
        // Return ends the editing here, and the answer false keeps the line break out of the code.
        if (replacement != QLatin1String("\n"))
            return true;
        descriptionView->resignFirstResponder();
        actionButton->setSelected(true);
        return false;
    };
    // Unlike the text row, this one reports emptied text as well.
    connect(descriptionView, &FieldTextView::textEdited, this, [this] {
        if (delegate)
            delegate->barcodeTextChanged(descriptionView);
    });
    connect(descriptionView, &FieldTextView::didEndEditing, this, [this] { actionButton->setSelected(true); });
}

QSize CustomBarCodeCell::sizeHint() const
{
    const int width = std::max(200, this->width());
    QTextDocument *doc = descriptionView->document();
    doc->setTextWidth(width - 32 - buttonSize);
    return {width, 8 + titleHeight + std::max(30, int(std::ceil(doc->size().height())) + 4) + 10};
}

void CustomBarCodeCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    headerLabel->setGeometry(16, 8, w - 32, titleHeight);
    descriptionView->setGeometry(12, 8 + titleHeight, w - 28 - buttonSize, std::max(30, height() - titleHeight - 18));
    placeholderLabel->setGeometry(16, 8 + titleHeight + 4, w - 32 - buttonSize, titleHeight);
    // actionButtonTrailing shifts the button to the right: in a row 320 wide, 0 puts it at x =
    // 275, and 45 moves it just past the edge.
    actionButton->setGeometry(w - buttonSize - 10 + int(actionButtonTrailing), (height() - buttonSize) / 2 + 6, buttonSize,
                              buttonSize);
    line->setGeometry(16, height() - 1, w - 32, 1);
}

// ---- image row ----

SignupImageCell::SignupImageCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    titleLabel = new QLabel(this);
    titleLabel->setFont(lightFont());
    kit::View::setTextColor(titleLabel, Qt::black);
    placeholderLabel = new QLabel(this);
    placeholderLabel->setFont(lightFont());
    kit::View::setTextColor(placeholderLabel, QColor(0, 0, 0, 128));
    imageCollectionView = new kit::CollectionView(this);
    actionButton = new CellButton(this);
    bottomLine = new QWidget(this);
    kit::View::setBackgroundColor(bottomLine, QColor(0, 0, 0, 128));
    setUpCollectionView();
}

void SignupImageCell::setUpCollectionView()
{
    imageCollectionView->setScrollsHorizontally(true);
    imageCollectionView->itemSize = QSize(82, 82);
    imageCollectionView->setSpacing(8, 0);
    imageCollectionView->setDataSource(this);
    imageCollectionView->setDelegate(this);
}

// A collectionTag outside the template gives a null field and so an empty strip.
int SignupImageCell::numberOfItems(kit::CollectionView &, int)
{
    const auto field = SignupModel::templateFields().value(collectionTag);
    return field ? int(field->imageArray.size()) : 0;
}

QWidget *SignupImageCell::cellForItem(kit::CollectionView &, const kit::IndexPath &path) { return imageItemCell(path.row); }

// Builds a new cell on each call, with no parent set here. The field is read again and the
// position checked, since the photos may have changed after they were counted; a position that is
// gone gives a bare cell.
QWidget *SignupImageCell::imageItemCell(int item)
{
    auto *cell = new ImageCollectionCell;
    cell->imageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFill);
    kit::View::setCornerRadius(cell->imageView, 3);
    const auto field = SignupModel::templateFields().value(collectionTag);
    if (!field || item >= field->imageArray.size())
        return cell;
    const QString entry = field->imageArray.at(item).toString();
    // Packs field and photo into one number: field 3, photo 2 becomes 3002, which removeTapped
    // splits into 3 and 2. This holds for photo positions below 1000.
    cell->removeButton->tag = collectionTag * 1000 + item;
    // The tag is copied when the cell is built, so once a removal shifts the photos, the cells
    // have to be built again to report the right positions.
    connect(cell->removeButton, &QPushButton::clicked, this, [this, tag = cell->removeButton->tag] { removeTapped(tag); });
    const QImage placeholder = Singleton::shared().imageFromBundle(QStringLiteral("imagePlaceholder"));
    // A name whose file is still in the image folder is a photo on its way up.
    const bool uploading = !entry.contains(QLatin1Char('/')) && kit::LocalFiles::exists(Singleton::imageFilePath(entry));
    // A photo cannot be removed while it is uploading, nor in preview mode.
    cell->removeButton->setVisible(!uploading && !previewMode);
    cell->showBusy(uploading);
    // A bare name whose file is no longer in the folder goes to the remote loader too.
    if (uploading)
        ImageLoader::loadLocalImage(cell->imageView, entry, placeholder);
    else
        ImageLoader::loadRemoteImage(cell->imageView, entry, placeholder, {0, item}, imageCollectionView);
    return cell;
}

void SignupImageCell::itemSelected(int item)
{
    if (delegate)
        delegate->imageItemSelected(imageType, item, collectionTag);
}

void SignupImageCell::removeTapped(int tag)
{
    if (delegate)
        delegate->imageRemoveTapped(tag / 1000, tag % 1000);
}

// The height is 8 + 22 + 8 + 82 + 12 = 132 however many photos there are, as the strip scrolls
// sideways.
QSize SignupImageCell::sizeHint() const { return {std::max(200, width()), 8 + titleHeight + 8 + 82 + 12}; }

void SignupImageCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    titleLabel->setGeometry(16, 8, w - 32 - buttonSize, titleHeight);
    actionButton->setGeometry(w - buttonSize - 10, 4, buttonSize, buttonSize);
    imageCollectionView->setGeometry(16, 8 + titleHeight + 8, w - 32, 82);
    // Starts at y = 38 like the strip, so the two overlap when both are visible.
    placeholderLabel->setGeometry(16, 8 + titleHeight + 8, w - 32, 30);
    bottomLine->setGeometry(16, height() - 1, w - 32, 1);
}

} // namespace drovel
