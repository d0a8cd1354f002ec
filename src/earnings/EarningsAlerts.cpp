#include "earnings/EarningsAlerts.h"

#include "state/Constants.h"
#include "store/AuxillarySession.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QLabel>
#include <QPointer>

namespace drovel {

void presentSessionEndedAlert(kit::ViewController *screen, const QString &message)
{
    auto *alert = new kit::AlertController(QString(), message);
    QPointer<kit::ViewController> self(screen);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(self.data()));
            Auxillary::clearUserSession(Auxillary::SessionEnd::expired);
        });
    }));
    screen->present(alert, true);
}

QLabel *makeNoDataLabel(QWidget *parent)
{
    auto *label = new QLabel(noDataFoundRunText(), parent);
    label->setObjectName(QStringLiteral("noDataLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(label, Qt::darkGray);
    return label;
}

} // namespace drovel
