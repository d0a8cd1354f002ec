/*
 * Shows a row of image pages in a horizontal collection view, with a header and a bottom bar that
 * slide away on a tap. Callers fill imageArray and captionArray, which are matched by index, then
 * call showImage, which redraws the bars, reloads the pages and scrolls to the chosen one.
 * currentIndex is the shared position: paging, zooming, captions and deletion all read it.
 * Deletion is a round trip: deleteAction only asks the delegate, and deleteCurrentImage later
 * drops the page and shows a neighbour. Zoom lives in each page cell, which reports double taps
 * and pinches back through callbacks set when the cell is prepared.
 */
#include "attachments/ImagesPreview.h"

#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "net/IJReachability.h"
#include "net/ImageLoader.h"
#include "state/FieldEditing.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/TextHelpers.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Dispatch.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

#include <QFileInfo>
#include <QGestureEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace drovel {

namespace {
// Registration and dequeuing must use the same identifier, so both read it from here.
const QString pageIdentifier = QStringLiteral("ImagePreviewCell");
// Height of the header and bottom bars, the distance they slide when hidden, and the strip kept
// free below a caption.
constexpr int barHeight = 64;

} // namespace

// ---- a page ----

ImagePreviewCell::ImagePreviewCell(QWidget *parent)
    : QWidget(parent), imageView(new kit::ImageView), imageScrollView(new QScrollArea(this)), captionTextView(new QPlainTextEdit(this))
{
    // The image view is created without a parent; setWidget below hands its ownership to the
    // scroll area. Widget resizing stays off because layoutImage sets the image's size from the
    // zoom.
    kit::View::setCornerRadius(this, 4);
    kit::View::setCornerRadius(imageView, 4);
    kit::View::setBorder(imageView, 1, QColor::fromRgbF(0.8, 0.8, 0.8));
    imageScrollView->setFrameShape(QFrame::NoFrame);
    imageScrollView->setWidget(imageView);
    imageScrollView->setWidgetResizable(false);
    imageScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    imageScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    imageScrollView->setAlignment(Qt::AlignCenter);
    kit::View::setBackgroundColor(imageScrollView, Qt::transparent);
    captionTextView->setReadOnly(true);
    captionTextView->setFrameShape(QFrame::NoFrame);
    kit::View::setBackgroundColor(captionTextView, QColor(0, 0, 0, 120));
    // Without this grab Qt sends no pinch gestures to event().
    grabGesture(Qt::PinchGesture);
}

// Clamps to the cell's own limits, so change minimumZoomScale or maximumZoomScale before calling
// this. With limits 1 and 10, a request for 0.75 gives exactly 1, which lets other code test for
// "not zoomed" with a plain comparison to 1.
void ImagePreviewCell::setZoomScale(double scale)
{
    m_zoom = std::clamp(scale, minimumZoomScale, maximumZoomScale);
    layoutImage();
}

void ImagePreviewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    imageScrollView->setGeometry(rect());
    // The caption takes the lower third less the bottom bar: in a page 900 high it starts at 600,
    // is 236 high and ends at 836, leaving 64 for the bar.
    captionTextView->setGeometry(0, height() * 2 / 3, width(), height() / 3 - barHeight);
    layoutImage();
}

// Zooming means enlarging the image widget inside the scroll area: a page 400 wide at zoom 2 holds
// an image 800 wide. The floor of 1 keeps the size from reaching zero before the page has been
// laid out.
void ImagePreviewCell::layoutImage()
{
    imageView->resize(std::max(1, int(width() * m_zoom)), std::max(1, int(height() * m_zoom)));
    captionTextView->raise();
}

void ImagePreviewCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (doubleTapped)
        doubleTapped();
    // Accepting the event keeps the double click from travelling on to the parent widgets.
    event->accept();
}

