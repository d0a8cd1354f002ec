/*
 * Shows a pannable, zoomable tile map in a widget, with overlays painted on top, and turns mouse,
 * wheel and touch input into camera changes. The camera's target and zoom are the state that
 * painting, hit testing and coordinate conversion share. A position goes from a fraction of the
 * world to world pixels at the current zoom, then to view points measured from the centre of the
 * padded view. A move runs in a fixed order: beginMove tells the delegate, setCameraNow stores and
 * repaints, and scheduleIdle reports rest later. Animations repeat the middle step from a timer.
 * Overlays are shared with their owners and hold a plain pointer back to the view, which must be
 * cleared when they leave it or the view dies.
 */
#include "kit/map/MapView.h"
#include "kit/ui/Animation.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapMarker.h"
#include "kit/map/MapPolyline.h"
#include "kit/map/MapTileStore.h"
#include "kit/map/MapViewDelegate.h"
#include "kit/map/WebMercator.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace kit {
namespace {
// Highest level asked of the store. A camera closer than this enlarges level 19 tiles: at zoom 20
// the tile scale is 2.
constexpr int kMaxTileZoom = 19;
constexpr int kStandInLevels = 6;      // how many zooms up a loaded tile may stand in for one loading
constexpr double kFrame = 1.0 / 60;    // animation step on the kit clock
constexpr double kDragSlop = 6;        // pixels before a press becomes a drag
// Longest gap, on the kit clock, between two releases that make a double tap.
constexpr double kDoubleTapSeconds = 0.3;
// Farthest apart, in pixels, that those two releases may be.
constexpr double kDoubleTapSlop = 24;
constexpr double kLineTapSlop = 8;     // pixels beside a line's edge that still hit it
// Metres; the radius of the sphere that Web Mercator projects from.
constexpr double kEarthRadius = 6378137;
// Segments in one stroked run. Runs share their end point: a line of 150 points is stroked as
// points 0 to 64, 64 to 128 and 128 to 149.
constexpr qsizetype kStrokeRun = 64;
constexpr double kReduce = 2; // pixels (Manhattan) under which a line's next point adds nothing to see
const QColor kPlainBackground(229, 227, 223);

// Starts at 1 because style 0 in a tile key means unstyled. The counter serves all views, so two
// views with different styles don't share tile ids in the store.
std::atomic<quint64> g_nextStyleId{1};

// Cubic ease over 0 to 1, slow at both ends: 0.25 gives 0.0625 and 0.75 gives 0.9375. Both halves
// meet at 0.5.
double easeInOut(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

// The camera a fraction f of the way from a to b. The target moves along a straight line in the
// projected plane, not in degrees.
CameraPosition interpolate(const CameraPosition &a, const CameraPosition &b, double f)
{
    const QPointF wa = WebMercator::project(a.target), wb = WebMercator::project(b.target);
    QPointF d = wb - wa;
    // From x 0.95 to 0.05 the difference is -0.9, which becomes +0.1. The sum may then pass the
    // edge of the world, which is left to normalized().
    d.rx() -= std::round(d.x()); // the short way round the world
    CameraPosition c;
    c.target = WebMercator::unproject(wa + d * f);
    c.zoom = a.zoom + (b.zoom - a.zoom) * f;
    // Turns the shorter way. From 350 to 10: -340 + 540 = 200, less 180 is +20. The 540 keeps the
    // fmod argument positive for bearings within 0 to 360, since fmod keeps the sign of its
    // argument.
    c.bearing = a.bearing + (std::fmod(b.bearing - a.bearing + 540, 360) - 180) * f;
    c.viewingAngle = a.viewingAngle + (b.viewingAngle - a.viewingAngle) * f;
    return c.normalized();
}

// Projects p on the line through a and b and clamps to the ends, so a point beyond an end measures
// to that end. For p (3, 4) and a segment from (0, 0) to (10, 0), t is 0.3 and the distance 4.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // A segment of no length would divide by zero; t = 0 measures to a instead. polylineAt relies
    // on this for a line of one point.
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0;
    const QPointF closest = a + ab * t;
    return std::hypot(p.x() - closest.x(), p.y() - closest.y());
}

// The anchor is a fraction of the icon's size: with anchor (0.5, 1), a 24 by 40 icon at (100, 100)
// starts at (88, 60). Painting, hit testing and the callout share this rectangle, so they agree on
// where a marker is.
QRectF iconRect(const MapMarker &marker, QPointF at)
{
    const QSizeF size = marker.drawnIcon().deviceIndependentSize();
    const QPointF anchor = marker.groundAnchor();
    return {at.x() - anchor.x() * size.width(), at.y() - anchor.y() * size.height(), size.width(), size.height()};
}
} // namespace

// Exists just while the camera is animating; isAnimating() tests the pointer. A new request during
// the run refills the fields and keeps the timer.
struct MapView::Animation {
    CameraPosition start, end;
    double startSeconds = 0;
    double duration = 0;
    std::shared_ptr<Timer> timer;
};

// Pointer state shared by mouse and touch. A press becomes a tap or a pan, and a second finger
// turns it into a pinch.
struct MapView::Gesture {
    bool pressed = false;
    bool panning = false;
    QPointF pressAt, last;
    // Negative when there is no earlier tap to pair with.
    double lastTapSeconds = -1;
    QPointF lastTapAt;
    bool pinching = false;
    // Fixed when the pinch starts. The zoom is worked out from these and the present distance, so
    // rounding does not add up over the updates.
    double startDistance = 0, startZoom = 0;
    // The place that was between the fingers at the start, held between them for the whole pinch.
    QGeoCoordinate pinchAnchor;
};

// Fields that are not set keep the given camera's values. Normalizing comes last, when the fields
// are together.
CameraPosition MapView::CameraChange::appliedTo(CameraPosition camera) const
{
    if (target)
        camera.target = *target;
    if (zoom)
        camera.zoom = *zoom;
    if (bearing)
        camera.bearing = *bearing;
    if (viewingAngle)
        camera.viewingAngle = *viewingAngle;
    return camera.normalized();
}

