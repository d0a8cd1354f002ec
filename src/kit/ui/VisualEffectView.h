#pragma once
#include <QWidget>

namespace kit {

// A frosted backdrop in the manner of a blur effect view: a dark or extra-light veil.
class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    enum class Style { extraLight, light, dark };
    explicit VisualEffectView(Style style, QWidget *parent = nullptr);
    Style style() const { return m_style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
};

} // namespace kit
