/*
 * Lets the agent choose a place by moving a map under a fixed pin or by picking a search result,
 * and hands the coordinate and its text to a delegate. Map idle events lead to reverse geocoding,
 * whose reply fills the field and enables the pick button. Typing goes through a delay timer to a
 * search, whose reply fills parallel arrays behind the table; a chosen row moves the map. Both
 * paths meet in selectedLocation, which the pick button reads. The fromSearch flag keeps a move to
 * a search result from being treated as a drag, and m_closed makes late replies do nothing.
 */
#include "location/AddressController.h"

#include "location/ScreenNavigationBar.h"

#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/MapConfig.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/map/MapView.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QAction>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace drovel {
namespace {

const QString kLat = QStringLiteral("lat");
const QString kLng = QStringLiteral("lng");

// A text of the stored last location, empty when missing or not text.
QString storedLocationText(const QString &key)
{
    const auto stored = kit::UserDefaults::standard().dictionary(keys::lastUserLocation);
    const QVariant value = stored ? stored->value(key) : QVariant();
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Uses the same conversion as the coordinates read from replies, so both kinds reach the later
// steps as text in one format; callers treat empty text as no coordinate.
QString coordinateText(double value)
{
    return json::stringFromAny(QJsonValue(value));
}

// Accepts text only if the whole of it is a number: "12.5" gives 12.5, while "12.5N" and empty
// text give nullopt.
std::optional<double> strictNumber(const QString &text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

QFont listFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14));
}

// Falls back to 0 while there is no key window to ask.
double bottomSafeInset()
{
    const kit::Window *key = kit::Window::keyWindow();
    return key ? key->safeAreaInsets().bottom() : 0;
}

} // namespace

// Starts with the two-object shape that didSelectRow reads through first() and last(), which need
// a non-empty array.
AddressController::AddressController(QObject *parent) : kit::ViewController(parent)
{
    latLongArray = QJsonArray{QJsonObject{{kLat, QJsonArray()}}, QJsonObject{{kLng, QJsonArray()}}};
}

// The map holds this object as a plain delegate pointer, so it is unhooked here in case the map
// outlives the controller. The QPointer is null if the map went first.
AddressController::~AddressController()
{
    if (timer)
        timer->invalidate();
    if (googleMapView)
        googleMapView->setDelegate(nullptr);
}

// Returns null once a QObject delegate has been destroyed. A delegate of another kind can't be
// tracked, so its raw pointer is returned as it is and its owner must keep it alive or reset it.
AddressDelegate *AddressController::delegate() const
{
    return m_delegateIsObject && !m_delegateObject ? nullptr : m_delegate;
}

void AddressController::setDelegate(AddressDelegate *delegate)
{
    m_delegate = delegate;
    // The cross-cast yields null for a delegate that is not a QObject. The flag remembers which
    // case applied, because a null QPointer alone could also mean a destroyed delegate.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

// Every widget is created under the root view, which owns it through Qt parenting; the members are
// QPointers that only observe.
QWidget *AddressController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    googleMapView = new kit::MapView(view);
    pinPointer = new QLabel(view);
    // The pin lies over the map's centre, so mouse events must pass through it for the map to be
    // dragged there.
    pinPointer->setAttribute(Qt::WA_TransparentForMouseEvents);
    addressField = new QLineEdit(view);
    addressField->setFont(listFont());
    addressField->setTextMargins(8, 0, 8, 0);
    auto *clear = addressField->addAction(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("close")))),
                                          QLineEdit::TrailingPosition);
    connect(clear, &QAction::triggered, this, &AddressController::textFieldShouldClear);
    // textEdited fires for the user's edits but not for setText, so an address filled in by a
    // reply or a chosen row doesn't start a search.
    connect(addressField, &QLineEdit::textEdited, this, &AddressController::textFieldDidChange);
    connect(addressField, &QLineEdit::returnPressed, this, &AddressController::textFieldShouldReturn);
    addressTableView = new kit::TableView(view);
    addressTableView->setDataSource(this);
    addressTableView->setDelegate(this);
    kit::View::setBackgroundColor(addressTableView, Qt::white);
    pickLocationButton = new QPushButton(view);
    connect(pickLocationButton, &QPushButton::clicked, this, &AddressController::pickLocationAction);
    return view;
}

