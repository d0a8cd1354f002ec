/*
 * Builds an alert from the shared title and message, with two buttons that share one handler.
 */
#include "state/LocationWarningAlert.h"
#include "state/Singleton.h"

#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"

#include <QUrl>

namespace drovel {

kit::AlertController *makeLocationWarningAlert()
{
    const auto [title, message] = Singleton::shared().locationWarningMessage();
    auto *alert = new kit::AlertController(title, message);
    auto handler = [](const kit::AlertAction &action) {
        // The handler tells the buttons apart by title alone, so this text and the button's must
        // come from the same function. Cancel ends here with nothing done.
        if (action.title() != openSettingsText())
            return;
        const QUrl settings(kit::Application::openSettingsURLString);
        if (kit::Application::canOpenURL(settings))
            kit::Application::openURL(settings);
    };
    alert->addAction(kit::AlertAction(openSettingsText(), kit::AlertAction::Style::normal, handler));
    alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::normal, handler));
    return alert;
}

} // namespace drovel
