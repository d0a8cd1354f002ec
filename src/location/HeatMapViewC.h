#pragma once
#include "state/PagedList.h"
#include "widgets/navigationBar.h"

#include "kit/map/MapViewDelegate.h"
#include "kit/ui/ViewController.h"

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kit {
class HeatMapLayer;
class MapView;
}

namespace drovel {

// The day's task locations as a heat map, one day at a time, with arrows to the previous and next
// day. Each shown day asks "fleet/heat_map" once; a reply for a day no longer shown is dropped.
class HeatMapViewC : public kit::ViewController, public kit::MapViewDelegate, public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("HeatMapViewC");
    static constexpr int radius = 100;
    static constexpr double opacity = 0.7;
    static constexpr int colorMapSize = 156;
    static constexpr double zoom = 13;

    explicit HeatMapViewC(QObject *parent = nullptr);
    ~HeatMapViewC() override;

    QPointer<kit::MapView> mapView;
    QPointer<QWidget> viewBg;
    QPointer<QWidget> viewOnlyDate;
    QPointer<QPushButton> btnBackDateOnly;
    QPointer<QPushButton> btnForwardDateOnly;
    QPointer<QLabel> lblDateOnly;
    QPointer<navigationBar> navigation;
    std::shared_ptr<kit::HeatMapLayer> heatmapLayer;
    const QList<QColor> gradientColors{QColor(0, 255, 0), QColor(255, 0, 0)};
    const QList<double> gradientStartPoints{0.2, 1.0};
    // The records of the last reply that passed the filter.
    std::optional<QList<QJsonObject>> arrLatLong;
    // The shown day; the label writes it in the device's language, the request as `date`.
    QDate shownDay;
    // The shown day as the platform reads it: "dd-MMM-yyyy" with English month names.
    QString date;

    void tapBackDateOnly();
    void tapForwardDateOnly();
    // Shows the day and asks for its heat map.
    void showDay(const QDate &day);
    void getHeatMap();
    // The reply for the day shown.
    void onHeatMapResponse(const QJsonObject &reply);
    void drawHeatMap();
    void previousDay();
    void nextDay();
    void backAction() override;

    // "dd-MMM-yyyy" in the given locale.
    static QString dayText(const QDate &day, const QString &localeId);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    // The day's requests: a day stepped to supersedes the one before.
    PagedList m_day;
};

} // namespace drovel
