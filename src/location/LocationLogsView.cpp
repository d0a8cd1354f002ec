/*
 * Shows the stored auto-arrival hits as read-only text, with a "Map" button that opens the
 * tracking map. viewDidLoad reads the defaults once and turns the value into text through
 * printedDescription, so hits stored later do not appear while the screen stays open. The text is
 * laid out before it is scrolled to its end.
 */
#include "location/LocationLogsView.h"

#include "location/MapTrackingController.h"
#include "location/ScreenNavigationBar.h"

#include "state/Constants.h"
#include "util/DefaultsKeys.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>

namespace drovel {

LocationLogsView::LocationLogsView(QObject *parent) : kit::ViewController(parent) {}

// Calls itself for nested values, so a list holding one map prints as [["ok": true, "x": 0.5]].
// Map keys come out in sorted order, because QVariantMap keeps them that way.
QString LocationLogsView::printedDescription(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts << printedDescription(element);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // Tells an empty map from an empty list, which prints as [].
        if (map.isEmpty())
            return QStringLiteral("[:]");
        QStringList parts;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << printedDescription(it.key()) + QStringLiteral(": ") + printedDescription(it.value());
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QString:
        // Quotes inside the text are not escaped, so the result is for reading and not for parsing
        // back.
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
        // 17 significant digits identify a double exactly, at the price of long forms: 0.1 prints
        // as 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return value.isValid() ? value.toString() : QStringLiteral("nil");
    }
}

QWidget *LocationLogsView::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(view, Qt::white);
    logsTextView = new QPlainTextEdit(view);
    logsTextView->setReadOnly(true);
    logsTextView->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 12));
    return view;
}

void LocationLogsView::viewDidLoad()
{
    navigation = addScreenNavigationBar(this, this, QStringLiteral("Location Logs"), constants::navigationBarHeight());
    if (navigation) {
        kit::View::setBackgroundColor(navigation, colors::themeColor());
        navigation->editButton->setText(QStringLiteral("Map"));
        navigation->editButton->show();
        connect(navigation->editButton, &QPushButton::clicked, this, &LocationLogsView::mapAction);
    }
    const auto &defaults = kit::UserDefaults::standard();
    // The kind is checked first, so a missing value or one of another kind shows "Nil" and never
    // reaches printedDescription.
    const bool isList = defaults.kind(keys::hitsForAutoArrival) == kit::UserDefaults::Kind::List;
    logsTextView->setPlainText(isList ? printedDescription(defaults.object(keys::hitsForAutoArrival))
                                      : QStringLiteral("Nil"));
    layoutContent();
    // Follows layoutContent because the scroll range depends on the height of the text view.
    logsTextView->verticalScrollBar()->setValue(logsTextView->verticalScrollBar()->maximum());
}

void LocationLogsView::mapAction()
{
    kit::NavigationController *stack = navigationController();
    // Leaves before the map controller is created, since without a stack nothing could show it.
    if (!stack)
        return;
    kit::ViewController *map = kit::Storyboard(MapTrackingController::storyboardName)
                                   .instantiateViewController(MapTrackingController::identifier);
    if (map)
        stack->pushViewController(map, true);
}

void LocationLogsView::backAction()
{
    if (kit::NavigationController *stack = navigationController())
        stack->popViewController(true);
}

void LocationLogsView::layoutContent()
{
    QWidget *v = view();
    const int top = navigation ? navigation->height() : 0;
    // The height is held at 0 when the view is shorter than the bar.
    if (logsTextView)
        logsTextView->setGeometry(0, top, v->width(), std::max(0, v->height() - top));
    if (navigation)
        navigation->setGeometry(0, 0, v->width(), navigation->height());
}

} // namespace drovel
