#pragma once
#include "kit/ui/CollectionView.h"

#include <QWidget>

class QTextBrowser;

namespace kit {
class ImageView;
}

namespace drovel {

class JobDescriptionDelegate;
class SafeTextDocument;

// The task's description (plain or rich text that loads nothing, selectable for copying) with an
// icon, and under it a strip of the open task's reference images; a tap opens the preview.
class JobDescriptionCell : public QWidget, public kit::CollectionViewDataSource, public kit::CollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr double bottomConstraintWithCollection = 70;
    static constexpr double bottomConstraintWithoutCollection = 20;

    explicit JobDescriptionCell(QWidget *parent = nullptr);

    kit::CollectionView *imageCollectionView = nullptr;
    kit::ImageView *icon = nullptr;
    QTextBrowser *detailLabel = nullptr;
    SafeTextDocument *document = nullptr;
    // The space under the text: room for the strip, or not.
    double bottomConstraint = bottomConstraintWithoutCollection;
    JobDescriptionDelegate *delegate = nullptr;

    void setPlainText(const QString &text);
    void setRichText(const QString &html);
    void setUpCollectionView();
    // Shows the strip (70 under the text) or hides it (20).
    void setShowsImages(bool shows);

    int numberOfItems(kit::CollectionView &collection, int section) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    void didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();
};

} // namespace drovel
