/*
 * Shows one task row: a dot with connecting lines on a rail at the left, up to four texts beside
 * it and an arrow at the right. The caller fills in the labels and then calls
 * configureRouteDecoration, which picks the dot and line look from the row's place in its group
 * and ends in layOut. That method computes the geometry by hand from the cell's size and from
 * which labels have text. A label changed on its own therefore moves nothing until the next resize
 * or configuration.
 */
#include "widgets/JobListCell.h"

#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Localization.h"
#include "widgets/ScreenChrome.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QPainter>

namespace drovel {
namespace {
constexpr int railX = 18;
constexpr int dotSize = 9;
constexpr int textX = 40;
constexpr int arrowWidth = 24;
constexpr int baseHeight = 78;
constexpr int noteHeight = 22;
} // namespace

const QList<QColor> &JobListCell::polylineColorArray()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<QColor> colors{
        QColor(19, 148, 255), QColor(42, 150, 112), QColor(69, 19, 226), QColor(255, 0, 0),
        QColor(240, 11, 239), QColor(17, 113, 141), QColor(9, 197, 18), QColor(12, 184, 171),
        QColor(241, 129, 66), QColor(46, 16, 215)};
    return colors;
}

JobListCell::JobListCell(QWidget *parent) : QWidget(parent)
{
    topPatternLine = new QWidget(this);
    routeLabel = new QLabel(this);
    rightArrow = new kit::ImageView(this);
    dot = new QWidget(this);
    patternLine = new QWidget(this);
    firstLine = new QLabel(this);
    viewMoreTask = new QLabel(this);
    secondLine = new QLabel(this);
    blurView = new QWidget(this);
    for (QLabel *label : {firstLine.data(), secondLine.data()}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    rightArrow->setImage(bundleImage(QStringLiteral("right_arrow_dark")));
    rightArrow->setContentMode(kit::ImageView::ContentMode::center);
    setAutoFillBackground(false);
    // All children must exist by now, because a resize event leads to layOut, which uses every one
    // of them.
    resize(int(constants::screenWidth()), baseHeight);
    awakeFromNib();
}

void JobListCell::awakeFromNib()
{
    fillWithDottedPattern(patternLine);
    topPatternLine->hide();
    kit::View::setBackgroundColor(blurView, QColor(255, 255, 255, 128));
    blurView->hide();
    // layOut trims this text, so a lone space counts as no note.
    viewMoreTask->setText(QStringLiteral(" "));
    routeLabel->clear();
    routeLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), 17));
    styleViewMoreLabel();
}

void JobListCell::styleViewMoreLabel()
{
    kit::View::setTextColor(viewMoreTask, QColor(70, 149, 246));
    viewMoreTask->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 14));
}

void JobListCell::paintDot(const QColor &fill, const QColor &border)
{
    m_dotFill = fill;
    m_dotBorder = border;
    kit::View::setBackgroundColor(dot, fill);
    // Half the side of the 9 pixel square, 4.5, rounds it into a circle.
    kit::View::setCornerRadius(dot, dotSize / 2.0);
    kit::View::setBorder(dot, 1, border);
}

