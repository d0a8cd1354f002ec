#pragma once
#include <functional>

// The progress overlay as the requests hold it: a request that shows it holds it from its sending
// until it has ended, however it ends. The overlay itself is drawn above this layer, which
// installs how (widgets' ActivityIndicator); without one only the count is kept.
namespace drovel::requestOverlay {

// Any thread. Each hold is released exactly once.
void hold();
void release();
// Holds not released yet (for tests).
int held();

void setPresenter(std::function<void()> onHold, std::function<void()> onRelease);

} // namespace drovel::requestOverlay
