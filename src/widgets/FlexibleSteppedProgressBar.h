#pragma once
#include <QColor>
#include <QFont>
#include <QMap>
#include <QPainterPath>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Timer;
}

namespace drovel {

class FlexibleSteppedProgressBar;

enum class FlexibleSteppedProgressBarTextLocation { top = 0, bottom = 1, center = 2 };
std::optional<FlexibleSteppedProgressBarTextLocation> textLocationFromRaw(int raw);

// What an owner supplies to the bar. Every operation is optional; the bar never calls the last two.
class FlexibleSteppedProgressBarDelegate {
public:
    virtual ~FlexibleSteppedProgressBarDelegate() = default;
    virtual void willSelectItemAtIndex(FlexibleSteppedProgressBar &, int) {}
    // The text above (top) or below (bottom) a point; absent: the point's index.
    virtual std::optional<QString> textAtIndex(FlexibleSteppedProgressBar &, int, FlexibleSteppedProgressBarTextLocation)
    {
        return std::nullopt;
    }
    virtual void didSelectItemAtIndex(FlexibleSteppedProgressBar &, int) {}
    virtual bool canSelectItemAtIndex(FlexibleSteppedProgressBar &, int) { return true; }
};

// A row of round points joined by a bar, filled from the first point up to the completed one, with
// the current point ringed and small texts above, below and inside the points. The drawing pass
// lays out shape and text layers that the view paints; setters of drawing values only ask for a pass.
class FlexibleSteppedProgressBar : public QWidget {
    Q_OBJECT
public:
    enum class Layer {
        clearCenters, background, progress, clearSelection, selectionCenter, selection, roadToSelection,
        lastState, lastStateCenter
    };
    struct ShapeLayer {
        QPainterPath path;
        QColor fill = Qt::black;
        std::optional<QColor> stroke;
        double lineWidth = 1;
    };
    struct TextLayer {
        QString text;
        QFont font;
        QColor color = Qt::white;
        QRectF frame;
    };
    struct MaskAnimation {
        double duration = 0;
        double beganAt = 0; // kit clock seconds
        std::optional<QPointF> from; // the presented centre when it began; none: the empty mask
        QPointF to;
    };

    explicit FlexibleSteppedProgressBar(QWidget *parent = nullptr);
    ~FlexibleSteppedProgressBar() override;

    // Drawing values: a change asks for a drawing pass.
    int numberOfPoints() const { return m_numberOfPoints; }
    void setNumberOfPoints(int n);
    int currentIndex() const { return m_currentIndex; }
    // Tells the delegate first, also when the value does not change.
    void setCurrentIndex(int index);
    QColor selectOuterColor() const { return m_selectOuterColor; }
    void setSelectOuterColor(const QColor &c);
    int completedTillIndex() const { return m_completedTillIndex; }
    void setCompletedTillIndex(int index);
    bool useLastState() const { return m_useLastState; }
    // Turning it on puts the last-state ring and dot on top, each time.
    void setUseLastState(bool on);
    double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double v);
    double selectedOuterCircleLineWidth() const { return m_selectedOuterCircleLineWidth; }
    void setSelectedOuterCircleLineWidth(double v);
    double lastStateOuterCircleLineWidth() const { return m_lastStateOuterCircleLineWidth; }
    void setLastStateOuterCircleLineWidth(double v);
    double textDistance() const { return m_textDistance; }
    void setTextDistance(double v);
    double radius() const { return m_radius; }
    void setRadius(double v);
    double progressRadius() const { return m_progressRadius; }
    void setProgressRadius(double v);
    double progressLineHeight() const { return m_progressLineHeight; }
    void setProgressLineHeight(double v);
    bool displayStepText() const { return m_displayStepText; }
    void setDisplayStepText(bool on);
    const std::optional<QFont> &stepTextFont() const { return m_stepTextFont; }
    void setStepTextFont(std::optional<QFont> font);
    const std::optional<QColor> &stepTextColor() const { return m_stepTextColor; }
    void setStepTextColor(std::optional<QColor> c);
    const std::optional<QFont> &centerLayerTextFont() const { return m_centerLayerTextFont; }
    void setCenterLayerTextFont(std::optional<QFont> font);
    QColor backgroundShapeColor() const { return m_backgroundShapeColor; }
    void setBackgroundShapeColor(const QColor &c);
    QColor selectedBackgoundColor() const { return m_selectedBackgoundColor; }
    void setSelectedBackgoundColor(const QColor &c);