// Field by field, the later value wins, so a zoom and then a location asked for in one transaction
// both take effect.
void MapView::CameraChange::merge(const CameraChange &later)
{
    if (later.target)
        target = later.target;
    if (later.zoom)
        zoom = later.zoom;
    if (later.bearing)
        bearing = later.bearing;
    if (later.viewingAngle)
        viewingAngle = later.viewingAngle;
}

MapView::MapView(QWidget *parent) : MapView(CameraPosition{}, parent) {}

MapView::MapView(const CameraPosition &camera, QWidget *parent)
    : QWidget(parent), m_camera(camera.normalized()), m_gesture(std::make_unique<Gesture>())
{
    // Qt then does not erase the widget before painting, so paintEvent must cover the whole area.
    // The background fill in drawTiles does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The store is shared, so a tile asked for by another view repaints this one too. Passing
    // `this` as context ends the connection with the view.
    connect(&MapTileStore::shared(), &MapTileStore::tileArrived, this, [this] { update(); });
}

// The timer's callback holds a plain `this`, and overlays may outlive the view through their
// owners. Both links are cut here.
MapView::~MapView()
{
    stopAnimation();
    detachOverlays();
}

// Camera

void MapView::moveCamera(const CameraPosition &camera)
{
    // Must come first: a running animation would overwrite the new camera at its next step.
    stopAnimation();
    beginMove(false);
    setCameraNow(camera.normalized());
    scheduleIdle();
}

// Sets all four fields, so within a transaction it replaces whatever was recorded before it.
void MapView::animateToCamera(const CameraPosition &camera)
{
    const CameraPosition c = camera.normalized();
    requestAnimation({c.target, c.zoom, c.bearing, c.viewingAngle});
}

void MapView::animateToLocation(const QGeoCoordinate &target)
{
    // The order is target, zoom, bearing, viewing angle. An empty field keeps the value the camera
    // is heading for.
    requestAnimation({target, {}, {}, {}});
}

void MapView::animateToZoom(double zoom)
{
    requestAnimation({{}, zoom, {}, {}});
}

void MapView::animateToBearing(double bearing)
{
    requestAnimation({{}, {}, bearing, {}});
}

void MapView::animateToViewingAngle(double angle)
{
    requestAnimation({{}, {}, {}, angle});
}

bool MapView::isAnimating() const
{
    return m_animation != nullptr;
}

// Transactions nest, and the outermost duration counts; inner ones are ignored. A negative or
// non-finite duration becomes 0, which makes the commit jump without animating.
void MapView::beginTransaction(double duration)
{
    if (m_transactionDepth++ == 0) {
        m_transactionDuration = std::isfinite(duration) ? std::max(duration, 0.0) : 0;
        m_transactionChange.reset();
    }
}

void MapView::commitTransaction()
{
    // The order of the tests matters: an unmatched commit returns before the decrement, so the
    // depth can't go below zero. Inner commits just step out, and a transaction without camera
    // requests moves nothing.
    if (m_transactionDepth == 0 || --m_transactionDepth > 0 || !m_transactionChange)
        return;
    const CameraChange change = *m_transactionChange;
    m_transactionChange.reset();
    // Builds on the end of a running animation, not on the camera's passing position. With a zoom
    // to 15 under way, a bearing of 90 ends at zoom 15 and bearing 90.
    startAnimation(change.appliedTo(m_animation ? m_animation->end : m_camera), m_transactionDuration, false);
}

void MapView::transaction(double duration, const std::function<void()> &changes)
{
    beginTransaction(duration);
    if (changes)
        changes();
    commitTransaction();
}

// Within a transaction nothing moves yet: the requests merge into one change, which the outermost
// commit animates as a whole.
void MapView::requestAnimation(const CameraChange &change, bool gesture)
{
    if (m_transactionDepth > 0) {
        if (m_transactionChange)
            m_transactionChange->merge(change);
        else
            m_transactionChange = change;
        return;
    }
    startAnimation(change.appliedTo(m_animation ? m_animation->end : m_camera), defaultAnimationDuration, gesture);
}

// Starts an animation or redirects the running one. It ends in the same notifications as a plain
// move, whether it animates or jumps.
void MapView::startAnimation(const CameraPosition &end, double duration, bool gesture)
{
    // Turning away a zero duration here also protects the division by duration in step().
    if (duration <= 0 || !kit::Animation::enabled()) {
        stopAnimation();
        beginMove(gesture);
        setCameraNow(end);
        scheduleIdle();
        return;
    }
    beginMove(gesture);
    if (!m_animation)
        m_animation = std::make_unique<Animation>();
    // Starting from the camera as it is now avoids a jump when an animation is redirected midway;
    // the easing begins again from there.
    m_animation->start = m_camera;
    m_animation->end = end;
    m_animation->startSeconds = Clock::nowSeconds();
    m_animation->duration = duration;
    // A redirected animation keeps its timer, so steps are not run twice in a frame.
    if (!m_animation->timer)
        m_animation->timer = Timer::scheduled(kFrame, true, [this] { step(); });
}

void MapView::stopAnimation()
{
    if (m_animation && m_animation->timer)
        m_animation->timer->invalidate();
    m_animation.reset();
}

// Progress comes from the clock, not from counting ticks, so a late tick skips ahead and the
// duration holds.
void MapView::step()
{
    if (!m_animation)
        return;
    const Animation &a = *m_animation;
    const double t = std::clamp((Clock::nowSeconds() - a.startSeconds) / a.duration, 0.0, 1.0);
    if (t < 1) {
        setCameraNow(interpolate(a.start, a.end, easeInOut(t)));
        return;
    }
    // Copied because `a` refers into m_animation, which the next line destroys.
    const CameraPosition end = a.end;
    // Stopped before the last camera change is told: the delegate then sees isAnimating() false,
    // and an animation it starts from that call is not cancelled here.
    stopAnimation();
    // Sets the exact end, free of the rounding of an interpolation.
    setCameraNow(end);
    scheduleIdle();
}

