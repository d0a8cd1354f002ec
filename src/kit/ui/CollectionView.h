#pragma once
#include "kit/ui/ItemListView.h"

#include <QSize>

namespace kit {

class CollectionView;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView &) { return 1; }
    virtual int numberOfItems(CollectionView &collection, int section) = 0;
    // The item's cell: a new one, or one from the collection's dequeueReusableCell; the collection
    // owns it. Asked only when the item comes on screen, again each time it does.
    virtual QWidget *cellForItem(CollectionView &collection, const IndexPath &path) = 0;
    virtual QWidget *viewForHeader(CollectionView &, int) { return nullptr; }
    virtual QWidget *viewForFooter(CollectionView &, int) { return nullptr; }
};

class CollectionViewDelegate {
public:
    virtual ~CollectionViewDelegate() = default;
    // An invalid size: the collection's item size.
    virtual QSize sizeForItem(CollectionView &, const IndexPath &) { return {}; }
    virtual int heightForHeader(CollectionView &, int) { return -1; }
    virtual int heightForFooter(CollectionView &, int) { return -1; }
    virtual void didSelectItem(CollectionView &, const IndexPath &) {}
    virtual void didDeselectItem(CollectionView &, const IndexPath &) {}
};

// A collection: items of any size flowing into lines, in sections with headers and footers.
class CollectionView : public ItemListView {
    Q_OBJECT
public:
    explicit CollectionView(QWidget *parent = nullptr) : ItemListView(parent) {}

    void setDataSource(CollectionViewDataSource *source) { m_source = source; }
    void setDelegate(CollectionViewDelegate *delegate) { m_delegate = delegate; }
    CollectionViewDataSource *dataSource() const { return m_source; }
    CollectionViewDelegate *delegate() const { return m_delegate; }
    QSize itemSize{50, 50};
    void setSpacing(int interItem, int line)
    {
        itemSpacing = interItem;
        lineSpacing = line;
    }

    QWidget *cellForItem(const IndexPath &path) const { return cellAt(path); }

protected:
    int sectionCount() override;
    int itemCount(int section) override;
    QWidget *makeCell(const IndexPath &path) override;
    QSize cellSize(const IndexPath &path, int width) override;
    QWidget *makeHeader(int section) override;
    int headerHeight(int section, QWidget *header) override;
    QWidget *makeFooter(int section) override;
    int footerHeight(int section, QWidget *footer) override;
    void didSelect(const IndexPath &path) override;
    void didDeselect(const IndexPath &path) override;

private:
    CollectionViewDataSource *m_source = nullptr;
    CollectionViewDelegate *m_delegate = nullptr;
};

} // namespace kit
