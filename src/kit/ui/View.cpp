#include "kit/ui/View.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariant>
#include <QWidget>

QT_BEGIN_NAMESPACE
// The blur Qt's own drop shadow uses.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);
QT_END_NAMESPACE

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

// A drop shadow as Qt's own draws it, with the blurred shadow kept between repaints of a view that
// fills its shape with an opaque background: its shadow changes only with its size and mask, so
// repainting what it holds (a list's cells) blurs nothing. Any other view casts the shadow of what
// it draws, made again for each paint. The view is drawn once per pass, into the picture the
// shadow comes from, and that picture is what shows.
class ShadowEffect : public QGraphicsEffect {
public:
    explicit ShadowEffect(QWidget *host) : m_host(host) {}

    void setShadow(const QColor &color, QPointF offset, double blurRadius)
    {
        if (color == m_color && offset == m_offset && blurRadius == m_blur)
            return;
        m_color = color;
        m_offset = offset;
        m_blur = blurRadius;
        m_shadow = QImage();
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        return rect.united(rect.translated(m_offset).adjusted(-m_blur, -m_blur, m_blur, m_blur));
    }

protected:
    void draw(QPainter *painter) override
    {
        if (!m_host || (m_blur <= 0 && m_offset.isNull())) {
            drawSource(painter);
            return;
        }
        // In device pixels, so the picture is not scaled.
        QPoint at;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
        if (source.isNull())
            return;
        const QTransform restore = painter->worldTransform();
        painter->setWorldTransform(QTransform());
        if (fillsItsShape()) {
            const QRegion mask = m_host->mask();
            if (m_shadow.isNull() || m_shadowSize != source.size() || m_shadowRatio != source.devicePixelRatio()
                || m_shadowMask != mask) {
                m_shadow = shadowOf(source);
                m_shadowSize = source.size();
                m_shadowRatio = source.devicePixelRatio();
                m_shadowMask = mask;
            }
            painter->drawImage(at, m_shadow);
        } else {
            m_shadow = QImage();
            painter->drawImage(at, shadowOf(source));
        }
        painter->drawPixmap(at, source);
        painter->setWorldTransform(restore);
    }

private:
    bool fillsItsShape() const
    {
        if (m_host->testAttribute(Qt::WA_OpaquePaintEvent))
            return true;
        return m_host->autoFillBackground() && m_host->palette().color(m_host->backgroundRole()).alpha() == 255;
    }

    // What QGraphicsDropShadowEffect draws under the view: the picture's alpha, moved by the offset,
    // blurred, in the shadow's colour.
    QImage shadowOf(const QPixmap &source) const
    {
        QImage moved(source.size(), QImage::Format_ARGB32_Premultiplied);
        moved.setDevicePixelRatio(source.devicePixelRatio());
        moved.fill(0);
        QPainter p(&moved);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawPixmap(m_offset, source);
        p.end();
        QImage shadow(source.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(source.devicePixelRatio());
        shadow.fill(0);
        p.begin(&shadow);
        qt_blurImage(&p, moved, m_blur, false, true);
        p.end();
        p.begin(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), m_color);
        p.end();
        return shadow;
    }

    QPointer<QWidget> m_host;
    QColor m_color;
    QPointF m_offset;
    double m_blur = 0;
    // The opaque view's shadow, and what it was made for.
    QImage m_shadow;
    QSize m_shadowSize;
    qreal m_shadowRatio = 1;
    QRegion m_shadowMask;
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
        auto *e = dynamic_cast<ShadowEffect *>(view->graphicsEffect());
        if (!e) {
            e = new ShadowEffect(view);
            view->setGraphicsEffect(e);
        }
        QColor c = sh->color;
        c.setAlphaF(float(c.alphaF() * sh->opacity));
        e->setShadow(c, sh->offset, sh->radius * 2);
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
