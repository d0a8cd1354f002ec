/*
 * Shows one day's task locations as a heat layer over a map. Every change of day goes through
 * showDay, which writes the label and the request date and then asks the platform. The reply is
 * filtered into arrLatLong and drawn by drawHeatMap, or, when no record is left, the layer is
 * taken off and a message shown. One layer object is created in viewDidLoad and reused for each
 * drawing, so it has to exist before the first day is asked for.
 */
#include "location/HeatMapViewC.h"

#include "location/ScreenNavigationBar.h"

#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/AgentPosition.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/ui/Application.h"
#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/ui/Fonts.h"
#include "kit/map/HeatMapLayer.h"
#include "kit/map/MapView.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace drovel {
namespace {

// Shared by the label and the request; only the locale passed to dayText differs between them.
const QString kDayPattern = QStringLiteral("dd-MMM-yyyy");
const QString kLatitude = QStringLiteral("job_latitude");
const QString kLongitude = QStringLiteral("job_longitude");

// A text read as the number it begins with; 0 when it begins with none.
double leadingNumber(const QString &text)
{
    // The match is anchored at the start and ignores what follows the number: "12.5abc" gives
    // 12.5, "5e" gives 5 because an exponent needs digits, and "abc" gives 0.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

// True only for a text of length zero. A number, a null or a missing key is not an empty text and
// passes this test.
bool isEmptyText(const QJsonValue &value)
{
    return value.isString() && value.toString().isEmpty();
}

// Every word with a capital first letter and the rest in lower case.
QString capitalized(const QString &text)
{
    // A word starts after white space only, so a leading digit uses up the start: "3D MAP" becomes
    // "3d Map".
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return result;
}

bool isMapDrawingAllowed()
{
    return kit::Application::applicationState() != kit::Application::State::background;
}

} // namespace

HeatMapViewC::HeatMapViewC(QObject *parent) : kit::ViewController(parent) {}

HeatMapViewC::~HeatMapViewC()
{
    // The map view holds this controller as its delegate, so the link is cut in case the view
    // lives longer. The pointer is already null when the view went first.
    if (mapView)
        mapView->setDelegate(nullptr);
}

QString HeatMapViewC::dayText(const QDate &day, const QString &localeId)
{
    // Noon in UTC names the same day in any zone the formatter is given.
    return kit::DateFormatter(kDayPattern, localeId, QStringLiteral("UTC"))
        .string(QDateTime(day, QTime(12, 0), Qt::UTC));
}

// Only builds and nests the widgets; positions come from layoutContent and the icons, fonts and
// layer from viewDidLoad. Each child belongs to its Qt parent, and the members merely watch them.
QWidget *HeatMapViewC::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    mapView = new kit::MapView(view);
    viewBg = new QWidget(view);
    kit::View::setBackgroundColor(viewBg, Qt::white);
    viewOnlyDate = new QWidget(viewBg);
    btnBackDateOnly = new QPushButton(viewOnlyDate);
    btnForwardDateOnly = new QPushButton(viewOnlyDate);
    for (QPushButton *arrow : {btnBackDateOnly.data(), btnForwardDateOnly.data()}) {
        arrow->setFlat(true);
        arrow->setIconSize(QSize(24, 24));
    }
    lblDateOnly = new QLabel(viewOnlyDate);
    lblDateOnly->setAlignment(Qt::AlignCenter);
    connect(btnBackDateOnly, &QPushButton::clicked, this, &HeatMapViewC::tapBackDateOnly);
    connect(btnForwardDateOnly, &QPushButton::clicked, this, &HeatMapViewC::tapForwardDateOnly);
    return view;
}

void HeatMapViewC::viewDidLoad()
{
    // The bar can be missing; layoutContent then falls back to this same height, so the date strip
    // keeps its place.
    navigation = addScreenNavigationBar(this, this, capitalized(heatMapText()),
                                        70 + constants::safeAreaTopInset());
    if (navigation) {
        kit::View::setBackgroundColor(navigation, colors::themeColor());
        styleMapScreenBar(navigation, Qt::white, 16, QStringLiteral("back_btn"));
    }
    mapView->setDelegate(this);

    heatmapLayer = std::make_shared<kit::HeatMapLayer>();
    heatmapLayer->setRadius(radius);
    heatmapLayer->setOpacity(opacity);
    // Colours and start points pair up by index: green begins at 0.2 of the intensity and red is
    // reached at 1.0. The two lists must stay equally long.
    kit::HeatMapLayer::Gradient gradient;
    gradient.colors = gradientColors;
    gradient.startPoints = gradientStartPoints;
    gradient.colorMapSize = colorMapSize;
    heatmapLayer->setGradient(gradient);

    btnBackDateOnly->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("left_arrow_dark")))));
    btnForwardDateOnly->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("right_arrow_dark")))));
    lblDateOnly->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(14)));
    QPalette label = lblDateOnly->palette();
    // Black at 70 percent: 0.7 * 255 is 178.5, cut to an alpha of 178.
    label.setColor(QPalette::WindowText, QColor(0, 0, 0, int(0.7 * 255)));
    lblDateOnly->setPalette(label);
    kit::View::setCornerRadius(viewBg, 10);
    viewOnlyDate->show();
    // Runs once the bar exists, since the strip is placed below the bar's height.
    layoutContent();

    // Today in the device's zone.
    const QString today =
        kit::DateFormatter(QStringLiteral("yyyy-MM-dd"), QStringLiteral("en_US_POSIX"), QString()).string(kit::Clock::now());
    // Comes last because it sends the first request, whose reply needs the layer and the map set
    // up above. The fixed locale keeps the text in the form that the ISO parser reads.
    showDay(QDate::fromString(today, Qt::ISODate));
}