void AddressController::viewDidLoad()
{
    pickLocationButton->setText(pickThisLocationText());
    pickLocationButton->setFont(listFont());
    kit::View::setBackgroundColor(pickLocationButton, colors::themeColor());
    kit::View::setCornerRadius(pickLocationButton, 4);
    QPalette buttonText = pickLocationButton->palette();
    buttonText.setColor(QPalette::Button, colors::themeColor()); // what a button fills its background with
    buttonText.setColor(QPalette::ButtonText, Qt::white);
    buttonText.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 150));
    pickLocationButton->setPalette(buttonText);
    pickLocationButton->setFlat(true);
    pinPointer->setPixmap(QPixmap::fromImage(kit::View::tinted(bundleImage(QStringLiteral("pin_pointer")), colors::themeColor())));
    pinPointer->adjustSize();
    kit::View::setBorder(addressTableView, 1, Qt::gray);
    setNavigationBar();
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &) { backgroundTouch(); });
    tap->setCancelsTouchesInView(false);
    // The insets are added to the stored offsets in place, so this must run once per controller.
    // With a bottom inset of 34 the button's offset goes from 16 to 50. The layout that follows
    // depends on the new values.
    addressFieldTopConstraint += constants::safeAreaTopInset();
    pickLocationBottomConstraint += bottomSafeInset();
    layoutContent();
}

void AddressController::setNavigationBar()
{
    navigation = addScreenNavigationBar(this, this, getAddressText(), 70 + constants::safeAreaTopInset());
    // Without a bar there is nothing to style, and layoutContent then assumes a height of 70 in
    // its place.
    if (!navigation)
        return;
    kit::View::setBackgroundColor(navigation, Qt::white);
    styleMapScreenBar(navigation, Qt::black, 14, QStringLiteral("close"));
    navigation->bottomLine->show();
    navigation->setEditButtonTrailingConstraint(15);
}

void AddressController::viewWillAppear(bool)
{
    // Set before the camera is moved below, so that the events of that first move already reach
    // this controller.
    googleMapView->setDelegate(this);
    addressField->setPlaceholderText(gettingAddressText());
    pickLocationButton->setEnabled(false);
    addressTableView->hide();

    // Without a position fix the map keeps its own camera and no address is requested here; the
    // pick button stays disabled until a later address reply or a chosen row enables it.
    const auto fix = AgentPosition::currentFix();
    if (!fix)
        return;
    selectedLocation = *fix;
    camera = kit::CameraPosition{*fix, 16};
    googleMapView->moveCamera(*camera);
    googleMapView->setMyLocationEnabled(true);
    googleMapView->setMyLocation(kit::Location{*fix});
    googleMapView->setMyLocationButtonEnabled(true);
    // The bottom padding keeps the camera's target above the pick button. The pin's place is
    // computed from this padding, so the layout has to run again afterwards.
    googleMapView->setPadding(QMarginsF(0, 0, 0, bottomSafeInset() + 60));
    layoutContent();

    // The first address is asked for the stored last location, while the camera uses the current
    // fix. Text already in the opener's view is shown meanwhile, and a successful reply replaces
    // it.
    requestAddress(storedLocationText(QStringLiteral("latitude")), storedLocationText(QStringLiteral("longitude")));
    if (createTaskAddressView)
        addressField->setText(createTaskAddressView->toPlainText());
}

void AddressController::viewDidAppear(bool)
{
    googleMapView->transaction(0.5, [this] { googleMapView->animateToViewingAngle(45); });
}

void AddressController::requestAddress(const QString &latitude, const QString &longitude)
{
    const QString url = NetworkingHelper::buildReverseGeocodeURL(latitude, longitude);
    // An empty URL means that no request can be built from these coordinates, so the field and
    // button stay as they are.
    if (url.isEmpty())
        return;
    NetworkingHelper::shared().reverseGeocode(
        url, [this](bool success, const QString &address) { onAddressReply(success, address); }, this);
}

// Enables picking only with an address on show. After a failure the field keeps its present text
// and the button its present state until the map rests again or a row is chosen.
void AddressController::onAddressReply(bool success, const QString &address)
{
    if (m_closed || !success)
        return;
    addressField->setText(address);
    pickLocationButton->setEnabled(true);
}

void AddressController::willMove(kit::MapView &, bool)
{
    // During a move to a chosen result the field already holds that result's text and the button
    // is enabled, so neither may be reset.
    if (fromSearch || m_closed)
        return;
    addressField->clear();
    addressField->setPlaceholderText(gettingAddressText());
    pickLocationButton->setEnabled(false);
}

