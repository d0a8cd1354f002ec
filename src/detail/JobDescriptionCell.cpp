/*
 * Shows a text beside an icon with an optional strip of pictures below, and sets the cell's own
 * fixed height to fit. The text setters, setShowsImages and a resize lead to layoutParts, which
 * measures the document and places the parts. The strip keeps no pictures of its own: its count
 * and cells are read from the selected task at the time of asking, so setShowsImages(true) has to
 * be called again when they change. Taps on pictures go to the delegate.
 */
#include "detail/JobDescriptionCell.h"

#include "attachments/ImageCollectionCell.h"
#include "detail/JobDescriptionDelegate.h"
#include "widgets/SafeTextDocument.h"
#include "model/TasksAssignedToDate.h"
#include "net/ImageLoader.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "widgets/CellButton.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QTextBrowser>

namespace drovel {

namespace {
const QString itemIdentifier = QStringLiteral("ImageCollectionCell");

QJsonArray referenceImages()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    return task ? task->referenceImageArray : QJsonArray();
}
} // namespace

JobDescriptionCell::JobDescriptionCell(QWidget *parent)
    : QWidget(parent), imageCollectionView(new kit::CollectionView(this)), icon(new kit::ImageView(this)),
      detailLabel(new QTextBrowser(this)), document(new SafeTextDocument(this))
{
    kit::View::setBackgroundColor(this, Qt::white);
    icon->setImage(Singleton::shared().imageFromBundle(QStringLiteral("taskDetails")));
    icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    detailLabel->setDocument(document);
    detailLabel->setOpenLinks(false);
    detailLabel->setOpenExternalLinks(false);
    detailLabel->setFrameStyle(QFrame::NoFrame);
    // The cell grows to the full text, so the browser needs no scroll bar.
    detailLabel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(detailLabel, Qt::black);
    setUpCollectionView();
    // Runs last, as it lays out parts that have to exist by then, and gives the cell its first
    // height.
    setShowsImages(false);
}

void JobDescriptionCell::setUpCollectionView()
{
    imageCollectionView->setScrollsHorizontally(true);
    imageCollectionView->registerCell(itemIdentifier, [] { return new ImageCollectionCell; });
    imageCollectionView->setDataSource(this);
    imageCollectionView->setDelegate(this);
    imageCollectionView->setSpacing(8, 0);
}

void JobDescriptionCell::setPlainText(const QString &text)
{
    document->setPlainText(text);
    layoutParts();
}

void JobDescriptionCell::setRichText(const QString &html)
{
    document->setHtml(html);
    layoutParts();
}

void JobDescriptionCell::setShowsImages(bool shows)
{
    bottomConstraint = shows ? bottomConstraintWithCollection : bottomConstraintWithoutCollection;
    imageCollectionView->setVisible(shows);
    if (shows)
        imageCollectionView->reloadData();
    layoutParts();
}

void JobDescriptionCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// At width 375 the text is 311 wide; if it is 40 high, the strip sits at y 56 and the cell becomes
// 118 high with the strip, or 68 without it. Below width 100 the sums go on with 100, which keeps
// the text width at 36 or more.
void JobDescriptionCell::layoutParts()
{
    const int w = std::max(width(), 100);
    icon->setGeometry(16, 14, 22, 22);
    const int textWidth = w - 48 - 16;
    // The width comes first, because the wrapped height depends on it.
    document->setTextWidth(textWidth);
    const int textHeight = std::max(24, int(std::ceil(document->size().height())));
    detailLabel->setGeometry(48, 8, textWidth, textHeight);
    imageCollectionView->setGeometry(48, 8 + textHeight + 8, textWidth, 52);
    const int wanted = 8 + textHeight + int(bottomConstraint);
    // A new fixed height can bring a resizeEvent and so another pass; the test ends this once the
    // height agrees.
    if (minimumHeight() != wanted)
        setFixedHeight(wanted);
}

int JobDescriptionCell::numberOfItems(kit::CollectionView &, int) { return int(referenceImages().size()); }

QSize JobDescriptionCell::sizeForItem(kit::CollectionView &, const kit::IndexPath &) { return {52, 52}; }

QWidget *JobDescriptionCell::cellForItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    auto *item = static_cast<ImageCollectionCell *>(collection.dequeueReusableCell(itemIdentifier, path));
    const QJsonArray images = referenceImages();
    // An index past the array's end reads as an empty string.
    ImageLoader::loadRemoteImage(item->imageView, images.at(path.row).toString(),
                                 Singleton::shared().imageFromBundle(QStringLiteral("imagePlaceholder")), path, &collection);
    item->transLayer->hide();
    // The pictures can only be opened from this strip, not removed.
    item->removeButton->hide();
    item->imageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFill);
    kit::View::setCornerRadius(item->imageView, 20);
    return item;
}

void JobDescriptionCell::didSelectItem(kit::CollectionView &, const kit::IndexPath &path)
{
    if (delegate)
        delegate->didTapReferenceImage(path.row);
}

} // namespace drovel
