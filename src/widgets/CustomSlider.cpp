/*
 * Turns a pan on the thumb, or a tap on the negative title, into a positive or negative call on
 * the delegate. During a pan, valueChangedWithPan checks the session, then lets the fill, the
 * titles and the thumb follow the distance; on release it either restores the idle look or shows
 * the loading look and tells the delegate. The stored translation and scale feed thumbFrame, which
 * both the layout and the release test use. hideLeftButton has to be set before setUpThumb, and
 * setUpThumb has to run before panning, because the sliding limit starts at 0 and no drag moves
 * the thumb until then.
 */
#include "widgets/CustomSlider.h"

#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"
#include "widgets/Shimmer.h"

#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Reachability.h"
#include "kit/ui/ShimmeringView.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QLabel>

namespace drovel {

namespace {
QFont sliderFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14));
}
} // namespace

// alertLabel is created with alertForInCompletedFirstTask as its parent, so that member must stay
// declared ahead of it in the class: members are initialised in order of declaration.
CustomSlider::CustomSlider(QWidget *parent)
    : QWidget(parent), backgroundView(new QWidget(this)), slidingImage(new QLabel(this)), startLabel(new QLabel(this)),
      cancelLabel(new QLabel(this)), centerLabel(new QLabel(this)), directionArrow(new QLabel),
      shimmerView(new kit::ShimmeringView(this)), alertForInCompletedFirstTask(new QWidget(this)),
      alertLabel(new QLabel(alertForInCompletedFirstTask))
{
    // height is the class constant 70 here, which hides QWidget's height() function.
    resize(int(constants::screenWidth()), int(height));
    setMinimumHeight(int(height));
    // The arrow is created without a parent and given to the shimmer view as its content;
    // layoutParts therefore sets a frame for the shimmer view alone.
    shimmerView->setContentView(directionArrow);
    directionArrow->setAlignment(Qt::AlignCenter);
    directionArrow->setText(QStringLiteral("»"));
    slidingImage->setAlignment(Qt::AlignCenter);
    slidingImage->raise();

    // What the nib wires: the pan on the thumb, the tap on the negative title.
    new kit::PanGestureRecognizer(slidingImage, [this](kit::GestureRecognizer &g) {
        valueChangedWithPan(g.state(), static_cast<kit::PanGestureRecognizer &>(g).translation().x());
    });
    new kit::TapGestureRecognizer(cancelLabel, [this](kit::GestureRecognizer &g) {
        if (g.state() == kit::GestureRecognizer::State::ended)
            negativeTapActionWithTap();
    });
    setLabelMargins();
    kit::View::setAlpha(centerLabel, 0);
    for (QLabel *label : {centerLabel, cancelLabel, startLabel})
        label->setFont(sliderFont());
    centerLabel->setStyleSheet(QStringLiteral("color: white;"));
    cancelLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.5);"));
    startLabel->setStyleSheet(QStringLiteral("color: black;"));
    startLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    centerLabel->setAlignment(Qt::AlignCenter);
    alertForInCompletedFirstTask->hide();
    kit::View::setBackgroundColor(this, Qt::white);
    setFill(1, 1, 1, 1);
    layoutParts();
}

void CustomSlider::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void CustomSlider::layoutParts()
{
    const int w = width();
    const int h = height;
    backgroundView->setGeometry(0, 0, w, h);
    backgroundView->lower();
    cancelLabel->setGeometry(int(leftLabelLeading), 0, int(labelWidth), h);
    startLabel->setGeometry(int(w - rightLabelTrailing - labelWidth), 0, int(labelWidth), h);
    centerLabel->setGeometry(0, 0, w, h);
    alertForInCompletedFirstTask->setGeometry(0, 0, w, h);
    alertLabel->setGeometry(16, 0, w - 32, h);
    const QRectF thumb = thumbFrame();
    slidingImage->setGeometry(thumb.toAlignedRect());
    // The frame is derived from the thumb's, so the arrow stays 8 to its right as it moves.
    shimmerView->setGeometry(int(thumb.right()) + 8, (h - 30) / 2, 40, 30);
    // centerLabel spans the whole bar and was created after the thumb, so the thumb has to be
    // raised to stay above it.
    slidingImage->raise();
}

