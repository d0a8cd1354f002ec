/*
 * Answers the questions ItemListView asks about sections, cells, headers and footers by forwarding
 * them to a data source and a delegate. Both are optional raw pointers that the collection does
 * not own, so they must outlive it or be cleared. Without a source the collection is empty.
 */
#include "kit/ui/CollectionView.h"

namespace kit {

int CollectionView::sectionCount()
{
    return m_source ? m_source->numberOfSections(*this) : 0;
}

int CollectionView::itemCount(int section)
{
    return m_source ? m_source->numberOfItems(*this, section) : 0;
}

QWidget *CollectionView::makeCell(const IndexPath &path)
{
    return m_source ? m_source->cellForItem(*this, path) : nullptr;
}

QSize CollectionView::cellSize(const IndexPath &path, int)
{
    const QSize s = m_delegate ? m_delegate->sizeForItem(*this, path) : QSize();
    // A default QSize is invalid and selects itemSize, but 0 by 0 is valid and is used as it
    // stands.
    return s.isValid() ? s : itemSize;
}

QWidget *CollectionView::makeHeader(int section)
{
    return m_source ? m_source->viewForHeader(*this, section) : nullptr;
}

int CollectionView::headerHeight(int section, QWidget *header)
{
    const int h = m_delegate ? m_delegate->heightForHeader(*this, section) : -1;
    // Only a negative height falls back to the base class; 0 is a real answer.
    return h >= 0 ? h : ItemListView::headerHeight(section, header);
}

QWidget *CollectionView::makeFooter(int section)
{
    return m_source ? m_source->viewForFooter(*this, section) : nullptr;
}

int CollectionView::footerHeight(int section, QWidget *footer)
{
    const int h = m_delegate ? m_delegate->heightForFooter(*this, section) : -1;
    return h >= 0 ? h : ItemListView::footerHeight(section, footer);
}

void CollectionView::didSelect(const IndexPath &path)
{
    if (m_delegate)
        m_delegate->didSelectItem(*this, path);
}

void CollectionView::didDeselect(const IndexPath &path)
{
    if (m_delegate)
        m_delegate->didDeselectItem(*this, path);
}

} // namespace kit
