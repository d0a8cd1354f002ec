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

// A drop shadow drawn from a picture kept between repaints, so repainting what the view holds (a
// list's cells) blurs nothing. A view that fills its shape with an opaque background casts the
// shadow of that shape, which changes only with its size and mask; any other view casts the shadow
// of what it draws, made again for each paint as Qt's own drop shadow does.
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
        m_picture = QImage();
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
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QRect area = boundingRectFor(QRectF(m_host->rect())).toAlignedRect();
        if (fillsItsShape()) {
            const QRegion mask = m_host->mask();
            if (m_picture.isNull() || m_pictureRatio != ratio || m_pictureArea != area || m_pictureMask != mask) {
                QImage silhouette = blank(area, ratio);
                QPainter p(&silhouette);
                p.translate(-area.topLeft() + m_offset);
                p.setClipRegion(mask.isEmpty() ? QRegion(m_host->rect()) : mask);
                p.fillRect(m_host->rect(), Qt::black);
                p.end();
                m_picture = shadowOf(silhouette, area, ratio);
                m_pictureRatio = ratio;
                m_pictureArea = area;
                m_pictureMask = mask;
            }
            painter->drawImage(area.topLeft(), m_picture);
            drawSource(painter);
            return;
        }
        // The view is drawn once, into the picture its shadow is made from, and that picture is
        // what shows: drawing it a second time would paint its children twice in one pass.
        m_picture = QImage();
        QImage silhouette = blank(area, ratio);
        QPoint at;
        const QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &at, NoPad);
        if (content.isNull())
            return;
        QPainter p(&silhouette);
        p.translate(-area.topLeft() + m_offset);
        p.drawPixmap(at, content);
        p.end();
        painter->drawImage(area.topLeft(), shadowOf(silhouette, area, ratio));
        painter->drawPixmap(at, content);
    }

private:
    bool fillsItsShape() const
    {
        if (m_host->testAttribute(Qt::WA_OpaquePaintEvent))
            return true;
        return m_host->autoFillBackground() && m_host->palette().color(m_host->backgroundRole()).alpha() == 255;
    }

    static QImage blank(const QRect &area, qreal ratio)
    {
        QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0);
        return image;
    }

    // What QGraphicsDropShadowEffect draws under the view: the silhouette's alpha blurred, in the
    // shadow's colour.
    QImage shadowOf(QImage &silhouette, const QRect &area, qreal ratio) const
    {
        QImage shadow = blank(area, ratio);
        QPainter p(&shadow);
        qt_blurImage(&p, silhouette, m_blur, false, true);
        p.resetTransform();
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(), QSizeF(area.size())), m_color);
        return shadow;
    }

    QPointer<QWidget> m_host;
    QColor m_color;
    QPointF m_offset;
    double m_blur = 0;
    // The shape's shadow, and what it was made for.
    QImage m_picture;
    QRect m_pictureArea;
    QRegion m_pictureMask;
    qreal m_pictureRatio = 1;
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
