#pragma once
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace kit {
class ViewController;
}

namespace drovel {

// What the reload panel asks of the screen it covers.
class ReloadViewProtocol {
public:
    virtual ~ReloadViewProtocol() = default;
    // The screen whose navigation stack the panel's back button pops.
    virtual kit::ViewController *reloadViewScreen() = 0;
};

// Covers a screen's content after a failed load; the screen retries on a tap.
class ReloadView : public QWidget {
    Q_OBJECT
public:
    explicit ReloadView(QWidget *parent = nullptr);
    QPointer<QLabel> textLabel;
    QPointer<QPushButton> backButton;

    void setDelegate(ReloadViewProtocol *delegate);
    ReloadViewProtocol *delegate() const;
    void backAction();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ReloadViewProtocol *m_delegate = nullptr;
    QPointer<QObject> m_delegateScreen;
};

} // namespace drovel
