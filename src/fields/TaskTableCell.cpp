/*
 * Places the title, value, underline and action button of a table field by hand, anew on each
 * resize. The text view and the line edit share one rectangle, with the line edit hidden at first;
 * whoever shows one should hide the other.
 */
#include "fields/TaskTableCell.h"

#include "fields/FieldTextView.h"
#include "widgets/CellButton.h"

#include "kit/ui/CollectionView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

namespace drovel {

TaskTableCell::TaskTableCell(QWidget *parent)
    : QWidget(parent), titleLabel(new QLabel(this)), subTitleField(new QLineEdit(this)), actionButton(new CellButton(this)),
      underline(new QWidget(this)), tableCollectionView(new kit::CollectionView(this)),
      subTitleTextView(new FieldTextView(this))
{
    kit::View::setBackgroundColor(this, Qt::white);
    titleLabel->setTextFormat(Qt::RichText); // the required marker is coloured; the title is escaped
    subTitleField->hide();
    tableCollectionView->hide();
    underline->hide();
    setUnderlineColor(Qt::red);
    resize(320, 60);
}

QColor TaskTableCell::underlineColor() const
{
    // An invalid QColor comes back if the underline has no background colour.
    return kit::View::backgroundColor(underline).value_or(QColor());
}

void TaskTableCell::setUnderlineColor(const QColor &color)
{
    kit::View::setBackgroundColor(underline, color);
}

void TaskTableCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void TaskTableCell::layoutContent()
{
    const int w = width();
    const int h = height();
    const int button = 36;
    actionButton->setGeometry(w - 12 - button, 18 + (h - 18 - button) / 2, button, button);
    // isHidden is asked rather than isVisible, which is also false while the cell itself is off
    // screen. At width 320 the text ends at 266 beside the button, or at 308 without it.
    const int textRight = actionButton->isHidden() ? w - 12 : actionButton->x() - 6;
    titleLabel->setGeometry(16, 6, w - 28, 18);
    subTitleTextView->setGeometry(12, 24, std::max(0, textRight - 12), std::max(24, h - 30));
    subTitleField->setGeometry(subTitleTextView->geometry());
    underline->setGeometry(16, h - 5, std::max(0, textRight - 16), 1);
}

} // namespace drovel
