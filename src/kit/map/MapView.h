#pragma once
#include "kit/map/CameraPosition.h"
#include "kit/location/Location.h"
#include "kit/map/MapStyle.h"

#include <QGeoCoordinate>
#include <QGeoRectangle>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace kit {

class HeatMapLayer;
class MapMarker;
class MapPolyline;
class MapViewDelegate;
class Timer;

// A Web-Mercator map: raster tiles from the tile address (MapTileStore), markers, lines, a heat map and
// the device's location over them; a camera moved at once, animated on the kit clock, or inside a
// transaction; drag, wheel, pinch, double-tap and tap gestures reported to a delegate.
// The map draws north up and straight down: bearing and viewing angle are kept and animated but not
// drawn. There is no traffic data here: the traffic flag is kept and draws nothing.
// Bad input never stops it: invalid or NaN coordinates are left out or normalised, an empty path
// draws nothing, a tile that does not load leaves its placeholder (or a lower zoom's tile) in place.
class MapView : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultAnimationDuration = 0.3;

    explicit MapView(QWidget *parent = nullptr);
    explicit MapView(const CameraPosition &camera, QWidget *parent = nullptr);
    ~MapView() override;

    void setDelegate(MapViewDelegate *delegate) { m_delegate = delegate; }
    MapViewDelegate *delegate() const { return m_delegate; }

    // Camera. The target sits at the centre of the view inside the padding.
    CameraPosition camera() const { return m_camera; }
    // At once; ends any animation. Tells will-move (not by gesture), the change, then idle.
    void moveCamera(const CameraPosition &camera);
    // Animated: over the open transaction's duration, else defaultAnimationDuration. The parts asked
    // for are merged into the move under way, so calls that follow each other move together.
    void animateToCamera(const CameraPosition &camera);
    void animateToLocation(const QGeoCoordinate &target);
    void animateToZoom(double zoom);
    void animateToBearing(double bearing);
    void animateToViewingAngle(double angle);
    bool isAnimating() const;

    // Camera changes between begin and commit move as one animation of the given duration, with one
    // will-move and one idle. Transactions nest; the outermost commit starts the move.
    void beginTransaction(double duration);
    void commitTransaction();
    // begin, changes, commit.
    void transaction(double duration, const std::function<void()> &changes);

    // The camera that shows the bounds (or points) inside the view less the insets and the padding,
    // at the highest zoom that fits, no higher than maxZoom. One point (or a point-sized box): that
    // point at maxZoom. Nothing valid: the current camera.
    CameraPosition cameraForBounds(const QGeoRectangle &bounds, const QMarginsF &insets = {},
                                   double maxZoom = 18) const;
    CameraPosition cameraForCoordinates(const QList<QGeoCoordinate> &points, const QMarginsF &insets = {},
                                        double maxZoom = 18) const;
    // moveCamera (or, inside a transaction, animateToCamera) to cameraForBounds.
    void fitBounds(const QGeoRectangle &bounds, const QMarginsF &insets = {});

    QMarginsF padding() const { return m_padding; }
    void setPadding(const QMarginsF &padding);

    // Projection, in view coordinates. Coordinates are taken on the world copy nearest the camera,
    // so points across the antimeridian land next to the target.
    QPointF pointForCoordinate(const QGeoCoordinate &coordinate) const;
    QGeoCoordinate coordinateForPoint(QPointF point) const;
    // What the view shows (may cross the antimeridian; the whole world's width when zoomed far out).
    QGeoRectangle visibleRegion() const;

    // Overlays. The map holds what is added until it is removed or the map is cleared; the caller may
    // keep its handle and add it again.
    void addMarker(const std::shared_ptr<MapMarker> &marker);
    void removeMarker(const std::shared_ptr<MapMarker> &marker);
    QList<std::shared_ptr<MapMarker>> markers() const;
    void addPolyline(const std::shared_ptr<MapPolyline> &polyline);
    void removePolyline(const std::shared_ptr<MapPolyline> &polyline);
    QList<std::shared_ptr<MapPolyline>> polylines() const;
    void addHeatMap(const std::shared_ptr<HeatMapLayer> &layer);
    void removeHeatMap(const std::shared_ptr<HeatMapLayer> &layer);
    QList<std::shared_ptr<HeatMapLayer>> heatMaps() const;
    // Takes every marker, line and heat map off the map.
    void clear();

    // The selected marker shows its title and snippet above it; null: none.
    MapMarker *selectedMarker() const { return m_selected; }
    void setSelectedMarker(MapMarker *marker);
    // The topmost tappable marker or line under a view point (markers first), for taps and tests.
    MapMarker *markerAt(QPointF point) const;
    MapPolyline *polylineAt(QPointF point) const;

    // Null: the tiles as they come. A style that did not parse never gets here (MapStyle::fromJson).
    const std::optional<MapStyle> &mapStyle() const { return m_style; }
    void setMapStyle(const std::optional<MapStyle> &style);

    // The device's location, as its owner learns it; drawn as a dot with its accuracy when enabled.
    bool isMyLocationEnabled() const { return m_myLocationEnabled; }
    void setMyLocationEnabled(bool enabled);
    std::optional<Location> myLocation() const { return m_myLocation; }
    void setMyLocation(const std::optional<Location> &location);
    // The round button that moves to the location; shown only while there is a location to go to.
    bool isMyLocationButtonEnabled() const { return m_myLocationButton; }
    void setMyLocationButtonEnabled(bool enabled);
    bool isTrafficEnabled() const { return m_traffic; }
    void setTrafficEnabled(bool enabled) { m_traffic = enabled; }

    bool scrollGestures = true;
    bool zoomGestures = true;

    // Tiles wanted for the current view that are still loading.
    int pendingTileCount() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    bool event(QEvent *) override;