QRectF CustomSlider::thumbFrame() const
{
    // The scale works about the centre, so the thumb grows in place. At width 375, scale 1 and no
    // offsets, the centre is 187.5 and the thumb runs from 157.5 to 217.5.
    const double size = thumbWidth * m_thumbScale;
    const double centre = width() / 2.0 + thumbImageCenterConstraint + m_translation;
    return {centre - size / 2, (height - size) / 2, size, size};
}

QColor CustomSlider::fillColor() const
{
    return m_fill;
}

void CustomSlider::setFill(double red, double green, double blue, double alpha)
{
    // A long drag can ask for more than full opacity: a factor of 2 at x = 200 on a track of 315
    // gives 1.27. It is clamped to 1 because fromRgbF returns an invalid colour for an alpha out
    // of range.
    m_fill = QColor::fromRgbF(float(red), float(green), float(blue), float(std::clamp(alpha, 0.0, 1.0)));
    kit::View::setBackgroundColor(backgroundView, m_fill);
}

void CustomSlider::setThumbTranslation(double x)
{
    // The value replaces the old translation and is not added to it, so callers pass the distance
    // from the resting place.
    m_translation = x;
    layoutParts();
}

void CustomSlider::setLabelMargins()
{
    // With the default of 20, the margin is 60 on a pad and 20 elsewhere.
    const double margin = kit::Device::isPad() ? defaultLeadingAndTrailing * 3 : defaultLeadingAndTrailing;
    leftLabelLeading = margin;
    rightLabelTrailing = margin;
    layoutParts();
}

void CustomSlider::setUpThumb()
{
    const double screen = constants::screenWidth();
    if (hideLeftButton) {
        slidingImage->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("startRideGreen"))));
        // One-sided layout: the thumb rests near the left edge. For a screen and bar 375 wide the
        // offset is -137.5, which puts the centre at 50 and the thumb's left edge at 20. The limit
        // of 295 then keeps its right edge short of 375.
        thumbImageCenterConstraint = -(screen * 0.5 - thumbWidth + 10);
        maxSlidingLimit = screen - thumbWidth - 20;
        alphaFactorValue = 1;
    } else {
        slidingImage->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("startRide"))));
        thumbImageCenterConstraint = 0;
        // Two-sided layout: the thumb rests in the middle and has half the track each way, 157.5
        // at width 375. The factor of 2 makes the fill fully opaque at that same distance.
        maxSlidingLimit = (width() - thumbWidth) * 0.5;
        alphaFactorValue = 2;
    }
    layoutParts();
}

void CustomSlider::setUpShimmer()
{
    startShimmer(*shimmerView, directionArrow, {.pauseDuration = 0.3, .animationOpacity = 1.0, .opacity = 0.3, .speed = 50});
}

void CustomSlider::showIncompleteTaskAlert()
{
    alertForInCompletedFirstTask->show();
    alertForInCompletedFirstTask->raise();
    // These parts are hidden as widgets, while restoreIdleState and resetSlider change only their
    // alpha, so neither of those brings them back.
    for (QWidget *part : {static_cast<QWidget *>(startLabel), static_cast<QWidget *>(cancelLabel),
                          static_cast<QWidget *>(centerLabel), static_cast<QWidget *>(slidingImage)})
        part->hide();
    // Its own rule, not the shared task word: in English the fleet's word stands even when empty.
    const auto agent = Singleton::shared().fleetDetails.load();
    // The whole "English and agent loaded" test picks the branch, so the agent's word is read only
    // when the agent exists; otherwise taskText() is used.
    const QString word = Singleton::shared().getLanguageCode() == QLatin1String("en") && agent ? agent->callTaskAs : taskText();
    kit::View::setBackgroundColor(alertForInCompletedFirstTask, QColor(214, 78, 71));
    alertLabel->setText(completePreviousTaskText() + QLatin1Char(' ') + word + QLatin1Char(' ') + beforeStartThisOneText());
    alertLabel->setWordWrap(true);
    alertLabel->setStyleSheet(QStringLiteral("color: white;"));
    alertLabel->setFont(sliderFont());
}

void CustomSlider::setTitles(const QString &cancelTitle, const QString &startTitle, const std::optional<QString> &status,
                             const std::optional<QString> &loading)
{
    cancelLabel->setText(cancelTitle);
    startLabel->setText(startTitle);
    // The centre text is left empty here because a pan fills it with the title being swiped
    // towards, and showLoadingState replaces it if a loading text was given.
    centerLabel->setText(QString());
    statusText = status;
    loadingText = loading;
}

