#pragma once
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace drovel {

// One row of the sign-up form: its field, and on the phone row the dialling code before it.
class SignupCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int countryFieldTag = 99;
    explicit SignupCell(QWidget *parent = nullptr);

    QPointer<QLineEdit> countryField;
    QPointer<QLineEdit> signupField;
    double leadingConstraint = 0;

    // "Your" and the row's word: the placeholder of the plain rows.
    static QString yourPlaceholder(const QString &word);

    virtual void setUpTextRow(const QString &placeholder);
    virtual void setUpEmailRow();
    virtual void setUpPhoneRow();
    virtual void setUpPasswordRow();
    virtual void setUpConfirmPasswordRow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    void plainRow(const QString &placeholder);
};

} // namespace drovel
