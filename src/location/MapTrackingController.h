#pragma once
#include "widgets/navigationBar.h"

#include "kit/ui/ViewController.h"

#include <QGeoCoordinate>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

namespace kit {
class MapView;
}

namespace drovel {

// "Live Tracking": the path of the started task ("updatingPathLocationArray") as one blue line,
// centred on the last known position. Redrawn on each appearance and on each "updatePath".
class MapTrackingController : public kit::ViewController, public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Main");
    static inline const QString identifier = QStringLiteral("MapTrackingController");

    explicit MapTrackingController(QObject *parent = nullptr);
    ~MapTrackingController() override;

    QPointer<kit::MapView> googleMapView;
    QPointer<navigationBar> navigation;
    std::optional<QGeoCoordinate> originCoordinate;
    QList<QGeoCoordinate> path;

    // Draws the stored path afresh: only entries with numbers under "Latitude" and "Longitude".
    void updatePath();
    // The bar's back button.
    void backAction() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;
};

} // namespace drovel
