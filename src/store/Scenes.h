#pragma once

namespace drovel::store {

// The sync banner's nib, the banner as the API client shows it, and the session clean-up behind the
// state layer's log-out alert.
void registerScenes();

} // namespace drovel::store
