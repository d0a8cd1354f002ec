#pragma once

namespace kit {

// Groups the animations added between begin and commit (main thread). An animation without a
// duration of its own takes the innermost open transaction's, or the default outside any. Layers
// never animate a plain change of value, so changes inside a transaction apply at once.
class Transaction {
public:
    static constexpr double defaultAnimationDuration = 0.25;

    static void begin();
    static void commit();
    static double animationDuration();
    static void setAnimationDuration(double seconds);
};

} // namespace kit
