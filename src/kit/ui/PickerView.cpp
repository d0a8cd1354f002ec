/*
 * Builds one list widget per component out of what the data source and the delegate answer, and
 * keeps the lists in component order. Setting either of the two rebuilds all columns, and none
 * exist until both are set. A row picked in a list travels through its signal to the delegate,
 * while a row set in code stays silent. The columns share the width equally, again on each resize.
 */
#include "kit/ui/PickerView.h"

#include <QListWidget>
#include <QScrollBar>
#include <cmath>

namespace kit {

PickerView::PickerView(QWidget *parent) : QWidget(parent) {}

void PickerView::setDataSource(PickerViewDataSource *source)
{
    m_dataSource = source;
    reloadAllComponents();
}

void PickerView::setDelegate(PickerViewDelegate *delegate)
{
    m_delegate = delegate;
    reloadAllComponents();
}

void PickerView::reloadAllComponents()
{
    // A reload forgets the rows chosen before: the new columns start at row 0.
    qDeleteAll(m_columns);
    m_columns.clear();
    if (!m_dataSource || !m_delegate)
        return;
    const int components = std::max(0, m_dataSource->numberOfComponents(*this));
    for (int c = 0; c < components; ++c) {
        auto *list = new QListWidget(this);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setAttribute(Qt::WA_TranslucentBackground);
        list->viewport()->setAutoFillBackground(false);
        const int height = int(std::lround(m_delegate->rowHeight(*this, c)));
        const int rows = std::max(0, m_dataSource->numberOfRows(*this, c));
        for (int r = 0; r < rows; ++r) {
            auto *item = new QListWidgetItem(m_delegate->attributedTitle(*this, r, c), list);
            item->setTextAlignment(Qt::AlignCenter);
            item->setSizeHint(QSize(0, height));
        }
        // Chosen before the signal is connected below, so the delegate hears nothing of this first
        // row.
        if (rows > 0)
            list->setCurrentRow(0);
        // The list reports -1 when it has no current row, which is not passed on. The captured
        // component number stays right because columns are replaced as a whole, never moved.
        connect(list, &QListWidget::currentRowChanged, this, [this, c](int row) {
            if (row >= 0 && m_delegate)
                m_delegate->didSelectRow(*this, row, c);
        });
        // A child made after its parent is already on screen stays hidden until shown.
        list->show();
        m_columns.append(list);
    }
    layOut();
}

int PickerView::numberOfRows(int component) const
{
    const QListWidget *list = column(component);
    return list ? list->count() : 0;
}

int PickerView::selectedRow(int component) const
{
    const QListWidget *list = column(component);
    return list && list->count() > 0 ? list->currentRow() : -1;
}

void PickerView::selectRow(int row, int component)
{
    QListWidget *list = column(component);
    if (!list || row < 0 || row >= list->count())
        return;
    // Chosen in code: the delegate is not told, as the platform's pickers do.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
    list->viewport()->update();
}

// Null for a component out of range; the row methods here lean on this for their own range checks.
QListWidget *PickerView::column(int component) const
{
    return component >= 0 && component < m_columns.size() ? m_columns[component] : nullptr;
}

QPoint PickerView::rowCenter(int row, int component) const
{
    const QListWidget *list = column(component);
    if (!list || row < 0 || row >= list->count())
        return {};
    // The item's rectangle is in viewport coordinates and moves as the list scrolls, so the result
    // holds only for the current scroll position.
    return list->viewport()->mapTo(this, list->visualItemRect(list->item(row)).center());
}

void PickerView::layOut()
{
    if (m_columns.isEmpty())
        return;
    // Whole pixels: a width of 100 with 3 columns gives 33 each, at 0, 33 and 66, and leaves the
    // last pixel free.
    const int w = width() / int(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_columns[c]->setGeometry(c * w, 0, w, height());
}

void PickerView::resizeEvent(QResizeEvent *)
{
    layOut();
}

} // namespace kit
