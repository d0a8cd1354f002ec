/*
 * Lays out an icon, a stretching copyable text and a status text in one row of fixed height, with
 * a thin separator placed by hand along the bottom edge.
 */
#include "widgets/JobDetailCell.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "widgets/CopyableLabel.h"

#include "kit/ui/Fonts.h"

#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>

namespace drovel {

JobDetailCell::JobDetailCell(QWidget *parent)
    : QWidget(parent), icon(new QLabel), detailLabel(new CopyableLabel), jobStatus(new QLabel), line(new QWidget(this))
{
    detailLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(detailLabel, Qt::black);
    jobStatus->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    kit::View::setBackgroundColor(line, QColor(0, 0, 0, 13));
    setFixedHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    icon->setFixedSize(22, 22);
    detailLabel->setWordWrap(true);
    row->addWidget(icon);
    row->addSpacing(10);
    row->addWidget(detailLabel, 1);
    row->addWidget(jobStatus);
}

void JobDetailCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The separator is not in the layout, so each resize has to place it. Its left edge adds up
    // the row's margin, icon and gap: 16 + 22 + 10 = 48.
    line->setGeometry(48, height() - 1, width() - 48, 1);
}

void JobDetailCell::setIcon(const QString &name)
{
    iconName = name;
    // Scaling keeps the proportions, so a 44 by 22 image becomes 22 by 11.
    icon->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(name))
                        .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace drovel
