#pragma once
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace drovel {

// Under the sign-up form: the terms line, "Sign up" and the way back to sign-in.
class SignupFooterView : public QWidget {
    Q_OBJECT
public:
    explicit SignupFooterView(QWidget *parent = nullptr);
    QPointer<QPushButton> termAndConditionButton;
    QPointer<QPushButton> signupButton;
    QPointer<QPushButton> signinButton;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
