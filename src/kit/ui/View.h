#pragma once
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <optional>

class QAbstractButton;
class QWidget;

namespace kit {

// What a platform view carries that a Qt widget lacks: a translation transform over its frame,
// alpha, background colour, corner radius, border and shadow.
namespace View {

// The frame without the transform, and the transform as a translation.
QRect frame(const QWidget *view);
void setFrame(QWidget *view, const QRect &frame);
QPointF translation(const QWidget *view);
void setTranslation(QWidget *view, QPointF translation);

double alpha(const QWidget *view);
void setAlpha(QWidget *view, double alpha);
std::optional<QColor> backgroundColor(const QWidget *view);
void setBackgroundColor(QWidget *view, const QColor &color);
// The colour of a label's or a button's text.
void setTextColor(QWidget *view, const QColor &color);

// Rounds the view's corners (and clips its content) with the radius; 0 removes the rounding.
void setCornerRadius(QWidget *view, double radius);
double cornerRadius(const QWidget *view);
void setBorder(QWidget *view, double width, const QColor &color);
double borderWidth(const QWidget *view);
QColor borderColor(const QWidget *view);

struct Shadow {
    QColor color = Qt::black;
    QPointF offset{0, -3};
    double opacity = 0;
    double radius = 3;
};
void setShadow(QWidget *view, const Shadow &shadow);
std::optional<Shadow> shadow(const QWidget *view);

// An image drawn in one colour through its alpha, as a template image is.
QImage tinted(const QImage &image, const QColor &color);
// A button showing a template image in its tint colour.
void setTemplateImage(QAbstractButton *button, const QImage &image, const QColor &tint);
QColor tintColor(const QWidget *view);

} // namespace View
} // namespace kit