void HeatMapViewC::showDay(const QDate &day)
{
    shownDay = day;
    // The label in the device's language; the platform reads only English month names.
    if (lblDateOnly)
        lblDateOnly->setText(dayText(day, deviceLocaleId()));
    // Set before getHeatMap, which takes the day from this member and not from shownDay.
    date = dayText(day, QStringLiteral("en_US_POSIX"));
    getHeatMap();
}

void HeatMapViewC::tapBackDateOnly()
{
    previousDay();
}

void HeatMapViewC::tapForwardDateOnly()
{
    nextDay();
}

void HeatMapViewC::previousDay()
{
    showDay(shownDay.addDays(-1));
}

void HeatMapViewC::nextDay()
{
    showDay(shownDay.addDays(1));
}

void HeatMapViewC::getHeatMap()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // The same date at both ends limits the range to the one day. Without a profile the type sent
    // is 0.
    const QJsonObject body{
        {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
        {QStringLiteral("start_date"), date},
        {QStringLiteral("end_date"), date},
        {QStringLiteral("heatMap_type"), agent ? agent->heatMap_type : 0},
    };
    // The success flag is ignored: onHeatMapResponse judges a reply by its "data" alone. askAnew
    // marks this request as the current one, so quick taps on the arrows do not let an older day
    // draw over a newer one.
    NetworkingHelper::shared().sendRequest(
        api::heatMap, body, http::post,
        [this](bool, const QJsonObject &reply) { onHeatMapResponse(reply); }, Ask(this).forList(m_day.askAnew()));
}

void HeatMapViewC::onHeatMapResponse(const QJsonObject &reply)
{
    const QJsonValue data = reply.value(replyKey::data);
    // A reply without a list, such as a failed one, leaves the records and the drawn layer as they
    // were, with no message from here.
    if (!data.isArray())
        return;
    QList<QJsonObject> passed;
    for (const QJsonValue &record : data.toArray()) {
        // One entry that is not an object rejects the whole reply. The records collect in a local
        // list, so arrLatLong is still untouched at this point.
        if (!record.isObject())
            return;
        const QJsonObject task = record.toObject();
        if (isEmptyText(task.value(kLongitude)) || isEmptyText(task.value(kLatitude)))
            continue;
        passed.append(task);
    }
    if (passed.isEmpty()) {
        if (mapView && isMapDrawingAllowed()) {
            const QGeoCoordinate here = AgentPosition::currentFix().value_or(QGeoCoordinate(0, 0));
            // Starts from the current camera so that only the target and zoom change. Without a
            // fix the target is 0, 0.
            kit::CameraPosition camera = mapView->camera();
            camera.target = here;
            camera.zoom = zoom;
            mapView->moveCamera(camera);
            mapView->removeHeatMap(heatmapLayer);
        }
        Singleton::shared().showErrorMessage(QStringLiteral("No Data Found"), ERROR_TYPE::message);
        return;
    }
    // Stored before drawing, as drawHeatMap reads the member; the records are kept even when the
    // app is in the background and nothing is drawn.
    arrLatLong = passed;
    drawHeatMap();
}

void HeatMapViewC::drawHeatMap()
{
    if (!mapView || !heatmapLayer || !isMapDrawingAllowed())
        return;
    // Taken off first, so the reused layer is never added on top of itself and an empty list
    // leaves a bare map.
    mapView->removeHeatMap(heatmapLayer);
    if (!arrLatLong || arrLatLong->isEmpty())
        return;
    const auto coordinateOf = [](const QJsonObject &task) {
        return QGeoCoordinate(leadingNumber(json::stringFromAny(task.value(kLatitude))),
                              leadingNumber(json::stringFromAny(task.value(kLongitude))));
    };
    // Only a starting value: each plotted point replaces it, so the camera ends on the last one.
    // With records A, B and one at latitude 0, A and B are plotted and the camera goes to B.
    QGeoCoordinate target = coordinateOf(arrLatLong->first());
    QList<kit::HeatMapLayer::WeightedPoint> points;
    for (const QJsonObject &task : *arrLatLong) {
        const QGeoCoordinate point = coordinateOf(task);
        // A zero in either coordinate drops the record, which also covers text that leadingNumber
        // could not read.
        if (point.latitude() == 0 || point.longitude() == 0)
            continue;
        // Equal weights, so the heat depends only on how closely the points lie together.
        points.append({point, 1.0});
        target = point;
    }
    heatmapLayer->setWeightedData(points);
    mapView->addHeatMap(heatmapLayer);
    kit::CameraPosition camera = mapView->camera();
    camera.target = target;
    camera.zoom = zoom;
    mapView->moveCamera(camera);
}

void HeatMapViewC::backAction()
{
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(true);
}

// The map fills the whole view, so the bar and the strip are raised above it. In a view 390 wide
// the strip is 358 wide: the label spans 48 to 310 and the forward arrow 314 to 354, which leaves
// gaps of 4.
void HeatMapViewC::layoutContent()
{
    QWidget *v = view();
    const int top = navigation ? navigation->height() : int(70 + constants::safeAreaTopInset());
    if (mapView)
        mapView->setGeometry(v->rect());
    if (navigation) {
        navigation->setGeometry(0, 0, v->width(), navigation->height());
        navigation->raise();
    }
    if (viewBg) {
        viewBg->setGeometry(16, top + 12, v->width() - 32, 48);
        viewBg->raise();
        viewOnlyDate->setGeometry(viewBg->rect());
        btnBackDateOnly->setGeometry(4, 4, 40, 40);
        btnForwardDateOnly->setGeometry(viewBg->width() - 44, 4, 40, 40);
        lblDateOnly->setGeometry(48, 4, viewBg->width() - 96, 40);
    }
}

} // namespace drovel
