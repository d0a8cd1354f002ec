#pragma once
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace drovel {

// The screen that shows the warning strip; it removes the strip. Called on the main thread.
class WarningViewDelegate {
public:
    virtual ~WarningViewDelegate() = default;
    virtual void hideTopWarning() = 0;
};

// The red strip that says notifications are off. A tap on it checks the permission again: allowed,
// the strip goes; not allowed, the app's settings page opens and the strip goes. The close button only
// removes it. Loaded from the nib "TopWarningView".
class TopWarningView : public QWidget {
    Q_OBJECT
public:
    explicit TopWarningView(QWidget *parent = nullptr);

    QPointer<QToolButton> leftWarningButton;
    QPointer<QLabel> centreLabelView;
    QPointer<QToolButton> closeButton;
    WarningViewDelegate *delegate = nullptr;

    void setWarningImage();
    void setCloseImage();
    void setWarningText();
    // The permission's answer comes on the notification centre's queue; the strip takes it back to the
    // main thread before it opens anything or tells the delegate.
    void openNotificationSettings();
    void closeButtonAction();
    void moveToSettings();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
};

} // namespace drovel
