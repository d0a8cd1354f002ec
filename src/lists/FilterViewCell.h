#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;

namespace kit {
class ImageView;
}

namespace drovel {

// One choice of the filter sheet: its title, a task count (status rows only) and a checkmark
// while it is chosen. Loaded from the nib "FilterViewCell"; the sheet fills it.
class FilterViewCell : public QWidget {
    Q_OBJECT
public:
    explicit FilterViewCell(QWidget *parent = nullptr);

    QPointer<QLabel> filterNumber;
    QPointer<QLabel> filterName;
    QPointer<kit::ImageView> filterCellIcon;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
};

} // namespace drovel
