#pragma once
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/VisualEffectView.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace drovel {

class CopyableLabel;
class HamburgerButton;

// What a screen does when the bar's back or hamburger button is tapped.
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void backAction() = 0;
};

// The custom top bar of the screens: title, back (or close) button, hamburger button, edit and image
// buttons, a small spinner and a bottom line. Loaded from the nib "navigationBar"; each screen sets
// its texts, images and which buttons show.
class navigationBar : public QWidget {
    Q_OBJECT
public:
    explicit navigationBar(QWidget *parent = nullptr);
    ~navigationBar() override;

    QWidget *bottomLine = nullptr;
    HamburgerButton *hamburgerButton = nullptr;
    QPushButton *rightButtonWithImage = nullptr;
    QPointer<kit::ActivityIndicatorView> activityIndicator;
    QPointer<QPushButton> editButton;
    QPointer<QPushButton> backButton;
    QPointer<CopyableLabel> titleLabel;
    // The edit button's distance from the trailing edge.
    double editButtonTrailingConstraint() const { return m_editTrailing; }
    void setEditButtonTrailingConstraint(double distance);
    NavigationDelegate *delegate = nullptr;
    // Made with the bar; screens over a map add it behind the bar's content.
    QPointer<kit::VisualEffectView> blurEffectView;
    // The blur added behind the bar's content, `height` high, or taken out of the bar. Every screen
    // goes through these: a blur shown outside the bar would be a window of its own.
    void showBlur(int height);
    void removeBlur();

    void backAction();
    void hamburgerAction();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();
    double m_editTrailing = 15;
};

} // namespace drovel
