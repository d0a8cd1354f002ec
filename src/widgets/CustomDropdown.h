#pragma once
#include "kit/ui/PickerView.h"

#include <QPointer>
#include <QStringList>
#include <QToolBar>
#include <QWidget>
#include <optional>

class QAction;

namespace drovel {

// The owner of a drop-down sheet: told the chosen text, or that nothing was chosen.
class PickerDelegate {
public:
    virtual ~PickerDelegate() = default;
    virtual void dropdownDidCancel() = 0;
    virtual void dropdownDidSelectValue(const QString &value) = 0;
};

// A bottom sheet for choosing one text from a list: a one-column wheel under a Cancel and Done bar.
// The owner sets the list and itself as delegate, then brings the wheel and the bar in by resetting
// their translations; Cancel and Done slide them out and remove the sheet.
class CustomDropdown : public QWidget, public kit::PickerViewDataSource, public kit::PickerViewDelegate {
    Q_OBJECT
public:
    explicit CustomDropdown(QWidget *parent = nullptr);

    QPointer<QAction> cancelButotn; // (sic) the nib's outlet name
    QPointer<QAction> doneButton;
    QPointer<QToolBar> toolbar;
    QPointer<kit::PickerView> customPicker;
    PickerDelegate *delegate = nullptr;

    const std::optional<QStringList> &valueArray() const { return m_valueArray; }
    // Takes a new list and shows it on the wheel.
    void setValueArray(std::optional<QStringList> values);
    void moveOutOfView();
    void cancelAction();
    // With nothing to choose (an empty list), Done reports a cancel.
    void doneAction();

    int numberOfComponents(kit::PickerView &picker) override;
    int numberOfRows(kit::PickerView &picker, int component) override;
    double rowHeight(kit::PickerView &picker, int component) override;
    QString attributedTitle(kit::PickerView &picker, int row, int component) override;
    void didSelectRow(kit::PickerView &picker, int row, int component) override;

    static constexpr int toolbarHeight = 44;
    static constexpr int pickerHeight = 216;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();

    std::optional<QStringList> m_valueArray;
};

} // namespace drovel
