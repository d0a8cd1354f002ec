#pragma once
#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

namespace drovel {

// The task-creation screens lie over a dark, blurred backdrop, their buttons flat in one colour.
void addFormBackdrop(QWidget *root);
void layoutFormBackdrop(QWidget *root);
void styleFormButton(QPushButton *button, const QColor &background, const QColor &title);

} // namespace drovel
