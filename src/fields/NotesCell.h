#pragma once
#include "model/TasksAssignedToDate.h"
#include "util/WeakDelegate.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

class CellButton;
class FieldTextView;
class NotesDelegate;

// A header, a multi-line text with a placeholder, an action button and a spinner, for three owners:
// the task detail (notes 1000, scanned barcodes 3000, or a "Barcode" field's section, editable by the
// task's status), the point form (`forEditTask`: always editable) and the payout-account form
// (`forBankDetails`: never typed into, the owner opens a picker). The cell keeps its placeholder and
// button in step with the text and tells its owner through NotesDelegate.
class NotesCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int notesSection = 1000;
    static constexpr int barcodesSection = 3000;

    explicit NotesCell(QWidget *parent = nullptr);

    QLabel *headerLabel = nullptr;
    FieldTextView *descriptionView = nullptr;
    QLabel *placeholderLabel = nullptr;
    CellButton *actionButton = nullptr;
    QWidget *line = nullptr;
    kit::ActivityIndicatorView *activityIndicator = nullptr;
    // Leading space of the texts (the payout-account form uses 25).
    double labelLeading = 16;
    WeakDelegate<NotesDelegate> delegate;
    std::optional<int> sectionTag;
    bool forBankDetails = false;
    bool forEditTask = false;
    // The selected task when the cell was made.
    TaskPtr currentTask;

    virtual void textViewDidChange();
    virtual bool textViewShouldBeginEditing();
    bool textViewShouldChangeText(const QString &replacement);
    virtual void textViewDidEndEditing();

    bool descriptionTakesTouches() const;
    void setDescriptionTakesTouches(bool takes);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Task-detail mode: whether the agent may edit this row now.
    bool agentMayEdit() const;
    void updateLookForText(const QString &text);
    void layoutContent();
};

} // namespace drovel
