#include "HostLanding.h"

#include "location/LocationTracker.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"

#include "kit/Storyboard.h"
#include "kit/UserDefaults.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kHome = QStringLiteral("Home");
const QString kHomeNavigation = QStringLiteral("HomeNavigation");
} // namespace

void HostLanding::registerWhereHomeIsMissing()
{
    // A scene already registered wins, so the framework's own scenes must be registered before
    // this call. Calling it twice changes nothing.
    if (kit::Storyboard(kHome).hasScene(kHomeNavigation))
        return;
    kit::Storyboard::registerScene(kHome, kHomeNavigation, []() -> kit::ViewController * {
        return new kit::NavigationController(new HostLanding);
    });
}

QWidget *HostLanding::loadView()
{
    auto *view = new QWidget;
    view->setStyleSheet(QStringLiteral("background: white; color: black;"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 150, 24, 24);
    m_text = new QLabel(view);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(m_text);
    return view;
}

void HostLanding::viewWillAppear(bool)
{
    refresh();
}

void HostLanding::refresh()
{
    // The label exists only once loadView has run, and refresh is public, so it can be called
    // earlier.
    if (!m_text)
        return;
    const auto agent = drovel::Singleton::shared().fleetDetails.load();
    const bool onDuty = kit::UserDefaults::standard().integer(drovel::keys::userAvailableStatus) == 1;
    const bool tracked = bool(drovel::LocationTracker::shared().locationUpdateTimer);
    // The label renders HTML, so the name is escaped. All three values go into one arg call, so a
    // name containing "%2" is not filled in again.
    m_text->setText(
        QStringLiteral("<h2>Signed in</h2><p><b>%1</b><br>fleet id %2<br>%3</p>"
                       "<p style='color:#666'>The framework's home screen is not built yet; this page of the demo "
                       "host stands where it will be.</p>")
            .arg(agent ? agent->name.value_or(QString()).toHtmlEscaped() : QStringLiteral("(no agent)"),
                 agent ? QString::number(agent->fleetId.value_or(0)) : QStringLiteral("-"),
                 QStringLiteral("%1; location %2").arg(onDuty ? QStringLiteral("On duty") : QStringLiteral("Off duty"),
                                                         tracked ? QStringLiteral("tracked") : QStringLiteral("not tracked"))));
}
