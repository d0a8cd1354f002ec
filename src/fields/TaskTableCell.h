#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;

namespace kit {
class CollectionView;
}

namespace drovel {

class CellButton;
class FieldTextView;

// One line of the table field screen: the column's title, its value in a text view, an action
// button (drop-down, call or directions) and an underline that tells an empty editable value from
// a filled one. It has no behaviour of its own; the screen fills it at every reload. Loaded from the
// nib "TaskTableCell".
class TaskTableCell : public QWidget {
    Q_OBJECT
public:
    explicit TaskTableCell(QWidget *parent = nullptr);

    QLabel *titleLabel = nullptr;
    // Never shown by the table screen.
    QLineEdit *subTitleField = nullptr;
    CellButton *actionButton = nullptr;
    QWidget *underline = nullptr;
    // An image strip, hidden on every use.
    kit::CollectionView *tableCollectionView = nullptr;
    FieldTextView *subTitleTextView = nullptr;

    QColor underlineColor() const;
    void setUnderlineColor(const QColor &color);
    // Places the parts; again after the owner shows or hides the action button.
    void layoutContent();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
