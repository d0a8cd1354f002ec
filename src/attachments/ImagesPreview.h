#pragma once
#include "model/Caption.h"
#include "model/TasksAssignedToDate.h"
#include "net/NoInternetConnectionView.h"
#include "state/Constants.h"

#include "kit/ui/CollectionView.h"

#include <QJsonArray>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace kit {
class ImageView;
}

namespace drovel {

// What the preview asks of its owner; the deletions are optional (an owner without them is asked
// nothing).
class ImagePreviewDelegate {
public:
    virtual ~ImagePreviewDelegate() = default;
    virtual void dismissImagePreview() = 0;
    virtual void deleteImageActionFromImages(int index, std::optional<int> collectionViewIndex)
    {
        (void)index;
        (void)collectionViewIndex;
    }
    virtual void deleteImageActionFromCustomField(int index, std::optional<int> collectionViewIndex)
    {
        (void)index;
        (void)collectionViewIndex;
    }
};

// One page of the preview: the image in a zooming view (1 to 10) and its caption. Loaded from the
// nib "ImagePreviewCell".
class ImagePreviewCell : public QWidget {
    Q_OBJECT
public:
    explicit ImagePreviewCell(QWidget *parent = nullptr);

    kit::ImageView *imageView = nullptr;
    QScrollArea *imageScrollView = nullptr;
    QPlainTextEdit *captionTextView = nullptr;
    double minimumZoomScale = 1;
    double maximumZoomScale = 10;

    double zoomScale() const { return m_zoom; }
    void setZoomScale(double scale);
    // Double tap and pinch, as the pointer gives them.
    std::function<void()> doubleTapped;
    std::function<void(bool began, bool ended)> pinched;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void layoutImage();
    double m_zoom = 1;
};

// Pages through images (held in memory, local files or addresses) one per page, with zoom, the
// page's caption, "n/m" and back and delete buttons. It deletes and closes nothing itself: the owner
// is asked, deletes, then calls deleteCurrentImage or closes it. Loaded from the nib "ImagesPreview".
class ImagesPreview : public QWidget,
                      public kit::CollectionViewDataSource,
                      public kit::CollectionViewDelegate,
                      public NoInternetConnectionDelegate {
    Q_OBJECT
public:
    explicit ImagesPreview(QWidget *parent = nullptr);

    QWidget *bottomView = nullptr;
    QWidget *headerView = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *backButton = nullptr;
    QLabel *pageNumber = nullptr;
    kit::CollectionView *imageCollectionView = nullptr;
    // Each page: an image, or a text (a file name of the image folder or an address).
    QList<QVariant> imageArray;
    ImagePreviewDelegate *delegate = nullptr;
    bool isTopBottomViewHidden = false;
    ImageType imageType = ImageType::none;
    std::optional<int> currentIndex;
    std::optional<int> collectionViewTag;
    QPointer<NoInternetConnectionView> internetToast;
    QList<CaptionPtr> captionArray;
    bool isDeleteButtonHidden = true;
    TaskPtr currentTask;

    // Pages from a platform list (texts).
    void setImages(const QJsonArray &images);
    void setImages(const QStringList &images);
    void showImage(int index);
    // Grows from the centre of its parent to cover it; the dark backdrop comes once it is full size.
    void growIn();
    // Shrinks to its centre and removes itself; `gone` runs once the animation has ended.
    void shrinkAway(std::function<void()> gone = {});
    void deleteCurrentImage();
    void deleteAction();
    void backAction();
    void hideTopBottomView();
    void setZoom();
    void showNoInternetView();
    QString captionAt(int index) const;
    void updateCaptionVisibility(const QString &caption, ImagePreviewCell *cell);
    // The pager came to rest on a page.
    void scrollViewDidEndDecelerating();
    bool isPagingEnabled() const { return m_paging; }
    ImagePreviewCell *currentCell() const;

    int numberOfItems(kit::CollectionView &collection, int section) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    void removeInternetToast() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void decideDeleteButton();
    void updatePageNumber();
    void willDisplay(ImagePreviewCell *cell, int index);
    void layoutContent();
    bool m_paging = true;
};

} // namespace drovel