private:
    // Each marker, line and heat map forgets this map (they may outlive it).
    void detachOverlays();
    struct Animation;
    struct Gesture;
    // The parts of the camera an animation asks for; the rest stay as they are when it starts.
    struct CameraChange {
        std::optional<QGeoCoordinate> target;
        std::optional<double> zoom, bearing, viewingAngle;
        CameraPosition appliedTo(CameraPosition camera) const;
        void merge(const CameraChange &later);
    };
    friend class MapMarker;
    friend class MapPolyline;
    friend class HeatMapLayer;

    void overlaysChanged(bool order);
    void requestAnimation(const CameraChange &change, bool gesture = false);
    void startAnimation(const CameraPosition &end, double duration, bool gesture);
    void stopAnimation();
    void step();
    void setCameraNow(const CameraPosition &camera);
    void beginMove(bool gesture);
    void scheduleIdle();
    CameraPosition cameraKeeping(QPointF point, const QGeoCoordinate &coordinate, double zoom) const;
    void pointerPressed(QPointF at);
    void pointerMoved(QPointF at);
    void pointerReleased(QPointF at);
    void handleTap(QPointF at);
    void sortOverlays() const;
    QPointF paddedCenter() const;
    QPointF worldPixelCenter() const;
    QRect myLocationButtonRect() const;
    bool showsMyLocationButton() const;
    template <typename Visit> void forEachVisibleTile(Visit visit) const;
    void drawTiles(QPainter &painter);
    void drawHeatMaps(QPainter &painter);
    void drawPolylines(QPainter &painter);
    void drawMarkers(QPainter &painter);
    void drawMyLocation(QPainter &painter);
    void drawCallout(QPainter &painter);

    MapViewDelegate *m_delegate = nullptr;
    CameraPosition m_camera;
    QMarginsF m_padding;
    std::unique_ptr<Animation> m_animation;
    std::unique_ptr<Gesture> m_gesture;
    int m_transactionDepth = 0;
    double m_transactionDuration = 0;
    std::optional<CameraChange> m_transactionChange;
    bool m_moving = false;
    bool m_idleScheduled = false;
    mutable QList<std::shared_ptr<MapMarker>> m_markers;     // drawing order once sorted: z-index, then added
    mutable QList<std::shared_ptr<MapPolyline>> m_polylines; // likewise
    QList<std::shared_ptr<HeatMapLayer>> m_heatMaps;
    mutable bool m_orderDirty = false;
    quint64 m_nextOrder = 0;
    MapMarker *m_selected = nullptr;
    std::optional<MapStyle> m_style;
    quint64 m_styleId = 0;
    bool m_myLocationEnabled = false;
    std::optional<Location> m_myLocation;
    bool m_myLocationButton = false;
    bool m_traffic = false;
};

} // namespace kit