// The camera is stored before the delegate is called, so a delegate that reads the view gets the
// new position.
void MapView::setCameraNow(const CameraPosition &camera)
{
    m_camera = camera;
    update();
    if (m_delegate)
        m_delegate->didChangeCameraPosition(*this, m_camera);
}

// Tells willMove once for a whole stretch of movement, until idle is reported. A later move within
// the stretch is silent, so the delegate gets the gesture flag of the first.
void MapView::beginMove(bool gesture)
{
    if (m_moving)
        return;
    m_moving = true;
    if (m_delegate)
        m_delegate->willMove(*this, gesture);
}

// Idle is told once the camera has settled: after the call that moved it has returned, and not
// while an animation or a drag goes on (their end asks again).
void MapView::scheduleIdle()
{
    // Several moves before the main queue runs share one idle report.
    if (m_idleScheduled)
        return;
    m_idleScheduled = true;
    // The view may be deleted before this runs; the QPointer is then null.
    Dispatch::main([self = QPointer<MapView>(this)] {
        if (!self)
            return;
        // Cleared before the test below, so the end of a movement still going on can queue its own
        // report.
        self->m_idleScheduled = false;
        if (!self->m_moving || self->m_animation || self->m_gesture->panning || self->m_gesture->pinching)
            return;
        // Cleared before the delegate is called, so a camera move made from that call is announced
        // with willMove again.
        self->m_moving = false;
        if (self->m_delegate)
            self->m_delegate->idleAtCameraPosition(*self, self->m_camera);
    });
}

// Finds the closest zoom at which the bounds fit the view less padding and insets. Bearing and
// viewing angle come from the current camera, and invalid bounds return that camera unchanged.
CameraPosition MapView::cameraForBounds(const QGeoRectangle &bounds, const QMarginsF &insets, double maxZoom) const
{
    if (!bounds.isValid())
        return m_camera;
    const QPointF topLeft = WebMercator::project(bounds.topLeft());
    const QPointF bottomRight = WebMercator::project(bounds.bottomRight());
    // From longitude 170 to -170 this is about -0.944; adding a whole world gives 0.056, the 20
    // degrees between them.
    double dx = bottomRight.x() - topLeft.x();
    if (dx < 0) // across the antimeridian
        dx += 1;
    const double dy = std::max(0.0, bottomRight.y() - topLeft.y());
    const QRectF area = QRectF(rect()).marginsRemoved(m_padding).marginsRemoved(insets);

    CameraPosition camera = m_camera;
    // The upper limit, which also becomes the result for a single point, where dx and dy are 0 and
    // neither axis limits the zoom. A non-finite maxZoom means 18.
    double zoom = std::isfinite(maxZoom) ? std::clamp(maxZoom, CameraPosition::minZoom, CameraPosition::maxZoom) : 18;
    if (area.width() <= 0 || area.height() <= 0)
        zoom = CameraPosition::minZoom;
    else {
        // Solves dx * tileSize * 2^zoom = width. With 256 pixel tiles, a sixteenth of the world in
        // 1024 pixels gives log2(1024 / 16) = 6. The tighter of the two axes wins.
        if (dx > 0)
            zoom = std::min(zoom, std::log2(area.width() / (dx * WebMercator::tileSize)));
        if (dy > 0)
            zoom = std::min(zoom, std::log2(area.height() / (dy * WebMercator::tileSize)));
    }
    camera.zoom = std::max(zoom, CameraPosition::minZoom);
    // The bounds' centre goes to the centre of the area; the target is the padded view's centre.
    const double world = WebMercator::worldSize(camera.zoom);
    const QPointF centre = QPointF(topLeft.x() + dx / 2, topLeft.y() + dy / 2) * world;
    // With an inset of 100 on the left alone, the area's centre lies 50 pixels right of the padded
    // centre, so the target goes 50 world pixels left of the bounds' centre.
    const QPointF offset = area.isValid() ? area.center() - paddedCenter() : QPointF();
    camera.target = WebMercator::unproject((centre - offset) / world);
    return camera.normalized();
}

// Invalid points are dropped; when none is left the current camera is returned. A single point
// gives an empty rectangle, shown at the highest zoom allowed.
CameraPosition MapView::cameraForCoordinates(const QList<QGeoCoordinate> &points, const QMarginsF &insets,
                                             double maxZoom) const
{
    QList<QGeoCoordinate> valid;
    for (const QGeoCoordinate &p : points)
        if (p.isValid())
            valid << WebMercator::normalized(p);
    if (valid.isEmpty())
        return m_camera;
    return cameraForBounds(QGeoRectangle(valid), insets, maxZoom);
}

// Within a transaction the fit is recorded and animated at the commit; outside one the camera
// jumps.
void MapView::fitBounds(const QGeoRectangle &bounds, const QMarginsF &insets)
{
    const CameraPosition camera = cameraForBounds(bounds, insets);
    if (m_transactionDepth > 0)
        animateToCamera(camera);
    else
        moveCamera(camera);
}

// The camera stays the same and the delegate hears nothing; what changes is the view point at
// which the target is drawn.
void MapView::setPadding(const QMarginsF &padding)
{
    m_padding = padding;
    update();
}

// Projection

QPointF MapView::paddedCenter() const
{
    // With a width of 400 and 100 of padding on the left, x is 100 + 300 / 2 = 250.
    return {m_padding.left() + (width() - m_padding.left() - m_padding.right()) / 2,
            m_padding.top() + (height() - m_padding.top() - m_padding.bottom()) / 2};
}

QPointF MapView::worldPixelCenter() const
{
    return WebMercator::project(m_camera.target) * WebMercator::worldSize(m_camera.zoom);
}

