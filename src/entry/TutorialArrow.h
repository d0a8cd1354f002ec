#pragma once
#include "kit/ui/DisplayLink.h"

#include <QImage>
#include <QWidget>
#include <optional>

namespace drovel {

// An arrow of the tutorial that can bounce: 10 points up and back in a second each way, eased,
// without end, on the kit clock.
class TutorialArrow : public QWidget {
    Q_OBJECT
public:
    explicit TutorialArrow(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void setTint(const QColor &tint);
    void setMirrored(bool mirrored);
    bool isMirrored() const { return m_mirrored; }
    void startBouncing();
    void stopBouncing();
    bool isBouncing() const { return m_bounceStart.has_value(); }
    // The bounce's vertical offset now, 0 to -10 points.
    double bounceOffset() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    std::optional<QColor> m_tint;
    bool m_mirrored = false;
    std::optional<double> m_bounceStart;
    kit::DisplayLink m_link;
};

} // namespace drovel
