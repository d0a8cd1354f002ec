#pragma once
#include <functional>

namespace kit {

// Shared instances register how to drop themselves, so each test starts clean.
class Shared {
public:
    static void registerReset(std::function<void()> reset);
    // Test-only: runs every registered reset, newest first.
    static void resetAllForTests();
};

} // namespace kit