void JobListCell::configureRouteDecoration(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups,
                                           bool colorByStatus)
{
    // A path outside the groups, or a row without a task, leaves the decoration as it was.
    if (path.section < 0 || path.section >= groups.size())
        return;
    const QList<TaskPtr> &group = groups[path.section];
    const qsizetype n = group.size();
    if (path.row < 0 || path.row >= n || !group[path.row])
        return;
    const TasksAssignedToDate &task = *group[path.row];
    const bool first = path.row == 0;
    const bool last = path.row == n - 1;

    if (colorByStatus) {
        const QColor c = Singleton::statusColor(task.jobStatus.value_or(-1));
        // Called only past the first row, so the index stays at 0 or above. An empty entry there
        // counts as status -1, like a missing status.
        const auto previousColor = [&] {
            const TaskPtr &previous = group[path.row - 1];
            return Singleton::statusColor(previous ? previous->jobStatus.value_or(-1) : -1);
        };
        if (first) {
            topPatternLine->hide();
            kit::View::setBackgroundColor(topPatternLine, c);
            paintDot(c, c);
        } else {
            topPatternLine->show();
            // The upper line takes the previous row's colour, continuing the line that row draws
            // below its own dot. In a group of three, the first and last dots are solid and the
            // middle one is white with a coloured border.
            kit::View::setBackgroundColor(topPatternLine, previousColor());
            paintDot(last ? c : QColor(Qt::white), c);
        }
        patternLine->setAutoFillBackground(false);
        kit::View::setBackgroundColor(patternLine, c);
        patternLine->setVisible(first || !last);
        layOut();
        return;
    }

    const QColor black(Qt::black);
    const QColor white(Qt::white);
    bool lineShown = false;
    if (task.isRouted != 1) {
        if (n < 2) {
            paintDot(black, black);
        } else if (last) {
            // Unrouted tasks end their group with a hollow dot and no line below; the rows before
            // it are solid and joined downwards.
            paintDot(white, black);
        } else {
            paintDot(black, black);
            lineShown = true;
        }
    } else if (n < 2) {
        paintDot(black, black);
    } else if (task.dotLineValue == -1) {
        paintDot(white, black);
    } else {
        // The route label's text decides between a solid and a hollow dot, so it must be set
        // before this call.
        const bool startsRoute = !routeLabel->text().isEmpty();
        paintDot(startsRoute ? black : white, black);
        lineShown = !last;
    }
    patternLine->setVisible(lineShown);
    layOut();
}

void JobListCell::setTileColor(const QColor &color)
{
    m_tile = color;
    update();
}

int JobListCell::rowHeight(bool withNote)
{
    // The extra 22 pixels are exactly what layOut takes off for the note, so the two task texts
    // keep their height.
    return baseHeight + (withNote ? noteHeight : 0);
}

void JobListCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void JobListCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_tile);
}

void JobListCell::layOut()
{
    const int w = width();
    const int h = height();
    // Clamped because a cell narrower than 72 pixels would give a negative width. At 375 the texts
    // get 303, ending 4 pixels before the arrow.
    const int textWidth = std::max(0, w - textX - arrowWidth - 8);
    const bool hasRoute = !routeLabel->text().isEmpty();
    const bool hasNote = !viewMoreTask->text().trimmed().isEmpty();
    int y = 8;
    routeLabel->setVisible(hasRoute);
    if (hasRoute) {
        routeLabel->setGeometry(textX, y, textWidth, 20);
        y += 20;
    }
    const int dotY = y + 6;
    // Integer division makes the offset 4, which puts the line at x 22, the middle pixel of the
    // dot.
    topPatternLine->setGeometry(railX + dotSize / 2, 0, 1, dotY);
    dot->setGeometry(railX, dotY, dotSize, dotSize);
    patternLine->setGeometry(railX + dotSize / 2, dotY + dotSize, 2, std::max(0, h - dotY - dotSize));
    // Whatever is left between the route label and the note is split between the two texts. At
    // height 78 without either, y is 8 and bottom is 72, so each gets 32; a route label moves y to
    // 28 and leaves 22 each.
    const int bottom = h - 6 - (hasNote ? noteHeight : 0);
    const int lineHeight = std::max(0, (bottom - y) / 2);
    firstLine->setGeometry(textX, y, textWidth, lineHeight);
    secondLine->setGeometry(textX, y + lineHeight, textWidth, lineHeight);
    viewMoreTask->setVisible(hasNote);
    viewMoreTask->setGeometry(textX, bottom, textWidth, noteHeight);
    rightArrow->setGeometry(w - arrowWidth - 4, 0, arrowWidth, h);
    blurView->setGeometry(rect());
    // Raised last so that, when shown, it covers the other children.
    blurView->raise();
}

} // namespace drovel
