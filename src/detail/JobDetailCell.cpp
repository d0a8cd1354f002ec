/*
 * Lays out one row of fixed height: an icon, a wrapping text that takes the spare width, and a
 * status at the end; the layout makes the row the parent of its labels.
 */
#include "detail/JobDetailCell.h"

#include "state/Singleton.h"

#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>

namespace drovel {

JobDetailCell::JobDetailCell(QWidget *parent)
    : QWidget(parent), icon(new QLabel), detailLabel(new QLabel), jobStatus(new QLabel)
{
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

void JobDetailCell::setIcon(const QString &name)
{
    iconName = name;
    // The picture keeps its shape inside 22 by 22: one of 44 by 22 becomes 22 by 11.
    icon->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(name))
                        .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace drovel
