#pragma once
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace kit {
class Timer;
}

namespace drovel {

// The screen that shows the strip removes it from its view and forgets it.
class NoInternetConnectionDelegate {
public:
    virtual ~NoInternetConnectionDelegate() = default;
    virtual void removeInternetToast() = 0;
};

// The thin no-network strip a screen drops under its top edge: "No internet connection.", then, when
// offline work is possible, that the task can still be updated offline; then it closes. Loaded from
// the nib "NoInternetConnectionView".
class NoInternetConnectionView : public QWidget {
    Q_OBJECT
public:
    explicit NoInternetConnectionView(QWidget *parent = nullptr);
    ~NoInternetConnectionView() override;

    QPointer<QLabel> messageLabel;
    QPointer<QPushButton> dismissButton;
    NoInternetConnectionDelegate *delegate = nullptr;

    // isCachingOff: offline work is not available for what the screen shows; no second text then.
    void showMessage(bool isCachingOff);
    using QWidget::hide;
    void hide(bool isCachingOff);
    void showSecondMessage();
    // Closes the strip, then tells the delegate; only the first call does anything.
    void dismissAction();

    // What a screen does to show the strip: nothing while it holds one; else a new strip at (0, y)
    // across its view, collapsed, with the screen as delegate, opening at once.
    static void showIn(QWidget *screenView, QPointer<NoInternetConnectionView> &holder, double y,
                       bool isCachingOff, NoInternetConnectionDelegate *delegate);

    static constexpr double openHeight = 40;

private:
    void setHeight(double height);
    void schedule(double seconds, void (NoInternetConnectionView::*step)());

    bool m_closing = false;
    std::shared_ptr<kit::Timer> m_timer;
};

} // namespace drovel
