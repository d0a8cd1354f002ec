/*
 * Builds and lays out one tile of an attachment strip. The constructor creates the parts and hides
 * the overlay, name, progress bar and count, so a new tile shows just its picture and remove
 * button. Geometry is set in layoutContent, which runs on each resize and whenever the overlay's
 * bottom distance is set; showBusy switches the overlay and its spinner together.
 */
#include "attachments/ImageCollectionCell.h"

#include "state/Constants.h"
#include "widgets/CellButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QProgressBar>

namespace drovel {

ImageCollectionCell::ImageCollectionCell(QWidget *parent)
    : QWidget(parent), transLayer(new QWidget(this)), activityIndicator(new kit::ActivityIndicatorView(transLayer, Qt::white)),
      removeButton(new CellButton(this)), progressViewForImage(new QProgressBar(this)), countLabel(new QLabel(this)),
      imageView(new kit::ImageView(this)), bottomNameLabel(new QLabel(this))
{
    kit::View::setCornerRadius(this, 4);
    kit::View::setCornerRadius(imageView, 4);
    kit::View::setBorder(imageView, 1, QColor::fromRgbF(0.8, 0.8, 0.8));
    // Half of the button's 24 pixel side, which makes it round.
    kit::View::setCornerRadius(removeButton, 12);
    removeButton->setNormalImage(QStringLiteral("remove"));
    bottomNameLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(12)));
    bottomNameLabel->setAlignment(Qt::AlignCenter);
    bottomNameLabel->hide();
    kit::View::setBackgroundColor(transLayer, QColor(0, 0, 0, 110));
    transLayer->hide();
    activityIndicator->stopAnimating();
    progressViewForImage->hide();
    countLabel->hide();
    // The picture is created after the overlay and would cover it; at the bottom of the stack it
    // leaves the overlay visible.
    imageView->lower();
    resize(72, 72);
}

void ImageCollectionCell::setBottomConstraintOfTransView(double distance)
{
    m_overlayBottom = distance;
    layoutContent();
}

void ImageCollectionCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void ImageCollectionCell::layoutContent()
{
    const int w = width();
    const int h = height();
    const int name = bottomNameLabel->isHidden() ? 0 : 20;
    imageView->setGeometry(0, 0, w, h - name);
    bottomNameLabel->setGeometry(0, h - 20, w, 20);
    // With a height of 100 and a distance of 20 the overlay is 80 high; a cell lower than the
    // distance gets 0, not a negative height.
    transLayer->setGeometry(0, 0, w, std::max(0, h - int(m_overlayBottom)));
    activityIndicator->move((transLayer->width() - activityIndicator->width()) / 2, (transLayer->height() - activityIndicator->height()) / 2);
    removeButton->setGeometry(w - 24, 0, 24, 24);
    removeButton->raise();
    progressViewForImage->setGeometry(4, h - name - 6, w - 8, 4);
    countLabel->setGeometry(0, 0, w, h - name);
}

void ImageCollectionCell::showBusy(bool busy)
{
    transLayer->setVisible(busy);
    if (busy)
        activityIndicator->startAnimating();
    else
        activityIndicator->stopAnimating();
}

} // namespace drovel
