#pragma once
#include <QGeoCoordinate>

namespace kit {

class MapView;
class MapMarker;
class MapPolyline;
struct CameraPosition;

// What a map view tells its delegate. Every call comes on the main thread.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The camera is about to move: by a gesture (drag, zoom, double tap) or by the program.
    virtual void willMove(MapView &, bool /*gesture*/) {}
    // Each step of a move.
    virtual void didChangeCameraPosition(MapView &, const CameraPosition &) {}
    // The camera came to rest: once after a move, an animation, a transaction or a gesture.
    virtual void idleAtCameraPosition(MapView &, const CameraPosition &) {}
    // A tap that hit no marker or tappable line.
    virtual void didTapAtCoordinate(MapView &, const QGeoCoordinate &) {}
    // True: handled, the map does nothing more. False: the map selects the marker and shows its title.
    virtual bool didTapMarker(MapView &, MapMarker &) { return false; }
    virtual void didTapPolyline(MapView &, MapPolyline &) {}
    // True: handled. False: the map moves to the device's location.
    virtual bool didTapMyLocationButton(MapView &) { return false; }
};

} // namespace kit
