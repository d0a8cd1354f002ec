/*
 * Lays out a fixed-height row with a scanner picture, a name and a verification mark, and redraws
 * that mark on demand. The constructor fills in what is the same for every barcode. The word and
 * icon for the result stay empty until setUpCell runs, and it reads status, so status has to be
 * set first.
 */
#include "attachments/BarcodeList.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace drovel {

BarcodeList::BarcodeList(QWidget *parent)
    : QWidget(parent), barcodeImage(new QLabel), barcodeName(new QLabel), barcodeStatus(new QLabel), statusIcon(new QLabel),
      bottomLine(new QLabel)
{
    setFixedHeight(44);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 4, 16, 4);
    barcodeImage->setFixedSize(22, 22);
    barcodeImage->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("Scanner")))
                                .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    barcodeName->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    barcodeStatus->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    statusIcon->setFixedSize(18, 18);
    row->addWidget(barcodeImage);
    // The stretch of 1 gives the name all the spare width, which keeps the status word and its
    // icon at the right edge.
    row->addWidget(barcodeName, 1);
    row->addWidget(barcodeStatus);
    row->addWidget(statusIcon);
    // The labels were made without a parent; joining the column installed on this widget makes
    // them its children, so they are deleted with it.
    column->addLayout(row, 1);
    bottomLine->setFixedHeight(1);
    bottomLine->setAutoFillBackground(true);
    kit::View::setBackgroundColor(bottomLine, QColor(0, 0, 0, 13));
    column->addWidget(bottomLine);
}

// Has to run again after each change of status, since nothing here watches the field.
void BarcodeList::setUpCell()
{
    statusIconTint = status ? QColor(44, 159, 44) : QColor(229, 57, 53);
    statusIconName = status ? QStringLiteral("tick") : QStringLiteral("closeIcon");
    barcodeStatus->setText(status ? verifiedText() : unverifiedText());
    statusIcon->setPixmap(QPixmap::fromImage(kit::View::tinted(Singleton::shared().imageFromBundle(statusIconName), statusIconTint))
                              .scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace drovel
