#include "home/HomeBaseController.h"

#include "home/Logging.h"

namespace drovel {

HomeBaseController::HomeBaseController(QObject *parent)
    : kit::ViewController(parent)
{
}

HomeTasksCore &HomeBaseController::core()
{
    if (!m_core)
        m_core = std::make_unique<HomeTasksCore>(*this, fromHistoryView);
    return *m_core;
}

HomeBaseController::~HomeBaseController() = default;

QWidget *HomeBaseController::loadView()
{
    return kit::ViewController::loadView();
}

void HomeBaseController::viewDidLoad() {}
void HomeBaseController::viewWillAppear(bool) {}
void HomeBaseController::viewDidAppear(bool) {}
void HomeBaseController::viewWillDisappear(bool) {}

void HomeBaseController::showTutorialIfNeeded() {}
void HomeBaseController::showNoInternetBanner() {}
void HomeBaseController::showSyncFailedAlert(const QString &, const QString &) {}
void HomeBaseController::showAlertMessage(const QString &) {}
void HomeBaseController::update(ViewUpdate) {}
void HomeBaseController::loadNextPage() {}
void HomeBaseController::removeInternetToast() {}

} // namespace drovel
