/*
 * Builds and lays out a section header whose controls are child widgets that the owner shows,
 * hides and fills. The constructor creates the children and then styles them, leaving the clear
 * button and the spinner hidden. Sizes derive from the screen width, and each resize places the
 * controls from the right edge inwards, with the title taking what remains on the left.
 */
#include "lists/FilterSectionHeader.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>
#include <QTransform>

namespace drovel {
namespace {
constexpr double designHeight = 70;
constexpr double clearButtonHeight = 30;

// Starts from the upright arrow on each call, so repeated turns never add up: true gives half a
// turn, false the original image.
QImage marker(bool turned)
{
    const QImage arrow = Singleton::shared().imageFromBundle(QStringLiteral("expandChevron"));
    return turned ? arrow.transformed(QTransform().rotate(180)) : arrow;
}
} // namespace

FilterSectionHeader::FilterSectionHeader(QWidget *parent) : QWidget(parent)
{
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    kit::View::setBackgroundColor(this, Qt::white);
    filterHeaderLabel = new QLabel(this);
    filterHeaderIcon = new kit::ImageView(this);
    filterHeaderIcon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    clearButton = new QPushButton(this);
    seperatorView = new QWidget(this);
    activityIndicator = new kit::ActivityIndicatorView(this, Qt::gray, 18);
    // Has to come last, as it dereferences the children created above.
    awakeFromNib();
}

void FilterSectionHeader::awakeFromNib()
{
    filterHeaderLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(18)));
    filterHeaderLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    filterHeaderIcon->setImage(marker(false));
    filterHeaderIcon->setTemplateTint(Qt::black);

    activityIndicator->stopAnimating();
    activityIndicator->hide();
    clearButton->hide();
    // Half the button's height, which rounds its ends into semicircles; a changed
    // clearButtonHeight carries over to both.
    const double radius = constants::scaledToScreenWidth(clearButtonHeight / 2);
    clearButton->setText(clearText());
    clearButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(18)));
    clearButton->setStyleSheet(QStringLiteral("QPushButton { background: rgb(247,247,247); color: rgb(236,3,3); "
                                              "border: none; border-radius: %1px; padding: 0 12px; }")
                                   .arg(int(radius)));
    kit::View::setBackgroundColor(seperatorView, QColor(0, 0, 0, int(255 * 0.05)));
}

void FilterSectionHeader::setMarkerTurned(bool turned)
{
    m_turned = turned;
    filterHeaderIcon->setImage(marker(turned));
}

QSize FilterSectionHeader::sizeHint() const
{
    return {int(constants::screenWidth()), int(constants::scaledToScreenWidth(designHeight))};
}

void FilterSectionHeader::resizeEvent(QResizeEvent *)
{
    // At a scale of 1, a width of 375 and a height of 70, the icon lands at x 341 (375 - 20 - 14)
    // and the clear button at x 251 (341 - 10 - 80).
    const int h = height();
    const int margin = int(constants::scaledToScreenWidth(20));
    const int icon = int(constants::scaledToScreenWidth(14));
    filterHeaderIcon->setGeometry(width() - margin - icon, (h - icon) / 2, icon, icon);
    const int clearWidth = int(constants::scaledToScreenWidth(80));
    const int clearHeight = int(constants::scaledToScreenWidth(clearButtonHeight));
    // Reads the icon's new position, so the icon must be placed first. The button's room is
    // reserved even while it is hidden, which keeps the title from shifting when it appears.
    const int clearLeft = filterHeaderIcon->x() - margin / 2 - clearWidth;
    clearButton->setGeometry(clearLeft, (h - clearHeight) / 2, clearWidth, clearHeight);
    const int spinner = int(activityIndicator->spinnerSize());
    activityIndicator->setGeometry(clearLeft - margin / 2 - spinner, (h - spinner) / 2, spinner, spinner);
    // The title ends where the clear button starts, 231 wide in the example above, and so runs
    // beneath the spinner, which was created later and is stacked on top. The lower bound of 0
    // covers a header too narrow for the controls.
    filterHeaderLabel->setGeometry(margin, 0, std::max(0, clearLeft - margin), h);
    seperatorView->setGeometry(0, h - 1, width(), 1);
}

} // namespace drovel
