/*
 * The content goes in before shimmering is switched on; the look follows as plain field writes,
 * four from `pace` and four fixed here. Calling it again overwrites them all.
 */
#include "widgets/Shimmer.h"

#include "kit/ui/ShimmeringView.h"

namespace drovel {

void startShimmer(kit::ShimmeringView &view, QWidget *content, const ShimmerPace &pace)
{
    view.setContentView(content);
    view.setShimmering(true);
    view.shimmeringPauseDuration = pace.pauseDuration;
    view.shimmeringAnimationOpacity = pace.animationOpacity;
    view.shimmeringOpacity = pace.opacity;
    view.shimmeringSpeed = pace.speed;
    view.shimmeringHighlightLength = 0.5;
    view.shimmeringDirection = kit::ShimmeringView::Direction::right;
    view.shimmeringBeginFadeDuration = 0.1;
    view.shimmeringEndFadeDuration = 0.3;
}

} // namespace drovel
