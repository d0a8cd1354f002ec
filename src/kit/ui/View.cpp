#include "kit/ui/View.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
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
const char *kCaster = "kitShadowCaster";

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

bool fillsItsShape(const QWidget *view)
{
    if (view->testAttribute(Qt::WA_OpaquePaintEvent))
        return true;
    return view->autoFillBackground() && view->palette().color(view->backgroundRole()).alpha() == 255;
}

// What QGraphicsDropShadowEffect draws under a view from the picture of it: the picture's alpha,
// moved by the offset, blurred, in the shadow's colour.
QImage shadowOf(const QImage &source, QPointF offset, double blur, const QColor &color)
{
    QImage moved(source.size(), QImage::Format_ARGB32_Premultiplied);
    moved.setDevicePixelRatio(source.devicePixelRatio());
    moved.fill(0);
    QPainter p(&moved);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(offset, source);
    p.end();
    QImage shadow(source.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(source.devicePixelRatio());
    shadow.fill(0);
    p.begin(&shadow);
    qt_blurImage(&p, moved, blur, false, true);
    p.end();
    p.begin(&shadow);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shadow.rect(), color);
    p.end();
    return shadow;
}

// The area a shadow reaches around a rect: the rect, and the rect moved and grown by the blur.
QRectF shadowArea(const QRectF &rect, QPointF offset, double blur)
{
    return rect.united(rect.translated(offset).adjusted(-blur, -blur, blur, blur));
}

void applyEffect(QWidget *view);

// Switches a view between the two ways of casting its shadow once the event at hand is done.
void reapplyLater(QWidget *view)
{
    QTimer::singleShot(0, view, [view] { applyEffect(view); });
}

// The shadow of a view that casts the shadow of what it draws, made again for each paint. The
// view is drawn once per pass, into the picture the shadow comes from, and that picture is what
// shows.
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
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override { return shadowArea(rect, m_offset, m_blur); }

protected:
    void draw(QPainter *painter) override
    {
        if (m_host && fillsItsShape(m_host))
            reapplyLater(m_host);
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
        painter->drawImage(at, shadowOf(source.toImage(), m_offset, m_blur, m_color));
        painter->drawPixmap(at, source);
        painter->setWorldTransform(restore);
    }

private:
    QPointer<QWidget> m_host;
    QColor m_color;
    QPointF m_offset;
    double m_blur = 0;
};

// The shadow of a view that fills its shape with an opaque background, drawn by a widget of its
// own stacked just under it in the same parent. Its silhouette is its shape, so the blurred
// picture is kept until the size or the mask changes; and the view carries no effect, so
// repainting what it holds (a list's cells) repaints only that, not the whole view into a picture.
class ShadowCaster : public QWidget {
public:
    static ShadowCaster *of(const QWidget *host)
    {
        return static_cast<ShadowCaster *>(host->property(kCaster).value<QObject *>());
    }

