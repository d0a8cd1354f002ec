#pragma once
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace drovel {

enum class STAR_FILLING { full = 0, half = 1, partial = 2 };
std::optional<STAR_FILLING> starFillingFromRaw(int raw);

// Receives every rating.
class RatingDelegate {
public:
    virtual ~RatingDelegate() = default;
    virtual void finalRatingsWithRating(int rating) = 0;
};

// One five-pointed star, drawn by its shape layer.
class Star : public QWidget {
    Q_OBJECT
public:
    struct ShapeLayer {
        QPainterPath path;
        QColor fill;
        QColor stroke;
        double lineWidth = 1;
        double miterLimit = 10;
    };

    Star(QPointF origin, double side, const QColor &color, QWidget *parent = nullptr);

    double lineWidth = 1;
    QColor fillColor = Qt::yellow;
    QColor strokeColor = Qt::yellow;
    std::optional<QPainterPath> path;
    std::optional<double> sizeOfStar;
    ShapeLayer shapeLayer;

    // The frame in points (the widget's geometry is its rounding).
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    void setUpShapeLayer();
    // Ten vertices, outer and inner in turn, from the top, around the rectangle's size.
    QPainterPath starPath(const QRectF &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF m_frame;
};

// A centred row of stars rated by touching or dragging across it: every star whose left edge lies
// at or left of the finger is filled.
class StarView : public QWidget {
    Q_OBJECT
public:
    explicit StarView(QWidget *parent = nullptr);

    QList<QPointer<Star>> starsArray;
    int totalStars = 5;
    int filledStars = 0;
    double starSize = 70;
    std::optional<double> starSpacings;
    std::optional<double> totalWidthOfStarAndSpacing;
    STAR_FILLING starFillingStyle = STAR_FILLING::full;
    double lineWidth = 1;
    QColor fillColor = Qt::yellow;
    QColor strokeColor = Qt::yellow;
    QColor emptyColor = Qt::white;
    RatingDelegate *delegate = nullptr;

    // Lays the row out anew, replacing the stars of an earlier call.
    void configure(std::optional<double> starSize = std::nullopt, std::optional<double> starSpacing = std::nullopt);
    void updateRating(double x);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace drovel
