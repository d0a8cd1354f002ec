#pragma once
#include "location/AddressDelegate.h"
#include "state/PagedList.h"
#include "widgets/navigationBar.h"
#include "widgets/TableRows.h"

#include "kit/map/CameraPosition.h"
#include "kit/map/MapViewDelegate.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QGeoCoordinate>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kit {
class MapView;
class Timer;
}

namespace drovel {

// A full-screen map on which the agent chooses a place: the address of the map's centre under the
// fixed pin is looked up whenever the map comes to rest; typing searches places after 0.7 s without
// a keystroke; "Pick this location" hands the centre and the shown address to the delegate and closes.
// Once closed (picked or backed out of), no late reply touches it.
class AddressController : public kit::ViewController,
                          public kit::MapViewDelegate,
                          public NavigationDelegate,
                          public kit::TableViewDataSource,
                          public kit::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double searchDelay = 0.7;
    static constexpr int minimumSearchLength = 3;

    explicit AddressController(QObject *parent = nullptr);
    ~AddressController() override;

    QPointer<QLabel> pinPointer;
    QPointer<kit::TableView> addressTableView;
    QPointer<QLineEdit> addressField;
    QPointer<kit::MapView> googleMapView;
    QPointer<QPushButton> pickLocationButton;
    QPointer<navigationBar> navigation;
    // Extra top offset of the search field and bottom offset of the pick button (safe areas).
    double addressFieldTopConstraint = 12;
    double pickLocationBottomConstraint = 16;
    std::shared_ptr<kit::Timer> timer;
    QPointer<QLineEdit> createTaskAddressField;
    QPointer<QPlainTextEdit> createTaskAddressView;
    // One entry per search result: the address text, or null where a result has none.
    QJsonArray addressArray;
    // [{"lat": the results' latitudes}, {"lng": their longitudes}].
    QJsonArray latLongArray;
    // The results' place ids (null where a result has none).
    QJsonArray placeIDArray;
    std::optional<QGeoCoordinate> selectedLocation;
    std::optional<kit::CameraPosition> camera;
    // Set while the map moves to a chosen search result; the next camera-idle event clears it.
    bool fromSearch = false;
    QString searchKey;
    int textViewTag = 0;

    // The opener. A delegate that is a QObject is forgotten when it is destroyed.
    AddressDelegate *delegate() const;
    void setDelegate(AddressDelegate *delegate);
    // True once the picker has picked or been closed.
    bool isClosed() const { return m_closed; }

    // Actions.
    void backgroundTouch();
    void pickLocationAction();
    void hitForAutoSearch();
    // The search field's edits: typing (the text after the edit), return and the clear button.
    void textFieldDidChange(const QString &text);
    void textFieldShouldReturn();
    void textFieldShouldClear();
    void dismissController();
    void backAction() override { dismissController(); }
    void moveCamera(const QString &latitude, const QString &longitude);
    void setEmptyTableMessage();
    // The "No address found" label behind the empty result list; null while the list has rows.
    QLabel *emptyTableMessage() const { return m_emptyMessage; }

    // Map view delegate.
    void willMove(kit::MapView &map, bool gesture) override;
    void idleAtCameraPosition(kit::MapView &map, const kit::CameraPosition &position) override;

    // Result list.
    DROVEL_TABLE_ROWS

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void layoutContent() override;

private:
    void setNavigationBar();
    void requestAddress(const QString &latitude, const QString &longitude);
    void onAddressReply(bool success, const QString &address);
    void onSearchReply(bool success, const QJsonObject &reply);
    void onGeocodeReply(bool success, const QJsonObject &reply);
    void showResults();
    void endEditing();
    void close();

    AddressDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    bool m_closed = false;
    QPointer<QLabel> m_emptyMessage;
    // The search results' requests: a newer text, or one too short to search, supersedes them.
    PagedList m_search;
};

} // namespace drovel
