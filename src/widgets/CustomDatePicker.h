#pragma once
#include <QPointer>
#include <QToolBar>
#include <QWidget>

class QAction;

namespace kit {
class DatePicker;
}

namespace drovel {

// The owner of a date sheet: told the picked moment, or that nothing was picked.
class CustomPickerDelegate {
public:
    virtual ~CustomPickerDelegate() = default;
    virtual void pickerDidCancel() = 0;
    // "yyyy-MM-dd" for a date, "yyyy-MM-dd hh:mm a" otherwise; "en_US_POSIX" in the device's zone.
    virtual void pickerDidSelectDate(const QString &date) = 0;
};

// The sheet that picks a date, a time or both for a form field: it covers its owner's view, and the
// picker with a Cancel and Done bar slides up from the bottom edge. Loaded from the nib
// "CustomDatePicker"; used once.
class CustomDatePicker : public QWidget {
    Q_OBJECT
public:
    explicit CustomDatePicker(QWidget *parent = nullptr);

    QPointer<QWidget> bgView;
    QPointer<kit::DatePicker> datePicker;
    QPointer<QToolBar> toolbar;
    QPointer<QAction> cancelButton;
    QPointer<QAction> doneButton;
    CustomPickerDelegate *delegate = nullptr;

    // Opens a sheet over the whole of `over` for the delegate, carrying `tag` for it; the picker slides
    // up over a second, or is in place at once without `slideIn`.
    static CustomDatePicker *present(QWidget *over, CustomPickerDelegate *delegate, int tag, bool slideIn = true);
    // Sets the wheels for a custom field of this data type: a day alone for the date-only types, a
    // day and a time otherwise; nothing after now for the past types, nothing before for the future.
    void fitToDataType(const QString &dataType);

    void moveIntoView();
    void moveOutOfView();
    void cancelAction();
    void doneAction();

    // The wheels' locale: the app language, except that English takes "en" or "en_GB" by the agent's
    // clock (twelve-hour formats carry "a").
    static QString displayLocale();
    static constexpr int toolbarHeight = 44;
    static constexpr int pickerHeight = 216;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
};

} // namespace drovel