    explicit ShadowCaster(QWidget *host) : m_host(host)
    {
        setObjectName(QStringLiteral("kitShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        host->setProperty(kCaster, QVariant::fromValue<QObject *>(this));
        host->installEventFilter(this);
        connect(host, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
        follow();
    }
    ~ShadowCaster() override
    {
        if (m_host) {
            m_host->removeEventFilter(this);
            m_host->setProperty(kCaster, QVariant());
        }
    }

    void setShadow(const QColor &color, QPointF offset, double blur)
    {
        if (color != m_color || offset != m_offset || blur != m_blur) {
            m_color = color;
            m_offset = offset;
            m_blur = blur;
            m_picture = QImage();
            follow();
        }
        // The view's alpha fades its shadow too.
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_host)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // Qt sends only these to a view hidden or shown while its window is not shown yet.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        case QEvent::PaletteChange:
            if (!fillsItsShape(m_host))
                reapplyLater(m_host);
            break;
        case QEvent::Paint:
            // A mask set without a resize.
            if (silhouette() != m_mask)
                update();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QWidget *host = m_host;
        const double fade = host ? alpha(host) : 0;
        if (!host || fade <= 0 || m_color.alpha() == 0)
            return;
        if (!fillsItsShape(host))
            reapplyLater(host);
        const QRegion shape = silhouette();
        const qreal ratio = devicePixelRatioF();
        if (m_picture.isNull() || m_size != host->size() || m_mask != shape || m_ratio != ratio) {
            // The picture of the view as its own effect would see it: opaque over its shape, in
            // the area its shadow reaches.
            const QRect area = areaAroundHost();
            QImage source((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            source.setDevicePixelRatio(ratio);
            source.fill(0);
            QPainter p(&source);
            p.setClipRegion(shape.translated(-area.topLeft()));
            p.fillRect(QRectF(QPointF(), QSizeF(area.size())), Qt::black);
            p.end();
            m_picture = shadowOf(source, m_offset, m_blur, m_color);
            m_size = host->size();
            m_mask = shape;
            m_ratio = ratio;
        }
        QPainter p(this);
        p.setOpacity(fade);
        // Only where the view does not cover it, so a faded view shows no shadow through itself.
        p.setClipRegion(QRegion(rect()) - shape.translated(-areaAroundHost().topLeft()));
        p.drawImage(QPoint(), m_picture);
    }

private:
    QRegion silhouette() const
    {
        const QRegion mask = m_host->mask();
        return mask.isEmpty() ? QRegion(m_host->rect()) : mask;
    }

    // In the view's own coordinates.
    QRect areaAroundHost() const { return shadowArea(QRectF(m_host->rect()), m_offset, m_blur).toAlignedRect(); }

    void follow()
    {
        QWidget *host = m_host;
        if (!host)
            return;
        QWidget *parent = host->parentWidget();
        if (parentWidget() != parent) {
            setParent(parent);
            if (!parent) {
                // A window casts none; the caster waits, hidden, for the view to have a parent.
                hide();
                return;
            }
        }
        if (!parent)
            return;
        setGeometry(areaAroundHost().translated(host->pos()));
        stackUnder(host);
        // What the view was told; a view hidden only with its parent keeps its own state. A view
        // told to hide before its window shows stays hidden then, so the shadow must be told too.
        const bool told = host->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (isHidden() != host->isHidden() || (told && !testAttribute(Qt::WA_WState_ExplicitShowHide)))
            setVisible(!host->isHidden());
    }

    QPointer<QWidget> m_host;
    QColor m_color;
    QPointF m_offset;
    double m_blur = 0;
    // The blurred shadow, and what it was made for.
    QImage m_picture;
    QSize m_size;
    QRegion m_mask;
    qreal m_ratio = 1;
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
    const bool casts = sh && sh->opacity > 0;
    QColor c;
    if (casts) {
        c = sh->color;
        c.setAlphaF(float(c.alphaF() * sh->opacity));
    }
    ShadowCaster *caster = ShadowCaster::of(view);
    if (casts && fillsItsShape(view)) {
        if (!caster)
            caster = new ShadowCaster(view);
        caster->setShadow(c, sh->offset, sh->radius * 2);
    } else if (caster) {
        delete caster;
        caster = nullptr;
    }
    // A widget takes one effect: while it is faded, its alpha wins over a shadow of what it draws.
    if (a < 1.0) {
        auto *e = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
        if (!e) {
            e = new QGraphicsOpacityEffect;
            view->setGraphicsEffect(e);
        }
        e->setOpacity(a);
    } else if (casts && !caster) {
        auto *e = dynamic_cast<ShadowEffect *>(view->graphicsEffect());
        if (!e) {
            e = new ShadowEffect(view);
            view->setGraphicsEffect(e);
        }
        e->setShadow(c, sh->offset, sh->radius * 2);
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
    // Whether it fills its shape decides how its shadow is cast.
    if (shadow(view))
        applyEffect(view);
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
