#pragma once

class QWidget;

namespace kit {
class ShimmeringView;
}

namespace drovel {

// What sets one shimmer apart from another: the pause between passes, the content's opacity away
// from and under the band, and the band's speed in points per second.
struct ShimmerPace {
    double pauseDuration;
    double animationOpacity;
    double opacity;
    double speed;
};

// Starts the shimmer over the content in the look the app's shimmers share: left to right, half the
// length lit, fading in over 0.1 s and out over 0.3 s.
void startShimmer(kit::ShimmeringView &view, QWidget *content, const ShimmerPace &pace);

} // namespace drovel