void AddressController::idleAtCameraPosition(kit::MapView &, const kit::CameraPosition &position)
{
    if (m_closed)
        return;
    // Uses up the flag on the first idle event after a chosen result. The result's address and
    // coordinate are kept, and the next drag is looked up as usual.
    if (fromSearch) {
        fromSearch = false;
        return;
    }
    addressTableView->hide();
    const QString latitude = coordinateText(position.target.latitude());
    const QString longitude = coordinateText(position.target.longitude());
    if (latitude.isEmpty() || longitude.isEmpty() || NetworkingHelper::buildReverseGeocodeURL(latitude, longitude).isEmpty())
        return;
    // Parsed back from the text that is sent, so the coordinate handed to the delegate is the one
    // whose address was requested.
    selectedLocation = QGeoCoordinate(latitude.toDouble(), longitude.toDouble());
    requestAddress(latitude, longitude);
}

void AddressController::textFieldDidChange(const QString &text)
{
    searchKey = text;
    if (timer)
        timer->invalidate();
    // A text of two characters such as "ab" is below the minimum of 3: it drops the outstanding
    // search and empties the list instead of starting a new one.
    if (searchKey.size() < minimumSearchLength) {
        m_search.reset();
        QPointer<AddressController> picker(this);
        // The list is emptied in a later main-queue turn, when the picker may be destroyed or
        // closed; hence the weak pointer and the second check.
        kit::Dispatch::main([picker] {
            if (!picker || picker->m_closed)
                return;
            picker->addressArray = {};
            picker->placeIDArray = {};
            picker->setEmptyTableMessage();
            picker->showResults();
        });
        return;
    }
    QPointer<AddressController> picker(this);
    timer = kit::Timer::scheduled(searchDelay, true, [picker] {
        if (picker)
            picker->hitForAutoSearch();
    });
}

void AddressController::hitForAutoSearch()
{
    // Each scheduled search runs at most once: only a text left alone for the whole delay is searched.
    if (timer)
        timer->invalidate();
    if (m_closed || NetworkingHelper::buildPlaceSearchURL(searchKey).isEmpty())
        return;
    // Each search is asked as the newest of m_search, so a slow reply for "mai" can't overwrite
    // the list for "main".
    NetworkingHelper::shared().searchAddress(
        searchKey,
        [this](bool success, const QJsonObject &reply) { onSearchReply(success, reply); },
        Ask(this).forList(m_search.askAnew()));
}

void AddressController::onSearchReply(bool success, const QJsonObject &reply)
{
    if (m_closed)
        return;
    if (!success) {
        addressArray = {};
        placeIDArray = {};
        setEmptyTableMessage();
        showResults();
        return;
    }
    // A numeric status of 400 leaves the list and its arrays exactly as they were, unlike a failed
    // request, which empties them.
    const QJsonValue status = reply.value(replyKey::status);
    if (status.isDouble() && status.toDouble() == 400)
        return;
    const QJsonArray results = reply.value(replyKey::data).toArray();
    QJsonArray latitudes, longitudes, addresses, placeIds;
    // Each result adds one entry to all four arrays, with null for a missing field. Skipping a
    // missing one would shift the later entries: if result 0 has no place_id, result 1 must still
    // find its own at index 1.
    for (const QJsonValue &result : results) {
        const QJsonObject place = result.toObject();
        latitudes.append(place.contains(kLat) ? place.value(kLat) : QJsonValue());
        longitudes.append(place.contains(kLng) ? place.value(kLng) : QJsonValue());
        addresses.append(place.contains(QStringLiteral("address")) ? place.value(QStringLiteral("address")) : QJsonValue());
        const QString placeIdKey = QStringLiteral("place_id");
        placeIds.append(place.contains(placeIdKey) ? place.value(placeIdKey) : QJsonValue());
    }
    latLongArray = QJsonArray{QJsonObject{{kLat, latitudes}}, QJsonObject{{kLng, longitudes}}};
    addressArray = addresses;
    if (results.isEmpty()) {
        addressArray = {};
        placeIDArray = {};
        setEmptyTableMessage();
    } else {
        placeIDArray = placeIds;
    }
    showResults();
}

// Reloading asks numberOfRows again, which also removes the empty message once there are rows, so
// the arrays must be set before this call.
void AddressController::showResults()
{
    addressTableView->show();
    addressTableView->raise();
    addressTableView->reloadData();
}

