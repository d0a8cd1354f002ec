#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

namespace kit {
class ActivityIndicatorView;
class ImageView;
} // namespace kit

namespace drovel {

class CellButton;

// One item of an attachment strip: a thumbnail or a type icon, a file name under a document, a round
// remove button whose tag is the item's index, and a translucent overlay with a spinner while the
// item is sent or fetched. Its owner sets every state at each use. Loaded from the nib
// "ImageCollectionCell".
class ImageCollectionCell : public QWidget {
    Q_OBJECT
public:
    explicit ImageCollectionCell(QWidget *parent = nullptr);

    QWidget *transLayer = nullptr;
    kit::ActivityIndicatorView *activityIndicator = nullptr;
    CellButton *removeButton = nullptr;
    // Parts of the nib the strip does not drive.
    QProgressBar *progressViewForImage = nullptr;
    QLabel *countLabel = nullptr;
    kit::ImageView *imageView = nullptr;
    QLabel *bottomNameLabel = nullptr;
    // The overlay's distance from the bottom: 0 over an image, 20 over a document (its name shows).
    double bottomConstraintOfTransView() const { return m_overlayBottom; }
    void setBottomConstraintOfTransView(double distance);
    // The overlay and its spinner while the item's file is sent or fetched.
    void showBusy(bool busy);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();
    double m_overlayBottom = 0;
};

} // namespace drovel
