#pragma once
#include <QColor>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace kit {
class Layer;
}

namespace drovel {

// One day of the weekly graph: a rounded bar with a soft shadow growing from the baseline, its value
// above it, the day's title below and five faint grid lines across. Painted from its layers' values,
// the animated ones as presented at the moment.
class BarGraphCell : public QWidget {
    Q_OBJECT
public:
    explicit BarGraphCell(QWidget *parent = nullptr);
    ~BarGraphCell() override;

    // Two lines (day, date); takes no touches.
    QPointer<QLabel> daysButton;
    QPointer<QLabel> valueLabel;
    // The value label's distance from the cell's bottom.
    double valueLabelBottomOutlet = 0;
    std::optional<double> widthOfCell;
    std::optional<double> heightOfBar = 50;
    int noOfLines = 5;

    // The layers: model values as set, presented values while they animate. Each is "on the cell"
    // while its "attached" value is true; a shape's mask rectangle is its "bounds".
    std::unique_ptr<kit::Layer> outlineShape;
    std::unique_ptr<kit::Layer> shadowShape;
    std::unique_ptr<kit::Layer> filledShape;
    std::unique_ptr<kit::Layer> shadowLayer;
    std::unique_ptr<kit::Layer> line;
    QPainterPath linePath;
    QPainterPath drawPath;
    QPainterPath shadowPath;

    virtual void resetBar();
    virtual void showValue(float value, double bottomOffset);
    virtual void drawGridLines(int index, double graphHeight);
    virtual void setDayTitle(const QString &day, const QString &date, const QColor &color);
    virtual void drawBar(const QColor &fillColor, const QColor &shadowColor, int selectedIndex, double ratio,
                         double maxHeight, double bottomOffset);
    virtual void animateBar();

    // Draws the cell as it shows now into a painter already at the cell's origin.
    void paintContent(QPainter &painter) const;
    // The bar's mask as presented now: none once the bar shows whole.
    std::optional<QRectF> presentedMask(const kit::Layer &mask) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeValueLabel();
};

// One mark of the graph's price scale, or the week's months at its foot.
class rupeesScaleCollectionCell : public QWidget {
    Q_OBJECT
public:
    explicit rupeesScaleCollectionCell(QWidget *parent = nullptr);
    QPointer<QLabel> rupeeLabel;
};

} // namespace drovel