void AddressController::setEmptyTableMessage()
{
    // With no results the earlier coordinate no longer matches the typed text. Until the map rests
    // again or a result is chosen, pickLocationAction answers with the invalid-address message.
    selectedLocation.reset();
    if (!m_emptyMessage) {
        m_emptyMessage = new QLabel(addressTableView);
        m_emptyMessage->setAlignment(Qt::AlignCenter);
        m_emptyMessage->setFont(listFont());
        QPalette grey = m_emptyMessage->palette();
        grey.setColor(QPalette::WindowText, Qt::darkGray);
        m_emptyMessage->setPalette(grey);
    }
    m_emptyMessage->setText(noAddressFoundText());
    m_emptyMessage->setGeometry(0, 50, addressTableView->width(), 40);
    m_emptyMessage->show();
    m_emptyMessage->raise();
}

int AddressController::numberOfRows(kit::TableView &, int)
{
    // Deleting the label clears its QPointer, so emptyTableMessage() returns null and the next
    // empty result builds a new label.
    if (!addressArray.isEmpty() && m_emptyMessage)
        delete m_emptyMessage.data();
    return int(addressArray.size());
}

double AddressController::heightForRow(kit::TableView &, const kit::IndexPath &)
{
    return 40;
}

QWidget *AddressController::cellForRow(kit::TableView &, const kit::IndexPath &path)
{
    auto *cell = new QLabel;
    cell->setWordWrap(true);
    cell->setMargin(8);
    cell->setFont(listFont());
    cell->setText(addressArray.at(path.row).toString());
    cell->setMaximumHeight(40); // two lines at most
    return cell;
}

void AddressController::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    const int row = path.row;
    pickLocationButton->setEnabled(true);
    addressField->setText(addressArray.at(row).toString());
    addressTableView->hide();

    const QJsonValue placeId = placeIDArray.at(row);
    // A result with a place id has its coordinates fetched by a further request, and the camera
    // moves in onGeocodeReply. Other results carry their coordinates in latLongArray and move the
    // camera at once.
    if (placeId.isString() && !placeId.toString().isEmpty()) {
        const QString latitude = storedLocationText(QStringLiteral("latitude"));
        const QString longitude = storedLocationText(QStringLiteral("longitude"));
        const auto agent = Singleton::shared().fleetDetails.load();
        const QString token = agent && agent->OstrelMaps ? agent->OstrelMaps->ios_fm_key : QString();
        // A non-empty token also proves that agent is not null, which the api_key entry below
        // relies on.
        if (latitude.isEmpty() || longitude.isEmpty() || token.isEmpty())
            return;
        const QJsonObject parameters{
            {QStringLiteral("currentlatitude"), latitude},
            {QStringLiteral("currentlongitude"), longitude},
            {QStringLiteral("type"), QStringLiteral("ios")},
            {QStringLiteral("offering"), 1},
            {QStringLiteral("fm_token"), token},
            {QStringLiteral("api_key"), agent->googleMaps ? agent->googleMaps->api_key : QString()},
            {QStringLiteral("placeId"), placeId.toString()},
        };
        NetworkingHelper::shared().geocodePlace(
            parameters, [this](bool success, const QJsonObject &reply) { onGeocodeReply(success, reply); }, this);
        return;
    }
    // The row indexes the inner arrays: with latitudes [1.5, 2.5] and longitudes [7, 8], row 1
    // gives 2.5 and 8.
    const QString latitude = json::stringFromAny(latLongArray.first().toObject().value(kLat).toArray().at(row));
    const QString longitude = json::stringFromAny(latLongArray.last().toObject().value(kLng).toArray().at(row));
    if (latitude.isEmpty() || longitude.isEmpty())
        return;
    // Must be set before the camera moves, or willMove would clear the address just put in the
    // field.
    fromSearch = true;
    moveCamera(latitude, longitude);
}

void AddressController::onGeocodeReply(bool success, const QJsonObject &reply)
{
    if (m_closed || !success)
        return;
    fromSearch = true;
    // Missing levels are harmless here: Qt turns an absent value into an empty object or array,
    // and at(0) on an empty array gives an undefined value, so the chain ends without coordinates.
    const QJsonObject location = reply.value(replyKey::data)
                                     .toObject()
                                     .value(QStringLiteral("results"))
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value(QStringLiteral("geometry"))
                                     .toObject()
                                     .value(QStringLiteral("location"))
                                     .toObject();
    const QString latitude = json::stringFromAny(location.value(kLat));
    const QString longitude = json::stringFromAny(location.value(kLng));
    if (!latitude.isEmpty() && !longitude.isEmpty())
        moveCamera(latitude, longitude);
}

