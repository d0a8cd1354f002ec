#pragma once

namespace drovel {

// Easing functions in single precision: (t elapsed, b start value, c change, d duration); each maps
// t = 0 to b and t = d to b + c.
struct VzEasing {
    static float easeOutQuint(float t, float b, float c, float d);
    static float easeInQuint(float t, float b, float c, float d);
    // Overshoots b + c by about 21 % of c before settling.
    static float easeOutBack(float t, float b, float c, float d);
    static float easeOutBounce(float t, float b, float c, float d);
};

} // namespace drovel
