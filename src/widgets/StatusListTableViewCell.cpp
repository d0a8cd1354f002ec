/*
 * Shows a status text beside an 18-pixel radio button. configureRadio chooses the radio's look
 * from isImageSelected, taking the bundle's image when there is one and painting circles when
 * there is not. setRadioVisible sets that flag before drawing, and resizeEvent keeps the radio and
 * text in place as the row changes size.
 */
#include "widgets/StatusListTableViewCell.h"

#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/ui/Fonts.h"

#include <QPainter>

namespace drovel {
namespace {
const QColor kRadioTint(169, 169, 169);

QPixmap tinted(const QImage &image, const QColor &colour, int side)
{
    // A null image gives a null pixmap, which configureRadio takes as its cue to paint the radio
    // itself.
    if (image.isNull())
        return {};
    QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scaled);
    // SourceIn keeps the image's alpha and replaces its colours, so only the shape of the icon
    // survives the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(scaled.rect(), colour);
    return QPixmap::fromImage(scaled);
}
} // namespace

StatusListTableViewCell::StatusListTableViewCell(QWidget *parent) : QWidget(parent)
{
    const QFont rowFont = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14));
    statusLabel = new QLabel(this);
    statusLabel->setFont(rowFont);
    statusLabel->setWordWrap(true);
    selectImage = new QLabel(this);
    pndOuterView = new QWidget(this);
    pOrDLabel = new QLabel(pndOuterView);
    pOrDLabel->setFont(rowFont);
    pndOuterView->hide();
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
}

void StatusListTableViewCell::configureRadio()
{
    const QImage image = Singleton::shared().imageFromBundle(isImageSelected ? QStringLiteral("radio_selected")
                                                                             : QStringLiteral("radio"));
    QPixmap pixmap = tinted(image, kRadioTint, 18);
    if (pixmap.isNull()) {
        // Without the bundle's images the radio is drawn.
        pixmap = QPixmap(18, 18);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kRadioTint, 1.5));
        // The ring is inset by 1 so that its 1.5-wide pen stays inside the pixmap. The dot below
        // shares its centre: 1 + 8 and 5 + 4 are both 9.
        p.drawEllipse(QRectF(1, 1, 16, 16));
        if (isImageSelected) {
            p.setBrush(kRadioTint);
            p.drawEllipse(QRectF(5, 5, 8, 8));
        }
    }
    selectImage->setPixmap(pixmap);
    selectImage->show();
}

void StatusListTableViewCell::setRadioVisible(bool visible)
{
    if (visible) {
        // Showing the radio also marks the row selected. Hiding it leaves the flag as it was, so
        // the flag alone does not tell whether the radio is visible.
        isImageSelected = true;
        configureRadio();
    } else {
        selectImage->hide();
    }
}

void StatusListTableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int radio = 18;
    selectImage->setGeometry(12, (height() - radio) / 2, radio, radio);
    // The text starts at 12 + 18 + 10 = 40 and stops 8 short of the right edge, so a row 300 wide
    // gives it 252.
    statusLabel->setGeometry(12 + radio + 10, 0, width() - (12 + radio + 10) - 8, height());
}

} // namespace drovel
