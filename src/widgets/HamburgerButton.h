#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QPointF>

namespace drovel {

// The navigation bar's menu button: three strokes that turn into a left-pointing arrow and back in
// one 0.4 s animation. The bar wires its tap; the button handles no touches of its own.
class HamburgerButton : public QAbstractButton {
    Q_OBJECT
public:
    // One stroke, drawn as the path (originX, 0)-(originX + width, 0) around its centre.
    struct Stroke {
        double rotation = 0; // radians, accumulated as the platform's transforms are
        QPointF position;
        double strokeStart = 0;
        double strokeEnd = 1;
    };

    explicit HamburgerButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool showsMenu() const { return m_showsMenu; }
    // Assigning the value the button already has changes nothing.
    void setShowsMenu(bool showsMenu);

    const Stroke &top() const { return m_top; }
    const Stroke &middle() const { return m_middle; }
    const Stroke &bottom() const { return m_bottom; }
    QSize sizeHint() const override { return QSize(int(width), int(height)); }

    static constexpr double originX = 25;
    static constexpr double width = 18;
    static constexpr double height = 16;
    static constexpr double topYPosition = 16;
    static constexpr double middleYPosition = 21;
    static constexpr double bottomYPosition = 26;
    static constexpr double animationDuration = 0.4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUpLayers();
    void animateMenuState();

    QColor m_color = Qt::white;
    Stroke m_top, m_middle, m_bottom;
    bool m_showsMenu = true;
};

} // namespace drovel