bool ImagePreviewCell::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        if (auto *pinch = static_cast<QPinchGesture *>(static_cast<QGestureEvent *>(event)->gesture(Qt::PinchGesture))) {
            const bool began = pinch->state() == Qt::GestureStarted;
            const bool ended = pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled;
            // Qt's scaleFactor is the change since the previous gesture event, so it multiplies
            // the current zoom. The zoom is updated before the callback, which reads zoomScale()
            // to decide about paging and the caption.
            setZoomScale(m_zoom * pinch->scaleFactor());
            if (pinched)
                pinched(began, ended);
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- the preview ----

ImagesPreview::ImagesPreview(QWidget *parent)
    : QWidget(parent), bottomView(new QWidget(this)), headerView(new QWidget(this)), deleteButton(new QPushButton(bottomView)),
      backButton(new QPushButton(headerView)), pageNumber(new QLabel(headerView)), imageCollectionView(new kit::CollectionView(this))
{
    kit::View::setBackgroundColor(this, Qt::black);
    imageCollectionView->setScrollsHorizontally(true);
    imageCollectionView->setDataSource(this);
    imageCollectionView->setDelegate(this);
    imageCollectionView->setAllowsSelection(false);
    // The collection view calls this factory for new pages, and cellForItem casts what it dequeues
    // to ImagePreviewCell, so the two must agree on the type.
    imageCollectionView->registerCell(pageIdentifier, [] { return new ImagePreviewCell; });
    kit::View::setBackgroundColor(imageCollectionView, Qt::white);
    // Taken once, at construction. decideDeleteButton looks up the selected task afresh for its
    // status checks but reads the custom fields from this copy of the pointer.
    currentTask = Singleton::shared().selectedTaskDetails;
    headerView->raise();
    bottomView->raise();
    kit::View::setBackgroundColor(headerView, QColor(0, 0, 0, 150));
    kit::View::setBackgroundColor(bottomView, QColor(0, 0, 0, 150));
    backButton->setFlat(true);
    deleteButton->setFlat(true);
    kit::View::setTemplateImage(backButton, Singleton::shared().imageFromBundle(QStringLiteral("back_btn")), Qt::white);
    kit::View::setTemplateImage(deleteButton, Singleton::shared().imageFromBundle(QStringLiteral("remove")), Qt::white);
    pageNumber->setAlignment(Qt::AlignCenter);
    kit::View::setTextColor(pageNumber, Qt::white);
    pageNumber->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledSize16()));
    connect(backButton, &QPushButton::clicked, this, &ImagesPreview::backAction);
    connect(deleteButton, &QPushButton::clicked, this, &ImagesPreview::deleteAction);
    // Releasing the slider is what triggers settling on a page, and with it the update of
    // currentIndex.
    connect(imageCollectionView->horizontalScrollBar(), &QScrollBar::sliderReleased, this, &ImagesPreview::scrollViewDidEndDecelerating);
    auto *tap = new kit::TapGestureRecognizer(imageCollectionView->contentView(), [this](kit::GestureRecognizer &) { hideTopBottomView(); });
    // The tap that toggles the bars must not swallow touches meant for the pages, such as double
    // taps.
    tap->setCancelsTouchesInView(false);
    const QRectF screen = constants::screenBounds();
    resize(int(screen.width()), int(screen.height()));
}

// An entry that is not a string becomes an empty QVariant instead of being skipped, so later
// images keep their index and still match their captions. cellForItem draws the placeholder for
// it.
void ImagesPreview::setImages(const QJsonArray &images)
{
    imageArray.clear();
    for (const QJsonValue &v : images)
        imageArray.append(v.isString() ? QVariant(v.toString()) : QVariant());
}

void ImagesPreview::setImages(const QStringList &images)
{
    imageArray.clear();
    for (const QString &image : images)
        imageArray.append(image);
}

void ImagesPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

// Places everything for the current bar state. Hidden bars are moved 64 beyond the edge, the
// header to y = -64 and the bottom bar to y = h, so calling this inside an animation makes them
// slide.
void ImagesPreview::layoutContent()
{
    const int w = width(), h = height();
    imageCollectionView->setGeometry(rect());
    const int shift = isTopBottomViewHidden ? barHeight : 0;
    headerView->setGeometry(0, -shift, w, barHeight);
    bottomView->setGeometry(0, h - barHeight + shift, w, barHeight);
    backButton->setGeometry(8, 12, 44, 44);
    pageNumber->setGeometry(60, 12, w - 120, 44);
    deleteButton->setGeometry(w / 2 - 22, 10, 44, 44);
}

