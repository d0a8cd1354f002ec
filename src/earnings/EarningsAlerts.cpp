#include "earnings/EarningsAlerts.h"

#include "state/Constants.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>

namespace drovel {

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
