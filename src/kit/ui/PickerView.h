#pragma once
#include <QList>
#include <QWidget>

class QListWidget;

namespace kit {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView &picker) = 0;
    virtual int numberOfRows(PickerView &picker, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual double rowHeight(PickerView &, int) { return 32; }
    virtual QString attributedTitle(PickerView &picker, int row, int component) = 0;
    virtual void didSelectRow(PickerView &, int, int) {}
};

// Columns of rows to spin through, one row chosen in each.
// The first row is chosen until the user or the owner picks another.
class PickerView : public QWidget {
    Q_OBJECT
public:
    explicit PickerView(QWidget *parent = nullptr);

    PickerViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(PickerViewDataSource *source);
    PickerViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(PickerViewDelegate *delegate);

    void reloadAllComponents();
    int numberOfComponents() const { return int(m_columns.size()); }
    int numberOfRows(int component) const;
    // -1 when the component has no rows.
    int selectedRow(int component) const;
    void selectRow(int row, int component);
    // The column's own widget, for pointer input.
    QListWidget *column(int component) const;
    // Where a row sits in the picker's coordinates (its centre), for pointer input.
    QPoint rowCenter(int row, int component) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    PickerViewDataSource *m_dataSource = nullptr;
    PickerViewDelegate *m_delegate = nullptr;
    QList<QListWidget *> m_columns;
};

} // namespace kit
