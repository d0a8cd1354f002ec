/*
 * Lays out the rows for task earnings, hourly earnings and breakdown lines, and draws the time
 * line of the task rows. A task row keeps its texts in a layout, while the dot and its connectors
 * are placed by hand from where the layout put the task's text. The constructor therefore listens
 * to that text's moves and resizes, and these, the row's own resizes and a new leading space all
 * lead to placeTimeline. configureTimeline decides which connectors and date a row shows, and must
 * run again whenever a row is reused for another position.
 */
#include "earnings/EarningCell.h"

#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace drovel {
namespace {

QLabel *plainLabel(QWidget *parent, const QString &face, double size, const QColor &color)
{
    auto *label = new QLabel(parent);
    // Texts set on these labels appear literally, so characters such as < in a reply's text are
    // not taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::Fonts::font(face, constants::scaledToScreenWidth(size)));
    kit::View::setTextColor(label, color);
    return label;
}

const QColor hairline(0, 0, 0, 77);
constexpr int dotSize = 9;

} // namespace

EarningCell::EarningCell(QWidget *parent) : QWidget(parent)
{
    topLine = new QWidget(this);
    bottomLine = new QWidget(this);
    dot = new QWidget(this);
    firstLine = plainLabel(this, QStringLiteral("Montserrat-Regular"), 10, QColor(0, 0, 0, 77));
    secondLine = new QLabel(this);
    secondLine->setWordWrap(true);
    amountLabel = plainLabel(this, QStringLiteral("Montserrat-SemiBold"), 14, Qt::black);
    amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightArrow = new kit::ImageView(this);
    rightArrow->setImage(Singleton::shared().imageFromBundle(QStringLiteral("right_arrow")));
    rightArrow->setFixedSize(12, 12);
    // The dot follows the task's text wherever the layout moves it.
    secondLine->installEventFilter(this);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(firstLine);
    texts->addWidget(secondLine);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(int(leadingConstraint), 12, 12, 12);
    row->addLayout(texts, 1);
    row->addWidget(amountLabel);
    row->addWidget(rightArrow);
}

void EarningCell::setLeadingConstraint(double leading)
{
    // The field is set first because placeTimeline centres the time line in it; the layout margin
    // only moves the texts.
    leadingConstraint = leading;
    if (auto *row = qobject_cast<QHBoxLayout *>(layout()))
        row->setContentsMargins(int(leading), 12, 12, 12);
    placeTimeline();
}

void EarningCell::setSeparatorInset(double inset)
{
    separatorInset = inset;
    update();
}

void EarningCell::configureTimeline(const kit::IndexPath &path, int rowsInSection)
{
    kit::View::setBackgroundColor(dot, colors::themeColor());
    kit::View::setCornerRadius(dot, 4.5);
    kit::View::setBackgroundColor(topLine, hairline);
    kit::View::setBackgroundColor(bottomLine, hairline);
    // Each branch sets all three visibilities, because a reused row still carries those of its
    // previous position. In a day of three tasks, row 0 shows the date and the lower connector,
    // row 1 both connectors, and row 2 the upper one alone. Hiding the date also lets the layout
    // move the task's text, which brings the dot along through the event filter.
    if (rowsInSection < 2) {
        topLine->setHidden(true);
        bottomLine->setHidden(true);
        firstLine->setHidden(false);
    } else if (path.row == 0) {
        topLine->setHidden(true);
        bottomLine->setHidden(false);
        firstLine->setHidden(false);
    } else {
        topLine->setHidden(false);
        bottomLine->setHidden(path.row == rowsInSection - 1);
        firstLine->setHidden(true);
    }
}

bool EarningCell::eventFilter(QObject *watched, QEvent *event)
{
    // The kind first: a label being destroyed must not be looked at as a label.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == secondLine)
        placeTimeline();
    return QWidget::eventFilter(watched, event);
}

void EarningCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The lower connector ends at the row's height, which can change without the task's text
    // moving.
    placeTimeline();
}

// The dot stands level with the task's first text line; the connectors run to the row's edges.
void EarningCell::placeTimeline()
{
    // With a leading space of 40 the dot starts at 20 - 4 = 16 and the connectors run at 16 + 4 =
    // 20, the middle of the space.
    const int x = int(leadingConstraint / 2) - dotSize / 2;
    const int dotTop = secondLine ? secondLine->y() + 6 : height() / 2;
    dot->setGeometry(x, dotTop, dotSize, dotSize);
    const int lineX = x + dotSize / 2;
    topLine->setGeometry(lineX, 0, 1, dotTop);
    // The length is held at 0 when the text sits so low that the dot reaches past the row's end.
    bottomLine->setGeometry(lineX, dotTop + dotSize, 1, std::max(0, height() - dotTop - dotSize));
}

void EarningCell::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // An inset as wide as the row leaves nothing to fill; EarningController passes the screen's
    // width for rows that are not the last of their day.
    if (separatorInset >= width())
        return;
    QPainter painter(this);
    painter.fillRect(QRectF(separatorInset, height() - 0.5, width() - separatorInset, 0.5), QColor(0, 0, 0, 26));
}

HourlyEarningCell::HourlyEarningCell(QWidget *parent) : QWidget(parent)
{
    lblDate = plainLabel(this, QStringLiteral("Montserrat-Regular"), 10, QColor(0, 0, 0, 77));
    lblTime = plainLabel(this, QStringLiteral("Montserrat-SemiBold"), 14, Qt::black);
    lblAmount = plainLabel(this, QStringLiteral("Montserrat-SemiBold"), 14, Qt::black);
    lblAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(lblDate);
    texts->addWidget(lblTime);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->addLayout(texts, 1);
    row->addWidget(lblAmount);
}

EarningDetailCell::EarningDetailCell(QWidget *parent) : QWidget(parent)
{
    detailLabel = new QLabel(this);
    detailLabel->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 10, 15, 10);
    row->addWidget(detailLabel);
}

} // namespace drovel
