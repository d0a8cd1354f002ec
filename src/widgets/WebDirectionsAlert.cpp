/*
 * Composes an alert whose message is the app name joined directly to a shared text, and returns
 * the new object without showing it.
 */
#include "widgets/WebDirectionsAlert.h"

#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"

namespace drovel {

kit::AlertController *makeWebDirectionsAlert(const QString &appName, const QUrl &webDirections)
{
    auto *alert = new kit::AlertController(QString(), appName + navigationErrorText());
    alert->addAction(kit::AlertAction(continueText(), kit::AlertAction::Style::normal,
                                      [webDirections](const kit::AlertAction &) {
                                          // The URL was captured by value, as the button is
                                          // pressed after this function returns; an invalid one
                                          // opens nothing.
                                          if (webDirections.isValid())
                                              kit::Application::openURL(webDirections);
                                      }));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::normal));
    return alert;
}

} // namespace drovel