// Uses the camera's target and zoom; bearing and viewing angle take no part. The result may lie
// outside the view.
QPointF MapView::pointForCoordinate(const QGeoCoordinate &coordinate) const
{
    const double world = WebMercator::worldSize(m_camera.zoom);
    const QPointF at = WebMercator::project(coordinate) * world;
    const QPointF centre = worldPixelCenter();
    double dx = at.x() - centre.x();
    // In a world 1000 pixels wide, a camera at 990 and a place at 10 differ by -980, which becomes
    // +20. A place near the antimeridian is so drawn beside the camera, not a world away.
    dx -= std::round(dx / world) * world; // the world copy nearest the camera
    return paddedCenter() + QPointF(dx, at.y() - centre.y());
}

// The inverse of pointForCoordinate, with the same centre and the same world size; a change to one
// needs the other changed too.
QGeoCoordinate MapView::coordinateForPoint(QPointF point) const
{
    const double world = WebMercator::worldSize(m_camera.zoom);
    return WebMercator::unproject((worldPixelCenter() + point - paddedCenter()) / world);
}

QGeoRectangle MapView::visibleRegion() const
{
    const QGeoCoordinate topLeft = coordinateForPoint(QPointF(0, 0));
    const QGeoCoordinate bottomRight = coordinateForPoint(QPointF(width(), height()));
    // Once the world fits across the view, the corners' longitudes can wrap and enclose too narrow
    // a strip, so the full range is given.
    if (width() >= WebMercator::worldSize(m_camera.zoom))
        return QGeoRectangle(QGeoCoordinate(topLeft.latitude(), -180), QGeoCoordinate(bottomRight.latitude(), 180));
    return QGeoRectangle(topLeft, bottomRight);
}

// Overlays

void MapView::addMarker(const std::shared_ptr<MapMarker> &marker)
{
    if (!marker || marker->m_map == this)
        return;
    // An overlay belongs to one view at a time. It leaves the old one before m_map is set, because
    // removeMarker sets m_map to null.
    if (MapView *other = marker->m_map)
        other->removeMarker(marker);
    marker->m_map = this;
    // Among equal z indexes the one added last is drawn on top. Adding to another view gives a new
    // number.
    marker->m_order = m_nextOrder++;
    m_markers << marker;
    overlaysChanged(true);
}

void MapView::removeMarker(const std::shared_ptr<MapMarker> &marker)
{
    // removeOne also fails for a marker that is on another view, which leaves that view's pointer
    // alone.
    if (!marker || !m_markers.removeOne(marker))
        return;
    marker->m_map = nullptr;
    // m_selected does not own the marker, and the view gives up its share here, so the pointer
    // must not stay behind.
    if (m_selected == marker.get())
        m_selected = nullptr;
    update();
}

// In drawing order, the bottom one first.
QList<std::shared_ptr<MapMarker>> MapView::markers() const
{
    sortOverlays();
    return m_markers;
}

void MapView::addPolyline(const std::shared_ptr<MapPolyline> &polyline)
{
    if (!polyline || polyline->m_map == this)
        return;
    if (MapView *other = polyline->m_map)
        other->removePolyline(polyline);
    polyline->m_map = this;
    polyline->m_order = m_nextOrder++;
    m_polylines << polyline;
    overlaysChanged(true);
}

void MapView::removePolyline(const std::shared_ptr<MapPolyline> &polyline)
{
    if (!polyline || !m_polylines.removeOne(polyline))
        return;
    polyline->m_map = nullptr;
    update();
}

QList<std::shared_ptr<MapPolyline>> MapView::polylines() const
{
    sortOverlays();
    return m_polylines;
}

// Heat maps are drawn in the order they were added and take no part in the z index sorting.
void MapView::addHeatMap(const std::shared_ptr<HeatMapLayer> &layer)
{
    if (!layer || layer->m_map == this)
        return;
    if (MapView *other = layer->m_map)
        other->removeHeatMap(layer);
    layer->m_map = this;
    layer->m_dirty = true;
    m_heatMaps << layer;
    update();
}

void MapView::removeHeatMap(const std::shared_ptr<HeatMapLayer> &layer)
{
    if (!layer || !m_heatMaps.removeOne(layer))
        return;
    layer->m_map = nullptr;
    update();
}

QList<std::shared_ptr<HeatMapLayer>> MapView::heatMaps() const
{
    return m_heatMaps;
}

// Cuts the back pointers and leaves the lists filled, so the caller must empty them or be on its
// way out.
void MapView::detachOverlays()
{
    for (const auto &m : std::as_const(m_markers))
        m->m_map = nullptr;
    for (const auto &l : std::as_const(m_polylines))
        l->m_map = nullptr;
    for (const auto &h : std::as_const(m_heatMaps))
        h->m_map = nullptr;
}

void MapView::clear()
{
    // Before the lists are emptied, since it walks them to find the overlays.
    detachOverlays();
    m_markers.clear();
    m_polylines.clear();
    m_heatMaps.clear();
    m_selected = nullptr;
    update();
}

// Pass true when a z index or the set of overlays may have changed; the sort then waits until the
// order is next needed.
void MapView::overlaysChanged(bool order)
{
    if (order)
        m_orderDirty = true;
    update();
}

void MapView::sortOverlays() const
{
    if (!m_orderDirty)
        return;
    // std::sort does not keep equal elements in order, so the number given at adding breaks ties
    // between equal z indexes.
    auto byOrder = [](const auto &a, const auto &b) {
        return a->zIndex() != b->zIndex() ? a->zIndex() < b->zIndex() : a->m_order < b->m_order;
    };
    std::sort(m_markers.begin(), m_markers.end(), byOrder);
    std::sort(m_polylines.begin(), m_polylines.end(), byOrder);
    m_orderDirty = false;
}

// Null, or a marker that is not on this view, clears the selection. The pointer does not own the
// marker; removeMarker and clear() reset it.
void MapView::setSelectedMarker(MapMarker *marker)
{
    if (marker && marker->m_map != this)
        marker = nullptr;
    m_selected = marker;
    update();
}

