#pragma once
#include "model/BankDetailsTypes.h"
#include "util/WeakDelegate.h"

#include "kit/ui/ImageView.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

class FieldTextView;

// The point form's fixed rows; a row's text view carries its value as tag (section 0 x 10 + value).
enum class CREATE_TASK_FIELDS { description = 0, phoneNO = 1, email = 2, name = 3, date = 4, endDate = 5, address = 6, template_ = 7 };

// What an input row asks of the form that owns it. The point form hears about tags; the payout form
// about sections and rows. Each has a default that does nothing.
class CreateTaskCellDelegate {
public:
    virtual ~CreateTaskCellDelegate() = default;
    virtual void createTaskTextChanged(FieldTextView *, int) {}
    virtual void textChangedAtIndex(FieldTextView *, int, int) {}
    virtual void moveToNextField(FieldTextView *, int) {}
    virtual void openTemplateList(FieldTextView *) {}
    virtual void openAddressPicker(FieldTextView *) {}
    virtual void refreshRowHeight(const QString &) {}
    virtual void openDatePicker(int) {}
    virtual void didBeginEditingField(int) {}
    virtual void didBeginEditingAtIndex(int, int) {}
    virtual void restoredOldText(const QString &, int, int) {}
};

// The text row of the point form and the payout-account form: an icon, a growing text view, a
// placeholder that floats above the text once there is some, and an arrow on picker rows. It
// filters input and leaves every decision to its owner. The text view's tag names the row:
// section x 10 + key (the payout form with many rows: x 20).
class CreateTaskCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("CreateTaskCell");
    static constexpr int maxPhoneLength = 16;

    explicit CreateTaskCell(QWidget *parent = nullptr);

    WeakDelegate<CreateTaskCellDelegate> delegate;
    QPointer<QLabel> placeHolderLabel;
    QPointer<kit::ImageView> imageHolder;
    QPointer<FieldTextView> textViewCell;
    double leadingFromImageTOTextView = 10;
    QPointer<kit::ImageView> downArrowImage;
    bool forCreateTask = true;
    bool forEditTask = false;
    bool isRowCountGreaterThanNine = false;
    QString oldBankAccountNo;
    bool isRestrictNumnber = false;
    BankDetailsType typeForBankDetails = BankDetailsType::address;

    // Floats the placeholder above the text (true) or back into it (false).
    void animatePlaceholder(bool up);
    // How far the placeholder sits below its floating place; 0 while it floats.
    double placeholderOffset() const { return m_placeholderOffset; }

    // ---- The text view's delegate ----
    void textViewDidChange();
    void textViewDidBeginEditing();
    bool textViewShouldBeginEditing();
    void textViewDidEndEditing();
    // Whether the replacement may stand in for `replacedLength` characters at `position`.
    bool shouldChangeText(int position, int replacedLength, const QString &replacement);

    // Characters as a person sees them.
    static int visibleLength(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int divisor() const { return isRowCountGreaterThanNine ? 20 : 10; }
    int section() const;
    int row() const;
    CREATE_TASK_FIELDS key() const;
    void setPlaceholderFont(double size);
    void layOut();

    double m_placeholderOffset = 0;
};

} // namespace drovel
