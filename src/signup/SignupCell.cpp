/*
 * Dresses one form row as a text, email, phone or password row. Each set-up method first goes
 * through plainRow, which undoes what an earlier kind left behind, and then adds its own
 * differences, so a row can change kind when reused. Positions come from layOut, which reads
 * leadingConstraint and has to run after that value changes as well as after a resize.
 */
#include "signup/SignupCell.h"

#include "state/Constants.h"
#include "util/Localization.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

namespace drovel {
namespace {

QString passwordPlaceholder(const QString &word) { return word + QLatin1Char(' ') + passwordHintText(); }

void styleField(QLineEdit *field)
{
    field->setFrame(false);
    field->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(field, Qt::black);
}

} // namespace

QString SignupCell::yourPlaceholder(const QString &word) { return yourText() + QLatin1Char(' ') + word; }

SignupCell::SignupCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    countryField = new QLineEdit(this);
    signupField = new QLineEdit(this);
    styleField(countryField);
    styleField(signupField);
    countryField->setProperty("tag", countryFieldTag);
    countryField->addAction(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("smallDownArrow")))),
                            QLineEdit::TrailingPosition);
    countryField->hide();
    auto *line = new QWidget(this);
    // No member keeps the underline; layOut finds it again by this name.
    line->setObjectName(QStringLiteral("underline"));
    kit::View::setBackgroundColor(line, QColor(0, 0, 0, 30));
}

// Resets the indent, dialling code, echo mode, keyboard hints and validator. Text already typed
// stays.
void SignupCell::plainRow(const QString &placeholder)
{
    leadingConstraint = 0;
    countryField->hide();
    signupField->setPlaceholderText(placeholder);
    signupField->setEchoMode(QLineEdit::Normal);
    signupField->setInputMethodHints(Qt::ImhNone);
    signupField->setValidator(nullptr);
    // A reused row keeps its size, so no resize would move the field.
    layOut();
}

void SignupCell::setUpTextRow(const QString &placeholder) { plainRow(placeholder); }

void SignupCell::setUpEmailRow()
{
    plainRow(yourPlaceholder(emailText()));
    signupField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
}

void SignupCell::setUpPhoneRow()
{
    // Has to come first: it hides the dialling code and sets the indent back to 0.
    plainRow(yourPlaceholder(phoneNumberText()));
    leadingConstraint = 72;
    signupField->setInputMethodHints(Qt::ImhDigitsOnly);
    countryField->show();
    countryField->setPlaceholderText(QStringLiteral("+1"));
    // plainRow placed the fields without the indent, so they are placed again with it.
    layOut();
}

void SignupCell::setUpPasswordRow()
{
    plainRow(passwordPlaceholder(setText()));
    // Set after plainRow, which would turn the echo back to readable text.
    signupField->setEchoMode(QLineEdit::Password);
    signupField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}

void SignupCell::setUpConfirmPasswordRow()
{
    plainRow(passwordPlaceholder(confirmText()));
    signupField->setEchoMode(QLineEdit::Password);
    signupField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}

void SignupCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void SignupCell::layOut()
{
    const int margin = 30;
    const int leading = int(leadingConstraint);
    countryField->setGeometry(margin, 10, 64, height() - 20);
    // On a phone row 320 wide the number starts at 30 + 72 = 102 and is 320 - 60 - 72 = 188 wide,
    // 8 past the end of the dialling code at 94. The lower bound of 0 keeps a very narrow row from
    // asking for a negative width.
    signupField->setGeometry(margin + leading, 10, std::max(0, width() - 2 * margin - leading), height() - 20);
    if (auto *line = findChild<QWidget *>(QStringLiteral("underline")))
        line->setGeometry(margin, height() - 2, std::max(0, width() - 2 * margin), 1);
}

} // namespace drovel