    // Stored values: used at the next pass.
    int selectedIndexAPI = 0;
    QColor currentSelectedCenterColor;
    std::optional<QColor> currentSelectedTextColor;
    QColor viewBackgroundColor = Qt::white;
    std::optional<QColor> selectedOuterCircleStrokeColor;
    std::optional<QColor> lastStateOuterCircleStrokeColor;
    std::optional<QColor> lastStateCenterColor;
    std::optional<QColor> centerLayerTextColor;
    QColor centerLayerDarkBackgroundTextColor = Qt::white;
    double stepAnimationDuration = 0.4;
    FlexibleSteppedProgressBarDelegate *delegate = nullptr;
    bool isTask = false;

    // Effective sizes from the current bounds.
    double effectiveRadius() const;
    double effectiveProgressRadius() const;
    double effectiveLineHeight() const;
    double effectiveProgressLineHeight() const;

    // Runs the drawing pass now when one was asked for.
    void displayIfNeeded();
    bool needsDisplay() const { return m_needsDisplay; }

    const std::vector<QPointF> &centerPoints() const { return m_centerPoints; }
    const ShapeLayer &layer(Layer which) const { return m_layers[int(which)]; }
    std::optional<TextLayer> topTextLayer(int index) const { return find(m_topTexts, index); }
    std::optional<TextLayer> bottomTextLayer(int index) const { return find(m_bottomTexts, index); }
    std::optional<TextLayer> centerTextLayer(int index) const { return find(m_centerTexts, index); }
    int previousIndex() const { return m_previousIndex; }
    // The mask's model path and the one shown now, part way through its animation.
    const QPainterPath &maskPath() const { return m_maskPath; }
    QPainterPath presentedMaskPath() const;
    const std::optional<MaskAnimation> &maskAnimation() const { return m_maskAnimation; }

    // The outline of circles of radius r around the centres joined by bars of height h.
    static QPainterPath shapePath(const std::vector<QPointF> &centres, double r, double h);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Kind { shape, top, bottom, center };
    struct Entry {
        Kind kind;
        int index;
        bool operator==(const Entry &) const = default;
    };

    static std::optional<TextLayer> find(const QMap<int, TextLayer> &layers, int index);
    void setNeedsDisplay();
    void drawingPass();
    void layOutShapes();
    void layOutTexts();
    void updateMask();
    void bringToTop(Entry entry);
    QPainterPath maskPathFor(QPointF centre) const;
    std::optional<QPointF> presentedMaskCentre() const;

    int m_numberOfPoints = 3;
    int m_currentIndex = 0;
    QColor m_selectOuterColor;
    int m_completedTillIndex = -1;
    bool m_useLastState = false;
    double m_lineHeight = 0;
    double m_selectedOuterCircleLineWidth = 0;
    double m_lastStateOuterCircleLineWidth = 5;
    double m_textDistance = 15;
    double m_radius = 0;
    double m_progressRadius = 0;
    double m_progressLineHeight = 0;
    bool m_displayStepText = true;
    std::optional<QFont> m_stepTextFont;
    std::optional<QColor> m_stepTextColor;
    std::optional<QFont> m_centerLayerTextFont;
    QColor m_backgroundShapeColor = Qt::black;
    QColor m_selectedBackgoundColor;

    bool m_needsDisplay = true;
    bool m_drawing = false;
    std::vector<QPointF> m_centerPoints;
    ShapeLayer m_layers[9];
    QMap<int, TextLayer> m_topTexts, m_bottomTexts, m_centerTexts;
    std::vector<Entry> m_order; // bottom to top
    int m_previousIndex = 0;
    QPainterPath m_maskPath;
    std::optional<QPointF> m_maskCentre;
    std::optional<MaskAnimation> m_maskAnimation;
    std::shared_ptr<kit::Timer> m_frames;
};

} // namespace drovel
