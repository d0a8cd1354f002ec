#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace drovel::entryStyle {

// The look the sign-in screens share: Montserrat at design sizes scaled to the screen width, and
// buttons filled with the theme colour.
QFont font(const QString &face, double designSize);
void fillButton(QPushButton *button, const QString &title, double designSize);
void styleField(QLineEdit *field, const QString &placeholder);
void styleLine(QWidget *line, double alpha);
// Letter spacing in points, as the links use it.
void spaceLetters(QPushButton *button, double spacing);

} // namespace drovel::entryStyle