// Entry point for display, also used after a deletion. The layout comes first so that the
// collection has its real size when pages are sized and scrolled. An index outside the array is
// stored but not scrolled to.
void ImagesPreview::showImage(int index)
{
    layoutContent();
    if (!IJReachability::isConnectedToNetwork())
        showNoInternetView();
    for (QWidget *bar : {headerView, bottomView}) {
        // showImage can run many times on one preview; the search keeps each bar to a single blur
        // view. It is lowered so that the buttons and the page number stay on top.
        if (!bar->findChild<kit::VisualEffectView *>()) {
            auto *blur = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, bar);
            blur->setGeometry(bar->rect());
            blur->lower();
        }
    }
    decideDeleteButton();
    currentIndex = index;
    updatePageNumber();
    imageCollectionView->reloadData();
    if (index >= 0 && index < imageArray.size())
        imageCollectionView->scrollToItem({0, index}, kit::ItemListView::ScrollPosition::none);
}

// Turns the zero-based index into a count from one: index 2 of 5 images reads "3/5". An unset
// index counts as the first page.
void ImagesPreview::updatePageNumber()
{
    pageNumber->setText(QStringLiteral("%1/%2").arg(currentIndex.value_or(0) + 1).arg(imageArray.size()));
}

// isDeleteButtonHidden decides for the listed image types, for a missing task or status, and for
// finished tasks. For other types the field at collectionViewTag can override it: in status 4 or
// 1, with an editable field, the method returns without touching the button, so its present
// visibility stays. The tag is checked against the field array before it is used as an index.
void ImagesPreview::decideDeleteButton()
{
    const auto apply = [this] { deleteButton->setHidden(isDeleteButtonHidden); };
    if (imageType == ImageType::taskDescription || imageType == ImageType::signupImage || imageType == ImageType::bankDocImage)
        return apply();
    const TaskPtr selected = Singleton::shared().selectedTaskDetails;
    if (!selected || !selected->jobStatus || TaskDataModel::isFinishedStatus(*selected->jobStatus))
        return apply();
    if (imageType == ImageType::image)
        return apply();
    if (currentTask && collectionViewTag && currentTask->customFieldArray) {
        const std::optional<qint64> status = currentTask->jobStatus;
        const int tag = *collectionViewTag;
        // Here deleting is the agent's only once the task is started or arrived.
        if ((status == 4 || status == 1) && tag >= 0 && tag < currentTask->customFieldArray->size()
            && isCustomFieldEditable(*currentTask, currentTask->customFieldArray->at(tag)->before_start))
            return; // left as laid out
    }
    apply();
}

int ImagesPreview::numberOfItems(kit::CollectionView &, int) { return int(imageArray.size()); }

// Each page is exactly as large as the collection, which is why scrollViewDidEndDecelerating can
// find a page by dividing by the width.
QSize ImagesPreview::sizeForItem(kit::CollectionView &collection, const kit::IndexPath &) { return collection.size(); }

QWidget *ImagesPreview::cellForItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    // Cells are reused, so border, zoom and callbacks left by an earlier page are set again here.
    // The limits go first because setZoomScale clamps to them.
    auto *cell = static_cast<ImagePreviewCell *>(collection.dequeueReusableCell(pageIdentifier, path));
    kit::View::setBorder(cell->imageView, 0, Qt::transparent);
    cell->minimumZoomScale = 1;
    cell->maximumZoomScale = 10;
    cell->setZoomScale(1);
    cell->doubleTapped = [this] { setZoom(); };
    // The callback is stored in the cell itself and the cell may be gone, so it holds a guarded
    // pointer and not the raw one.
    QPointer<ImagePreviewCell> guard(cell);
    cell->pinched = [this, guard](bool began, bool ended) {
        if (!guard)
            return;
        if (began) {
            m_paging = false;
            guard->captionTextView->hide();
        }
        if (ended) {
            // Paging comes back only at zoom 1 exactly. Pinching inwards past the minimum gets
            // there, since 1.5 times 0.5 is clamped from 0.75 to 1.
            m_paging = guard->zoomScale() == 1;
            updateCaptionVisibility(captionAt(currentIndex.value_or(0)), guard);
        }
    };
    cell->imageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    // value() gives an empty QVariant for a row outside the array, which falls through to the
    // placeholder.
    const QVariant entry = imageArray.value(path.row);
    const QImage placeholder = Singleton::shared().imageFromBundle(QStringLiteral("imagePlaceholder"));
    if (entry.canConvert<QImage>() && entry.typeId() == QMetaType::QImage) {
        cell->imageView->setImage(entry.value<QImage>());
    } else if (entry.typeId() == QMetaType::QString) {
        const QString text = entry.toString();
        // Text naming an existing file in the image folder is loaded from the device; other text
        // is treated as an address.
        if (!text.isEmpty() && kit::LocalFiles::exists(Singleton::imageFilePath(text)))
            ImageLoader::loadImageFromLocalFile(text, cell->imageView, placeholder, kit::ImageView::ContentMode::scaleAspectFit);
        else
            cell->imageView->setImage(ImageLoader::loadImageFromURL(text, cell->imageView, placeholder, kit::ImageView::ContentMode::scaleAspectFit));
    } else {
        cell->imageView->setImage(placeholder);
    }
    willDisplay(cell, path.row);
    return cell;
}

