#pragma once
#include "widgets/CustomSliderDelegate.h"
#include "net/NoInternetConnectionView.h"

#include "kit/ui/Gestures.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;

namespace kit {
class ShimmeringView;
}

namespace drovel {

// The swipe control of a task's status: dragging the thumb right far enough starts the positive
// action, left far enough (or a tap on the negative title) the negative one; the bar fills with the
// action's colour as the thumb moves. It changes nothing itself: it tells its delegate.
class CustomSlider : public QWidget, public NoInternetConnectionDelegate {
    Q_OBJECT
public:
    explicit CustomSlider(QWidget *parent = nullptr);

    QWidget *backgroundView = nullptr;
    QLabel *slidingImage = nullptr;
    QLabel *startLabel = nullptr;
    QLabel *cancelLabel = nullptr;
    QLabel *centerLabel = nullptr;
    QLabel *directionArrow = nullptr;
    kit::ShimmeringView *shimmerView = nullptr;
    double thumbImageCenterConstraint = 0;
    double leftLabelLeading = 20;
    double rightLabelTrailing = 20;
    QWidget *alertForInCompletedFirstTask = nullptr;
    QLabel *alertLabel = nullptr;
    double positiveRed = 0, positiveGreen = 0, positiveBlue = 0;
    double negativeRed = 0, negativeGreen = 0, negativeBlue = 0;
    std::optional<QString> loadingText;
    std::optional<QString> statusText;
    std::optional<PAN_GESTURE_DIRECTION> direction;
    CustomSliderDelegate *delegate = nullptr;
    bool hideLeftButton = false;
    double maxSlidingLimit = 0;
    double alphaFactorValue = 1;
    double defaultLeadingAndTrailing = 20;
    QPointer<NoInternetConnectionView> internetToast;

    static constexpr double height = 70;
    static constexpr double thumbWidth = 60;
    static constexpr double labelWidth = 100;
    // How far short of the opposite title a released thumb may stop and still count.
    static constexpr double releaseMargin = 30;

    void setUpThumb();
    void setLabelMargins();
    void setUpShimmer();
    void showIncompleteTaskAlert();
    void setTitles(const QString &cancelTitle, const QString &startTitle, const std::optional<QString> &status,
                   const std::optional<QString> &loading);
    void restoreIdleState();
    void showLoadingState();
    void resetSlider();

    // The pan on the thumb: its state and horizontal translation.
    void valueChangedWithPan(kit::GestureRecognizer::State state, double x);
    void negativeTapActionWithTap();

    // The thumb's translation and the bar's fill colour, as drawn now.
    double thumbTranslation() const { return m_translation; }
    QColor fillColor() const;
    // The thumb's frame with its translation.
    QRectF thumbFrame() const;

    void removeInternetToast() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();
    void setFill(double red, double green, double blue, double alpha);
    void setThumbTranslation(double x);
    void showNoInternetToast();
    double track() const { return width() - thumbWidth; }

    double m_translation = 0;
    double m_thumbScale = 1;
    QColor m_fill = Qt::white;
};

} // namespace drovel