// Goes from the top of the drawing order down, so the hit is the marker seen on top. The whole
// icon rectangle counts, transparent pixels included.
MapMarker *MapView::markerAt(QPointF point) const
{
    sortOverlays();
    for (auto it = m_markers.crbegin(); it != m_markers.crend(); ++it) {
        const MapMarker &m = **it;
        if (m.isTappable() && m.position().isValid() && iconRect(m, pointForCoordinate(m.position())).contains(point))
            return it->get();
    }
    return nullptr;
}

namespace {
// The line in view points; with `reduce`, points within kReduce of the last kept one are left out.
QPolygonF screenPath(const MapPolyline &line, double world, QPointF centre, QPointF viewCentre, bool reduce)
{
    const QList<QPointF> &path = line.worldPath();
    QPolygonF points;
    if (path.isEmpty())
        return points;
    points.reserve(path.size());
    // One shift for the whole line, taken from its first point, keeps it in one piece; choosing a
    // copy for each point could tear it. With the centre at 0.98 and the first point at 0.02, the
    // line moves one world right.
    const double shift = std::round(centre.x() / world - path.first().x()) * world;
    const QPointF offset = viewCentre - centre + QPointF(shift, 0);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QPointF p = path[i] * world + offset;
        // The last point is kept however close it is, so the line reaches its end. Points at x 0,
        // 1.5, 3 and 3.5 reduce to 0, 3 and 3.5.
        if (reduce && !points.isEmpty() && i + 1 < path.size()
            && std::abs(p.x() - points.last().x()) + std::abs(p.y() - points.last().y()) < kReduce)
            continue;
        points << p;
    }
    return points;
}
} // namespace

// Topmost line first. Testing the reduced path is cheaper, and the points it leaves out lie under
// 2 pixels from a kept one, well within the tap slop.
MapPolyline *MapView::polylineAt(QPointF point) const
{
    sortOverlays();
    const double world = WebMercator::worldSize(m_camera.zoom);
    for (auto it = m_polylines.crbegin(); it != m_polylines.crend(); ++it) {
        const MapPolyline &line = **it;
        if (!line.isTappable())
            continue;
        const QPolygonF points = screenPath(line, world, worldPixelCenter(), paddedCenter(), true);
        // A stroke 10 wide is hit up to 5 + 8 = 13 pixels from its middle.
        const double reach = line.strokeWidth() / 2 + kLineTapSlop;
        for (qsizetype i = 0; i + 1 < points.size(); ++i)
            if (distanceToSegment(point, points[i], points[i + 1]) <= reach)
                return it->get();
        // A line of one point has no segment for the loop above to test.
        if (points.size() == 1 && distanceToSegment(point, points[0], points[0]) <= reach)
            return it->get();
    }
    return nullptr;
}

// A style that changes something gets a new id even if it equals the last one, so tiles drawn in
// an older style are not taken for it. An identity style shares id 0, and so the tiles, with no
// style.
void MapView::setMapStyle(const std::optional<MapStyle> &style)
{
    m_style = style;
    m_styleId = style && !style->isIdentity() ? g_nextStyleId++ : 0;
    update();
}

void MapView::setMyLocationEnabled(bool enabled)
{
    m_myLocationEnabled = enabled;
    update();
}

void MapView::setMyLocation(const std::optional<Location> &location)
{
    m_myLocation = location && location->coordinate.isValid() ? location : std::nullopt;
    update();
}

void MapView::setMyLocationButtonEnabled(bool enabled)
{
    m_myLocationButton = enabled;
    update();
}

// Painting and tapping both ask this, so a button that is not shown can't be tapped.
bool MapView::showsMyLocationButton() const
{
    return m_myLocationButton && m_myLocationEnabled && m_myLocation;
}

// A square of 40 with a margin of 12 from the padded view's right and bottom edges.
QRect MapView::myLocationButtonRect() const
{
    return QRect(int(width() - m_padding.right()) - 52, int(height() - m_padding.bottom()) - 52, 40, 40);
}

// Drawing

template <typename Visit>
void MapView::forEachVisibleTile(Visit visit) const
{
    // The nearest level is drawn scaled: zoom 12.4 uses level 12 at about 1.32, and 12.6 uses
    // level 13 at about 0.76.
    const int z = std::clamp(int(std::lround(m_camera.zoom)), 0, kMaxTileZoom);
    const double scale = std::exp2(m_camera.zoom - z);
    const double tile = WebMercator::tileSize;
    // In pixels of level z, not of the camera's zoom, which is why view distances below are
    // divided by scale.
    const QPointF centre = WebMercator::project(m_camera.target) * WebMercator::worldSize(z);
    const QPointF view = paddedCenter();
    const qint64 count = qint64(1) << z;
    // Rows stop at the top and bottom of the world. Columns are not limited, since the world
    // repeats sideways.
    const qint64 top = std::max<qint64>(0, qint64(std::floor((centre.y() - view.y() / scale) / tile)));
    const qint64 bottom = std::min<qint64>(count - 1, qint64(std::floor((centre.y() + (height() - view.y()) / scale) / tile)));
    const qint64 left = qint64(std::floor((centre.x() - view.x() / scale) / tile));
    const qint64 right = qint64(std::floor((centre.x() + (width() - view.x()) / scale) / tile));
    for (qint64 ty = top; ty <= bottom; ++ty)
        for (qint64 tx = left; tx <= right; ++tx) {
            const QPointF a = view + (QPointF(tx, ty) * tile - centre) * scale;
            const QPointF b = view + (QPointF(tx + 1, ty + 1) * tile - centre) * scale;
            // The remainder keeps its sign in C++, so count is added and a second remainder taken:
            // with 4 columns, -1 becomes 3. In a view wider than the world, one key is visited
            // several times at different places.
            const MapTileStore::Key key{z, int(((tx % count) + count) % count), int(ty), m_styleId};
            // Neighbours round the same shared edge, so at fractional zooms they meet without a
            // gap or an overlap.
            visit(key, QRectF(QPointF(std::round(a.x()), std::round(a.y())), QPointF(std::round(b.x()), std::round(b.y()))));
        }
}

