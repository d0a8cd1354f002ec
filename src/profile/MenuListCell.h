#pragma once
#include <QLabel>
#include <QLinearGradient>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace drovel {

class DutySwitch;

// One row of the side menu: its title, a count badge, the duty switch (row 0 only) and a thin
// line under it that fades to black at both ends. Nib and reuse identifier "MenuListCell"; the menu
// configures it for each row.
class MenuListCell : public QWidget {
    Q_OBJECT
public:
    explicit MenuListCell(QWidget *parent = nullptr);

    static inline const QString nibName = QStringLiteral("MenuListCell");

    // Outlets. contentView holds the others and takes the highlight.
    QPointer<QWidget> contentView;
    QPointer<QLabel> titleLabel;
    QPointer<QWidget> bottomLine;
    QPointer<QLabel> countLabel;
    QPointer<DutySwitch> switchButton;
    QPointer<QWidget> countOuterView;
    // Placement, as the nib's constraints give it: title leading, switch and badge trailing spaces,
    // the badge's width.
    double titleLabelLeading = 30;
    double switchButtonTrailing = 26;
    double countLabelTrailing = 30;
    double countOuterViewWidth = 24;
    // The line's gradient once addGradient has run.
    std::optional<QLinearGradient> gradientLayer;
    // Whether a press shows the highlight (every row but the duty switch's).
    bool highlights = true;

    // The one-point line, white in the middle and black at both ends, as wide as the screen.
    void addGradient();
    // The placement above applied to the views.
    void layoutViews();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void awakeFromNib();
    void setHighlighted(bool highlighted);
};

} // namespace drovel
