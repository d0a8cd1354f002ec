#pragma once
#include "util/WeakDelegate.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace drovel {

class CellButton;
class TaskTableButton;

// The owner of a row's status bar: checks and sends a change the agent tapped, then answers the bar
// through onTableStatusResponse.
class TaskTableButtonDelegate {
public:
    virtual ~TaskTableButtonDelegate() = default;
    virtual void changeRowStatus(int row, int status, TaskTableButton *bar, int tag) = 0;
};

// The bar under a table row with a status column: "Complete" and "Cancel" for an open row, the
// row's status and a revert button for a finished one. A tap shows the new status at once and asks
// the owner; a failed change brings the old status back. Loaded from the nib "TaskTableButton".
class TaskTableButton : public QWidget {
    Q_OBJECT
public:
    // The button codes in a tag (100 x row + code).
    enum Code { complete = 1, cancel = 2, revert = 3, statusLabel = 4 };
    static constexpr double animationDuration = 0.15;

    explicit TaskTableButton(QWidget *parent = nullptr);
    ~TaskTableButton() override;

    WeakDelegate<TaskTableButtonDelegate> delegate;
    QPointer<CellButton> firstButton;
    QPointer<CellButton> secondButton;
    // The first button's width (a share of the bar's, so the owner may size the bar later); the
    // second takes the rest of the bar.
    double firstButtonWidth() const { return m_firstShare * width(); }
    QColor firstButtonColor() const { return m_firstColor; }

    virtual void setButtonState(int status, int row, bool locked);
    virtual void buttonAction(CellButton *button);
    // Called by the owner once a change was answered, from any thread: a failure shows `status`
    // again, on the main thread, unless the bar is gone by then.
    static void onTableStatusResponse(bool succeeded, int status, TaskTableButton *bar, int tag);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void animateFirstButton(double share, const QColor &color);
    void applyFirstButton(double share, const QColor &color);
    void stopAnimation();
    void layoutButtons();

    double m_firstShare = 0.5;
    QColor m_firstColor;
    int m_frameObserver = 0;
};

} // namespace drovel