// Just asks the store and starts no loading. A tile that is visible in two copies of the world
// counts twice.
int MapView::pendingTileCount() const
{
    int pending = 0;
    const MapTileStore &store = MapTileStore::shared();
    forEachVisibleTile([&](const MapTileStore::Key &key, const QRectF &) { pending += store.isLoading(key) ? 1 : 0; });
    return pending;
}

// Back to front: what is drawn later covers what came before, with the callout on top.
void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawTiles(painter);
    drawHeatMaps(painter);
    drawPolylines(painter);
    drawMarkers(painter);
    drawMyLocation(painter);
    drawCallout(painter);
}

void MapView::drawTiles(QPainter &painter)
{
    const QColor background = m_style && m_style->backgroundColor().isValid() ? m_style->backgroundColor() : kPlainBackground;
    painter.fillRect(rect(), background);
    MapTileStore &store = MapTileStore::shared();
    if (store.addressTemplate().isEmpty())
        return;
    // Null for an identity style too, matching id 0 in the key; such a style may still set the
    // background above.
    const MapStyle *style = m_styleId != 0 ? &*m_style : nullptr;
    // Smoothing is needed where the camera lies between two levels and tiles are scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(m_camera.zoom - std::round(m_camera.zoom)) > 1e-6);
    QSet<QString> wanted;
    forEachVisibleTile([&](const MapTileStore::Key &key, const QRectF &target) {
        wanted.insert(MapTileStore::idOf(key));
        // Painting is what starts the loading: a missing tile is asked for here, and tileArrived
        // brings another paint.
        const QImage image = store.tile(key, style);
        if (!image.isNull()) {
            painter.drawImage(target, image);
            return;
        }
        // While it loads, the nearest lower zoom's tile in memory stands in, enlarged.
        for (int up = 1; up <= std::min(key.z, kStandInLevels); ++up) {
            const QImage parent = store.cachedTile({key.z - up, key.x >> up, key.y >> up, key.style});
            if (parent.isNull())
                continue;
            // Picks the parent's part that covers this tile. For x 21, y 10 two levels up, the
            // parent is 5, 2; with 256 pixel tiles the part is 64 wide and starts at (1 * 64, 2 *
            // 64).
            const double part = WebMercator::tileSize / (1 << up);
            const int mask = (1 << up) - 1;
            painter.drawImage(target, parent, QRectF((key.x & mask) * part, (key.y & mask) * part, part, part));
            return;
        }
        // With nothing to stand in, a faint outline marks the place.
        painter.setPen(QColor(0, 0, 0, 18));
        painter.drawRect(target.adjusted(0, 0, -1, -1));
    });
    // After the walk, when the set is complete: queued tiles that went out of view give up their
    // place before they take a request slot.
    store.keepOnly(wanted);
}

void MapView::drawHeatMaps(QPainter &painter)
{
    if (m_heatMaps.isEmpty())
        return;
    // The world pixel at the view's top left corner. Layers work in world pixels, and subtracting
    // this brings their picture into the view.
    const QPointF origin = worldPixelCenter() - paddedCenter();
    const QRectF visible(origin, QSizeF(size()));
    for (const auto &layer : std::as_const(m_heatMaps)) {
        QPointF topLeft;
        const QImage &picture = layer->picture(m_camera.zoom, visible, &topLeft);
        if (picture.isNull())
            continue;
        painter.setOpacity(layer->opacity());
        painter.drawImage(topLeft - origin, picture);
        // Set back, or the overlays painted next would be see-through as well.
        painter.setOpacity(1);
    }
}