// Fills in the caption for a page. It must run after the zoom has been reset, because
// updateCaptionVisibility hides the caption of a zoomed page.
void ImagesPreview::willDisplay(ImagePreviewCell *cell, int index)
{
    QPlainTextEdit *caption = cell->captionTextView;
    caption->document()->setDocumentMargin(10);
    // A reused cell may still have its scroll bar on from a longer caption, so it starts off. Only
    // text measuring 150 or higher turns it on again, 0.2 seconds later, by which time the caption
    // may have been deleted; hence the guarded pointer.
    caption->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    caption->show();
    const QString text = captionAt(index);
    caption->setPlainText(text);
    kit::View::setTextColor(caption, Qt::white);
    const QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledSize16());
    caption->setFont(font);
    updateCaptionVisibility(text, cell);
    if (textBoundingRect(text, font, caption->width()).height() >= 150) {
        QPointer<QPlainTextEdit> guard(caption);
        kit::Dispatch::mainAfter(0.2, [guard] {
            if (guard)
                guard->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        });
    }
}

// Captions are optional: an index out of range, a null entry and a caption without data all give
// an empty string, which keeps the caption box hidden.
QString ImagesPreview::captionAt(int index) const
{
    if (index < 0 || index >= captionArray.size() || !captionArray.at(index))
        return QString();
    return captionArray.at(index)->caption_data.value_or(QString());
}

// The caption shows only when it has text, the bars are visible and the page is not zoomed. A null
// cell is accepted because currentCell may find none.
void ImagesPreview::updateCaptionVisibility(const QString &caption, ImagePreviewCell *cell)
{
    if (!cell)
        return;
    cell->captionTextView->setVisible(!caption.isEmpty() && !isTopBottomViewHidden && cell->zoomScale() == 1);
}

ImagePreviewCell *ImagesPreview::currentCell() const
{
    return currentIndex ? qobject_cast<ImagePreviewCell *>(imageCollectionView->cellForItem({0, *currentIndex})) : nullptr;
}

void ImagesPreview::scrollViewDidEndDecelerating()
{
    // The width is at least 1 to avoid dividing by zero. Adding half a page rounds to the nearest
    // one: with pages 400 wide, an offset of 590 gives 790 / 400 = 1 and 650 gives 850 / 400 = 2.
    // The clamp keeps the result at 0 for an empty array.
    const int w = std::max(1, imageCollectionView->width());
    // Settle on the nearest page, as a paging scroll view does.
    const int page = std::clamp((imageCollectionView->horizontalScrollBar()->value() + w / 2) / w, 0, int(std::max<qsizetype>(0, imageArray.size() - 1)));
    imageCollectionView->horizontalScrollBar()->setValue(page * w);
    currentIndex = page;
    updatePageNumber();
}

void ImagesPreview::hideTopBottomView()
{
    // The flag is flipped first because both layoutContent and updateCaptionVisibility read it.
    isTopBottomViewHidden = !isTopBottomViewHidden;
    kit::View::setBackgroundColor(imageCollectionView, isTopBottomViewHidden ? Qt::black : Qt::white);
    kit::animate(0.2, [this] { layoutContent(); });
    updateCaptionVisibility(captionAt(currentIndex.value_or(0)), currentCell());
}

void ImagesPreview::setZoom()
{
    ImagePreviewCell *cell = currentCell();
    if (!cell)
        return;
    // Any zoom other than 1 goes back to 1, so a page pinched to 3.4 is reset by a double tap and
    // not enlarged. The scroll bar is disabled while zoomed so that it cannot change the page.
    const double scale = cell->zoomScale() == 1 ? 2 : 1;
    kit::animate(0.3, [cell, scale] { cell->setZoomScale(scale); });
    m_paging = scale == 1;
    imageCollectionView->horizontalScrollBar()->setEnabled(m_paging);
    updateCaptionVisibility(captionAt(currentIndex.value_or(0)), cell);
}