void CustomSlider::valueChangedWithPan(kit::GestureRecognizer::State state, double x)
{
    Singleton &session = Singleton::shared();
    // This runs on each pan event and not just on release, so the delegate can be told more than
    // once in a single drag.
    if (!session.isLocationEnabled || !session.isBackgroundRefreshEnabled) {
        if (delegate)
            delegate->sliderNeedsLocationPermission();
        return;
    }
    const TaskPtr task = session.selectedTaskDetails;
    // Being offline stops the swipe only when caching is off for the selected task's user; with no
    // task selected, the question is asked without a user id.
    if (!kit::Reachability::shared().isReachable() && !session.isAppCachingEnabled(task ? task->userId : std::nullopt)) {
        showNoInternetToast();
        return;
    }
    using State = kit::GestureRecognizer::State;
    const double t = track();
    if (x > 0) {
        kit::View::setAlpha(directionArrow, 0);
        kit::View::setAlpha(shimmerView, 0);
        direction = PAN_GESTURE_DIRECTION::right;
        // At width 375 with a factor of 2, x = 100 gives 200 / 315, about 0.63: the fill and the
        // centre text rise to 0.63 while the start title fades to 0.37.
        const double a = alphaFactorValue * x / t;
        setFill(positiveRed, positiveGreen, positiveBlue, a);
        kit::View::setAlpha(startLabel, 1 - a);
        kit::View::setAlpha(centerLabel, a);
        centerLabel->setText(startLabel->text());
        // In the one-sided layout the negative title's alpha is left alone, so a drag does not
        // make it reappear.
        if (!hideLeftButton)
            kit::View::setAlpha(cancelLabel, 1 - a);
        // Beyond the limit the thumb stays at the last accepted place. The release test below
        // therefore measures the drawn thumb, not the distance the finger travelled.
        if (state == State::changed && x < maxSlidingLimit)
            setThumbTranslation(x);
        if (state == State::ended) {
            // At width 375 with margins of 20, the start title begins at 255, so the thumb's right
            // edge must pass 225. In the one-sided layout that edge rests at 80, which means a
            // translation of more than 145.
            if (thumbFrame().right() <= startLabel->geometry().left() - releaseMargin) {
                restoreIdleState();
            } else {
                kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio, {}, this);
                // The loading look is set before the delegate is called, so whatever the delegate
                // then does to the slider is not overwritten.
                showLoadingState();
                if (delegate)
                    delegate->sliderDidSwipePositive();
            }
        }
        return;
    }
    // With no negative side, a drag back to or past the start shows the idle look and reports
    // nothing.
    if (hideLeftButton) {
        restoreIdleState();
        return;
    }
    kit::View::setAlpha(directionArrow, 0);
    kit::View::setAlpha(shimmerView, 0);
    direction = PAN_GESTURE_DIRECTION::left;
    const double a = alphaFactorValue * std::abs(x / t);
    setFill(negativeRed, negativeGreen, negativeBlue, a);
    kit::View::setAlpha(startLabel, 1 - a);
    kit::View::setAlpha(centerLabel, a);
    centerLabel->setText(cancelLabel->text());
    kit::View::setAlpha(cancelLabel, 1 - a);
    // A translation of exactly 0 also reaches this branch, and the test for x < 0 leaves the thumb
    // untouched in that case.
    if (state == State::changed && x < 0 && x > -maxSlidingLimit)
        setThumbTranslation(x);
    if (state == State::ended) {
        // This mirrors the test on the right. At width 375 the negative title ends at 120, so a
        // left edge of 157.5 returns to idle, while 150 or less counts as a negative swipe.
        if (thumbFrame().left() > cancelLabel->geometry().left() + cancelLabel->geometry().width() + releaseMargin) {
            restoreIdleState();
        } else {
            setFill(negativeRed, negativeGreen, negativeBlue, 1);
            kit::NotificationCenter::defaultCenter().post(notificationName::stopAudio, {}, this);
            showLoadingState();
            if (delegate)
                delegate->sliderDidSwipeNegative();
        }
    }
}

