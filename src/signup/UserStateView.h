#pragma once
#include "kit/ui/ActivityIndicatorView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace drovel {

// The card of the verification state screen: the contact line, the spinner's area with the refresh
// button, and two buttons whose looks follow the registration state. The screen wires the buttons.
class UserStateView : public QWidget {
    Q_OBJECT
public:
    explicit UserStateView(QWidget *parent = nullptr);

    // Distances of the nib's layout: the first button's top below the contact line, and the second
    // button's top below the first.
    double topConstraint = 36;
    double firstButtonTopConstraint = 28;
    QPointer<QLabel> contactLabel;
    QPointer<QPushButton> firstButton;
    QPointer<QPushButton> secondButton;
    QPointer<QWidget> activityBackgroundView;
    QPointer<QPushButton> refreshButton;
    static constexpr double defaultFirstButtonTopConstraintValue = 28;
    static constexpr double defaultTopConstraintValue = 36;
    QPointer<kit::ActivityIndicatorView> activityIndicator;

    virtual void applyOtpVerifiedLook();
    virtual void applyResubmitLook();
    virtual void applyVerifiedLook();
    virtual void applyRejectedLook();
    virtual void applyPendingLook();
    virtual void showSignupInfo();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void beginDecidedLook();
    void styleFirstButton(const QColor &background, const QString &title, const QImage &image = {});
    void layOut();
};

} // namespace drovel
