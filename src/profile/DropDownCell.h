#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;

namespace kit {
class ImageView;
}

namespace drovel {

// A row of the settings drop-down: a text and, on lists that mark the choice, an arrow icon. Loaded
// from the nib "DropDownCell"; the sheet fills and colours it.
class DropDownCell : public QWidget {
    Q_OBJECT
public:
    explicit DropDownCell(QWidget *parent = nullptr);

    QPointer<QLabel> textLabel;
    QPointer<kit::ImageView> imageView;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
