#pragma once
#include <QPointer>
#include <QWidget>

namespace kit {
class ImageView;
class ShimmeringView;
} // namespace kit

namespace drovel {

// The placeholder of a loading list: a picture of rows with a shimmer running across it. Loaded from
// the nib "LoadingTaskView"; it shimmers until it is removed.
class LoadingTaskView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingTaskView(QWidget *parent = nullptr);

    QPointer<kit::ImageView> imageView;
    QPointer<kit::ShimmeringView> shimmerView;

    // The placeholder picture: grey task rows.
    static QImage placeholderImage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
};

} // namespace drovel
