#include "attachments/BarcodeList.h"

#include "state/Singleton.h"

#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>

namespace drovel {

BarcodeList::BarcodeList(QWidget *parent)
    : QWidget(parent), barcodeName(new QLabel), statusLabel(new QLabel), statusIcon(new QLabel)
{
    setFixedHeight(44);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    statusIcon->setFixedSize(18, 18);
    row->addWidget(barcodeName, 1);
    row->addWidget(statusLabel);
    row->addWidget(statusIcon);
}

void BarcodeList::setUpCell()
{
    const QColor colour = status ? QColor(44, 159, 44) : QColor(229, 57, 53);
    statusIconName = status ? QStringLiteral("tick") : QStringLiteral("closeIcon");
    statusLabel->setText(status ? QStringLiteral("Verified") : QStringLiteral("Unverified"));
    statusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    statusIcon->setPixmap(QPixmap::fromImage(kit::View::tinted(Singleton::shared().imageFromBundle(statusIconName), colour))
                              .scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace drovel