// Changes nothing in the arrays; it passes the request to the owner. Without a connection it shows
// the notice instead, unless the appCaching setting is 1. Image types not named below are ignored.
void ImagesPreview::deleteAction()
{
    if (!IJReachability::isConnectedToNetwork() && kit::UserDefaults::standard().integer(keys::appCaching) != 1) {
        showNoInternetView();
        return;
    }
    if (!delegate || !currentIndex || !collectionViewTag)
        return;
    if (imageType == ImageType::image)
        delegate->deleteImageActionFromImages(*currentIndex, collectionViewTag);
    else if (imageType == ImageType::customFieldImage || imageType == ImageType::signupImage || imageType == ImageType::bankDocImage)
        delegate->deleteImageActionFromCustomField(*currentIndex, collectionViewTag);
}

void ImagesPreview::deleteCurrentImage()
{
    if (!currentIndex || *currentIndex < 0 || *currentIndex >= imageArray.size())
        return;
    const int index = *currentIndex;
    imageArray.removeAt(index);
    // The caption goes with its image, or the following captions would shift by one page. The list
    // may be shorter than the images, hence the check.
    if (index < captionArray.size())
        captionArray.removeAt(index);
    // With no page left the owner is asked to close the preview, and the return keeps showImage
    // from running on an empty array.
    if (imageArray.isEmpty()) {
        if (delegate)
            delegate->dismissImagePreview();
        return;
    }
    // The next image moves into the freed index; after the last one is deleted the new last is
    // shown. Deleting index 2 of 3 gives min(2, 1) = 1.
    showImage(std::min(index, int(imageArray.size()) - 1));
}

void ImagesPreview::backAction()
{
    if (delegate)
        delegate->dismissImagePreview();
}

void ImagesPreview::showNoInternetView()
{
    NoInternetConnectionView::showIn(this, internetToast, constants::navigationBarHeight(),
                                     kit::UserDefaults::standard().integer(keys::appCaching) != 1, this);
}

void ImagesPreview::removeInternetToast()
{
    if (internetToast)
        internetToast->deleteLater();
    // deleteLater only schedules the deletion, so the pointer is cleared now to keep the old
    // notice from being taken for a current one.
    internetToast = nullptr;
}

namespace {
// The rectangle at the scale, about the same centre.
QRect scaledAboutCentre(const QRect &full, double scale)
{
    // At least one pixel each way: 800 by 600 at 0.01 becomes 8 by 6, while 50 wide would
    // otherwise round down to 0.
    const QSize size(std::max(1, int(full.width() * scale)), std::max(1, int(full.height() * scale)));
    QRect small(QPoint(), size);
    small.moveCenter(full.center());
    return small;
}
} // namespace

void ImagesPreview::growIn()
{
    // The parent's area is the target; without a parent the present geometry is used. The start
    // geometry must be set before the animation so that there is something to grow from.
    const QRect full = parentWidget() ? parentWidget()->rect() : geometry();
    kit::View::setBackgroundColor(this, Qt::transparent);
    show();
    raise();
    setGeometry(scaledAboutCentre(full, 0.01));
    QPointer<ImagesPreview> grown(this);
    kit::animate(
        0.35, 0,
        [grown, full] {
            if (grown)
                grown->setGeometry(full);
        },
        [grown](bool) {
            if (grown)
                kit::View::setBackgroundColor(grown, QColor(0, 0, 0, int(0.8 * 255)));
        });
}

// The preview may be destroyed by its parent while shrinking, so both steps check the guarded
// pointer. `gone` still runs in that case.
void ImagesPreview::shrinkAway(std::function<void()> gone)
{
    kit::View::setBackgroundColor(this, Qt::transparent);
    QPointer<ImagesPreview> closing(this);
    kit::animate(
        0.35, 0,
        [closing] {
            if (closing)
                closing->setGeometry(scaledAboutCentre(closing->geometry(), 0.01));
        },
        [closing, gone](bool) {
            if (closing)
                closing->deleteLater();
            if (gone)
                gone();
        });
}

} // namespace drovel
