/*
 * Declares a widget that a caller starts and stops; its colour can change later, while its size is
 * fixed at construction.
 */
#pragma once
#include <QColor>
#include <QWidget>
#include <memory>

namespace kit {

class Timer;

// A spinner: spokes turning while it animates. Hidden when stopped unless told otherwise.
class ActivityIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicatorView(QWidget *parent = nullptr, const QColor &color = Qt::gray, double size = 20);
    ~ActivityIndicatorView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double spinnerSize() const { return m_size; }
    // Takes effect at the next stopAnimating; the call itself neither hides nor shows the widget.
    void setHidesWhenStopped(bool hides);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_size;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    // Not reset by a stop, so a restart goes on from the same spoke.
    int m_step = 0;
    std::shared_ptr<Timer> m_timer;
};

} // namespace kit