void CustomSlider::negativeTapActionWithTap()
{
    // No pan has set the direction here, and showLoadingState chooses the fill colour by it.
    direction = PAN_GESTURE_DIRECTION::left;
    // Half the track takes a centred thumb to the left edge: -157.5 at width 375 moves its centre
    // from 187.5 to 30.
    const double target = -track() / 2;
    kit::animate(
        0.2, [self = QPointer<CustomSlider>(this), target] {
            if (self)
                self->setThumbTranslation(target);
        },
        [self = QPointer<CustomSlider>(this)](bool) {
            // The delegate is told only once the slide has finished, and not at all if the slider
            // was deleted in the meantime.
            if (!self)
                return;
            self->showLoadingState();
            if (self->delegate)
                self->delegate->sliderDidSwipeNegative();
        });
}

void CustomSlider::restoreIdleState()
{
    setFill(1, 1, 1, 1);
    setThumbTranslation(0);
    for (QWidget *part : {static_cast<QWidget *>(startLabel), static_cast<QWidget *>(slidingImage),
                          static_cast<QWidget *>(directionArrow), static_cast<QWidget *>(shimmerView)})
        kit::View::setAlpha(part, 1);
    kit::View::setAlpha(centerLabel, 0);
    kit::View::setAlpha(cancelLabel, hideLeftButton ? 0 : 1);
}

void CustomSlider::showLoadingState()
{
    for (QWidget *part : {static_cast<QWidget *>(directionArrow), static_cast<QWidget *>(cancelLabel),
                          static_cast<QWidget *>(startLabel), static_cast<QWidget *>(slidingImage),
                          static_cast<QWidget *>(shimmerView)})
        kit::View::setAlpha(part, 0);
    kit::View::setAlpha(centerLabel, 1);
    // Without a loading text the centre label keeps its current one, which after a pan is the
    // title that was swiped towards.
    if (loadingText)
        centerLabel->setText(*loadingText);
    // If no direction has been set yet, the fill stays as it is.
    if (direction == PAN_GESTURE_DIRECTION::left)
        setFill(negativeRed, negativeGreen, negativeBlue, 1);
    else if (direction == PAN_GESTURE_DIRECTION::right)
        setFill(positiveRed, positiveGreen, positiveBlue, 1);
}

void CustomSlider::resetSlider()
{
    // The thumb is first laid out at a hundredth of its size, 0.6 across, so that the animation
    // has something to grow from. The translation returns to 0 in the same animation.
    m_thumbScale = 0.01;
    layoutParts();
    kit::animate(
        0.35,
        [self = QPointer<CustomSlider>(this)] {
            if (!self)
                return;
            self->m_thumbScale = 1;
            self->m_translation = 0;
            self->layoutParts();
            kit::View::setAlpha(self->backgroundView, 0);
            for (QWidget *part : {static_cast<QWidget *>(self->directionArrow), static_cast<QWidget *>(self->startLabel),
                                  static_cast<QWidget *>(self->slidingImage), static_cast<QWidget *>(self->shimmerView)})
                kit::View::setAlpha(part, 1);
            kit::View::setAlpha(self->centerLabel, 0);
            kit::View::setAlpha(self->cancelLabel, self->hideLeftButton ? 0 : 1);
        },
        [self = QPointer<CustomSlider>(this)](bool) {
            if (!self)
                return;
            // The action's colour has faded out with the background's alpha by now. The fill turns
            // white while still transparent and only then becomes opaque, so the old colour does
            // not flash back.
            self->setFill(1, 1, 1, 1);
            kit::View::setAlpha(self->backgroundView, 1);
        });
}

void CustomSlider::showNoInternetToast()
{
    // An offline drag reaches this on each pan event; a toast that still exists is kept, so they
    // do not pile up.
    if (internetToast)
        return;
    Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    QWidget *host = session.appWindow ? session.appWindow->widget() : window();
    auto *toast = kit::Nib::loadFirst<NoInternetConnectionView>(QStringLiteral("NoInternetConnectionView"));
    if (!toast)
        toast = new NoInternetConnectionView;
    toast->setParent(host);
    toast->setGeometry(0, 20, int(constants::screenWidth()), 0);
    // As the toast's delegate, the slider offers removeInternetToast(), which clears the pointer
    // so that a later offline swipe can show a new toast.
    toast->delegate = this;
    internetToast = toast;
    toast->show();
    toast->showMessage(!session.isAppCachingEnabled(task ? task->userId : std::nullopt));
}

void CustomSlider::removeInternetToast()
{
    // Deletion waits for the event loop, so a toast whose own call led here can still return from
    // it. The pointer is cleared at once because it would otherwise stay set until the deletion
    // happens.
    if (internetToast)
        internetToast->deleteLater();
    internetToast = nullptr;
}

} // namespace drovel
