#pragma once
#include "widgets/AttributedText.h"

#include "kit/ui/IndexPath.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace kit {
class ImageView;
}

namespace drovel {

class TasksAssignedToDate;
using TaskPtr = std::shared_ptr<TasksAssignedToDate>;

// One row of a task list: a rail (dot and line) telling how the task sits in its route or run of
// related tasks, the route label, the task's two text lines, the other-dates note, an arrow, and a
// white veil over a delivery that must wait. Loaded from the nib "JobListCell".
class JobListCell : public QWidget {
    Q_OBJECT
public:
    explicit JobListCell(QWidget *parent = nullptr);

    QPointer<QWidget> topPatternLine;
    QPointer<QLabel> routeLabel;
    QPointer<kit::ImageView> rightArrow;
    QPointer<QWidget> dot;
    QPointer<QWidget> patternLine;
    QPointer<QLabel> firstLine;
    QPointer<QLabel> viewMoreTask;
    QPointer<QLabel> secondLine;
    QPointer<QWidget> blurView;
    bool forHistory = false;
    // The ten route colours, as the task list colours its route labels.
    static const QList<QColor> &polylineColorArray();

    virtual void styleViewMoreLabel();
    // Draws the rail for the task at the path of the groups: by route (the list sets routeLabel
    // first, so its text tells whether the row starts a route) or by the tasks' status colours.
    virtual void configureRouteDecoration(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups,
                                          bool colorByStatus);

    void setFirstLine(const AttributedText &text) { text.showIn(firstLine); }
    void setSecondLine(const AttributedText &text) { text.showIn(secondLine); }
    // The row's fill, which a task's tile colour replaces.
    void setTileColor(const QColor &color);
    QColor tileColor() const { return m_tile; }

    // Colours of the last decoration, for views and tests that read the rail back.
    QColor dotFill() const { return m_dotFill; }
    QColor dotBorder() const { return m_dotBorder; }

    // The height a row needs; a row with the other-dates note needs more.
    static int rowHeight(bool withNote);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void awakeFromNib();
    void paintDot(const QColor &fill, const QColor &border);
    void layOut();

    QColor m_tile = Qt::white;
    QColor m_dotFill;
    QColor m_dotBorder;
};

} // namespace drovel
