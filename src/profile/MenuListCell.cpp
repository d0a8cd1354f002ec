/*
 * Builds a menu row's child views, styles them and places them by hand. The constructor creates
 * the children before awakeFromNib styles them, and each resize runs layoutViews, which works from
 * the public spacing fields. Code that changes a spacing, the count text or the switch's hidden
 * state without a resize has to call layoutViews itself. The bottom line reads the cell's
 * gradientLayer whenever it paints.
 */
#include "profile/MenuListCell.h"

#include "state/Constants.h"
#include "widgets/DutySwitch.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace drovel {
namespace {
constexpr int badgeHeight = 22;

// The cell's bottom line: its gradient when the cell has one, else nothing (the line is a hairline
// over black).
class GradientLine : public QWidget {
public:
    GradientLine(QWidget *parent, const MenuListCell &cell) : QWidget(parent), m_cell(cell) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_cell.gradientLayer)
            return;
        QLinearGradient gradient = *m_cell.gradientLayer;
        // The gradient is a copy, so stretching it to the line's own width leaves the stored one
        // as addGradient built it: in a 300-wide row white falls at about 150.
        gradient.setFinalStop(width(), 0);
        QPainter painter(this);
        painter.setOpacity(windowOpacity());
        painter.fillRect(rect(), gradient);
    }

private:
    const MenuListCell &m_cell;
};

double menuFontSize()
{
    return constants::scaledToScreenWidth(16);
}
} // namespace

MenuListCell::MenuListCell(QWidget *parent) : QWidget(parent)
{
    contentView = new QWidget(this);
    titleLabel = new QLabel(contentView);
    countOuterView = new QWidget(contentView);
    countLabel = new QLabel(countOuterView);
    switchButton = new DutySwitch(contentView);
    bottomLine = new GradientLine(contentView, *this);
    awakeFromNib();
}

void MenuListCell::awakeFromNib()
{
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), menuFontSize()));
    kit::View::setTextColor(titleLabel, Qt::white);
    countLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Bold"), menuFontSize()));
    kit::View::setTextColor(countLabel, QColor(255, 255, 255, 128));
    countLabel->setText(QStringLiteral("0"));
    countLabel->setAlignment(Qt::AlignCenter);
    kit::View::setAlpha(bottomLine, 0.5);
    switchButton->setFixedSize(DutySwitch::scaledWidth, DutySwitch::scaledHeight);
}

void MenuListCell::addGradient()
{
    QLinearGradient gradient(QPointF(0, 0.5), QPointF(constants::screenWidth(), 0.5));
    gradient.setColorAt(0, Qt::black);
    gradient.setColorAt(0.5, Qt::white);
    gradient.setColorAt(1, Qt::black);
    gradientLayer = gradient;
    bottomLine->update();
}

void MenuListCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

void MenuListCell::layoutViews()
{
    contentView->setGeometry(rect());
    const int w = width();
    const int h = height();
    switchButton->move(int(w - switchButtonTrailing - switchButton->width()), (h - switchButton->height()) / 2);
    const int badgeWidth = int(countOuterViewWidth);
    countOuterView->setGeometry(int(w - countLabelTrailing - badgeWidth), (h - badgeHeight) / 2, badgeWidth, badgeHeight);
    countLabel->setGeometry(countOuterView->rect());
    // The count's text shrinks to fit its badge.
    double size = menuFontSize();
    QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Bold"), size);
    // Each layout starts again from the full size, so a shorter count grows back. The size drops
    // by 1 until the text fits the badge width less 2 (22 for the default 24) or the size is no
    // longer above 6.
    while (size > 6 && QFontMetricsF(font).horizontalAdvance(countLabel->text()) > badgeWidth - 2)
        font = kit::Fonts::font(QStringLiteral("Montserrat-Bold"), --size);
    countLabel->setFont(font);
    // isHidden asks for the switch's own state, not whether the row is on screen. In a 320-wide
    // row with the switch hidden, the badge starts at 320 - 30 - 24 = 266 and the title gets 266 -
    // 30 - 8 = 228.
    const int titleRight = switchButton->isHidden() ? countOuterView->x() : switchButton->x();
    titleLabel->setGeometry(int(titleLabelLeading), 0, std::max(0, titleRight - int(titleLabelLeading) - 8), h);
    bottomLine->setGeometry(0, h - 1, w, 1);
}

void MenuListCell::setHighlighted(bool highlighted)
{
    kit::View::setBackgroundColor(contentView, highlighted ? QColor(255, 255, 255, 26) : QColor(Qt::transparent));
}

void MenuListCell::mousePressEvent(QMouseEvent *event)
{
    if (highlights)
        setHighlighted(true);
    // The table takes the tap itself.
    event->ignore();
}

void MenuListCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (highlights)
        setHighlighted(false);
    // Ignored like the press, so that the release also travels on to the parent.
    event->ignore();
}

} // namespace drovel