void MapView::drawPolylines(QPainter &painter)
{
    if (m_polylines.isEmpty())
        return;
    sortOverlays();
    painter.setRenderHint(QPainter::Antialiasing);
    const double world = WebMercator::worldSize(m_camera.zoom);
    const QPointF centre = worldPixelCenter(), view = paddedCenter();
    for (const auto &line : std::as_const(m_polylines)) {
        if (line->strokeWidth() <= 0 || !line->strokeColor().isValid())
            continue;
        const QPolygonF points = screenPath(*line, world, centre, view, true);
        if (points.size() < 2)
            continue;
        const double half = line->strokeWidth() / 2;
        // Half the stroke is added on each side, so a line just outside the view still shows its
        // edge.
        if (!points.boundingRect().adjusted(-half, -half, half, half).intersects(rect()))
            continue;
        painter.setPen(QPen(line->strokeColor(), line->strokeWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Stroked in short runs: one long path that crosses itself costs the rasteriser far more than
        // its pieces (the round ends hide the joints).
        for (qsizetype from = 0; from + 1 < points.size(); from += kStrokeRun)
            painter.drawPolyline(points.constData() + from, int(std::min<qsizetype>(kStrokeRun + 1, points.size() - from)));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void MapView::drawMarkers(QPainter &painter)
{
    sortOverlays();
    const QRectF bounds = rect();
    for (const auto &marker : std::as_const(m_markers)) {
        if (!marker->position().isValid())
            continue;
        const QRectF at = iconRect(*marker, pointForCoordinate(marker->position()));
        // Icons wholly outside the view are skipped.
        if (at.intersects(bounds))
            painter.drawPixmap(at.topLeft(), marker->drawnIcon());
    }
}

void MapView::drawMyLocation(QPainter &painter)
{
    if (!m_myLocationEnabled || !m_myLocation)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QGeoCoordinate c = m_myLocation->coordinate;
    const QPointF at = pointForCoordinate(c);
    // The length of the circle of latitude divided by the world's width in pixels. At latitude 60
    // a pixel covers half the metres it does at the equator.
    const double metresPerPixel = std::cos(WebMercator::normalized(c).latitude() * std::numbers::pi / 180) * 2
        * std::numbers::pi * kEarthRadius / WebMercator::worldSize(m_camera.zoom);
    const double accuracy = m_myLocation->horizontalAccuracy / metresPerPixel;
    const QColor blue(66, 133, 244);
    // A circle no larger than the white dot of radius 9 would be hidden under it. An accuracy that
    // is not a number is skipped too.
    if (std::isfinite(accuracy) && accuracy > 9) {
        // Limits the radius when the fix is poor or the zoom close; at four times the longer side
        // the circle is already far larger than the view.
        const double r = std::min(accuracy, 4.0 * std::max(width(), height()));
        painter.setPen(QPen(QColor(66, 133, 244, 90), 1));
        painter.setBrush(QColor(66, 133, 244, 40));
        painter.drawEllipse(at, r, r);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(at, 9, 9);
    painter.setBrush(blue);
    painter.drawEllipse(at, 7, 7);

    // Drawn from here because the button needs a known location, which the return above has
    // settled.
    if (showsMyLocationButton()) {
        const QRectF button = myLocationButtonRect();
        painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(button);
        const QPointF m = button.center();
        painter.setPen(QPen(QColor(90, 90, 90), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(m, 7, 7);
        for (const QPointF d : {QPointF(0, -1), QPointF(0, 1), QPointF(-1, 0), QPointF(1, 0)})
            painter.drawLine(m + d * 7, m + d * 11);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(90, 90, 90));
        painter.drawEllipse(m, 2.5, 2.5);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void MapView::drawCallout(QPainter &painter)
{
    if (!m_selected || !m_selected->position().isValid()
        || (m_selected->title().isEmpty() && m_selected->snippet().isEmpty()))
        return;
    const QRectF icon = iconRect(*m_selected, pointForCoordinate(m_selected->position()));
    QFont titleFont = font();
    titleFont.setBold(true);
    const QFontMetricsF titleMetrics(titleFont), snippetMetrics(font());
    const QString title = m_selected->title(), snippet = m_selected->snippet();
    // Leaves 40 pixels of the view's width for the box's own 20 and some margin; longer text is
    // elided when drawn.
    const double textWidth = std::min<double>(width() - 40, std::max(titleMetrics.horizontalAdvance(title),
                                                                    snippetMetrics.horizontalAdvance(snippet)));
    const double textHeight = (title.isEmpty() ? 0 : titleMetrics.height()) + (snippet.isEmpty() ? 0 : snippetMetrics.height());
    // The box ends 10 pixels above the icon, since -26 + 16 = -10. The tip takes 8 of those and
    // leaves a gap of 2.
    QRectF box(icon.center().x() - textWidth / 2 - 10, icon.top() - textHeight - 26, textWidth + 20, textHeight + 16);
    // A box 120 wide over a marker at x 10 would start at -50 and is moved to 4. The inner max
    // keeps the upper bound from falling below 4 in a narrow view, as std::clamp requires.
    box.moveLeft(std::clamp(box.left(), 4.0, std::max(4.0, width() - box.width() - 4))); // kept in view; the tip stays
    // Held inside the box, so the tip stays attached when the marker is close to the view's edge.
    const double tipX = std::clamp(icon.center().x(), box.left() + 12, box.right() - 12);
    QPainterPath bubble;
    bubble.addRoundedRect(box, 6, 6);
    QPolygonF tip({QPointF(tipX - 7, box.bottom()), QPointF(tipX, box.bottom() + 8), QPointF(tipX + 7, box.bottom())});
    bubble.addPolygon(tip);
    // Joins box and tip into one outline; otherwise the pen would draw a line across the tip's
    // base.
    bubble = bubble.simplified();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(bubble);
    double y = box.top() + 8;
    painter.setPen(QColor(30, 30, 30));
    if (!title.isEmpty()) {
        painter.setFont(titleFont);
        painter.drawText(QRectF(box.left() + 10, y, textWidth, titleMetrics.height()), Qt::AlignCenter,
                         titleMetrics.elidedText(title, Qt::ElideRight, textWidth));
        y += titleMetrics.height();
    }
    if (!snippet.isEmpty()) {
        painter.setFont(font());
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(QRectF(box.left() + 10, y, textWidth, snippetMetrics.height()), Qt::AlignCenter,
                         snippetMetrics.elidedText(snippet, Qt::ElideRight, textWidth));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void MapView::resizeEvent(QResizeEvent *)
{
    update();
}

// Gestures

CameraPosition MapView::cameraKeeping(QPointF point, const QGeoCoordinate &coordinate, double zoom) const
{
    // Solves for the target that puts the coordinate at the given view point. For a point 100
    // pixels right of the padded centre, the target lies 100 world pixels left of the coordinate.
    CameraPosition camera = m_camera;
    // Clamped before the world size is taken from it, or at a zoom limit the place would slide
    // away from the point.
    camera.zoom = std::clamp(zoom, CameraPosition::minZoom, CameraPosition::maxZoom);
    const double world = WebMercator::worldSize(camera.zoom);
    const QPointF centre = WebMercator::project(coordinate) * world - (point - paddedCenter());
    camera.target = WebMercator::unproject(centre / world);
    return camera.normalized();
}

// A press alone does not stop an animation; that happens when it becomes a drag.
void MapView::pointerPressed(QPointF at)
{
    Gesture &g = *m_gesture;
    g.pressed = true;
    g.panning = false;
    g.pressAt = g.last = at;
}

void MapView::pointerMoved(QPointF at)
{
    Gesture &g = *m_gesture;
    // Mouse moves without a press end here. With scrolling off a press can still become a tap, as
    // panning stays false.
    if (!g.pressed || !scrollGestures)
        return;
    if (!g.panning) {
        if ((at - g.pressAt).manhattanLength() <= kDragSlop)
            return;
        g.panning = true;
        stopAnimation();
        beginMove(true);
    }
    // `last` is still the press point at the first step of a drag, so that step makes up for the
    // slop and the place pressed stays under the pointer.
    const QPointF delta = at - g.last;
    g.last = at;
    const double world = WebMercator::worldSize(m_camera.zoom);
    CameraPosition camera = m_camera;
    // Dragging to the right moves the centre to the left, hence the minus.
    camera.target = WebMercator::unproject((worldPixelCenter() - delta) / world);
    setCameraNow(camera);
}

void MapView::pointerReleased(QPointF at)
{
    Gesture &g = *m_gesture;
    if (!g.pressed)
        return;
    g.pressed = false;
    if (g.panning) {
        // Must be false by the time the queued idle check runs, which holds back while a pan goes
        // on. A release after a pan is not a tap.
        g.panning = false;
        scheduleIdle();
        return;
    }
    const double now = Clock::nowSeconds();
    // The first tap has already been handled as a single tap by now; there is no waiting to see
    // whether a second follows.
    if (zoomGestures && g.lastTapSeconds >= 0 && now - g.lastTapSeconds <= kDoubleTapSeconds
        && std::hypot(at.x() - g.lastTapAt.x(), at.y() - g.lastTapAt.y()) <= kDoubleTapSlop) {
        // A third quick tap then starts a new pair instead of zooming again.
        g.lastTapSeconds = -1;
        const CameraPosition end = cameraKeeping(at, coordinateForPoint(at), m_camera.zoom + 1);
        // The target is chosen so that the tapped place is back under the pointer at the end.
        // Bearing and viewing angle are left alone.
        requestAnimation({end.target, end.zoom, {}, {}}, true);
        return;
    }
    g.lastTapSeconds = now;
    g.lastTapAt = at;
    handleTap(at);
}

// Asks from the most specific to the least: the location button, markers, lines, then the bare
// map. The first that is hit takes the tap.
void MapView::handleTap(QPointF at)
{
    if (showsMyLocationButton() && myLocationButtonRect().contains(at.toPoint())) {
        // A delegate that returns true has handled the tap; otherwise the camera goes to the
        // location.
        if (!(m_delegate && m_delegate->didTapMyLocationButton(*this)) && m_myLocation)
            animateToLocation(m_myLocation->coordinate);
        return;
    }
    if (MapMarker *hit = markerAt(at)) {
        // Holds a share of the marker, as the delegate may remove it from the map during the call.
        const auto keep = *std::find_if(m_markers.cbegin(), m_markers.cend(), [hit](const auto &m) { return m.get() == hit; });
        const bool consumed = m_delegate && m_delegate->didTapMarker(*this, *keep);
        // If the delegate removed the marker, its m_map is no longer this view, and
        // setSelectedMarker clears the selection instead.
        if (!consumed)
            setSelectedMarker(keep.get());
        return;
    }
    if (MapPolyline *hit = polylineAt(at)) {
        const auto keep = *std::find_if(m_polylines.cbegin(), m_polylines.cend(), [hit](const auto &l) { return l.get() == hit; });
        // A tap on a line leaves the selected marker as it is.
        if (m_delegate)
            m_delegate->didTapPolyline(*this, *keep);
        return;
    }
    // Deselects before the delegate is called, so a selection made from that call stays.
    setSelectedMarker(nullptr);
    if (m_delegate)
        m_delegate->didTapAtCoordinate(*this, coordinateForPoint(at));
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerPressed(event->position());
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    // No button is checked: pointerMoved ignores moves unless a left press came before.
    pointerMoved(event->position());
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pointerReleased(event->position());
}

void MapView::wheelEvent(QWheelEvent *event)
{
    // Accepted even with zooming off, so the wheel does not go on to scroll a parent.
    event->accept();
    const double steps = event->angleDelta().y() / 120.0;
    if (!zoomGestures || steps == 0)
        return;
    stopAnimation();
    beginMove(true);
    const QPointF at = event->position();
    // A usual notch is 120 units and changes the zoom by half a level, with the place under the
    // pointer held still.
    setCameraNow(cameraKeeping(at, coordinateForPoint(at), m_camera.zoom + steps * 0.5));
    scheduleIdle();
}

bool MapView::event(QEvent *event)
{
    Gesture &g = *m_gesture;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        const QList<QEventPoint> &points = touch->points();
        const bool ends = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
        if (points.size() >= 2 && zoomGestures && !ends) {
            const QPointF a = points[0].position(), b = points[1].position();
            const QPointF middle = (a + b) / 2;
            // At least 1, so fingers reported at one spot cause neither a division by zero nor the
            // logarithm of zero.
            const double distance = std::max(1.0, std::hypot(a.x() - b.x(), a.y() - b.y()));
            if (!g.pinching) {
                g.pinching = true;
                // The pinch takes over from a one-finger press or pan, so lifting the fingers does
                // not count as a tap.
                g.pressed = g.panning = false;
                g.startDistance = distance;
                g.startZoom = m_camera.zoom;
                g.pinchAnchor = coordinateForPoint(middle);
                stopAnimation();
                beginMove(true);
            } else {
                // Spreading the fingers from 100 to 200 pixels adds one level; closing them to 50
                // takes one away. Since the anchor follows the middle, moving both fingers also
                // pans.
                setCameraNow(cameraKeeping(middle, g.pinchAnchor, g.startZoom + std::log2(distance / g.startDistance)));
            }
        } else if (g.pinching) {
            if (ends || points.size() < 2) {
                // A finger still down does nothing until a new touch begins, because `pressed` is
                // false.
                g.pinching = false;
                scheduleIdle();
            }
        } else if (!points.isEmpty()) {
            const QPointF at = points[0].position();
            if (event->type() == QEvent::TouchBegin)
                pointerPressed(at);
            else if (event->type() == QEvent::TouchUpdate)
                pointerMoved(at);
            else if (event->type() == QEvent::TouchEnd)
                pointerReleased(at);
            else
                g.pressed = g.panning = false;
        }
        // Qt sends the rest of a touch sequence to a widget that accepts its beginning, and makes
        // mouse events out of touches nobody accepts, which would handle a finger twice.
        event->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && zoomGestures) {
            stopAnimation();
            beginMove(true);
            const QPointF at = gesture->position();
            // The value is the relative change in size since the last event: 0.1 adds log2(1.1),
            // about 0.14 of a level.
            setCameraNow(cameraKeeping(at, coordinateForPoint(at), m_camera.zoom + std::log2(1 + gesture->value())));
            scheduleIdle();
        }
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

} // namespace kit
