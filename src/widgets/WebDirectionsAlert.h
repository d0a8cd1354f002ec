#pragma once
#include <QString>
#include <QUrl>

namespace kit {
class AlertController;
}

namespace drovel {

// The question asked when the chosen navigation application cannot be opened: "<app> ..." with
// Continue (the directions in a web map) and Cancel. The caller presents it.
kit::AlertController *makeWebDirectionsAlert(const QString &appName, const QUrl &webDirections);

} // namespace drovel
