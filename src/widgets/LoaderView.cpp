/*
 * Shows a spinner above a line of grey text on white. The spinner's centre is worked out once from
 * the screen at construction, and each resize places the text relative to that stored centre, so
 * the text follows the view's width but not its height.
 */
#include "widgets/LoaderView.h"

#include "state/Constants.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

namespace drovel {

LoaderView::LoaderView(QWidget *parent) : QWidget(parent)
{
    loaderText = new QLabel(this);
    loaderText->setAlignment(Qt::AlignCenter);
    loaderText->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 14));
    QPalette pal = loaderText->palette();
    pal.setColor(QPalette::WindowText, QColor(85, 85, 85));
    loaderText->setPalette(pal);
    kit::View::setBackgroundColor(this, Qt::white);
    awakeFromNib();
}

void LoaderView::awakeFromNib()
{
    activityIndicator = new kit::ActivityIndicatorView(nullptr, QColor(85, 85, 85), 40);
    activityIndicator->setGeometry(0, 0, 60, 60);
    // The spinner paints within its own bounds: clipped as the nib asks.
    const QRectF screen = constants::screenBounds();
    const double ws = screen.width(), hs = screen.height();
    // On a pad the centre moves left by a fixed share of the width: 768 gives 384 - 80 = 304.
    const double x = kit::Device::isPad() ? ws * 0.5 - ws * 0.10416666666666667 : ws * 0.5;
    m_spinnerCenter = QPointF(x, hs * 0.5 - 100);
    activityIndicator->setParent(this);
    // Half of the 60-point side turns the centre into a top-left corner.
    activityIndicator->move((m_spinnerCenter - QPointF(30, 30)).toPoint());
}

void LoaderView::resizeEvent(QResizeEvent *)
{
    // Below the spinner, across the view.
    loaderText->setGeometry(0, int(m_spinnerCenter.y()) + 40, width(), 24);
}

} // namespace drovel
