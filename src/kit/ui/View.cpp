#include "kit/ui/View.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>
#include <QWidget>

namespace kit::View {
namespace {
const char *kTranslation = "kitTranslation";
const char *kAlpha = "kitAlpha";
const char *kBackground = "kitBackground";
const char *kRadius = "kitCornerRadius";
const char *kBorderWidth = "kitBorderWidth";
const char *kBorderColor = "kitBorderColor";
const char *kTint = "kitTintColor";

// Draws the border over the view's content and keeps the rounding mask in step with its size.
class Decoration : public QWidget {
public:
    explicit Decoration(QWidget *host) : QWidget(host)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("kitDecoration"));
        host->installEventFilter(this);
        sync();
    }
    void sync()
    {
        QWidget *host = parentWidget();
        setGeometry(host->rect());
        raise();
        const double r = host->property(kRadius).toDouble();
        if (r > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(host->rect()), r, r);
            host->setMask(QRegion(path.toFillPolygon().toPolygon()));
        } else {
            host->clearMask();
        }
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
            sync();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QWidget *host = parentWidget();
        const double w = host->property(kBorderWidth).toDouble();
        if (w <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(host->property(kBorderColor).value<QColor>(), w));
        const double r = host->property(kRadius).toDouble();
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r);
    }
};

Decoration *decoration(QWidget *view)
{
    if (auto *d = view->findChild<Decoration *>(QStringLiteral("kitDecoration"), Qt::FindDirectChildrenOnly))
        return d;
    auto *d = new Decoration(view);
    d->show();
    return d;
}

void applyEffect(QWidget *view)
{
    const auto sh = shadow(view);
    const double a = alpha(view);
    // A widget takes one effect: while it is faded, its alpha wins over its shadow.
    if (sh && sh->opacity > 0 && a >= 1.0) {
        auto *e = qobject_cast<QGraphicsDropShadowEffect *>(view->graphicsEffect());
        if (!e) {
            e = new QGraphicsDropShadowEffect;
            view->setGraphicsEffect(e);
        }
        QColor c = sh->color;
        c.setAlphaF(float(c.alphaF() * sh->opacity));
        e->setColor(c);
        e->setOffset(sh->offset);
        e->setBlurRadius(sh->radius * 2);
    } else if (a < 1.0) {
        auto *e = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
        if (!e) {
            e = new QGraphicsOpacityEffect;
            view->setGraphicsEffect(e);
        }
        e->setOpacity(a);
    } else {
        view->setGraphicsEffect(nullptr);
    }
}
} // namespace

QPointF translation(const QWidget *view)
{
    return view->property(kTranslation).toPointF();
}

QRect frame(const QWidget *view)
{
    return view->geometry().translated(-translation(view).toPoint());
}

void setFrame(QWidget *view, const QRect &f)
{
    view->setGeometry(f.translated(translation(view).toPoint()));
}

void setTranslation(QWidget *view, QPointF t)
{
    const QRect base = frame(view);
    view->setProperty(kTranslation, t);
    view->move(base.topLeft() + t.toPoint());
}

double alpha(const QWidget *view)
{
    const QVariant v = view->property(kAlpha);
    return v.isValid() ? v.toDouble() : 1.0;
}

void setAlpha(QWidget *view, double a)
{
    view->setProperty(kAlpha, std::clamp(a, 0.0, 1.0));
    applyEffect(view);
}

std::optional<QColor> backgroundColor(const QWidget *view)
{
    const QVariant v = view->property(kBackground);
    if (!v.isValid())
        return std::nullopt;
    return v.value<QColor>();
}

void setBackgroundColor(QWidget *view, const QColor &color)
{
    view->setProperty(kBackground, color);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, color);
    view->setPalette(pal);
    view->setAutoFillBackground(color.alpha() > 0);
}

void setTextColor(QWidget *view, const QColor &color)
{
    QPalette pal = view->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    view->setPalette(pal);
}

void setCornerRadius(QWidget *view, double radius)
{
    view->setProperty(kRadius, std::max(0.0, radius));
    decoration(view)->sync();
}

double cornerRadius(const QWidget *view)
{
    return view->property(kRadius).toDouble();
}

void setBorder(QWidget *view, double width, const QColor &color)
{
    view->setProperty(kBorderWidth, std::max(0.0, width));
    view->setProperty(kBorderColor, color);
    decoration(view)->sync();
}

double borderWidth(const QWidget *view)
{
    return view->property(kBorderWidth).toDouble();
}

QColor borderColor(const QWidget *view)
{
    const QVariant v = view->property(kBorderColor);
    return v.isValid() ? v.value<QColor>() : QColor(Qt::black);
}

void setShadow(QWidget *view, const Shadow &s)
{
    view->setProperty("kitShadowColor", s.color);
    view->setProperty("kitShadowOffset", s.offset);
    view->setProperty("kitShadowOpacity", s.opacity);
    view->setProperty("kitShadowRadius", s.radius);
    applyEffect(view);
}

std::optional<Shadow> shadow(const QWidget *view)
{
    const QVariant opacity = view->property("kitShadowOpacity");
    if (!opacity.isValid())
        return std::nullopt;
    Shadow s;
    s.color = view->property("kitShadowColor").value<QColor>();
    s.offset = view->property("kitShadowOffset").toPointF();
    s.opacity = opacity.toDouble();
    s.radius = view->property("kitShadowRadius").toDouble();
    return s;
}

QImage tinted(const QImage &image, const QColor &color)
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

void setTemplateImage(QAbstractButton *button, const QImage &image, const QColor &tint)
{
    button->setProperty(kTint, tint);
    button->setProperty("kitTemplateImage", image);
    button->setIcon(QIcon(QPixmap::fromImage(tinted(image, tint))));
}

QColor tintColor(const QWidget *view)
{
    const QVariant v = view->property(kTint);
    return v.isValid() ? v.value<QColor>() : QColor();
}

} // namespace kit::View
