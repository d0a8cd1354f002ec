/*
 * Checks whether a call link can be used, opens it on the main queue, and builds the sheet that
 * asks first. The sheet does no carrier check of its own.
 */
#include "widgets/PhoneCalls.h"

#include "util/Texts.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {

bool canPlaceCall(const QUrl &url)
{
    // A missing or empty code fails just as "65535" does, before the link is looked at.
    const std::optional<QString> network = kit::Device::carrierNetworkCode();
    if (!network || network->isEmpty() || *network == QLatin1String("65535"))
        return false;
    return kit::Application::canOpenURL(url);
}

bool openCallLink(const QUrl &url)
{
    if (!canPlaceCall(url))
        return false;
    // The result of opening is not passed back: true means only that the check passed and the link
    // was handed on.
    kit::Dispatch::main([url] { kit::Application::openURL(url); });
    return true;
}

kit::AlertController *makeCallSheet(kit::ViewController *screen, const QUrl &url,
                                    std::function<void(const QUrl &)> call)
{
    auto *sheet = new kit::AlertController(QString(), QString(), kit::AlertController::Style::actionSheet);
    const QPointer<kit::ViewController> guarded(screen);
    // `call` must hold a function, as it is invoked without a test for empty.
    sheet->addAction(kit::AlertAction(callIOSText(), kit::AlertAction::Style::destructive,
                                      [guarded, url, call = std::move(call)](const kit::AlertAction &) {
                                          if (guarded)
                                              call(url);
                                      }));
    sheet->addAction(kit::AlertAction(cancelActionText(), kit::AlertAction::Style::cancel));
    return sheet;
}

} // namespace drovel
