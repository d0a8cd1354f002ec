#pragma once
#include <QAbstractButton>
#include <array>

namespace drovel {

// A green disc with a white check mark, drawn in code: the task is done.
class CheckButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckButton(QWidget *parent = nullptr) : QAbstractButton(parent) {}

    // The check mark's three points for a button of that size; its strokes keep fixed drops of 15 and
    // 13 points, whatever the size.
    static std::array<QPointF, 3> checkMarkPoints(QSizeF size);
    static constexpr double checkMarkLineWidth = 7;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace drovel