// Records the coordinate itself, because the idle event after a search move returns before setting
// it. Text that is not a number leaves both the selection and the camera unchanged.
void AddressController::moveCamera(const QString &latitude, const QString &longitude)
{
    const auto lat = strictNumber(latitude);
    const auto lng = strictNumber(longitude);
    if (!lat || !lng)
        return;
    selectedLocation = QGeoCoordinate(*lat, *lng);
    const QGeoCoordinate target = *selectedLocation;
    // The target is captured by value, so the animation doesn't depend on selectedLocation, which
    // may be reset.
    googleMapView->transaction(1.0, [this, target] { googleMapView->animateToLocation(target); });
}

void AddressController::pickLocationAction()
{
    // A second tap while the picker closes reports nothing more.
    if (m_closed)
        return;
    if (!selectedLocation) {
        Singleton::shared().showErrorMessage(invalidAddressText(), ERROR_TYPE::error);
        return;
    }
    const QString address = addressField->text();
    if (createTaskAddressField)
        createTaskAddressField->setText(address);
    if (createTaskAddressView)
        createTaskAddressView->setPlainText(address);
    // Delegate, coordinate and address are all read before closing. The picker is marked closed
    // before the delegate is called, so a call back into it from there can't pick a second time.
    AddressDelegate *opener = delegate();
    const QGeoCoordinate location = *selectedLocation;
    close();
    if (opener)
        opener->didPickAddress(location, address, textViewTag);
    endEditing();
    dismissItself(true);
}

// Backing out empties the opener's single-line field and restores its placeholder, but leaves its
// multi-line view untouched and tells the delegate nothing.
void AddressController::dismissController()
{
    if (m_closed)
        return;
    if (createTaskAddressField) {
        createTaskAddressField->clear();
        createTaskAddressField->setPlaceholderText(addressText());
    }
    endEditing();
    close();
    dismissItself(true);
}

// Only marks the picker as finished and stops pending work; callers still dismiss the screen
// themselves. The reply and map handlers test m_closed, so it must be set before dismissal begins.
void AddressController::close()
{
    m_closed = true;
    if (timer)
        timer->invalidate();
    pickLocationButton->setEnabled(false);
}

void AddressController::endEditing()
{
    dismissKeyboard(this);
}

void AddressController::backgroundTouch()
{
    // A list with rows stays open when the background is tapped; only an empty one, showing at
    // most its message, is hidden.
    if (addressArray.isEmpty())
        addressTableView->hide();
    endEditing();
}

void AddressController::textFieldShouldReturn()
{
    endEditing();
    addressTableView->hide();
}

void AddressController::textFieldShouldClear()
{
    addressTableView->hide();
    // A search still waiting for its delay is for the text just cleared.
    if (timer)
        timer->invalidate();
    // clear() doesn't emit textEdited, so textFieldDidChange isn't run and the timer has to be
    // stopped here by hand.
    addressField->clear();
}

// Places everything from the view's current size and the stored offsets, so it can be run again
// after either changes. The stacking order is set here too: the result list ends up above the pin
// and the button, and the field above the list.
void AddressController::layoutContent()
{
    QWidget *v = view();
    const int w = v->width(), h = v->height();
    if (googleMapView)
        googleMapView->setGeometry(v->rect());
    if (navigation) {
        navigation->setGeometry(0, 0, w, navigation->height());
        navigation->raise();
    }
    const int fieldTop = int((navigation ? navigation->height() : 70) + addressFieldTopConstraint);
    if (addressField)
        addressField->setGeometry(16, fieldTop, w - 32, 44);
    if (addressTableView)
        addressTableView->setGeometry(16, fieldTop + 48, w - 32, 240);
    // With a height of 800 and an offset of 50, the 48-high button starts at 702 and ends at 750.
    if (pickLocationButton)
        pickLocationButton->setGeometry(16, int(h - pickLocationBottomConstraint - 48), w - 32, 48);
    if (pinPointer && googleMapView) {
        // The pin's tip marks the centre of the map's padded area, where the camera's target is.
        const QMarginsF pad = googleMapView->padding();
        // With a 390 by 800 view and a bottom padding of 94, the centre is (195, 353). A pin of 30
        // by 40 then goes to (180, 313), which puts the middle of its bottom edge on that point.
        const QPointF centre((w + pad.left() - pad.right()) / 2, (h + pad.top() - pad.bottom()) / 2);
        pinPointer->move(int(centre.x() - pinPointer->width() / 2.0), int(centre.y() - pinPointer->height()));
        pinPointer->raise();
    }
    if (addressTableView)
        addressTableView->raise();
    if (addressField)
        addressField->raise();
}

} // namespace drovel
