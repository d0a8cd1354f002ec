// A view's drop shadow, drawn from a picture kept between repaints: it looks as Qt's own drop shadow
// does, follows what changes the silhouette (size, corners, drawn content) but nothing else, and is
// drawn by one painter at a time wherever the view sits.
#include "kit/ui/View.h"

#include <QGraphicsDropShadowEffect>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <functional>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Paints a filled circle in its colour on a clear background, or its whole rect when told to.
class Disc : public QWidget {
public:
    using QWidget::QWidget;
    QColor colour = Qt::blue;
    bool fill = false;
    QRegion painted; // what it was asked to paint since this was last cleared

protected:
    void paintEvent(QPaintEvent *event) override
    {
        painted += event->region();
        QPainter p(this);
        if (fill) {
            p.fillRect(rect(), colour);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(rect().adjusted(4, 4, -4, -4));
    }
};

struct Scene {
    QWidget parent;
    Disc *host = new Disc(&parent);
    Disc *child = new Disc(host);

    explicit Scene(bool opaque, double radius = 0, bool shown = true)
    {
        parent.resize(200, 200);
        parent.setAutoFillBackground(true);
        QPalette white = parent.palette();
        white.setColor(QPalette::Window, Qt::white);
        parent.setPalette(white);
        host->setGeometry(40, 50, 100, 80);
        child->setGeometry(10, 10, 30, 30);
        if (opaque)
            kit::View::setBackgroundColor(host, QColor(250, 250, 250));
        if (radius > 0)
            kit::View::setCornerRadius(host, radius);
        if (shown)
            parent.show();
    }
    QImage shot() { return parent.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // What the window shows: grab() would deliver what is pending first, and so draw a fault away.
    QImage shown() const
    {
        return parent.screen()->grabWindow(parent.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

// The largest difference of one channel between two pictures of the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TEST(ViewShadow, LooksAsQtsDropShadowForEveryKindOfView)
{
    struct Case {
        const char *name;
        bool opaque;
        double corner;
        kit::View::Shadow shadow;
        QPoint shadowed; // just past the view's silhouette, on the shadow's side
    };
    const Case cases[] = {
        {"opaque, rounded, shadow above", true, 14, {QColor(0, 0, 0, 128), {0, -5}, 0.5, 3}, {90, 47}},
        {"opaque, square, shadow below right", true, 0, {QColor(0, 0, 0, 128), {2, 3}, 0.7, 3}, {90, 131}},
        {"drawn content only", false, 0, {Qt::black, {0, 1}, 0.25, 3}, {90, 127}},
        {"drawn content, rounded", false, 10, {QColor(Qt::gray), {2, 2}, 0.7, 2}, {90, 127}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene ours(c.opaque, c.corner);
        kit::View::setShadow(ours.host, c.shadow);

        Scene qts(c.opaque, c.corner);
        auto *effect = new QGraphicsDropShadowEffect;
        QColor colour = c.shadow.color;
        colour.setAlphaF(float(colour.alphaF() * c.shadow.opacity));
        effect->setColor(colour);
        effect->setOffset(c.shadow.offset);
        effect->setBlurRadius(c.shadow.radius * 2);
        qts.host->setGraphicsEffect(effect);

        const QImage expected = qts.shot();
        EXPECT_LE(largestDifference(ours.shot(), expected), 2);
        EXPECT_NE(expected.pixel(c.shadowed), qRgb(255, 255, 255)) << "a shadow is there to compare";
    }
}

// Qt's own drop shadow on the view, as setShadow describes it.
void castQtShadow(QWidget *view, const kit::View::Shadow &shadow)
{
    auto *effect = new QGraphicsDropShadowEffect;
    QColor colour = shadow.color;
    colour.setAlphaF(float(colour.alphaF() * shadow.opacity));
    effect->setColor(colour);
    effect->setOffset(shadow.offset);
    effect->setBlurRadius(shadow.radius * 2);
    view->setGraphicsEffect(effect);
}

TEST(ViewShadow, FollowsTheSilhouetteNotTheContent)
{
    // An opaque view: new content inside leaves its shadow; a new size moves it.
    Scene opaque(true, 14);
    kit::View::setShadow(opaque.host, {QColor(0, 0, 0, 128), {0, 5}, 0.5, 3});
    const QImage before = opaque.shot();
    opaque.child->colour = Qt::red;
    opaque.child->update();
    const QImage repainted = opaque.shot();
    EXPECT_EQ(repainted.pixel(90, 130 + 3), before.pixel(90, 130 + 3)) << "the shadow below is unchanged";
    EXPECT_EQ(repainted.pixelColor(65, 75), QColor(Qt::red)) << "the new content shows";
    opaque.host->resize(100, 40);
    const QImage smaller = opaque.shot();
    EXPECT_EQ(smaller.pixel(90, 130 + 3), qRgb(255, 255, 255)) << "no shadow where the view was";
    EXPECT_NE(smaller.pixel(90, 90 + 3), qRgb(255, 255, 255)) << "the shadow under the new edge";

    // A view that casts the shadow of what it draws: the shadow follows the drawing.
    Scene drawn(false);
    kit::View::setShadow(drawn.host, {Qt::black, {0, 5}, 0.5, 3});
    const QImage disc = drawn.shot();
    const QPoint corner(40 + 2, 50 + 80 + 2); // beside the disc: nothing drawn there
    EXPECT_EQ(disc.pixel(corner), qRgb(255, 255, 255));
    drawn.host->fill = true;
    drawn.host->update();
    const QImage filled = drawn.shot();
    EXPECT_NE(filled.pixel(corner), qRgb(255, 255, 255)) << "the filled view's shadow reaches its corner";

    Scene qts(false);
    qts.host->fill = true;
    auto *effect = new QGraphicsDropShadowEffect;
    QColor colour(Qt::black);
    colour.setAlphaF(0.5f);
    effect->setColor(colour);
    effect->setOffset(0, 5);
    effect->setBlurRadius(6);
    qts.host->setGraphicsEffect(effect);
    EXPECT_LE(largestDifference(filled, qts.shot()), 2);
}


// Warnings Qt prints while the scope lives.
class Warnings {
public:
    Warnings() { s_seen.clear(); m_previous = qInstallMessageHandler(&Warnings::record); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    const QStringList &seen() const { return s_seen; }

private:
    static void record(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_seen << text;
    }
    static inline QStringList s_seen;
    QtMessageHandler m_previous = nullptr;
};

// However the shadowed view is reached (inside another shadow, a faded view, a scrolled list), it
// is drawn by one painter at a time and its content shows.
TEST(ViewShadow, IsDrawnOncePerPassWhereverItSits)
{
    struct Case {
        const char *name;
        std::function<void(Scene &)> place;
    };
    const Case cases[] = {
        {"inside another shadow",
         [](Scene &scene) { kit::View::setShadow(scene.child, {Qt::black, {0, 2}, 0.5, 2}); }},
        {"in a faded view", [](Scene &scene) { kit::View::setAlpha(&scene.parent, 0.5); }},
        {"in a scrolled list",
         [](Scene &scene) {
             auto *area = new QScrollArea(&scene.parent);
             area->setGeometry(0, 0, 200, 200);
             auto *content = new QWidget;
             content->resize(200, 600);
             scene.host->setParent(content);
             scene.host->move(40, 250);
             scene.host->show();
             area->setWidget(content);
             area->show();
             area->verticalScrollBar()->setValue(200);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(true, 14);
        kit::View::setShadow(scene.host, {QColor(0, 0, 0, 128), {0, 5}, 0.5, 3});
        c.place(scene);
        Warnings warnings;
        for (int i = 0; i < 3; ++i) {
            scene.child->colour = i % 2 ? Qt::red : Qt::blue;
            scene.child->repaint();
            QCoreApplication::processEvents();
        }
        const QImage shot = scene.shot();
        EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(QLatin1Char('\n')).toStdString();
        const QPoint childCentre = scene.child->mapTo(&scene.parent, scene.child->rect().center());
        EXPECT_NE(shot.pixel(childCentre), qRgb(255, 255, 255)) << "the content shows";
    }
}

// An opaque view's shadow stays with the view through whatever moves, hides, restacks, reparents,
// deletes or recasts it, before its window shows or after: each change made to a view with Qt's
// drop shadow and to one with ours leaves the same picture in the window.
TEST(ViewShadow, FollowsItsViewWhateverHappensToIt)
{
    using Cast = std::function<void(QWidget *, const kit::View::Shadow &)>;
    const kit::View::Shadow start{QColor(0, 0, 0, 128), {2, 5}, 0.5, 3};
    struct Case {
        const char *name;
        std::function<void(Scene &, const Cast &)> change;
        bool windowShown = true; // when the shadow is cast
    };
    const Case cases[] = {
        {"moved", [](Scene &s, const Cast &) { s.host->move(20, 90); }},
        {"resized", [](Scene &s, const Cast &) { s.host->resize(60, 100); }},
        {"hidden", [](Scene &s, const Cast &) { s.host->hide(); }},
        {"hidden before its window shows",
         [](Scene &s, const Cast &) {
             s.host->hide();
             s.parent.show();
         },
         false},
        {"shown again before its window shows",
         [](Scene &s, const Cast &) {
             s.host->hide();
             s.host->show();
             s.parent.show();
         },
         false},
        {"hidden, moved, shown again",
         [](Scene &s, const Cast &) {
             s.host->hide();
             s.host->move(60, 20);
             s.host->show();
         }},
        {"deleted", [](Scene &s, const Cast &) { delete s.host; }},
        {"under an opaque sibling, then raised over it",
         [](Scene &s, const Cast &) {
             auto *cover = new QWidget(&s.parent);
             kit::View::setBackgroundColor(cover, Qt::green);
             cover->setGeometry(100, 20, 80, 150);
             cover->show();
             QCoreApplication::processEvents();
             s.host->raise();
         }},
        {"lowered under an opaque sibling",
         [](Scene &s, const Cast &) {
             auto *cover = new QWidget(&s.parent);
             kit::View::setBackgroundColor(cover, Qt::green);
             cover->setGeometry(100, 20, 80, 150);
             cover->show();
             s.host->raise();
             QCoreApplication::processEvents();
             s.host->lower();
         }},
        {"moved into another view",
         [](Scene &s, const Cast &) {
             auto *other = new QWidget(&s.parent);
             other->setGeometry(10, 10, 150, 150);
             other->show();
             s.host->setParent(other);
             s.host->move(20, 60);
             s.host->show();
         }},
        {"in a scrolled list",
         [](Scene &s, const Cast &) {
             auto *area = new QScrollArea(&s.parent);
             area->setGeometry(0, 0, 200, 200);
             area->setFrameShape(QFrame::NoFrame);
             auto *content = new QWidget;
             content->resize(180, 600);
             s.host->setParent(content);
             s.host->move(40, 250);
             s.host->show();
             area->setWidget(content);
             area->show();
             area->verticalScrollBar()->setValue(180);
         }},
        {"its shadow recast",
         [](Scene &s, const Cast &cast) { cast(s.host, {QColor(0, 0, 128), {-4, 3}, 0.8, 2}); }},
    };
    const Cast ours = [](QWidget *view, const kit::View::Shadow &shadow) { kit::View::setShadow(view, shadow); };
    const Cast qts = [](QWidget *view, const kit::View::Shadow &shadow) { castQtShadow(view, shadow); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene mine(true, 14, c.windowShown);
        ours(mine.host, start);
        QCoreApplication::processEvents();
        c.change(mine, ours);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        Scene reference(true, 14, c.windowShown);
        qts(reference.host, start);
        c.change(reference, qts);
        QCoreApplication::processEvents();
        EXPECT_LE(largestDifference(mine.shown(), reference.shown()), 2);
    }

    // Faded, the view and its shadow fade as one: half way between the unfaded picture and the
    // white behind, with no shadow showing through the view.
    Scene faded(true, 14);
    ours(faded.host, start);
    kit::View::setAlpha(faded.host, 0.5);
    Scene reference(true, 14);
    qts(reference.host, start);
    QImage expected = reference.shot();
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb p = expected.pixel(x, y);
            expected.setPixel(x, y, qRgb((qRed(p) + 255) / 2, (qGreen(p) + 255) / 2, (qBlue(p) + 255) / 2));
        }
    EXPECT_LE(largestDifference(faded.shot(), expected), 2);
}

// What an opaque view holds repaints alone: the view is not drawn again around it.
TEST(ViewShadow, RepaintingWhatAnOpaqueViewHoldsRepaintsOnlyThat)
{
    Scene scene(true, 14);
    kit::View::setShadow(scene.host, {QColor(0, 0, 0, 128), {0, 5}, 0.5, 3});
    scene.parent.repaint();
    QCoreApplication::processEvents();
    scene.host->painted = QRegion();
    scene.child->colour = Qt::red;
    scene.child->repaint();
    QCoreApplication::processEvents();
    const QRegion childArea(scene.child->geometry());
    EXPECT_TRUE((scene.host->painted - childArea).isEmpty())
        << "the view painted " << scene.host->painted.boundingRect().width() << "x"
        << scene.host->painted.boundingRect().height();
}

} // namespace
